// The per-book settings dialog opened by the main window's command on a
// book with two purchases around the 25th, driven through its controls: the
// closing day seen on the daily page and in the twelve-month table, the
// first weekday on the calendar, the colours and days off, the titles, the
// indicators, the holiday reset, and Cancel leaving the book's bytes alone.
#include "ui/dialogs/BookSettingsDialog.h"

#include "lib/DateText.h"
#include "lib/LineInput.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/MessageHook.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/HolidayCount.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FindControl.h"
#include "ui/main/Appearance.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/pages/CalendarPage.h"
#include "ui/widgets/Grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace zl {
namespace {

using platform::MessageAnswer;

constexpr std::int32_t kFood = 40001201; // 食料品

// Each test gets its own temp folder, a clock fixed at 1 May 2024, a main window showing a book
// made in that folder, and two food purchases, 4/20 for 500 and 4/28 for 700. Message boxes are
// answered from what a test queues on responder with Expect.
class BookSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The master item file is copied into the temp folder under the book's item file name
        // before the book is made and opened there.
        ASSERT_TRUE(QFile::copy(QString::fromStdU16String(platform::ResourceFolder() +
                                                          std::u16string(kMasterItemFileName)),
                                QString::fromStdU16String(dir.File(kItemFileName))));
        path = test::MakeClosedBook(dir, u"家計簿.dvb");
        // The window is shown and exposed before any test clicks, so mouse events land on laid-out
        // controls.
        ASSERT_GT(OpenBookFile(&form, path), 0);
        form.ApplyOpenedBook();
        form.resize(1024, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        book = CurrentBook();
        ASSERT_NE(book, nullptr);
        // The two purchases lie on either side of the 25th, so a closing day of 25 puts them in
        // different accounting months.
        Buy(PackDate(2024, 4, 20), 500);
        Buy(PackDate(2024, 4, 28), 700);
    }
    void TearDown() override {
        CloseBookAtExit();
        ApplyAppearance(form, 0);
    }

    // Adds one user-made entry of quantity 1 on the book's first account. A null result from
    // AddEntry fails the test at that purchase.
    void Buy(PackedDate date, std::int32_t amount) {
        DvData body;
        body.date = date;
        body.itemId = kFood;
        body.accountId = book->Accounts().Accounts()[0]->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        ASSERT_NE(book->Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    }

    // Runs the window's settings command; `use` works the dialog, which is
    // cancelled afterwards when `use` left it open.
    void RunDialog(const std::function<void(TSettingForm&)>& use) {
        bool ran = false;
        // The action opens the dialog modally, so trigger does not return until the dialog closes.
        // This zero-delay timer runs inside the dialog's own event loop, where activeModalWidget
        // is the dialog. When no settings dialog is modal, ran stays false and the EXPECT reports
        // it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TSettingForm*>(QApplication::activeModalWidget());
            ran = dialog != nullptr;
            if (dialog == nullptr)
                return;
            use(*dialog);
            // reject ends the modal loop, so a use that only inspects the dialog still lets
            // trigger return.
            if (dialog->isVisible())
                dialog->reject();
        });
        test::Action(form, "ActionSet")->trigger();
        // Runs the queued timer even when no modal loop ran it, so ran is settled before it is
        // checked.
        QApplication::processEvents();
        EXPECT_TRUE(ran);
    }
    // The book written and freed as the file commands do, then opened again.
    void Reopen() {
        form.ResetMainPages();
        form.ShowNoFileState();
        ASSERT_GT(OpenBookFile(&form, path), 0);
        form.ApplyOpenedBook();
        QApplication::processEvents();
        // The old pointer belongs to the book freed above, so the current book is read again.
        book = CurrentBook();
    }
    static void Ok(TSettingForm& dialog) {
        QTest::mouseClick(test::Control<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
    }
    static void Page(TSettingForm& dialog, int index) {
        test::Control<QTabWidget>(dialog, "MainPage")->setCurrentIndex(index);
        QApplication::processEvents();
    }
    // Clicks at x = 6, halfway down, so the press lands at the button's left edge whatever the
    // label's width. index follows findChildren order inside box.
    static void ClickRadio(QWidget& box, int index) {
        const auto radios = box.findChildren<QRadioButton*>();
        QTest::mouseClick(radios[index], Qt::LeftButton, {},
                          QPoint(6, radios[index]->height() / 2));
    }
    // Clicks only when the state differs, so it sets the box rather than toggling it.
    static void Tick(QCheckBox* check, bool on) {
        if (check->isChecked() != on)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    }
    static void Screenshot(TSettingForm& dialog, const char* name) {
        // The short wait lets pending paints run before the grab. The PNG goes next to the test
        // executable, and a failed write fails the test.
        QTest::qWait(20);
        ASSERT_TRUE(dialog.grab().save(QCoreApplication::applicationDirPath() + "/book-settings-" +
                                       name + ".png"));
    }

    test::TempDir dir;
    test::Responder responder;
    // This fixed date is why the daily page first shows a month that starts on 5/1.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
    std::u16string path;
    dzCARGO* book = nullptr;
};

