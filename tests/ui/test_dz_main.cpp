/*
 * Tests the main window through its widgets and actions, each found by object name. The window is
 * checked with no book, with a book made in a temporary folder, and across page switches, date
 * navigation, menu and toolbar checks, file hand-over and layout. The fixture resets the process
 * settings in SetUp. A test that needs a book calls OpenBook, and TearDown closes and deletes
 * whatever book is current. A fixed clock pins today to 2024-05-01, so every expected caption and
 * every enabled state of the today button is fixed.
 */
#include "ui/main/MainWindow.h"

#include "lib/DateText.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/main/Appearance.h"
#include "ui/main/ImportCommand.h"
#include "ui/main/NetBankImport.h"
#include "ui/main/Startup.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/Grid.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zl {
namespace {

using platform::MessageAnswer;

// Builds the QString from the view's pointer and length, so a literal needs no terminator and
// Japanese text compares code unit for code unit.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class MainWindowTest : public ::testing::Test {
protected:
    // Every test starts from the default user settings, so a setting changed by one test cannot
    // reach the next.
    void SetUp() override { Process().settings = DefaultUserSettings(); }

    // Only a test that called OpenBook has a current book; the book is closed before it is
    // deleted.
    void TearDown() override {
        if (dzCARGO* book = CurrentBook()) {
            book->Close();
            DeleteCurrentBook();
        }
    }

    // A new book in the temporary folder, shown in the window.
    dzCARGO& OpenBook(int closingDay = 0) {
        // closingDay defaults to 0; the tests pass only 0 and 25, which fit the uint8_t field.
        dzCARGO* book = MakeCurrentBook();
        EXPECT_TRUE(book->CreateBook(MString(dir.File(u"家計簿.dvb"))));
        // The closing day is written before the window is told of the book, so the first view of
        // the book already uses it.
        book->GetViewSettings().closingDay = static_cast<std::uint8_t>(closingDay);
        form.ApplyOpenedBook();
        return *book;
    }

