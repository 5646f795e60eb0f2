// The calendar page's cells: days by cell, labels, titles, the half year
// shown, the plan a cell stands for, and the texts drawn beside the labels.
#include "lib/ByteOrder.h"
#include "store/book/CalendarLayout.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/EventBookFixture.h"

namespace zl::test {
namespace {

class CalendarLayoutTest : public EventBookTest {
protected:
    // Copies the view so that EXPECT_EQ compares strings.
    std::u16string Text(const CalendarLayout& layout, int col, int row) {
        return std::u16string(layout.Text(col, row));
    }
    // Rebuilds the date from year, month and day alone, so a cell's date compares with a plain
    // PackDate. Gives 0 where the cell has no day.
    PackedDate DateAt(const CalendarLayout& layout, int col, int row) {
        const DayInfo* day = layout.DayAt(col, row);
        return day != nullptr
                   ? PackDate(DateYear(day->date), DateMonth(day->date), DateDay(day->date))
                   : 0;
    }
    static std::u16string Number(int n) { return U16(std::to_string(n)); }
    // Creates an event of the given kind on date, a plan unless kind says otherwise.
    M_TAG* Plan(PackedDate date, std::u16string_view name, std::int32_t kind = RecordKind::Plan) {
        return book.Calendar().CreateEvent(date, name, kind);
    }
};

// Where the month's number and the title go, and which day opens the grid.
TEST_F(CalendarLayoutTest, MonthViewStartsOnTheWeekStart) {
    struct Case {
        int firstWeekday;
        PackedDate current;
        int labelRow;
        PackedDate firstShown; // the day of cell (1, 1)
        std::u16string_view labelOfFirstShown;
        int currentCol;
        int currentRow;
    };
    // 1 September 2024 is a Sunday.
    const Case cases[] = {
        {6, PackDate(2024, 9, 10), 21, PackDate(2024, 9, 2), u" 2", 2, 5},
        {0, PackDate(2024, 9, 10), 1, PackDate(2024, 8, 27), u"8/27", 1, 9},
        {6, PackDate(2019, 5, 6), 1, PackDate(2019, 4, 29), u"4/29", 1, 5},
    };
    // Case one: (1,1) shows Monday 2 September, so the first week holds 1 September in column 0
    // and the label moves to the last week, row 21. Case two: (1,1) shows 27 August, so the label
    // covers 26 August in row 1, and 10 September lands at column 1, row 9.
    for (const Case& c : cases) {
        book.GetViewSettings().calendarFirstWeekday = static_cast<std::uint8_t>(c.firstWeekday);
        const CalendarLayout layout = CalendarLayout::Month(book, c.current);
        SCOPED_TRACE(DateYear(c.current) * 100 + c.firstWeekday);
        EXPECT_EQ(layout.LabelRow(), c.labelRow);
        EXPECT_EQ(Text(layout, 0, c.labelRow), Number(DateMonth(c.current)) + u"月");
        EXPECT_EQ(layout.DayAt(0, c.labelRow), nullptr); // the label covers its day
        EXPECT_EQ(layout.DayAt(0, c.labelRow + 3), nullptr);
        EXPECT_EQ(DateAt(layout, 1, 1), c.firstShown);
        EXPECT_EQ(DateAt(layout, 1, 4), c.firstShown); // all four rows of a day
        EXPECT_EQ(Text(layout, 1, 1), c.labelOfFirstShown);
        // The current cell is the first of the day's four rows, e.g. row 5 for a day in the second
        // week.
        EXPECT_EQ(layout.CurrentCol(), c.currentCol);
        EXPECT_EQ(layout.CurrentRow(), c.currentRow);
        EXPECT_EQ(layout.Days().size(), 38u);
        // the last week holds days in its first three columns only
        EXPECT_NE(layout.DayAt(2, 21), nullptr);
        EXPECT_EQ(layout.DayAt(3, 21), nullptr);
    }
}

TEST_F(CalendarLayoutTest, MonthViewHeaderTitleAndDayTypes) {
    // Sunday first: 2024-05-01 (today by the test clock) is a Wednesday.
    const CalendarLayout layout = CalendarLayout::Month(book, PackDate(2024, 5, 20));
    const std::u16string_view names[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(layout.Text(c, 0), names[c]);
    // Column 0, row 4 holds the title. With both settings on it names the month and the era year;
    // with them off, only the year.
    EXPECT_EQ(Text(layout, 0, 4), u"皐月 / 令和6年");
    book.GetViewSettings().calendarMonthNames = 0;
    book.GetViewSettings().showEraName = 0;
    EXPECT_EQ(Text(CalendarLayout::Month(book, PackDate(2024, 5, 20)), 0, 4), u"2024");

    // With Sunday first, 28 April falls in column 0, so 1 May is column 3 of row 1 and the cells
    // before it belong to the other month.
    const DayInfo* today = layout.DayAt(3, 1);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->dayType, kDayTypeToday);
    const DayInfo* april30 = layout.DayAt(2, 1);
    ASSERT_NE(april30, nullptr);
    EXPECT_EQ(april30->dayType, kDayTypeOtherMonth);
    EXPECT_EQ(april30->weekdayOrHoliday, kDayTypeOtherMonth);
    EXPECT_EQ(Text(layout, 2, 1), u"4/30");
    const DayInfo* may3 = layout.DayAt(5, 1);
    // 3 May in column 5 carries the holiday type and its name; Monday 6 May opens the second
    // week's row 5.
    EXPECT_EQ(may3->dayType, kDayTypeHoliday);
    EXPECT_EQ(HolidayNamesText(*may3), u"憲法記念日");
    EXPECT_EQ(HolidayNamesText(*layout.DayAt(1, 5)), u"振替休日"); // Monday 6 May
}

TEST_F(CalendarLayoutTest, SixMonthViewShowsTheHalfYearOfTheCurrentDate) {
    struct Case {
        int firstMonth;
        int fiscalStart;
        PackedDate current;
        PackedDate firstShown;
    };
    const Case cases[] = {
        {4, 4, PackDate(2024, 2, 10), PackDate(2023, 10, 1)},
        {4, 4, PackDate(2024, 9, 30), PackDate(2024, 4, 1)},
        {0, 1, PackDate(2024, 9, 30), PackDate(2024, 7, 1)},
        {0, 3, PackDate(2024, 2, 29), PackDate(2023, 9, 1)},
    };
    // Case one: February 2024 lies in the second half of the fiscal year that starts in April, so
    // October 2023 opens the view. In the last case the fiscal start is March, so the halves begin
    // in March and September, and 29 February 2024 falls in the one from September 2023.
    for (const Case& c : cases) {
        book.GetViewSettings().sixMonthFirstMonth = static_cast<std::uint8_t>(c.firstMonth);
        book.GetViewSettings().fiscalStartMonth = static_cast<std::uint8_t>(c.fiscalStart);
        const CalendarLayout layout = CalendarLayout::SixMonths(book, c.current);
        EXPECT_EQ(layout.FirstMonth(), c.firstShown);
        // Columns 0 and 2 of row 1 belong to the same month, the first one shown.
        EXPECT_EQ(DateAt(layout, 0, 1), c.firstShown);
        EXPECT_EQ(DateAt(layout, 2, 1), c.firstShown);
    }
}

TEST_F(CalendarLayoutTest, SixMonthViewCells) {
    // Each month takes three columns, April 0 to 2 and May 3 to 5. Row 0 of the third column holds
    // the month heading. In a day's row the three columns give its number, its weekday and the
    // holiday name.
    const CalendarLayout layout = CalendarLayout::SixMonths(book, PackDate(2024, 5, 6));
    EXPECT_EQ(Text(layout, 2, 0), u"2024年04月");
    EXPECT_EQ(Text(layout, 5, 0), u"2024年05月");
    EXPECT_EQ(Text(layout, 3, 6), u"6");
    EXPECT_EQ(Text(layout, 4, 6), u"月");
    EXPECT_EQ(Text(layout, 5, 6), u"振替休日");
    // Rows are days of the month, so 6 May is May's third column, 5, at row 6.
    EXPECT_EQ(layout.CurrentCol(), 5);
    EXPECT_EQ(layout.CurrentRow(), 6);
    // April has 30 days: row 31 of its columns is empty
    EXPECT_EQ(layout.DayAt(2, 31), nullptr);
    EXPECT_EQ(Text(layout, 0, 31), u"");
    EXPECT_EQ(DateAt(layout, 5, 31), PackDate(2024, 5, 31));
    // day types: the highest of the weekday, today and the holidays' kinds
    EXPECT_EQ(layout.DayAt(5, 3)->dayType, RecordKind::NationalHoliday);
    EXPECT_EQ(layout.DayAt(5, 6)->dayType, RecordKind::OtherHoliday);
    EXPECT_EQ(layout.DayAt(5, 1)->dayType, kDayTypeToday);
    EXPECT_EQ(layout.DayAt(5, 4)->dayType, RecordKind::NationalHoliday); // Saturday 4 May
    EXPECT_EQ(layout.DayAt(5, 11)->dayType, 5);                          // a plain Saturday
}

TEST_F(CalendarLayoutTest, TheCellsPlan) {
    const PackedDate day = PackDate(2024, 6, 12);
    M_TAG* anniversary = Plan(day, u"記念日", RecordKind::Anniversary);
    M_TAG* first = Plan(day, u"歯医者");
    M_TAG* rest = Plan(day, u"休み", RecordKind::PersonalHoliday);
    M_TAG* second = Plan(day, u"会議");
    ASSERT_TRUE(anniversary && first && rest && second);
    book.GetViewSettings().calendarFirstWeekday = 6;
    const CalendarLayout month = CalendarLayout::Month(book, day);
    // 12 June 2024 is a Wednesday in the third week (rows 9-12)
    ASSERT_EQ(DateAt(month, 3, 9), day);
    const DayInfo& info = *month.DayAt(3, 9);
    // The anniversary is kept as firstAnniversary and stays out of items, which leaves three.
    EXPECT_EQ(info.firstAnniversary, anniversary);
    ASSERT_EQ(info.itemCount, 3);
    EXPECT_EQ(info.items[0], rest); // kind 11 sorts before the plans of its day
    EXPECT_EQ(info.dayType, kDayTypePersonalHoliday);
    EXPECT_EQ(month.SelectedPlanAt(3, 9), nullptr); // the first anniversary is no personal holiday
    // Rows 10 to 12 are the day's three item rows, and each selects the item it shows.
    EXPECT_EQ(month.SelectedPlanAt(3, 10), rest);
    EXPECT_EQ(month.SelectedPlanAt(3, 12), info.items[2]);
    EXPECT_EQ(month.EditablePlanAt(3, 9), nullptr);
    // Only items of kind Plan can be edited from their row; the personal holiday's row gives null.
    for (int k = 1; k <= 3; ++k) {
        M_TAG* item = info.items[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(month.EditablePlanAt(3, 9 + k), item->kind == RecordKind::Plan ? item : nullptr);
    }
    // Item rows are plan places; the day's own row is not.
    EXPECT_TRUE(month.IsPlanPlace(3, 10));
    EXPECT_FALSE(month.IsPlanPlace(3, 9));

    const CalendarLayout six = CalendarLayout::SixMonths(book, day);
    const int textCol = 3 * 2 + 2; // June is the third month from April
    // In the six-month view the text cell of day 12 selects the personal holiday, the first item,
    // while editing goes to the first plan. The weekday column beside it selects nothing.
    EXPECT_EQ(six.SelectedPlanAt(textCol, 12), rest);
    EXPECT_EQ(six.SelectedPlanAt(textCol - 1, 12), nullptr);
    EXPECT_EQ(six.EditablePlanAt(textCol, 12), first);
    EXPECT_NE(second, nullptr);

    // a personal holiday that is the day's first anniversary is the day row's plan
    const PackedDate off = PackDate(2024, 6, 20);
    M_TAG* holiday = Plan(off, u"有給", RecordKind::PersonalHoliday);
    const CalendarLayout again = CalendarLayout::Month(book, off);
    // With Sunday first, 20 June is a Thursday in the fourth week: column 4, rows 13 to 16.
    EXPECT_EQ(again.SelectedPlanAt(4, 13), holiday);
    EXPECT_EQ(again.DayAt(4, 13)->dayType, kDayTypePersonalHoliday);
    EXPECT_EQ(CalendarLayout::SixMonths(book, off).SelectedPlanAt(textCol, 20), holiday);
}

TEST_F(CalendarLayoutTest, ItemRowTexts) {
    const PackedDate day = PackDate(2024, 6, 12);
    PackedDate timed = day;
    SetTimeOfDay(timed, 9, 30);
    Plan(timed, u"歯医者");
    Plan(day, u"会議");
    // untimed plans sort before the timed ones of their day
    const DayInfo two = book.Calendar().DayInfoOf(day);
    // Rows count from 1: row 1 holds the untimed plan, row 2 the timed one with its time before
    // the name, and row 3 nothing.
    EXPECT_EQ(MonthItemRowText(book, two, 1), u"会議");
    EXPECT_EQ(MonthItemRowText(book, two, 2), u"9:30 歯医者");
    EXPECT_EQ(MonthItemRowText(book, two, 3), u"");
    EXPECT_EQ(SixMonthItemsText(two), u"会議､歯医者");
    Plan(day, u"買物");
    Plan(day, u"電話");
    const DayInfo four = book.Calendar().DayInfoOf(day);
    // Four plans in three rows: the last row becomes a count of what does not fit, plans 3 and 4,
    // instead of a name.
    EXPECT_TRUE(ShowsMoreItems(four, 3));
    EXPECT_FALSE(ShowsMoreItems(four, 2));
    EXPECT_EQ(MonthItemRowText(book, four, 3), u"(予定あと2件あり)");
}

TEST_F(CalendarLayoutTest, AnniversaryYears) {
    M_TAG* wedding = Plan(PackDate(2019, 6, 8), u"結婚記念日", RecordKind::Anniversary);
    std::span<std::uint8_t> body = ReadRecordBody(wedding);
    SetSecondWord(wedding, PackDate(4000, 6, 8));
    // The count flag makes the text carry the years since the first date, 2024 - 2019 = 5, and
    // nothing in the first year itself.
    body[EventBody::kCountFlagAt] = 1;
    const DayInfo later = book.Calendar().DayInfoOf(PackDate(2024, 6, 8));
    ASSERT_EQ(later.firstAnniversary, wedding);
    EXPECT_EQ(EventTextOn(book, later, wedding), u"結婚記念日(5)");
    const DayInfo first = book.Calendar().DayInfoOf(PackDate(2019, 6, 8));
    EXPECT_EQ(EventTextOn(book, first, wedding), u"結婚記念日");
}

TEST(CalendarPictures, SeasonColoursAndWeather) {
    // clang-format off
    const std::pair<int, int> weather[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {10, 4}, {12, 5},
                                           {7, 0}, {11, 0}, {99, 0}};
    // clang-format on
    for (auto [code, picture] : weather)
        EXPECT_EQ(WeatherPicture(code, 6), picture) << code;
    // The second argument changes the picture for some codes: 7 gives 0 with 6 but gives 6 with 8.
    EXPECT_EQ(WeatherPicture(7, 8), 6);
    EXPECT_EQ(SeasonColor(nullptr), 0x6E6E6Eu);
}

} // namespace
} // namespace zl::test
