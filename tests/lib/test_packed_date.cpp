/*
 * Tests the PackedDate helpers: field access and setters, and day, month and year arithmetic
 * clamped to the range 1753-01-01 through 4000-12-31. It also covers Julian days and weekdays,
 * clock-based today queries, accounting months and fiscal years built from a closing day and a
 * start month, and calendar names. The widest test walks every day of the range against
 * std::chrono's civil calendar. Tests that depend on the current time create a
 * platform::FixedClock first. The file also checks the search folding of NormalizeForSearch and
 * MString::SearchKey.
 */
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "platform/Clock.h"
#include "tests/support/TestSupport.h"

#include <chrono>

#include <gtest/gtest.h>

namespace zl {
namespace {

struct Ymd {
    int y, m, d;
};

PackedDate D(int y, int m, int d) {
    return PackDate(y, m, d);
}

::testing::AssertionResult IsDate(PackedDate got, int y, int m, int d) {
    // Compares only year, month and day, so flag and time bits in got are ignored; the failure
    // message shows both dates.
    if (DateYear(got) == y && DateMonth(got) == m && DateDay(got) == d)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << DateYear(got) << "-" << DateMonth(got) << "-"
                                         << DateDay(got) << " != " << y << "-" << m << "-" << d;
}

// Every day of the supported range against the standard library's calendar.
TEST(PackedDate, DayStepsJulianDaysAndWeekdaysAgreeWithTheCivilCalendar) {
    using namespace std::chrono;
    // The packed date is advanced with DateNextDay while chrono advances its own day, so both
    // sides move in step.
    PackedDate d = D(1753, 1, 1);
    const double firstJulianDay = DateToJulianDay(d);
    for (sys_days day = sys_days(year(1753) / 1 / 1); day <= sys_days(year(4000) / 12 / 31);
         day += days(1)) {
        const year_month_day ymd(day);
        const int y = static_cast<int>(ymd.year());
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
        ASSERT_TRUE(IsDate(d, y, m, dd));
        const double jd = DateToJulianDay(d);
        // Julian days must differ by exactly the number of days elapsed.
        ASSERT_EQ(jd - firstJulianDay, (day - sys_days(year(1753) / 1 / 1)).count());
        PackedDate back = 0;
        JulianDayToDate(back, jd);
        ASSERT_EQ(back, d);
        // iso_encoding runs from 1 for Monday to 7 for Sunday, so DayOfWeek counts Monday as 0 and
        // Sunday as 6.
        ASSERT_EQ(DayOfWeek(d), (weekday(day).iso_encoding() - 1)) << y << "-" << m << "-" << dd;
        DateNextDay(d);
    }
    EXPECT_TRUE(IsDate(d, 4000, 12, 31)); // stays at the end of the range
}

TEST(PackedDate, ComparisonsIgnoreTimeAndFlag) {
    PackedDate a = D(2024, 5, 1) | kDateFlagBit;
    // The date carries the flag bit and a time, yet compares equal to the bare date.
    SetTimeOfDay(a, 23, 55);
    const PackedDate b = D(2024, 5, 1);
    EXPECT_TRUE(DateEqual(a, b));
    EXPECT_FALSE(DateNotEqual(a, b));
    EXPECT_TRUE(DateLess(b, D(2024, 5, 2)));
    EXPECT_TRUE(DateGreater(D(2025, 1, 1), a));
    // With the clock fixed at 08:17 local time, Today returns the bare date and GetNowFields fills
    // the fields.
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1, 8, 17));
    EXPECT_TRUE(DateIsToday(a));
    EXPECT_FALSE(DateIsToday(D(2024, 5, 2)));
    EXPECT_EQ(Today(), b);
    DateFields f;
    const PackedDate now = GetNowFields(&f);
    // Minutes are kept in 5-minute steps, so 08:17 reads back as 815 with minute 15.
    EXPECT_EQ(TimeToHhmm(now), 815);
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(f.hour, 8);
    EXPECT_EQ(f.minute, 15);
}

