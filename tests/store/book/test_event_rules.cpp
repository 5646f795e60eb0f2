// The rules of anniversaries and plan series: the two words a rule packs to,
// the days a stored rule gives in a year, the days of a series and the time
// codes of a plan's times.
#include "store/book/EventRules.h"

#include "lib/DateText.h"
#include "store/format/RecordKind.h"
#include "tests/store/EventBookFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace zl {
namespace {

// One row of the pack table: the rule and the two words PackEventRule must give for it, with the
// name labelling the generated test.
struct PackCase {
    const char* name;
    EventRule rule;
    PackedDate first;
    PackedDate second;
};

// Builds a day-of-month rule; month 0 stands for every month, as the EveryMonthFrom2020 row packs
// it, and startOnly keeps the rule to its start year alone.
EventRule DayRule(int month, int day, std::optional<int> start = {}, std::optional<int> end = {},
                  bool startOnly = false) {
    EventRule rule;
    rule.month = month;
    rule.day = day;
    rule.startYear = start;
    rule.endYear = end;
    rule.startYearOnly = startOnly;
    return rule;
}

EventRule WeekdayRule(int month, int week, int weekday, std::optional<int> start = {},
                      std::optional<int> end = {}) {
    // A weekday rule keeps day 0, so only the week and weekday set it apart from a day rule.
    EventRule rule = DayRule(month, 0, start, end);
    rule.byWeekday = true;
    rule.week = week;
    rule.weekday = weekday;
    return rule;
}

// Without a start year the first word uses year 44, and without an end year the second word uses
// 4000. A start below 100 counts as none, a later end is cut to 4000, and reversed years are
// swapped. A start-only or single-year rule gets a second word of 0. The weekday codes OR-ed onto
// the packed dates fit 10×(week+1)+weekday: week 1 with weekday 6 gives 26.
const PackCase kPackCases[] = {
    {"FifteenthOfMayAlways", DayRule(5, 15), PackDate(44, 5, 15), PackDate(4000, 5, 15)},
    {"EveryMonthFrom2020", DayRule(0, 15, 2020), PackDate(2020, 0, 15), PackDate(4000, 0, 15)},
    {"SpanOfYears", DayRule(3, 1, 2020, 2030), PackDate(2020, 3, 1), PackDate(2030, 3, 1)},
    {"ReversedYearsSwapped", DayRule(3, 1, 2030, 2020), PackDate(2020, 3, 1), PackDate(2030, 3, 1)},
    {"StartYearBelow100MeansNone", DayRule(3, 1, 99), PackDate(44, 3, 1), PackDate(4000, 3, 1)},
    {"EndYearCappedAt4000", DayRule(3, 1, 2020, 5000), PackDate(2020, 3, 1), PackDate(4000, 3, 1)},
    {"StartYearOnly", DayRule(3, 1, 2024, {}, true), PackDate(2024, 3, 1), 0},
    {"EqualYearsGiveNoSecondWord", DayRule(3, 1, 2024, 2024), PackDate(2024, 3, 1), 0},
    {"SecondSundayOfMay", WeekdayRule(5, 1, 6), PackDate(44, 5, 0) | 26, PackDate(4000, 5, 0) | 26},
    {"ThirdWednesdayOfEveryMonth", WeekdayRule(0, 2, 2), PackDate(44, 0, 0) | 32,
     PackDate(4000, 0, 0) | 32},
    // Monday is weekday 0: the first Monday is code 10
    {"FirstMonday", WeekdayRule(1, 0, 0), PackDate(44, 1, 0) | 10, PackDate(4000, 1, 0) | 10},
    {"FourthSunday", WeekdayRule(12, 3, 6), PackDate(44, 12, 0) | 46, PackDate(4000, 12, 0) | 46},
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const PackCase& c, std::ostream* out) {
    *out << c.name;
}

class PackEventRuleTest : public ::testing::TestWithParam<PackCase> {};

// Checks both directions: the expected words, and that unpacking and then packing again gives the
// same words for every row.
TEST_P(PackEventRuleTest, PacksToItsTwoWordsAndBack) {
    const PackCase& c = GetParam();
    const EventRuleWords words = PackEventRule(c.rule);
    EXPECT_EQ(words.first, c.first);
    EXPECT_EQ(words.second, c.second);
    // unpacked, the rule packs to the same words again
    EXPECT_EQ(PackEventRule(UnpackEventRule(words)), words);
}

// The name lambda gives each instance the name of its row.
INSTANTIATE_TEST_SUITE_P(Rules, PackEventRuleTest, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnpackEventRule, ShowsWhatTheDialogShows) {
    // Code 26 unpacks to week 1 and weekday 6, and years 2020 and 2030 come back as set optionals.
    const EventRule rule = UnpackEventRule({PackDate(2020, 5, 0) | 26, PackDate(2030, 5, 0) | 26});
    EXPECT_TRUE(rule.byWeekday);
    EXPECT_EQ(rule.month, 5);
    EXPECT_EQ(rule.week, 1);
    EXPECT_EQ(rule.weekday, 6);
    EXPECT_EQ(rule.startYear, 2020);
    EXPECT_EQ(rule.endYear, 2030);
    EXPECT_FALSE(rule.startYearOnly);
    // Years 44 and 4000 unpack to empty optionals, the form the always rows pack from.
    const EventRule always = UnpackEventRule({PackDate(44, 0, 31), PackDate(4000, 0, 31)});
    EXPECT_FALSE(always.byWeekday);
    EXPECT_EQ(always.day, 31);
    EXPECT_FALSE(always.startYear.has_value());
    EXPECT_FALSE(always.endYear.has_value());
}

// ---------------------------------------------------------------- days of a stored rule

class StoredRuleDaysTest : public test::EventBookTest {
protected:
    // Creates the anniversary with only the first word, then writes the second word separately,
    // since CreateEvent takes a single date.
    M_TAG* Store(const EventRule& rule) {
        const EventRuleWords words = PackEventRule(rule);
        M_TAG* event = book.Calendar().CreateEvent(words.first, u"記念日", RecordKind::Anniversary);
        EXPECT_NE(event, nullptr);
        SetSecondWord(event, words.second);
        return event;
    }
    // The days of the year the calendar shows the event on, as "MM/DD".
    std::vector<std::u16string> DaysIn(int year, M_TAG* event) {
        std::vector<std::u16string> days;
        // Walks each day of the year from 1 January, asking the calendar what it shows on that
        // day.
        for (PackedDate day = PackDate(year, 1, 1); DateYear(day) == year; DateNextDay(day)) {
            const DayInfo info = book.Calendar().DayInfoOf(day);
            const auto end = info.items.begin() + info.itemCount;
            // The event counts if it is the day's first anniversary or one of the first itemCount
            // entries of items; entries past itemCount are not searched.
            if (info.firstAnniversary == event || std::find(info.items.begin(), end, event) != end)
                days.push_back(FormatDate(day, u"/D"));
            // Ends the walk on 31 December, independently of the year test in the loop header.
            if (DateMonth(day) == 12 && DateDay(day) == 31)
                break;
        }
        return days;
    }
};

// The second Sunday of May is 12 May in 2024 and 11 May in 2025.
TEST_F(StoredRuleDaysTest, SecondSundayOfMay) {
    M_TAG* event = Store(WeekdayRule(5, 1, 6));
    EXPECT_EQ(DaysIn(2024, event), std::vector<std::u16string>{u"05/12"});
    EXPECT_EQ(DaysIn(2025, event), std::vector<std::u16string>{u"05/11"});
}

// Month 0 is every month; months without a 31st get no day, and the date is not moved to the
// month's end.
TEST_F(StoredRuleDaysTest, ThirtyFirstOfEveryMonthOnlyInLongMonths) {
    M_TAG* event = Store(DayRule(0, 31));
    EXPECT_EQ(DaysIn(2024, event),
              (std::vector<std::u16string>{u"01/31", u"03/31", u"05/31", u"07/31", u"08/31",
                                           u"10/31", u"12/31"}));
}

// Both bounds are inclusive: 2020 and 2024 show the day, while 2019 and 2025 do not.
TEST_F(StoredRuleDaysTest, ARuleEndingInAYearStopsAfterIt) {
    M_TAG* event = Store(DayRule(7, 7, 2020, 2024));
    EXPECT_TRUE(DaysIn(2019, event).empty());
    EXPECT_EQ(DaysIn(2020, event), std::vector<std::u16string>{u"07/07"});
    EXPECT_EQ(DaysIn(2024, event), std::vector<std::u16string>{u"07/07"});
    EXPECT_TRUE(DaysIn(2025, event).empty());
}

// The start-year-only flag limits the rule to 2024 even though no end year is set.
TEST_F(StoredRuleDaysTest, StartYearOnlyFallsInThatYearAlone) {
    M_TAG* event = Store(DayRule(7, 7, 2024, {}, true));
    EXPECT_EQ(DaysIn(2024, event), std::vector<std::u16string>{u"07/07"});
    EXPECT_TRUE(DaysIn(2025, event).empty());
}

// ---------------------------------------------------------------- plan series

std::vector<std::u16string> Texts(const std::vector<PackedDate>& days) {
    std::vector<std::u16string> texts;
    // "/L" gives the full "YYYY/MM/DD" form that the expectations use.
    for (PackedDate day : days)
        texts.push_back(FormatDate(day, u"/L"));
    return texts;
}

TEST(PlanSeriesDays, LastDayOfEveryMonthOverAFiscalYear) {
    PlanSeriesRule rule; // every month, day 0: the last day
    EXPECT_EQ(
        Texts(PlanSeriesDays(rule, PackDate(2023, 4, 1), PackDate(2024, 3, 31))),
        (std::vector<std::u16string>{u"2023/04/30", u"2023/05/31", u"2023/06/30", u"2023/07/31",
                                     u"2023/08/31", u"2023/09/30", u"2023/10/31", u"2023/11/30",
                                     u"2023/12/31", u"2024/01/31", u"2024/02/29", u"2024/03/31"}));
}

TEST(PlanSeriesDays, FirstThirdAndFifthWednesday) {
    PlanSeriesRule rule;
    rule.byWeekday = true;
    rule.weekday = 2;
    // Week mask row 5 picks the first, third and fifth occurrences, so 8 and 22 May are left out.
    rule.weekMask = SeriesWeekMask(5);
    // May 2024 has five Wednesdays: 1, 8, 15, 22, 29
    EXPECT_EQ(Texts(PlanSeriesDays(rule, PackDate(2024, 5, 1), PackDate(2024, 5, 31))),
              (std::vector<std::u16string>{u"2024/05/01", u"2024/05/15", u"2024/05/29"}));
}

TEST(PlanSeriesDays, ADayTheMonthLacksGivesNoPlanThatMonth) {
    PlanSeriesRule rule;
    rule.day = 31;
    // With month 0, May is the only month from April to June that has a 31st.
    rule.month = 0;
    EXPECT_EQ(Texts(PlanSeriesDays(rule, PackDate(2024, 4, 1), PackDate(2024, 6, 30))),
              (std::vector<std::u16string>{u"2024/05/31"}));
    // April never has a 31st, so the whole year gives nothing.
    rule.month = 4;
    EXPECT_TRUE(PlanSeriesDays(rule, PackDate(2024, 1, 1), PackDate(2024, 12, 31)).empty());
}

TEST(PlanSeriesDays, AReversedPeriodIsTakenInOrder) {
    PlanSeriesRule rule;
    rule.day = 10;
    // A start after the end gives the same days as the ordered period, listed in date order.
    EXPECT_EQ(Texts(PlanSeriesDays(rule, PackDate(2024, 2, 28), PackDate(2024, 1, 1))),
              (std::vector<std::u16string>{u"2024/01/10", u"2024/02/10"}));
}

TEST(SeriesWeekMask, RowsOfTheWeekList) {
    // Each bit picks one week of the month: row 5 gives 21, bits 0, 2 and 4, the first, third and
    // fifth weeks used above; rows 0 and 7 give 31, all five weeks.
    const unsigned expected[] = {31, 1, 2, 4, 8, 21, 10, 31};
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(SeriesWeekMask(row), expected[row]) << row;
}

TEST(PlanTimeCode, HourAndMinuteRows) {
    // Hour row 24 with minute row 0 gives 100+5×12, and hour row 19 with minute row 3 gives 103;
    // hour row 0 gives code 0 whatever the minute row.
    EXPECT_EQ(PlanTimeCode(PlanHourRow(18), PlanMinuteRow(30)), 322);
    EXPECT_EQ(PlanTimeCode(19, 3), 103);          // "24時" "15分"
    EXPECT_EQ(PlanTimeCode(24, 0), 100 + 5 * 12); // "5時"
    EXPECT_EQ(PlanTimeCode(0, 5), 0);
    // Hour rows start with 6時 as row 1 and run to 5時 as row 24; hour 0 maps to row 19, the row of
    // 24時.
    EXPECT_EQ(PlanHourRow(0), 19);
    EXPECT_EQ(PlanHourRow(6), 1);
    EXPECT_EQ(PlanHourRow(5), 24);
}

} // namespace
} // namespace zl
