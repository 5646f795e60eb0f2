// The main window as a user meets it: the menus, the tool bar, the font
// buttons, the book's start page, the recent files and the no-book state,
// driven through the real controls.
#include "ui/main/MainWindow.h"

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "store/book/dzCargo.h"
#include "store/file/SafetyCopy.h"
#include "store/format/RecordKind.h"
#include "store/records/IndicatorBody.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FindControl.h"
#include "ui/main/Appearance.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <gtest/gtest.h>

namespace zl {
namespace {

using Store = platform::SettingsStore;

// Converts using the view's own length, so the text needs no terminating null.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Each test starts from a fresh ProcessState with no stored start, favourite, history or font
// settings, so one test's recent files or font size cannot reach another. Members are destroyed in
// reverse order, so the window goes before the clock, the responder and the temporary folder.
class MainWindowUseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Process() = ProcessState{};
        for (const char16_t* name : {u"StartingFile", u"FavoriteFile", u"FileHistory", u"History00",
                                     u"History01", u"FontName", u"FontSize"})
            Store::Remove(name);
        // Books in the temporary folder find their item-name file beside them.
        ASSERT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                                Q(dir.File(kItemFileName))));
    }
    // The book is closed first, so the settings it writes at exit go to this test's store before
    // the state is reset.
    void TearDown() override {
        CloseBookAtExit();
        Process() = ProcessState{};
        ApplyAppearance(form, 0);
    }

    // A new book on disk, closed again.
    std::u16string MakeBook(std::u16string_view name,
                            const std::function<void(ViewSettings&)>& setUp = {}) {
        return test::MakeClosedBook(dir, name, setUp);
    }

    // Opens the book as the start-up does and shows the window.
    void OpenAndShow(const std::u16string& path) {
        // OpenBookFile reports success as a positive result, and ApplyOpenedBook then fills the
        // window from the opened book.
        ASSERT_GT(OpenBookFile(&form, path), 0);
        form.ApplyOpenedBook();
        form.resize(1024, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Only the width changes. Processing events lets the layouts settle before any geometry is
    // read.
    void ShowAtWidth(int width) {
        form.resize(width, 700);
        QApplication::processEvents();
    }

    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

TEST_F(MainWindowUseTest, MenusAndDateNavigationNeverOverlap) {
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    // Checks both 1024 pixels and the window's minimum width, the narrowest a user can make it.
    for (int width : {1024, form.minimumWidth()}) {
        ShowAtWidth(width);
        ASSERT_EQ(form.width(), width);
        const QRect navigation = test::Control<QFrame>(form, "PnlCalender")->geometry();
        for (QAction* menu : test::Control<QMenuBar>(form, "MainMenuBar")->actions()) {
            if (!menu->isVisible())
                continue;
            // A menu caption's geometry is given in the menu bar's own coordinates. It is shifted
            // by the bar's offset inside PnlMenuBar, the frame the calendar's right edge is also
            // checked against below.
            const QRect caption =
                test::Control<QMenuBar>(form, "MainMenuBar")
                    ->actionGeometry(menu)
                    .translated(
                        test::Control<QMenuBar>(form, "MainMenuBar")
                            ->mapTo(test::Control<QWidget>(form, "PnlMenuBar"), QPoint(0, 0)));
            EXPECT_FALSE(caption.intersects(navigation))
                << menu->text().toStdString() << " at width " << width;
        }
        EXPECT_LE(navigation.right(), test::Control<QWidget>(form, "PnlMenuBar")->rect().right())
            << "width " << width;
    }
}

TEST_F(MainWindowUseTest, FontButtonsSitInTheToolBarAtEveryWidth) {
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    for (int width : {1024, form.minimumWidth()}) {
        ShowAtWidth(width);
        for (QToolButton* button : {test::Control<QToolButton>(form, "SpBtnFon1"),
                                    test::Control<QToolButton>(form, "SpBtnFon2"),
                                    test::Control<QToolButton>(form, "SpBtnFon3")})
            EXPECT_TRUE(button->isVisible()) << button->text().toStdString() << " at " << width;
        // qt_toolbar_ext_button is Qt's extension button, which appears when a toolbar's items do
        // not all fit. If it is absent or hidden, none of the font buttons spilled into it.
        const auto* overflow =
            test::Control<QToolBar>(form, "ToolBarMain")
                ->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(overflow == nullptr || !overflow->isVisible()) << "overflow at " << width;
    }
}

TEST_F(MainWindowUseTest, ToolButtonsAndTheTodayButtonShowTheirImages) {
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    for (QAction* action : {test::Action(form, "ActionUndo"), test::Action(form, "ActionCopy"),
                            test::Action(form, "ActionPaste"), test::Action(form, "ActionEdit"),
                            test::Action(form, "ActionRemove"), test::Action(form, "ActionPrint"),
                            test::Action(form, "ActionPrintPreView")}) {
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        const auto* button = qobject_cast<QToolButton*>(
            test::Control<QToolBar>(form, "ToolBarMain")->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    for (QToolButton* button : {test::Control<QToolButton>(form, "ImpWebBtn"),
                                test::Control<QToolButton>(form, "BtnEMoney"),
                                test::Control<QToolButton>(form, "BtnGoToday"),
                                test::Control<QToolButton>(form, "SpBtnLManth"),
                                test::Control<QToolButton>(form, "SpBtnLDay"),
                                test::Control<QToolButton>(form, "SpBtnNDay"),
                                test::Control<QToolButton>(form, "SpBtnNMonth")})
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    EXPECT_EQ(test::Control<QToolButton>(form, "BtnGoToday")->text(), QStringLiteral("今日"));
    EXPECT_EQ(test::Control<QToolButton>(form, "BtnGoToday")->toolButtonStyle(),
              Qt::ToolButtonTextBesideIcon);
}

// A stored size of 12 must select 大 (SpBtnFon3) at start. Pressing 小 switches to 9pt, and only
// closing at exit writes the 9 back to FontSize.
TEST_F(MainWindowUseTest, TheChosenFontSizeIsOneValueReadAtStartAndWrittenAtTheEnd) {
    Store::WriteString(u"FontName", form.font().family().toStdU16String());
    Store::WriteInt(u"FontSize", 12);
    LoadRegistrySettings(Process().settings);
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    EXPECT_EQ(form.font().pointSize(), 12);
    EXPECT_TRUE(test::Control<QToolButton>(form, "SpBtnFon3")->isChecked());
    EXPECT_FALSE(test::Control<QToolButton>(form, "SpBtnFon1")->isChecked());

    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnFon1"), Qt::LeftButton);
    EXPECT_EQ(form.font().pointSize(), 9);
    CloseBookAtExit();
    EXPECT_EQ(Store::ReadInt(u"FontSize"), 9);
}

TEST_F(MainWindowUseTest, TheInputPanelsEditsStayReadableAtEveryFontSize) {
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    for (QToolButton* size : {test::Control<QToolButton>(form, "SpBtnFon1"),
                              test::Control<QToolButton>(form, "SpBtnFon2"),
                              test::Control<QToolButton>(form, "SpBtnFon3")}) {
        QTest::mouseClick(size, Qt::LeftButton);
        QApplication::processEvents();
        for (const char* name : {"EditGoods", "EditMoney", "EditValue", "EditMemo"}) {
            auto* edit = test::Control<QLineEdit>(form, name);
            ASSERT_NE(edit, nullptr);
            // The edit's inner height must hold at least one line of its current font, or the text
            // would be clipped from above or below.
            EXPECT_GE(edit->contentsRect().height(), edit->fontMetrics().height())
                << name << " after " << size->text().toStdString();
        }
    }
    // After 大, as a user sees the window.
    const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/font-large.png");
    // The picture is saved beside the test executable.
    EXPECT_TRUE(form.grab().save(shot));
}

TEST_F(MainWindowUseTest, TheBookOpensOnItsStartPageAndTableSpan) {
    // Each case pairs a stored start page with the tab, the input sub-page and the pressed button
    // it must lead to. For example, 12 opens the receipt entry page with SpBtnRInput down.
    struct Case {
        int startPage;
        const char* page;
        const char* subPage; // null: not the entry page
        const char* down;
    };
    const Case cases[] = {
        {0, "TabSheetInput", "TabSheetSingleInpt", "SpBtnSInput"},
        {12, "TabSheetInput", "TabSheetReceipt", "SpBtnRInput"},
        {41, "TabSheetCalendar", nullptr, "SpBtnViewMonth1"},
        {42, "TabSheetCalendar", nullptr, "SpBtnViewMonth6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startPage);
        const std::u16string path = MakeBook(u"家計簿.dvb", [&](ViewSettings& view) {
            view.startPage = static_cast<std::uint8_t>(c.startPage);
            // A tables span of 1 must come out as the month view: BtnViewMonth is checked and
            // BtnViewYear is not.
            view.tablesSpan = 1;
        });
        OpenAndShow(path);
        EXPECT_EQ(test::Control<QTabWidget>(form, "MainPage")->currentWidget(),
                  test::Control(form, c.page));
        if (c.subPage != nullptr) {
            auto* subPages = test::Control<QStackedWidget>(form, "InputPageControl");
            EXPECT_EQ(subPages->currentWidget(), test::Control(form, c.subPage));
        }
        EXPECT_TRUE(test::Control<QToolButton>(form, c.down)->isChecked());
        EXPECT_TRUE(test::Control<QToolButton>(form, "BtnViewMonth")->isChecked());
        EXPECT_FALSE(test::Control<QToolButton>(form, "BtnViewYear")->isChecked());
        // Closes the book and deletes its file, so the next case's MakeBook creates a fresh book
        // at the same path.
        form.ShowNoFileState();
        QFile::remove(Q(path));
    }
}

TEST_F(MainWindowUseTest, TheRecentFilesReachTheFileMenuAndOpenTheirBook) {
    const std::u16string earlier = MakeBook(u"前の家計簿.dvb");
    const std::u16string current = MakeBook(u"家計簿.dvb");
    // With one earlier file in the history, only the first history item may show. It is numbered
    // "&1:" and ends in the file's name.
    Process().settings.FileHistory = 1;
    Process().settings.RecentFiles = {earlier};
    OpenAndShow(current);
    EXPECT_TRUE(test::Action(form, "ActionFH1")->isVisible());
    EXPECT_TRUE(test::Action(form, "ActionFH1")->text().startsWith(QStringLiteral("&1:")));
    EXPECT_TRUE(test::Action(form, "ActionFH1")->text().endsWith(QStringLiteral("前の家計簿.dvb")));
    EXPECT_FALSE(test::Action(form, "ActionFH2")->isVisible());

    QMenu* file = test::Control<QMenuBar>(form, "MainMenuBar")->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    // Opens the File menu by clicking its caption, then clicks the history item inside it, as a
    // user would.
    QTest::mouseClick(
        test::Control<QMenuBar>(form, "MainMenuBar"), Qt::LeftButton, {},
        test::Control<QMenuBar>(form, "MainMenuBar")->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::mouseClick(file, Qt::LeftButton, {},
                      file->actionGeometry(test::Action(form, "ActionFH1")).center());
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), earlier);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zemlark - 前の家計簿.dvb"));
    // The current book's safety copy exists only while that book is open, so its absence shows the
    // book was closed before the earlier one opened.
    EXPECT_FALSE(QFile::exists(Q(SafetyCopyPath(current)))) << "the other book was closed";
    // The book just left moves into the history slot.
    EXPECT_TRUE(test::Action(form, "ActionFH1")->text().endsWith(QStringLiteral("家計簿.dvb")));
}

TEST_F(MainWindowUseTest, TheNoBookStateClosesTheBook) {
    const std::u16string path = MakeBook(u"家計簿.dvb");
    OpenAndShow(path);
    ASSERT_TRUE(QFile::exists(Q(SafetyCopyPath(path))));
    form.ShowNoFileState();
    EXPECT_EQ(CurrentBook(), nullptr);
    EXPECT_FALSE(QFile::exists(Q(SafetyCopyPath(path)))) << "closed whole";
    EXPECT_FALSE(test::Control<QTabWidget>(form, "MainPage")->isVisible());
}

TEST_F(MainWindowUseTest, TheWatchPanelShowsTheWatchedItems) {
    const std::u16string path =
        MakeBook(u"家計簿.dvb", [](ViewSettings& view) { view.showIndicator = 1; });
    // The book is opened without filling the window so the indicator records can be written first.
    // It is then closed and reopened, so they are read in as the book opens.
    ASSERT_GT(OpenBookFile(&form, path), 0);
    dzCARGO& book = *CurrentBook();
    // Indicator 1: the month's expense against 1,000; indicator 2 hidden.
    for (int which : {0, 1}) {
        IndicatorBody watched;
        watched.which = which;
        watched.itemId = IndicatorBody::kMonthExpense;
        watched.shown = which == 0;
        watched.withSubtree = true;
        watched.amount = 1000;
        // Each indicator is stored as one 64-byte undated record.
        std::array<std::uint8_t, 64> bytes{};
        watched.ToBytes(bytes);
        ASSERT_NE(book.CreateUndatedRecord(RecordKind::Indicator, bytes), nullptr);
    }
    book.Close();
    DeleteCurrentBook();
    ASSERT_GT(OpenBookFile(&form, path), 0);
    DvData lunch;
    lunch.date = PackDate(2024, 5, 1);
    lunch.itemId = 40001201; // 食料品, below 支出の部
    lunch.quantity = 1;
    lunch.amount = 1234;
    ASSERT_NE(CurrentBook()->Ledger().AddEntry(nullptr, lunch, u"", true), nullptr);
    form.ApplyOpenedBook();
    form.resize(1024, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();

    ASSERT_TRUE(test::Control<QFrame>(form, "PnlWatch")->isVisible());
    auto* first = test::Control<QLabel>(form, "wBarCaption0");
    // Spending 1,234 against 1,000 gives about 123%. A value above 100% still fills the bar only
    // to its frame's width, while the hidden second indicator shows an empty caption and a
    // zero-width bar.
    EXPECT_EQ(first->text(), QStringLiteral("月支出 1,234円 (設定額の約123%)"));
    EXPECT_EQ(test::Control<QLabel>(form, "wBar0")->width(),
              test::Control<QFrame>(form, "PnlwBar0")->width())
        << "123% fills the whole bar";
    EXPECT_TRUE(test::Control<QLabel>(form, "wBarCaption1")->text().isEmpty());
    EXPECT_EQ(test::Control<QLabel>(form, "wBar1")->width(), 0);
}

TEST_F(MainWindowUseTest, AScreenOfAnotherScaleReappliesUnitsAndFonts) {
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    const LayoutUnits expected = CurrentLayoutUnits();
    // Puts wrong units and a 30pt calendar font in place, so only a real recomputation on the
    // screen-change event can bring back the expected units and 14pt.
    SetLayoutUnits({99, 99});
    test::Control<QFrame>(form, "PnlCalender")->setFont(QFont(form.font().family(), 30));
    QEvent moved(QEvent::ScreenChangeInternal);
    QApplication::sendEvent(&form, &moved);
    EXPECT_EQ(CurrentLayoutUnits().glyphSize, expected.glyphSize);
    EXPECT_EQ(CurrentLayoutUnits().rowPadding, expected.rowPadding);
    EXPECT_EQ(test::Control<QFrame>(form, "PnlCalender")->font().pointSize(), 14);
}

TEST_F(MainWindowUseTest, TheChartPageIsReachedFromTheViewMenuAndStepsByItsSpan) {
    // Animation is turned off so each chart's title and visibility can be checked straight after a
    // click.
    OpenAndShow(MakeBook(u"chart.dvb", [](ViewSettings& view) { view.chartAnimate = 0; }));
    QAction* show = test::Action(form, "ActionView3");
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    QApplication::processEvents();
    auto* page = test::Control<QWidget>(form, "TabSheetChart");
    ASSERT_EQ(test::Control<QTabWidget>(form, "MainPage")->currentWidget(), page);
    EXPECT_TRUE(page->isEnabled());
    auto* year = test::Control<QChartView>(form, "Chart1");
    EXPECT_TRUE(year->isVisible());
    EXPECT_EQ(year->chart()->title(), Q(u"月別支出内訳グラフ(支出の部)"));

    // The month span steps the date one accounting month a press.
    QTest::mouseClick(test::Control<QToolButton>(form, "BtnChMonth"), Qt::LeftButton);
    auto* month = test::Control<QChartView>(form, "Chart2");
    EXPECT_TRUE(month->isVisible());
    EXPECT_EQ(month->chart()->title(), Q(u"5月の支出内訳グラフ(支出の部)"));
    // In the month span, the next-month button steps the chart from 5月 to 6月, and the span stored
    // in the view settings is 1.
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnNMonth"), Qt::LeftButton);
    EXPECT_EQ(month->chart()->title(), Q(u"6月の支出内訳グラフ(支出の部)"));
    EXPECT_EQ(CurrentBook()->GetViewSettings().chartSpan, 1);
}

} // namespace
} // namespace zl