TEST_F(BookSettingsDialogTest, ClosingDayMovesTheDailyMonthAndTheTwelveMonthTable) {
    auto* totals = test::Control<Grid>(form, "GoodsGrid");
    // Before the change, the daily page's total title starts at 5/1, the month of the fixed clock.
    EXPECT_TRUE(totals->Text(0, 0).contains(
        QString::fromStdU16String(FormatDate(PackDate(2024, 5, 1), u"/D") + u"～")));
    RunDialog([](TSettingForm& dialog) {
        Screenshot(dialog, "general");
        // Day index 25 is expected to give closingDay 25. Month index 0 is expected to give a year
        // that starts in month 1, on the closing day.
        test::Control<QComboBox>(dialog, "DayComboBox")->setCurrentIndex(25);
        test::Control<QComboBox>(dialog, "MonthComboBox")->setCurrentIndex(0);
        Ok(dialog);
    });
    EXPECT_EQ(book->GetViewSettings().closingDay, 25);
    EXPECT_EQ(DateMonth(book->YearStartDate()), 1);
    EXPECT_EQ(DateDay(book->YearStartDate()), 25);
    // the daily page: the accounting month now runs from 4/26 to 5/25
    EXPECT_EQ(totals->Text(0, 0),
              QString::fromStdU16String(u"月計(" + FormatDate(PackDate(2024, 4, 26), u"/D") +
                                        u"～" + FormatDate(PackDate(2024, 5, 25), u"/D") + u")"));
    // the twelve-month table from January: 4/20 in April, 4/28 in May
    test::Action(form, "ActionView2")->trigger();
    QApplication::processEvents();
    QTest::mouseClick(test::Control<QWidget>(form, "SpBtn13"), Qt::LeftButton);
    QApplication::processEvents();
    auto* table = test::Control<Grid>(form, "ViewGrid");
    // The expense row is found by its label. Row 0 is the header, so a real match is above 0, and
    // the last matching row wins.
    int expense = -1;
    for (int r = 0; r < table->RowCount(); ++r)
        if (table->Text(0, r).contains("支出"))
            expense = r;
    ASSERT_GT(expense, 0);
    // With closing day 25, the April period ends on 4/25, so 4/20's 500 is in column 4. 4/28's 700
    // falls in the 4/26–5/25 period, column 5. Amounts carry a trailing space.
    EXPECT_EQ(table->Text(4, expense), "500 ");
    EXPECT_EQ(table->Text(5, expense), "700 ");

    // written at the save: the book opens again in the new period
    Reopen();
    EXPECT_EQ(book->GetViewSettings().closingDay, 25);
    EXPECT_EQ(DateMonth(book->YearStartDate()), 1);
    EXPECT_EQ(totals->Text(0, 0),
              QString::fromStdU16String(u"月計(" + FormatDate(PackDate(2024, 4, 26), u"/D") +
                                        u"～" + FormatDate(PackDate(2024, 5, 25), u"/D") + u")"));
}

