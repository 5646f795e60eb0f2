/*
 * Tests the date picker dialog. The picker is opened from a button in a shown window while the
 * clock is fixed at 2024-05-01, and every date it hands to its callback is appended to `chosen`,
 * so a test can check how often and with what the callback ran. Open anchors the picker at the
 * button and waits until it is exposed. ClickCell and CalendarView reach the month and year grids
 * and the calendar's inner table, so clicks and keys go where a user's would. The derived fixture
 * first creates a real book, so the picker's holiday colours and week start come from that book.
 */
#include "ui/dialogs/DatePicker.h"

#include "lib/MString.h"
#include "platform/Clock.h"
#include "store/book/DayInfo.h"
#include "store/book/dzCargo.h"
#include "store/format/BookSettings.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <gtest/gtest.h>

namespace zl {
namespace {

class DatePickerTest : public ::testing::Test {
protected:
    // The button is the anchor handed to ShowDatePickerAt, so its window is shown and exposed
    // before any test opens the picker. ASSERT here stops the test before it reaches Open.
    void SetUp() override {
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("日付"), &window);
        button->setGeometry(20, 20, 80, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // With `immediate` set, moving the day confirms it at once and closes the picker. Without it,
    // the day moves until OK or Enter. The lambda only records the dates, so `chosen` shows how
    // many callbacks there were.
    void Open(PackedDate date, bool immediate) {
        picker.ShowDatePickerAt(button, date, immediate,
                                [this](PackedDate d) { chosen.push_back(d); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    }

    void ClickCell(Grid& grid, int col, int row) {
        // CellRect is in the grid's own coordinates while mouse events go to its viewport, so the
        // centre is mapped first; unmapped, the click would land off by the grid's frame and
        // headers.
        const QPoint at = grid.viewport()->mapFrom(&grid, grid.CellRect(col, row).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    }

    QTableView* CalendarView() {
        // Key navigation is sent to the QTableView inside the calendar widget, which is where the
        // calendar reads its arrow, Return and Escape keys.
        return test::Control<QCalendarWidget>(picker, "CCalendar")->findChild<QTableView*>();
    }

    // The fixed clock makes "today" 2024-05-01, which the today-button test depends on.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    QWidget window;
    QPushButton* button = nullptr;
    TMDateForm picker;
    std::vector<PackedDate> chosen;
};

TEST_F(DatePickerTest, MonthChoiceClampsTheDayAndOkCallsBackOnce) {
    Open(PackDate(2024, 1, 31), false);
    EXPECT_EQ(test::Control<QPushButton>(picker, "BtnSelectYear")->text(),
              QStringLiteral("2024年(令和6年)"));
    // Column 1, row 0 is February. January 31 has no match in February 2024, so the day is clamped
    // to 29, the last day of that leap-year month.
    ClickCell(*test::Control<Grid>(picker, "MonthGrid"), 1, 0);
    EXPECT_EQ(picker.DisplayedDate(), PackDate(2024, 2, 29));
    EXPECT_EQ(test::Control<QCalendarWidget>(picker, "CCalendar")->selectedDate(),
              QDate(2024, 2, 29));
    // Choosing a month only moves the shown date; the callback waits for BtnSet.
    EXPECT_TRUE(chosen.empty());
    QTest::mouseClick(test::Control<QPushButton>(picker, "BtnSet"), Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<PackedDate>{PackDate(2024, 2, 29)});
    EXPECT_EQ(picker.ChosenDate(), PackDate(2024, 2, 29));
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(DatePickerTest, TheMonthColumnsFillTheWholeGrid) {
    Open(PackDate(2024, 5, 1), false);
    // The check runs at the picker's own width and again 120 pixels wider, so the columns have to
    // stretch as well as fit.
    for (int width : {picker.width(), picker.width() + 120}) {
        picker.resize(width, picker.height());
        // The resize has to be laid out before the column widths are read.
        QApplication::processEvents();
        Grid& months = *test::Control<Grid>(picker, "MonthGrid");
        int columns = 0;
        for (int c = 0; c < months.ColCount(); ++c)
            columns += months.ColWidth(c);
        EXPECT_EQ(columns, months.viewport()->width()) << "picker width " << width;
    }
}

TEST_F(DatePickerTest, ImmediateModeConfirmsTheDayChosen) {
    Open(PackDate(2024, 3, 10), true);
    // Right moves 10 to 11, and in immediate mode that one move both confirms the day and hides
    // the picker.
    QTest::keyClick(CalendarView(), Qt::Key_Right);
    EXPECT_EQ(chosen, std::vector<PackedDate>{PackDate(2024, 3, 11)});
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(DatePickerTest, WithoutImmediateDaysMoveUntilEnterAndEscapeCallsNothing) {
    Open(PackDate(2024, 3, 10), false);
    // Down moves a week, so 10 becomes 17, with no callback yet.
    QTest::keyClick(CalendarView(), Qt::Key_Down);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(picker.DisplayedDate(), PackDate(2024, 3, 17));
    QTest::keyClick(CalendarView(), Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<PackedDate>{PackDate(2024, 3, 17)});

    chosen.clear();
    Open(PackDate(2024, 3, 10), false);
    QTest::keyClick(CalendarView(), Qt::Key_Down);
    // Escape closes without calling back, and ChosenDate stays at the opening day 10, not at the
    // moved-to 17.
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.ChosenDate(), PackDate(2024, 3, 10));
}

TEST_F(DatePickerTest, TodayButtonGoesToTodayAndIsOffThere) {
    Open(PackDate(2024, 5, 1), false);
    // The shown date already equals the clock's day, so the today button starts disabled.
    EXPECT_FALSE(test::Control<QPushButton>(picker, "BtnToday")->isEnabled());
    QTest::mouseClick(test::Control<QPushButton>(picker, "BtnNextYear"), Qt::LeftButton);
    EXPECT_EQ(picker.DisplayedDate(), PackDate(2025, 5, 1));
    EXPECT_TRUE(test::Control<QPushButton>(picker, "BtnToday")->isEnabled());
    QTest::mouseClick(test::Control<QPushButton>(picker, "BtnToday"), Qt::LeftButton);
    EXPECT_EQ(picker.DisplayedDate(), PackDate(2024, 5, 1));
}

TEST_F(DatePickerTest, YearModeOpensTheYearGridAndAYearClickConfirms) {
    // The button's tag opens the picker in year mode.
    SetTagOf(button, TMDateForm::kYearMode);
    Open(PackDate(2024, 2, 29), false);
    EXPECT_EQ(picker.Mode(), TMDateForm::kYearMode);
    ASSERT_TRUE(test::Control<Grid>(picker, "YearGrid")->isVisible());
    EXPECT_EQ(test::Control<Grid>(picker, "YearGrid")->Text(0, 0),
              QStringLiteral("2020年\n令和2年"));
    EXPECT_EQ(test::Control<Grid>(picker, "YearGrid")->Text(1, 1),
              QStringLiteral("2024年\n令和6年"));
    // The year grid's first row starts at 2020, so cell (2,0) is 2022. February 29 does not exist
    // in 2022, so the day is clamped to 28, and in this mode a single click confirms.
    ClickCell(*test::Control<Grid>(picker, "YearGrid"), 2, 0);
    EXPECT_EQ(chosen, std::vector<PackedDate>{PackDate(2022, 2, 28)});
}

// The picker over an open book reads its days as the calendar page does.
class DatePickerOverABookTest : public DatePickerTest {
protected:
    void SetUp() override {
        // The book is created and loaded before the base SetUp shows the window, so the picker
        // opens over a book that is already current.
        book = MakeCurrentBook();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"book.dvb"))));
        DatePickerTest::SetUp();
    }
    void TearDown() override {
        // The book is closed before it is deleted as the current book.
        book->Close();
        DeleteCurrentBook();
    }
    QCalendarWidget* Calendar() { return test::Control<QCalendarWidget>(picker, "CCalendar"); }

    test::TempDir dir;
    test::Responder responder;
    dzCARGO* book = nullptr;
};

TEST_F(DatePickerOverABookTest, TheWeekStartsAndTheHolidaysShowAsOnTheCalendar) {
    Open(PackDate(2024, 5, 1), false);
    // The book's default view settings start the week on Sunday.
    EXPECT_EQ(Calendar()->firstDayOfWeek(), Qt::Sunday);
    const BookSettings& settings = book->GetBookSettings();
    const QTextCharFormat holiday = Calendar()->dateTextFormat(QDate(2024, 5, 3));
    EXPECT_EQ(holiday.foreground().color(), DayTypeText(settings, kDayTypeHoliday));
    EXPECT_EQ(holiday.toolTip(), QStringLiteral("憲法記念日"));
    EXPECT_EQ(Calendar()->dateTextFormat(QDate(2024, 5, 6)).toolTip(), QStringLiteral("振替休日"));
    EXPECT_EQ(Calendar()->dateTextFormat(QDate(2024, 5, 8)).foreground().color(),
              DayTypeText(settings, 2)); // a plain Wednesday
    // The picker is closed so that the next Open reads the changed week-start setting afresh.
    picker.close();

    // A first weekday of 0 gives a Monday start, as the next check shows.
    book->GetViewSettings().calendarFirstWeekday = 0;
    Open(PackDate(2024, 5, 1), false);
    EXPECT_EQ(Calendar()->firstDayOfWeek(), Qt::Monday);
}

} // namespace
} // namespace zl