    void ClickTab(int index) {
        QTabBar* bar = test::Control<QTabWidget>(form, "MainPage")->tabBar();
        // Clicks the centre of the tab's rectangle, so the switch goes through the tab bar's own
        // mouse handling as a user's click would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    // The date caption button's text, which is what the navigation tests compare against.
    QString Caption() const { return test::Control<QToolButton>(form, "SpBtnNowDay")->text(); }

    test::TempDir dir;
    test::Responder responder;
    // dir, responder and clock are declared before form, so they are built before the window and
    // destroyed after it.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

TEST_F(MainWindowTest, WithoutBookPagesAndBookMenusAreHidden) {
    // With no book the title says no file is open, the pages, the calendar panel and the book
    // menus are hidden, and Save is disabled.
    form.ShowNoFileState();
    form.show();
    EXPECT_EQ(form.windowTitle(), Q(u"Zemlark - 開いているファイルはありません"));
    EXPECT_FALSE(test::Control<QTabWidget>(form, "MainPage")->isVisible());
    EXPECT_FALSE(test::Control<QFrame>(form, "PnlCalender")->isVisible());
    EXPECT_FALSE(test::Control<QMenu>(form, "MenuEdit")->menuAction()->isVisible());
    EXPECT_FALSE(test::Control<QMenu>(form, "MenuSettings")->menuAction()->isVisible());
    EXPECT_FALSE(test::Action(form, "ActionFileSave")->isEnabled());
    // Navigation without a book changes nothing and does not fail.
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnNMonth"), Qt::LeftButton);
    // Exit stays enabled after the click, showing that navigation without a book left the window
    // usable.
    EXPECT_TRUE(test::Action(form, "ActionExit")->isEnabled());
}

TEST_F(MainWindowTest, OpenedBookShowsItsNameMenusAndTheDay) {
    OpenBook();
    form.show();
    EXPECT_EQ(form.windowTitle(), Q(u"Zemlark - 家計簿.dvb"));
    EXPECT_TRUE(test::Control<QMenu>(form, "MenuEdit")->menuAction()->isVisible());
    EXPECT_TRUE(test::Action(form, "ActionFileSave")->isEnabled());
    EXPECT_TRUE(test::Action(form, "ActionPrint")->isEnabled()); // the daily cash book
    // The caption is the fixed clock's day, 2024-05-01, which is a Wednesday.
    EXPECT_EQ(Caption(), Q(u"2024年05月01日(水)"));
    EXPECT_EQ(test::Control<QLabel>(form, "PnlToday")->text(), Q(u"Today:2024年05月01日(水)"));
    // The current date equals today, so the button that goes back to today has nothing to do and
    // is disabled.
    EXPECT_FALSE(test::Control<QToolButton>(form, "BtnGoToday")->isEnabled());
    // The day page is shown first, and its input grid is the active grid.
    EXPECT_EQ(form.ActiveGrid(), test::Control<Grid>(form, "sInputGrid"));
    EXPECT_TRUE(test::Control<QToolButton>(form, "SpBtnLDay")->isVisible());
}

// Every command of the menus is carried out by something: none stays
// disabled for want of its page or dialog.
TEST_F(MainWindowTest, EveryMenuCommandIsBuilt) {
    OpenBook();
    // As the program starts it: with its statement import registered.
    InstallNetBankImport();
    TWTallvaneForm window;
    window.ApplyOpenedBook();
    // Clears the factory again, so the tests that follow do not see the registered import.
    SetStatementImportFactory({});
    // menus grows while it is walked, so submenus found on the way are checked as well.
    std::vector<const QMenu*> menus;
    for (QAction* top : test::Control<QMenuBar>(window, "MainMenuBar")->actions())
        if (top->menu() != nullptr)
            menus.push_back(top->menu());
    // An index loop is used because push_back can reallocate the vector, which would invalidate a
    // range-for iterator.
    for (std::size_t i = 0; i < menus.size(); ++i) {
        for (QAction* action : menus[i]->actions()) {
            if (action->menu() != nullptr) {
                menus.push_back(action->menu());
            } else if (!action->isSeparator() && !action->objectName().startsWith("ActionFH")) {
                EXPECT_TRUE(action->property("built").toBool())
                    << action->objectName().toStdString() << " " << action->text().toStdString();
            }
        }
    }
    // More than five menus counts the menu bar's menus together with their submenus.
    EXPECT_GT(menus.size(), 5u);
    // The settings page's buttons run commands too.
    for (const char* name : {"BitBtn2", "BitBtn3", "SettingEnvBtn", "BitBtn4", "SetPassWordBtn"})
        EXPECT_TRUE(test::Control<QPushButton>(window, name)->isEnabled()) << name;
}

TEST_F(MainWindowTest, ActionsCarryTheirCaptionsAndShortcuts) {
    // Each action is paired with the key sequence it must carry; CTRL | Key combines the modifier
    // and key into one QKeySequence.
    const std::pair<QAction*, QKeySequence> table[] = {
        {test::Action(form, "ActionInputToday"), QKeySequence(Qt::Key_F3)},
        {test::Action(form, "ActionInputRecipt"), QKeySequence(Qt::Key_F4)},
        {test::Action(form, "ActionViewCenter"), QKeySequence(Qt::CTRL | Qt::Key_W)},
        {test::Action(form, "ActionViewToday"), QKeySequence(Qt::CTRL | Qt::Key_T)},
        {test::Action(form, "ActionRemove"), QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {test::Action(form, "ActionSearch"), QKeySequence(Qt::CTRL | Qt::Key_F)},
    };
    for (const auto& [action, keys] : table)
        EXPECT_EQ(action->shortcut(), keys) << action->text().toStdString();
    // The & marks the mnemonic letter in the caption.
    EXPECT_EQ(test::Action(form, "ActionViewToday")->text(), Q(u"カウントダウン&Today"));
    QStringList menus;
    for (QAction* a : test::Control<QMenuBar>(form, "MainMenuBar")->actions())
        menus << a->text();
    // The top-level captions are compared in order, so a reordered or renamed menu fails this
    // check.
    EXPECT_EQ(menus, (QStringList{Q(u"ファイル(&F)"), Q(u"編集(&E)"), Q(u"表示(&V)"),
                                  Q(u"設定(&S)"), Q(u"ヘルプ(&H)")}));
}

// How much of the image is drawn on: a letter on a filled square is almost all.
double DrawnShare(const QImage& image) {
    // Counts the pixels whose alpha is above zero and divides by the pixel count. For example, 200
    // drawn pixels in a 16×16 picture give 200/256 ≈ 0.78.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return static_cast<double>(drawn) / (image.width() * image.height());
}

// Only actions that are not separators and have an icon count as toolbar commands.
TEST_F(MainWindowTest, EachToolBarCommandHasAPictureOfItsOwnAtEveryScale) {
    const auto* toolBar = test::Control<QToolBar>(form, "ToolBarMain");
    std::vector<QAction*> commands;
    for (QAction* action : toolBar->actions())
        if (!action->isSeparator() && !action->icon().isNull())
            commands.push_back(action);
    // ASSERT stops the test if fewer than seven commands have icons, since the checks below need
    // them.
    ASSERT_GE(commands.size(), 7u);
    // pictures is rebuilt for each size, so icons are compared only at the same scale.
    for (const int size : {16, 24, 32, 48}) {
        std::vector<QImage> pictures;
        for (QAction* action : commands) {
            const QImage picture = action->icon().pixmap(size, size).toImage();
            // A share of 0.8 or more is taken as a filled square rather than a drawn picture.
            EXPECT_LT(DrawnShare(picture), 0.8)
                << action->objectName().toStdString() << " at " << size << " is a filled square";
            // Each picture is compared with every earlier one at this size, so no two commands may
            // share an image.
            for (std::size_t i = 0; i < pictures.size(); ++i)
                EXPECT_NE(picture, pictures[i]) << action->objectName().toStdString() << " and "
                                                << commands[i]->objectName().toStdString();
            pictures.push_back(picture);
        }
    }
}

TEST_F(MainWindowTest, PageSwitchSetsActiveGridDateModeAndHelpTopic) {
    OpenBook();
    form.show();
    // The window must be active, so the F1 key press below reaches it.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    std::vector<std::u16string> opened;
    // The hook records each shell target instead of opening it, and returns true for every
    // request.
    platform::SetShellHook([&](const platform::ShellRequest& r) {
        opened.push_back(r.target);
        return true;
    });
    test::TempDir settings;
    // Settings are read from a file in a temporary folder, so the WebHost written here is the one
    // the help URL uses.
    platform::SettingsStore::UseFileForTesting(settings.File(u"s.ini"));
    platform::SettingsStore::WriteString(u"WebHost", u"example.org");
    struct Case {
        int tab;
        int dateMode;
        bool activeGrid;
        const char16_t* help;
    };
    // Each case gives a tab index, the date mode it must set, whether a grid becomes active, and
    // its help topic. Tab 0 comes last, so the day page is current for the receipt check that
    // follows.
    const Case cases[] = {
        {1, kDateModeYear, false, u"help_301"}, {2, kDateModeYear, false, u"help_430"},
        {3, kDateModeMonth, true, u"help_501"}, {7, kDateModeMonth, false, u"help_901"},
        {0, kDateModeDay, true, u"help_101"},
    };
    for (const Case& c : cases) {
        ClickTab(c.tab);
        EXPECT_EQ(test::Control<QTabWidget>(form, "MainPage")->currentIndex(), c.tab);
        EXPECT_EQ(form.DateMode(), c.dateMode) << c.tab;
        EXPECT_EQ(form.ActiveGrid() != nullptr, c.activeGrid) << c.tab;
        // The list is cleared before F1, so exactly one request must come from each page.
        opened.clear();
        QTest::keyClick(test::Control<QTabWidget>(form, "MainPage"), Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1u) << c.tab;
        // The help URL is built from the configured host and the page's topic.
        EXPECT_EQ(opened[0],
                  u"https://example.org/tallvane/help/" + std::u16string(c.help) + u".shtml");
    }
    // The hook is removed so no later code sends shell requests into this test's vector.
    platform::SetShellHook(nullptr);
    // The receipt sub-page takes the receipt grid.
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnRInput"), Qt::LeftButton);
    EXPECT_EQ(test::Control<QStackedWidget>(form, "InputPageControl")->currentWidget(),
              test::Control<QWidget>(form, "TabSheetReceipt"));
    EXPECT_EQ(form.ActiveGrid(), test::Control<Grid>(form, "rInputGrid"));
    test::Action(form, "ActionInputToday")->trigger();
    EXPECT_EQ(form.ActiveGrid(), test::Control<Grid>(form, "sInputGrid"));
}

// The menu bar's Alt keys open their menus on every page: no control of a
// page takes them first.
TEST_F(MainWindowTest, TheMenuBarsAltKeysOpenTheirMenusOnEveryPage) {
    OpenBook();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* pages = test::Control<QTabWidget>(form, "MainPage");
    // Takes the actions of the window's first QMenuBar child.
    const QList<QAction*> menus = form.findChild<QMenuBar*>()->actions();
    for (int tab = 0; tab < pages->count(); ++tab) {
        ClickTab(tab);
        for (QAction* menu : menus) {
            // Menus whose actions are hidden have no mnemonic to try.
            if (!menu->isVisible())
                continue;
            // The mnemonic letter is the character after the first &. ASSERT fails the test at
            // once for a menu that has no mnemonic.
            const int mnemonic = menu->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(mnemonic, 0) << menu->text().toStdString();
            const QChar letter = menu->text().at(mnemonic + 1);
            // The key goes to whatever widget has focus on this page, so a page control that
            // consumed Alt+letter would leave no popup open.
            QTest::keyClick(QApplication::focusWidget(), letter.toLatin1(), Qt::AltModifier);
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            EXPECT_EQ(shown, menu->menu())
                << pages->tabText(tab).toStdString() << " Alt+" << letter.toLatin1();
            // The popup is closed, so the next key starts with no menu open.
            if (shown != nullptr)
                shown->close();
        }
    }
}

TEST_F(MainWindowTest, DateNavigationAcrossYearEnds) {
    // mode is passed to ShowCurrentDate as it stands, including -1. The closing-day cases that use
    // -1 expect accounting-month captions.
    struct Case {
        int closingDay;
        int mode;
        PackedDate start;
        const char* button;
        PackedDate expected;
        const char16_t* caption;
    };
    // For example, with no closing day, one month on from 12/31 gives 1/31. A year step from
    // 2025-02-10 gives 2026-02-10, whose caption is 2025年度; a half-year step from 2024-12-01 gives
    // 2025-06-01 in 2025年度前期.
    const Case cases[] = {
        {0, kDateModeDay, PackDate(2024, 12, 31), "SpBtnNDay", PackDate(2025, 1, 1),
         u"2025年01月01日(水)"},
        {0, kDateModeDay, PackDate(2025, 1, 1), "SpBtnLDay", PackDate(2024, 12, 31),
         u"2024年12月31日(火)"},
        {0, kDateModeDay, PackDate(2024, 12, 31), "SpBtnNMonth", PackDate(2025, 1, 31),
         u"2025年01月31日(金)"},
        {0, kDateModeYear, PackDate(2025, 2, 10), "SpBtnNMonth", PackDate(2026, 2, 10),
         u"2025年度"},
        {0, kDateModeHalfYear, PackDate(2024, 12, 1), "SpBtnNMonth", PackDate(2025, 6, 1),
         u"2025年度前期"},
        {0, kDateModeMonth, PackDate(2025, 1, 15), "SpBtnLManth", PackDate(2024, 12, 15),
         u"2024年12月"},
        // Accounting months with closing day 25: late December is January's.
        {25, -1, PackDate(2024, 11, 26), "SpBtnNMonth", PackDate(2024, 12, 26), u"2025年01月度"},
        {25, -1, PackDate(2024, 12, 26), "SpBtnNMonth", PackDate(2025, 1, 26), u"2025年02月度"},
        {25, -1, PackDate(2025, 1, 26), "SpBtnLManth", PackDate(2024, 12, 26), u"2025年01月度"},
        {25, -1, PackDate(2024, 12, 20), "SpBtnLManth", PackDate(2024, 11, 20), u"2024年11月度"},
        {25, kDateModeYear, PackDate(2025, 3, 26), "SpBtnNMonth", PackDate(2026, 3, 26),
         u"2026年度"},
    };
    dzCARGO& book = OpenBook();
    form.show();
    for (const Case& c : cases) {
        // Each case sets its closing day, start date and mode before the click, so no case depends
        // on the one before it.
        book.GetViewSettings().closingDay = static_cast<std::uint8_t>(c.closingDay);
        book.SetCurrentDate(c.start);
        form.ShowCurrentDate(c.mode);
        QTest::mouseClick(test::Control<QToolButton>(form, c.button), Qt::LeftButton);
        EXPECT_EQ(FormatDate(book.CurrentDate(), u"/L"), FormatDate(c.expected, u"/L"))
            << Caption().toStdString();
        EXPECT_EQ(Caption(), Q(c.caption));
        // Every expected date differs from today, 2024-05-01, so the today button must be enabled
        // after each case.
        EXPECT_TRUE(test::Control<QToolButton>(form, "BtnGoToday")->isEnabled());
    }
    // Going back to today disables the button again.
    QTest::mouseClick(test::Control<QToolButton>(form, "BtnGoToday"), Qt::LeftButton);
    EXPECT_TRUE(DateEqual(book.CurrentDate(), PackDate(2024, 5, 1)));
    EXPECT_FALSE(test::Control<QToolButton>(form, "BtnGoToday")->isEnabled());
}

TEST_F(MainWindowTest, MonthButtonsFirstLineUpWithTheShownDate) {
    dzCARGO& book = OpenBook();
    form.show();
    // shown is the date drawn by ShowCurrentDate. current is then set on the book without a
    // redraw, before the month button is clicked.
    struct Case {
        PackedDate shown;
        PackedDate current;
        const char* button;
        PackedDate expected;
    };
    // For example, with March 10 shown and the book moved to May 20, one month back gives February
    // 10, one month before the shown date.
    const Case cases[] = {
        // A click moved the date after the caption was drawn.
        {PackDate(2024, 3, 10), PackDate(2024, 5, 20), "SpBtnLManth", PackDate(2024, 2, 10)},
        {PackDate(2024, 5, 10), PackDate(2024, 3, 20), "SpBtnLManth", PackDate(2024, 4, 20)},
        // Across the year end the year counts too.
        {PackDate(2023, 12, 15), PackDate(2024, 1, 10), "SpBtnLManth", PackDate(2023, 11, 15)},
        {PackDate(2024, 1, 15), PackDate(2023, 12, 10), "SpBtnNMonth", PackDate(2024, 2, 15)},
    };
    for (const Case& c : cases) {
        book.SetCurrentDate(c.shown);
        form.ShowCurrentDate(kDateModeMonth);
        book.SetCurrentDate(c.current);
        QTest::mouseClick(test::Control<QToolButton>(form, c.button), Qt::LeftButton);
        EXPECT_EQ(FormatDate(book.CurrentDate(), u"/L"), FormatDate(c.expected, u"/L"));
    }
}

TEST_F(MainWindowTest, HandOverWithoutABookIsIgnored) {
    // A file handed over with no book open is accepted (1) and, once events are processed, starts
    // no import (0).
    EXPECT_EQ(form.WMCopyData(u"/tmp/a.csv"), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.ImportOnStart(), 0);
    EXPECT_EQ(form.WMPreviewRequest(0), 1);
}

TEST_F(MainWindowTest, HandOverWhileADialogIsOpenWaitsForItToClose) {
    OpenBook();
    form.show();
    // A modal child dialog stands in for an open editor while the file is handed over.
    QDialog dialog(&form);
    dialog.setWindowTitle(QStringLiteral("明細の編集"));
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(form.WMCopyData(u"/tmp/a.csv"), 1); // asks nothing
    // The wait lets queued and timed events run while the dialog is still open.
    QTest::qWait(300);
    EXPECT_EQ(form.ImportOnStart(), 0) << "nothing starts behind the dialog";
    dialog.hide();
    QTest::qWait(300);
    // After the dialog is hidden and events run again, ImportOnStart reports -1.
    EXPECT_EQ(form.ImportOnStart(), -1) << "the file goes to the import once it is closed";
}

TEST_F(MainWindowTest, WatchBarShareAndWidth) {
    struct Case {
        double value;
        double setAmount;
        const char16_t* caption;
        int width;
    };
    // The full width is 200. For example, 500 of 1000 is 50%, giving width 100; 1234 of 1000 is
    // 123.4%, shown as 123% and capped at width 200. With a set amount of 980, neither a share nor
    // a width is shown.
    const Case cases[] = {
        {1234, 980, u"月支出 1,234円", 0},
        {1234, 1000, u"月支出 1,234円 (設定額の約123%)", 200},
        {500, 1000, u"月支出 500円 (設定額の約50%)", 100},
        {-1234567, 1000, u"月支出 -1,234,567円 (設定額の約-123456%)", 0},
    };
    for (const Case& c : cases) {
        const WatchBarView view = WatchBarFor(u"月支出", c.value, c.setAmount, 200);
        EXPECT_EQ(view.caption, c.caption);
        EXPECT_EQ(view.width, c.width);
    }
}

TEST_F(MainWindowTest, ScreenshotAt1280x800) {
    OpenBook();
    form.resize(1280, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The short wait lets layout and painting settle after the window is exposed, before it is
    // grabbed.
    QTest::qWait(50);
    // The picture is saved beside the test executable.
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/main-window.png");
    ASSERT_TRUE(form.grab().save(path));
    // The caption centred over the menu bar.
    const int left = test::Control<QFrame>(form, "PnlCalender")->x();
    // The calendar panel's x must be within one pixel of half the width left over on the menu-bar
    // panel. For example, a 1280-wide panel and a 400-wide calendar give x = 440.
    EXPECT_NEAR(left,
                (test::Control<QWidget>(form, "PnlMenuBar")->width() -
                 test::Control<QFrame>(form, "PnlCalender")->width()) /
                    2,
                1);
}

} // namespace
} // namespace zl