TEST_F(BookSettingsDialogTest, CalendarSettingsReachTheCalendar) {
    // The calendar is shown first so the dialog opens on its calendar tab. The weekday header in
    // column 1 is read before the change.
    test::Action(form, "ActionView4")->trigger();
    QApplication::processEvents();
    auto* calendar = test::Control<CalendarPage>(form, "TabSheetCalendar");
    const std::u16string monday(calendar->Layout().Text(1, 0));
    RunDialog([](TSettingForm& dialog) {
        // opened on the calendar page while the calendar is shown
        EXPECT_EQ(test::Control<QTabWidget>(dialog, "MainPage")->currentIndex(), 2);
        ClickRadio(*test::Control<QWidget>(dialog, "RadioWeekTop"), 1); // Monday
        Tick(test::Control<QCheckBox>(dialog, "CheckHoliday2"), true);  // Wednesdays off
        // the event cell takes a text colour only
        auto* grid = test::Control<Grid>(dialog, "ColorGrid");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->Model().index(0, 7)).center());
        EXPECT_FALSE(test::Control<QPushButton>(dialog, "SetbkColorBtn")->isEnabled());
        // Saturdays in a new background
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->Model().index(0, 1)).center());
        ASSERT_TRUE(test::Control<QPushButton>(dialog, "SetbkColorBtn")->isEnabled());
        // The background button opens a modal colour dialog, so its answer is queued on a timer
        // before the click. The colour 0x11, 0x22, 0x33 is expected back as 0x332211, with red in
        // the low byte.
        QTimer::singleShot(0, [&dialog] {
            auto* colours = test::Control<QColorDialog>(dialog, "ColorDlg");
            colours->setCurrentColor(QColor(0x11, 0x22, 0x33));
            colours->accept();
        });
        QTest::mouseClick(test::Control<QPushButton>(dialog, "SetbkColorBtn"), Qt::LeftButton);
        Screenshot(dialog, "calendar");
        Ok(dialog);
    });
    // Starting the week on Monday shifts the header left by one: the text read from column 1
    // before is now in column 0.
    EXPECT_EQ(calendar->Layout().Text(0, 0), monday);
    const BookSettings& colours = book->GetBookSettings();
    // The Saturday cell, grid row 1, is stored as background entry 5. Ticking CheckHoliday2 sets
    // bit 2 of daysOff and no other bit.
    EXPECT_EQ(colours.background[5], 0x332211u);
    EXPECT_EQ(colours.daysOff, 1u << 2);
    EXPECT_EQ(colours.background[2], colours.background[11]);
    // calendarFirstWeekday is expected to hold 0 after the second radio button is clicked.
    EXPECT_EQ(book->GetViewSettings().calendarFirstWeekday, 0);

    // After reopening, the colour and the day-off bit come back from the file. The calendar, shown
    // again, keeps the Monday-first header.
    Reopen();
    EXPECT_EQ(book->GetBookSettings().background[5], 0x332211u);
    EXPECT_EQ(book->GetBookSettings().daysOff, 1u << 2);
    test::Action(form, "ActionView4")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(calendar->Layout().Text(0, 0), monday);
}