TEST(PackedDate, FieldSetters) {
    PackedDate d = 0xFFFFFFFFu;
    // SetDate rewrites the whole value, so the all-ones start leaves no flag or time bits.
    SetDate(d, 44, 0, 0);
    EXPECT_EQ(d, PackDate(44, 0, 0));

    PackedDate target = D(2000, 1, 1) | kDateFlagBit | 150;
    // CopyDatePart takes only the date, keeping the target's flag and its time code 150.
    CopyDatePart(target, D(2024, 2, 3) | 120);
    EXPECT_EQ(target, D(2024, 2, 3) | kDateFlagBit | 150);
    // AssignDateOnly takes the date and clears the flag and time.
    AssignDateOnly(target, D(2024, 2, 3) | kDateFlagBit | 120);
    EXPECT_EQ(target, D(2024, 2, 3));

    EXPECT_EQ(TimeToHhmm(D(2024, 1, 1)), 0);
    PackedDate t = D(2024, 1, 1);
    SetTimeOfDay(t, 9, 34);
    // The time code is 100 plus 12 slots per hour plus minute / 5, so 9:34 gives 100 + 108 + 6 =
    // 214, which converts back as 930.
    EXPECT_EQ(DateTimeCode(t), 100 + 9 * 12 + 6);
    EXPECT_EQ(TimeToHhmm(t), 930);
}

TEST(PackedDate, DateSetDayClampsToTheMonth) {
    struct Case {
        Ymd date;
        int day;
        int expected;
    };
    // Day 0 means the month's last day, a day past the end is clamped to it, and a negative day
    // becomes 1.
    const Case cases[] = {
        {{2023, 2, 10}, 0, 28}, {{2024, 2, 10}, 0, 29}, {{2024, 4, 1}, 31, 30},
        {{2024, 4, 1}, -3, 1},  {{2024, 1, 1}, 15, 15}, {{2023, 2, 1}, 29, 28},
    };
    for (const auto& c : cases) {
        PackedDate d = D(c.date.y, c.date.m, c.date.d);
        DateSetDay(d, c.day);
        EXPECT_EQ(DateDay(d), c.expected) << c.date.y << "-" << c.date.m << " day " << c.day;
    }
}

TEST(PackedDate, DayArithmeticStaysInRange) {
    PackedDate d = D(1753, 1, 1);
    // Stepping back from 1753-01-01 leaves the date unchanged.
    DatePrevDay(d);
    EXPECT_TRUE(IsDate(d, 1753, 1, 1));
    d = D(2024, 3, 1);
    DatePrevDay(d);
    EXPECT_TRUE(IsDate(d, 2024, 2, 29));
    d = D(2023, 2, 28);
    DateNextDay(d);
    EXPECT_TRUE(IsDate(d, 2023, 3, 1));

    EXPECT_TRUE(IsDate(DateAddDays(D(2024, 12, 31), 1), 2025, 1, 1));
    EXPECT_TRUE(IsDate(DateSubDays(D(2024, 3, 1), 366), 2023, 3, 1));
    // Adding or subtracting past the range stops at its last or first day.
    EXPECT_TRUE(IsDate(DateAddDays(D(4000, 12, 1), 100), 4000, 12, 31));
    EXPECT_TRUE(IsDate(DateSubDays(D(1753, 2, 1), 100), 1753, 1, 1));
    // DateDiffDays is signed, first minus second, and DayCountInclusive counts both ends: 29 + 1 =
    // 30.
    EXPECT_EQ(DateDiffDays(D(2024, 3, 1), D(2024, 2, 1)), 29);
    EXPECT_EQ(DateDiffDays(D(2024, 2, 1), D(2024, 3, 1)), -29);
    EXPECT_EQ(DayCountInclusive(D(2024, 2, 1), D(2024, 3, 1)), 30);
    // 2000-01-01 was a Saturday, which is 5 with Monday as 0.
    EXPECT_EQ(DayOfWeek(D(2000, 1, 1)), 5);
    EXPECT_EQ(WeekOfMonth(D(2024, 5, 14)), 2);
    EXPECT_TRUE(IsNthWeekday(D(2024, 5, 12), 2, 6)); // second Sunday of May
}