TEST_F(BookSettingsDialogTest, CancelLeavesTheBookAsItWas) {
    // Saving first makes the file match the book in memory, so any later difference could only
    // come from the dialog.
    ASSERT_TRUE(book->SaveBook(true));
    const std::string before = test::ReadFileBytes(path);
    const int holidays = test::CountHolidays(*book);
    // The title prompt is answered and the holiday reset is confirmed, so both change paths run
    // before Cancel.
    test::LineInputResponder lines;
    lines.ExpectAnswer(u"新しい題", u"新しいタイトル");
    responder.Expect(MessageAnswer::Yes, u"祝日、年中行事を初期状態に戻します。");
    RunDialog([](TSettingForm& dialog) {
        // Each step changes something Ok would write: closing day index 10, a new title, the title
        // in row 1 deleted through the popup menu's second action, and the holiday reset on page
        // 2.
        test::Control<QComboBox>(dialog, "DayComboBox")->setCurrentIndex(10);
        Page(dialog, 3);
        QTest::mouseClick(test::Control<QPushButton>(dialog, "Button2"), Qt::LeftButton);
        auto* list = test::Control<Grid>(dialog, "ListGrid");
        list->SetCurrentCell(1, 1);
        test::Control<QMenu>(dialog, "PopupMenu1")->actions()[1]->trigger(); // 削除
        Page(dialog, 2);
        QTest::mouseClick(test::Control<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        QTest::mouseClick(test::Control<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
    });
    // After Cancel, the closing day is still 0 and the holiday count is unchanged, although the
    // reset prompt was answered Yes.
    EXPECT_EQ(book->GetViewSettings().closingDay, 0);
    EXPECT_EQ(test::CountHolidays(*book), holidays);
    ASSERT_TRUE(book->SaveBook(true));
    // every save writes its moment into the header's first 44 bytes; the rest is the book
    constexpr std::size_t kSaveStamp = 44;
    const std::string after = test::ReadFileBytes(path);
    // The sizes must match before the tail comparison, which starts at byte 44 in both strings.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after.compare(kSaveStamp, std::string::npos, before, kSaveStamp) == 0);
    // No pending answer means the reset prompt was asked, so the reset ran inside the dialog and
    // Cancel discarded it.
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(BookSettingsDialogTest, HolidaysResetAfterAPersonalEdit) {
    const int fresh = test::CountHolidays(*book);
    // Removes the first used node of kind 8 after the event marker. The count falling by exactly
    // one confirms it was counted as a holiday.
    for (M_TAG* node = book->Calendar().GetEventMarker()->next; node != nullptr; node = node->next)
        if (node->kind == 8 && !node->IsFree()) {
            ASSERT_TRUE(book->Calendar().DeleteEvent(node, false));
            break;
        }
    ASSERT_EQ(test::CountHolidays(*book), fresh - 1);
    responder.Expect(MessageAnswer::Yes, u"祝日、年中行事を初期状態に戻します。");
    // The reset on page 2 is confirmed with Yes and kept by Ok, which brings the count back to the
    // fresh book's.
    RunDialog([](TSettingForm& dialog) {
        Page(dialog, 2);
        QTest::mouseClick(test::Control<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        Ok(dialog);
    });
    EXPECT_EQ(test::CountHolidays(*book), fresh);
}

TEST_F(BookSettingsDialogTest, TitlesAndTheDefaultExtraction) {
    const auto before = book->GetRecordArray(RecordKind::MailTitle);
    // The fresh book holds two titles. The second one's text is kept to check that it survives.
    ASSERT_EQ(before.size(), 2u);
    const std::u16string second = BookShops::GetNamedRecordText(before[1], RecordKind::MailTitle);
    test::LineInputResponder lines;
    lines.ExpectAnswer(u"週末の買い出し", u"新しいタイトル");
    RunDialog([](TSettingForm& dialog) {
        Page(dialog, 3);
        auto* list = test::Control<Grid>(dialog, "ListGrid");
        QTest::mouseClick(test::Control<QPushButton>(dialog, "Button2"), Qt::LeftButton);
        // Rows 1 and 2 hold the two existing titles under the header, so the added title lands in
        // row 3.
        EXPECT_EQ(list->Text(1, 3), "週末の買い出し");
        // the new title moves up to the top; the old first one is deleted
        list->SetCurrentCell(1, 3);
        // Two moves up take it from row 3 to row 1, pushing the old first title to row 2. The
        // popup menu's second action then deletes that row.
        QTest::mouseClick(test::Control<QPushButton>(dialog, "SortUpBtn"), Qt::LeftButton);
        QTest::mouseClick(test::Control<QPushButton>(dialog, "SortUpBtn"), Qt::LeftButton);
        EXPECT_EQ(list->Row(), 1);
        list->SetCurrentCell(1, 2);
        test::Control<QMenu>(dialog, "PopupMenu1")->actions()[1]->trigger();
        ClickRadio(*test::Control<QWidget>(dialog, "RadioShoppingExt"), 2);
        Screenshot(dialog, "shopping");
        Ok(dialog);
    });
    std::vector<std::u16string> titles;
    for (M_TAG* record : book->GetRecordArray(RecordKind::MailTitle))
        titles.push_back(BookShops::GetNamedRecordText(record, RecordKind::MailTitle));
    // The new title comes first, then the book's original second title. shoppingExtraction holds
    // the third radio's index, 2.
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"週末の買い出し", second}));
    EXPECT_EQ(book->GetViewSettings().shoppingExtraction, 2);
}

TEST_F(BookSettingsDialogTest, IndicatorsAndMenuBar) {
    // One message is queued, for the first Ok, when the target text is refused.
    responder.Expect(MessageAnswer::Ok, u"家計インジケーター、目標設定額");
    RunDialog([](TSettingForm& dialog) {
        Page(dialog, 1);
        ClickRadio(*test::Control<QWidget>(dialog, "RadioInputStyle"), 1);
        Screenshot(dialog, "input");
        Page(dialog, 4);
        QTest::mouseClick(test::Control<QRadioButton>(dialog, "RadioBtn02"), Qt::LeftButton);
        Tick(test::Control<QCheckBox>(dialog, "ShowWatch"), true);
        Tick(test::Control<QCheckBox>(dialog, "Check_m1"), true);
        ClickRadio(*test::Control<QWidget>(dialog, "mTargt1"), 1); // 貯蓄額
        auto* amount = test::Control<QLineEdit>(dialog, "mValue1");
        // A full-width number followed by a unit character is not taken as a number.
        amount->setText("１５万");
        // a target that is not a number is told, and the dialog stays for it
        Ok(dialog);
        EXPECT_TRUE(dialog.isVisible());
        amount->setText("150000");
        Screenshot(dialog, "menubar");
        Ok(dialog);
        EXPECT_FALSE(dialog.isVisible());
    });
    // Indicator record 2 is expected to hold the savings target with subtree and balance set and
    // 150000 as its amount. The menu bar and indicator settings are compared on their low four
    // bits; the input style is compared in full.
    const auto body = ReadIndicatorBody(book->IndicatorRecord(2));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->itemId, IndicatorBody::kSavings);
    EXPECT_TRUE(body->withSubtree);
    EXPECT_TRUE(body->balance);
    EXPECT_EQ(body->amount, 150000);
    EXPECT_EQ(book->GetViewSettings().menuBarPosition & 0x0F, 2);
    EXPECT_EQ(book->GetViewSettings().showIndicator & 0x0F, 1);
    EXPECT_EQ(book->GetViewSettings().inputStyle, 0x11);
    EXPECT_EQ(responder.Pending(), 0u);
}

} // namespace
} // namespace zl

namespace zl {
namespace {

TEST_F(BookSettingsDialogTest, WatchPanelOpensTheMenuBarPage) {
    // Turning the indicator on and applying the book's colour scheme makes the watch panel
    // visible, which the double-click needs.
    book->GetViewSettings().showIndicator = 1;
    ApplyAppearance(form, book->GetViewSettings().colorScheme);
    auto* watch = test::Control<QWidget>(form, "PnlWatch");
    ASSERT_TRUE(watch->isVisible());
    int page = -1;
    // The double-click opens the dialog modally, so the timer records which tab it opened on and
    // then rejects it. page stays -1 if no dialog appeared.
    QTimer::singleShot(0, [&page] {
        if (auto* dialog = qobject_cast<TSettingForm*>(QApplication::activeModalWidget())) {
            page = test::Control<QTabWidget>(*dialog, "MainPage")->currentIndex();
            dialog->reject();
        }
    });
    QTest::mouseDClick(watch, Qt::LeftButton, {}, QPoint(2, 2));
    // Tab 4 is the page with the menu-bar and indicator controls driven in the previous test.
    EXPECT_EQ(page, 4);
}

} // namespace
} // namespace zl