TEST(PackedDate, MoveToWeekStart) {
    PackedDate d = D(2024, 5, 1); // Wednesday
    // With a Sunday start (6), Wednesday 1 May is 3 days into the week, and the date moves back to
    // Sunday 28 April.
    EXPECT_EQ(MoveToWeekStart(d, 6, 0), 3);
    EXPECT_TRUE(IsDate(d, 2024, 4, 28));
    d = D(2024, 5, 20);
    EXPECT_EQ(MoveToWeekStart(d, 0, 6), 0); // 6 May is a Monday
    EXPECT_TRUE(IsDate(d, 2024, 5, 6));
}

TEST(PackedDate, MonthAndYearStepsClampTheDay) {
    struct Case {
        const char* what;
        Ymd from;
        void (*step)(PackedDate&);
        Ymd to;
    };
    // The day is clamped to the length of the target month. Going past 4000 by months ends in
    // December 4000 with the day kept, while going before 1753 by months ends on 1753-01-01. Year
    // steps past either end keep the month and day.
    const Case cases[] = {
        {"+1 month", {2024, 1, 31}, [](PackedDate& d) { DateAddMonths(d, 1); }, {2024, 2, 29}},
        {"+3 months", {2024, 11, 30}, [](PackedDate& d) { DateAddMonths(d, 3); }, {2025, 2, 28}},
        {"+25 months", {2024, 12, 15}, [](PackedDate& d) { DateAddMonths(d, 25); }, {2027, 1, 15}},
        {"+months past 4000",
         {3999, 6, 30},
         [](PackedDate& d) { DateAddMonths(d, 30); },
         {4000, 12, 30}},
        {"-1 month", {2024, 3, 31}, [](PackedDate& d) { DateSubMonths(d, 1); }, {2024, 2, 29}},
        {"-14 months", {2024, 1, 31}, [](PackedDate& d) { DateSubMonths(d, 14); }, {2022, 11, 30}},
        {"-months before 1753",
         {1753, 5, 5},
         [](PackedDate& d) { DateSubMonths(d, 5); },
         {1753, 1, 1}},
        {"next month", {2024, 12, 31}, [](PackedDate& d) { DateNextMonth(d); }, {2025, 1, 31}},
        {"next month at end",
         {4000, 12, 31},
         [](PackedDate& d) { DateNextMonth(d); },
         {4000, 12, 31}},
        {"prev month", {2024, 1, 15}, [](PackedDate& d) { DatePrevMonth(d); }, {2023, 12, 15}},
        {"prev month at start",
         {1753, 1, 15},
         [](PackedDate& d) { DatePrevMonth(d); },
         {1753, 1, 1}},
        {"+1 year", {2024, 2, 29}, [](PackedDate& d) { DateAddYears(d, 1); }, {2025, 2, 28}},
        {"+years past 4000",
         {3990, 3, 3},
         [](PackedDate& d) { DateAddYears(d, 20); },
         {4000, 3, 3}},
        {"-years before 1753",
         {1760, 3, 3},
         [](PackedDate& d) { DateSubYears(d, 20); },
         {1753, 3, 3}},
    };
    for (const auto& c : cases) {
        PackedDate d = D(c.from.y, c.from.m, c.from.d);
        c.step(d);
        EXPECT_TRUE(IsDate(d, c.to.y, c.to.m, c.to.d)) << c.what;
    }
}

TEST(PackedDate, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_TRUE(IsLeapYear(2000));
    // Century years are leap years only when divisible by 400.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 0), 31); // every month
    EXPECT_EQ(DaysInMonthOf(D(2024, 4, 1)), 30);
}

TEST(PackedDate, EquinoxDays) {
    EXPECT_EQ(AutumnEquinoxDay(2024), 22);
    EXPECT_EQ(AutumnEquinoxDay(2012), 22);
    EXPECT_EQ(AutumnEquinoxDay(2023), 23);
    EXPECT_EQ(EquinoxDay(2024, 3), 20);
    EXPECT_EQ(EquinoxDay(2023, 3), 21);
    // June holds no equinox here, so the result is 0.
    EXPECT_EQ(EquinoxDay(2024, 6), 0);
}

// Closing day 0, 15 and 25 across a year end, start months 1 and 4.
TEST(PackedDate, AccountingMonthsAndFiscalYears) {
    // Each row gives a date, a closing day and a fiscal start month, then the expected accounting
    // month, fiscal year, month index within that year, the period's first and last day, and the
    // label date.
    struct Case {
        Ymd date;
        int closing;
        int start;
        int month;
        int fiscalYear;
        int index;
        Ymd first, last;
        Ymd label;
    };
    // With closing day 25 an accounting month runs from the 26th to the 25th and is named after
    // the month it ends in, so 2024-12-26 falls in January 2025. With start month 4 that January
    // is index 9 of fiscal 2024, April being 0. Closing day 0 gives calendar months, as 31 does in
    // March.
    const Case cases[] = {
        {{2024, 12, 26}, 25, 1, 1, 2025, 0, {2024, 12, 26}, {2025, 1, 25}, {2025, 1, 1}},
        {{2024, 12, 26}, 25, 4, 1, 2024, 9, {2024, 12, 26}, {2025, 1, 25}, {2025, 1, 1}},
        {{2024, 12, 25}, 25, 1, 12, 2024, 11, {2024, 11, 26}, {2024, 12, 25}, {2024, 12, 1}},
        {{2025, 1, 10}, 15, 1, 1, 2025, 0, {2024, 12, 16}, {2025, 1, 15}, {2025, 1, 1}},
        {{2024, 12, 16}, 15, 4, 1, 2024, 9, {2024, 12, 16}, {2025, 1, 15}, {2025, 1, 1}},
        {{2024, 12, 31}, 0, 1, 12, 2024, 11, {2024, 12, 1}, {2024, 12, 31}, {2024, 12, 1}},
        {{2025, 1, 1}, 0, 4, 1, 2024, 9, {2025, 1, 1}, {2025, 1, 31}, {2025, 1, 1}},
        {{2024, 3, 10}, 25, 4, 3, 2023, 11, {2024, 2, 26}, {2024, 3, 25}, {2024, 3, 1}},
        {{2024, 3, 10}, 31, 1, 3, 2024, 2, {2024, 3, 1}, {2024, 3, 31}, {2024, 3, 1}},
    };
    for (const auto& c : cases) {
        const PackedDate d = D(c.date.y, c.date.m, c.date.d);
        SCOPED_TRACE(testing::Message() << c.date.y << "-" << c.date.m << "-" << c.date.d
                                        << " closing " << c.closing << " start " << c.start);
        EXPECT_EQ(AccountingMonthOf(d, c.closing), c.month);
        EXPECT_EQ(FiscalYearOf(d, c.start, c.closing), c.fiscalYear);
        EXPECT_EQ(FiscalMonthIndex(d, c.start, c.closing), c.index);
        PackedDate last = d;
        // Takes the date by reference, moves it to the period's last day, and returns the first
        // day.
        const PackedDate first = GetAccountingMonthRange(last, c.closing);
        EXPECT_TRUE(IsDate(first, c.first.y, c.first.m, c.first.d));
        EXPECT_TRUE(IsDate(last, c.last.y, c.last.m, c.last.d));
        EXPECT_EQ(AccountingMonthStart(d, c.closing), first);
        EXPECT_TRUE(IsDate(AccountingMonthLabel(d, c.closing), c.label.y, c.label.m, c.label.d));
    }
}

TEST(PackedDate, FiscalYearRanges) {
    struct Case {
        Ymd date;
        int start, closing;
        Ymd first, last;
    };
    // With start 4 and closing 25, the fiscal year begins the day after March's closing day,
    // 2024-03-26, and ends on 2025-03-25.
    const Case cases[] = {
        {{2024, 6, 15}, 4, 0, {2024, 4, 1}, {2025, 3, 31}},
        {{2024, 2, 15}, 4, 0, {2023, 4, 1}, {2024, 3, 31}},
        {{2024, 6, 15}, 1, 0, {2024, 1, 1}, {2024, 12, 31}},
        {{2024, 12, 26}, 1, 25, {2024, 12, 26}, {2025, 12, 25}},
        {{2024, 6, 15}, 4, 25, {2024, 3, 26}, {2025, 3, 25}},
        // A closing day beyond the start month's length: still 1 April to 31 March.
        {{2024, 6, 15}, 4, 31, {2024, 4, 1}, {2025, 3, 31}},
    };
    for (const auto& c : cases) {
        PackedDate d = D(c.date.y, c.date.m, c.date.d);
        // As with the month range, d becomes the last day and the first day is returned.
        const PackedDate first = GetFiscalYearRange(d, c.start, c.closing);
        EXPECT_TRUE(IsDate(first, c.first.y, c.first.m, c.first.d)) << c.start << "/" << c.closing;
        EXPECT_TRUE(IsDate(d, c.last.y, c.last.m, c.last.d)) << c.start << "/" << c.closing;
    }
    // With today fixed at 2024-05-01 and an April start, the current fiscal year runs 2024-04-01
    // to 2025-03-31, so 2024-03-31 lies outside it.
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    EXPECT_TRUE(IsInCurrentFiscalYear(D(2025, 3, 31), 4, 0));
    EXPECT_FALSE(IsInCurrentFiscalYear(D(2024, 3, 31), 4, 0));
}

TEST(PackedDate, Names) {
    const PackedDate sunday = D(2024, 5, 12);
    // The second argument picks a naming style; an out-of-range weekday index and MonthName style
    // 0 give empty text.
    EXPECT_EQ(WeekdayName(sunday, 0), u"日");
    EXPECT_EQ(WeekdayName(sunday, 1), u"Su");
    EXPECT_EQ(WeekdayName(sunday, 2), u"Sun");
    EXPECT_EQ(WeekdayName(sunday, 3), u"日");
    EXPECT_EQ(WeekdayNameByIndex(0, 3), u"MON");
    EXPECT_EQ(WeekdayNameByIndex(8, 0), u"");
    EXPECT_EQ(MonthName(sunday, 0), u"");
    EXPECT_EQ(MonthName(sunday, 1), u"皐月");
    EXPECT_EQ(MonthName(sunday, 2), u"さつき");
    EXPECT_EQ(MonthName(D(2024, 9, 1), 3), u"September");
    EXPECT_EQ(MonthName(D(2024, 9, 1), 4), u"Sep.");
    EXPECT_EQ(MonthName(D(2024, 9, 1), 5), u"長月");
    EXPECT_EQ(HalfYearName(5, 0), u"上期");
    EXPECT_EQ(HalfYearName(6, 1), u"後期");
    EXPECT_EQ(HalfYearName(0, 2), u"前半");
}

TEST(NormalizeForSearch, FoldsEachKindOfUnit) {
    struct Case {
        std::u16string text;
        std::u16string folded;
    };
    // Folding lowercases ASCII and turns full-width ASCII into half-width, with both U+3000 and
    // U+FF00 becoming a space. Half-width kana become full-width katakana and hiragana become
    // katakana. Voiced and semi-voiced marks are dropped, small kana become full size, and the
    // long-vowel mark becomes '-'. Iteration marks, kanji and surrogate pairs pass through.
    const Case cases[] = {
        {u"ABC xyz", u"abc xyz"},
        {u"Ａｂｃ！", u"abc!"},
        {u"a\u3000b\uFF00c", u"a b c"},
        {u"ｶﾞｽ", u"カス"},
        {u"がす", u"カス"},
        {u"ぱぴぷぺぽ", u"ハヒフヘホ"},
        {u"ぁっゃゎゕゖ", u"アツヤワカケ"},
        {u"ラーメン", u"ラ-メン"},
        {u"ｰ", u"-"},
        {u"｡｢｣､･ｦ", u"。「」、・ヲ"},
        {u"￥100", u"\\100"},
        {u"ゝゞ・ヽヾ", u"ゝゞ・ヽヾ"},
        {u"\u3097", u"\u3000"},
        {u"漢字\U0001F600", u"漢字\U0001F600"},
        // Half-width and full-width small kana, ｳﾞ and ヴ meet.
        {u"ｷｯﾌﾟ", u"キツフ"},
        {u"きっぷ", u"キツフ"},
        {u"ｳﾞｨｰﾅｽ", u"ウイ-ナス"},
        {u"ヴィーナス", u"ウイ-ナス"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeForSearch(c.text), c.folded) << test::Utf8(c.text);
}

TEST(NormalizeForSearch, SearchKeyFoldsAnMString) {
    // SearchKey applies the same folding to an MString's text.
    EXPECT_EQ(MString(u"ＤＶＤ　ﾚﾝﾀﾙ").SearchKey().Str(), u"dvd レンタル");
}

} // namespace
} // namespace zl
