/*
 * Checks how the book's calendar turns event records into a per-day DayInfo: which holidays,
 * plans, anniversaries, diary entry and seasonal day fall on a date. The helpers flatten a DayInfo
 * into text, so tests compare strings rather than pointers. HolidayNames joins a day's holiday
 * names, HolidaysOfYear walks a whole year day by day, and Summary renders everything a built day
 * shows. The fixture's book supplies the default holiday records. Some tests add events through
 * CreateEvent and then read days back through DayInfoOf or BuildDayInfo, so each expectation
 * follows from the records present at that moment.
 */
#include "tests/store/EventBookFixture.h"

#include "lib/DateText.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <map>
#include <random>

namespace zl {
namespace {

using test::EventBookTest;

// The holidays of a day by name, without the year-end closure days.
std::u16string HolidayNames(const DayInfo& info) {
    // Names are appended in the order of info.holidays, so a day with two holidays yields them
    // comma-joined in that order.
    std::u16string names;
    for (std::size_t i = 0; i < info.holidayCount; ++i) {
        // Each name is parsed from the first 64 bytes of the holiday record's body, the span
        // EventName reads.
        const std::u16string name = EventName({ReadRecordBody(info.holidays[i]).data(), 64});
        // The year-end closure entry is dropped, so year lists and per-day cases show only named
        // holidays; DayTypesAndWeekdays checks that entry directly through holidays[0].
        if (name == u"年末年始")
            continue;
        // The separator goes only between names: one holiday gives the bare name, and none gives
        // the empty string that callers test for.
        if (!names.empty())
            names += u",";
        names += name;
    }
    return names;
}

// Every holiday of a year as "MM/DD name" lines.
std::u16string HolidaysOfYear(dzCARGO& book, int year) {
    std::u16string lines;
    // The loop ends when DateNextDay crosses into the next year, so it visits 365 or 366 days.
    for (PackedDate d = PackDate(year, 1, 1); DateYear(d) == year; DateNextDay(d)) {
        const std::u16string names = HolidayNames(book.Calendar().DayInfoOf(d));
        // Days without a named holiday add no line, so the expected tables list holidays only.
        if (names.empty())
            continue;
        // The "/D" format gives the zero-padded month and day seen in the tables, such as "01/01".
        lines += FormatDate(d, u"/D");
        lines += u" ";
        lines += names;
        lines += u"\n";
    }
    return lines;
}

// Pairs a year with its expected UTF-8 text in exactly the line format HolidaysOfYear produces.
struct YearHolidays {
    int year;
    const char* lines;
};

// National holidays, substitute holidays (振替休日) and citizens' holidays
// (国民の休日) as the law gives them, with the one-off days of 2019 and the
// Olympic moves of 2020 and 2021.
const YearHolidays kHolidays[] = {
    {2019, "01/01 元日\n01/14 成人の日\n02/11 建国記念の日\n03/21 春分の日\n04/29 昭和の日\n"
           "04/30 国民の休日\n05/01 休日(天皇の即位の日)\n05/02 国民の休日\n05/03 憲法記念日\n"
           "05/04 みどりの日\n05/05 こどもの日\n05/06 振替休日\n07/15 海の日\n08/11 山の日\n"
           "08/12 振替休日\n09/16 敬老の日\n09/23 秋分の日\n10/14 体育の日\n"
           "10/22 休日(即位礼正殿の儀の行われる日)\n11/03 文化の日\n11/04 振替休日\n"
           "11/23 勤労感謝の日\n"},
    {2020, "01/01 元日\n01/13 成人の日\n02/11 建国記念の日\n02/23 天皇誕生日\n02/24 振替休日\n"
           "03/20 春分の日\n04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n"
           "05/06 振替休日\n07/23 海の日\n07/24 スポーツの日\n08/10 山の日\n09/21 敬老の日\n"
           "09/22 秋分の日\n11/03 文化の日\n11/23 勤労感謝の日\n"},
    {2021, "01/01 元日\n01/11 成人の日\n02/11 建国記念の日\n02/23 天皇誕生日\n03/20 春分の日\n"
           "04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n07/22 海の日\n"
           "07/23 スポーツの日\n08/08 山の日\n08/09 振替休日\n09/20 敬老の日\n09/23 秋分の日\n"
           "11/03 文化の日\n11/23 勤労感謝の日\n"},
    {2022, "01/01 元日\n01/10 成人の日\n02/11 建国記念の日\n02/23 天皇誕生日\n03/21 春分の日\n"
           "04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n07/18 海の日\n"
           "08/11 山の日\n09/19 敬老の日\n09/23 秋分の日\n10/10 スポーツの日\n11/03 文化の日\n"
           "11/23 勤労感謝の日\n"},
    {2023, "01/01 元日\n01/02 振替休日\n01/09 成人の日\n02/11 建国記念の日\n02/23 天皇誕生日\n"
           "03/21 春分の日\n04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n"
           "07/17 海の日\n08/11 山の日\n09/18 敬老の日\n09/23 秋分の日\n10/09 スポーツの日\n"
           "11/03 文化の日\n11/23 勤労感謝の日\n"},
    {2024, "01/01 元日\n01/08 成人の日\n02/11 建国記念の日\n02/12 振替休日\n02/23 天皇誕生日\n"
           "03/20 春分の日\n04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n"
           "05/06 振替休日\n07/15 海の日\n08/11 山の日\n08/12 振替休日\n09/16 敬老の日\n"
           "09/22 秋分の日\n09/23 振替休日\n10/14 スポーツの日\n11/03 文化の日\n11/04 振替休日\n"
           "11/23 勤労感謝の日\n"},
    {2025, "01/01 元日\n01/13 成人の日\n02/11 建国記念の日\n02/23 天皇誕生日\n02/24 振替休日\n"
           "03/20 春分の日\n04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n"
           "05/06 振替休日\n07/21 海の日\n08/11 山の日\n09/15 敬老の日\n09/23 秋分の日\n"
           "10/13 スポーツの日\n11/03 文化の日\n11/23 勤労感謝の日\n11/24 振替休日\n"},
    {2026, "01/01 元日\n01/12 成人の日\n02/11 建国記念の日\n02/23 天皇誕生日\n03/20 春分の日\n"
           "04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n05/06 振替休日\n"
           "07/20 海の日\n08/11 山の日\n09/21 敬老の日\n09/22 国民の休日\n09/23 秋分の日\n"
           "10/12 スポーツの日\n11/03 文化の日\n11/23 勤労感謝の日\n"},
    {2027, "01/01 元日\n01/11 成人の日\n02/11 建国記念の日\n02/23 天皇誕生日\n03/21 春分の日\n"
           "03/22 振替休日\n04/29 昭和の日\n05/03 憲法記念日\n05/04 みどりの日\n05/05 こどもの日\n"
           "07/19 海の日\n08/11 山の日\n09/20 敬老の日\n09/23 秋分の日\n10/11 スポーツの日\n"
           "11/03 文化の日\n11/23 勤労感謝の日\n"},
};

TEST_F(EventBookTest, HolidaysFollowTheLaw) {
    for (const YearHolidays& expected : kHolidays) {
        SCOPED_TRACE(expected.year);
        // Comparing the whole year as one string means any missing, extra or misdated holiday
        // shows up in a single diff; the trace names the failing year.
        EXPECT_EQ(test::Utf8(HolidaysOfYear(book, expected.year)), expected.lines);
    }
}

TEST_F(EventBookTest, HolidaysUnderTheOlderRules) {
    struct Case {
        PackedDate day;
        const char16_t* names;
    };
    // An empty names string means no holiday other than the year-end closure is expected that day.
    const Case cases[] = {
        {PackDate(1990, 5, 4), u"国民の休日"},  // 3 May a Thursday
        {PackDate(1985, 5, 4), u""},            // before citizens' holidays
        {PackDate(1991, 5, 4), u"国民の休日"},  // a Saturday (3 May a Friday)
        {PackDate(1992, 5, 4), u"振替休日"},    // 3 May a Sunday
        {PackDate(1997, 5, 4), u""},            // a Sunday
        {PackDate(2009, 9, 22), u"国民の休日"}, // between 敬老の日 and 秋分の日
        {PackDate(1973, 4, 30), u"振替休日"},   // the first substitute holiday
        {PackDate(1973, 2, 12), u""},           // 建国記念の日 on a Sunday before the law
        {PackDate(2006, 5, 4), u"国民の休日"},  // a Thursday
        {PackDate(2005, 5, 4), u"国民の休日"},  // a Wednesday
        {PackDate(1989, 2, 24), u"休日(昭和天皇の大喪の礼)"},
        {PackDate(1990, 2, 24), u""}, // one-off: only its own year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Utf8(FormatDate(c.day, u"/L")));
        EXPECT_EQ(HolidayNames(book.Calendar().DayInfoOf(c.day)), c.names);
    }
}

TEST_F(EventBookTest, DayTypesAndWeekdays) {
    const DayInfo sunday = book.Calendar().DayInfoOf(PackDate(2026, 5, 3));
    // A Sunday that is also a holiday reports kDayTypeHoliday in both fields and counts its one
    // holiday.
    EXPECT_EQ(sunday.dayType, kDayTypeHoliday);
    EXPECT_EQ(sunday.weekdayOrHoliday, kDayTypeHoliday);
    EXPECT_EQ(sunday.holidayCount, 1);

    const DayInfo substitute = book.Calendar().DayInfoOf(PackDate(2026, 5, 6));
    EXPECT_EQ(substitute.dayType, kDayTypeHoliday);
    // The substitute holiday is compared by pointer against the record SubstituteHoliday()
    // returns, and that record's kind is OtherHoliday.
    EXPECT_EQ(substitute.holidays[0], SubstituteHoliday());
    EXPECT_EQ(substitute.holidays[0]->kind, RecordKind::OtherHoliday);

    const DayInfo plain = book.Calendar().DayInfoOf(PackDate(2026, 5, 7));
    // On an ordinary day both fields hold the weekday number. Thursday is 3 here, and Wednesday 2
    // and Saturday 5 elsewhere in this file.
    EXPECT_EQ(plain.dayType, 3); // Thursday
    EXPECT_EQ(plain.weekdayOrHoliday, 3);
    EXPECT_EQ(plain.holidayCount, 0);

    const DayInfo yearEnd = book.Calendar().DayInfoOf(PackDate(2025, 12, 31));
    ASSERT_EQ(yearEnd.holidayCount, 1);
    // The last day of the year carries the closure as its only holiday, while its named day comes
    // through firstAnniversary instead.
    EXPECT_EQ(Name(yearEnd.holidays[0]), u"年末年始");
    EXPECT_EQ(Name(yearEnd.firstAnniversary), u"大晦日");
}

TEST_F(EventBookTest, EquinoxesAndSolarTerms) {
    struct Case {
        PackedDate day;
        const char16_t* holiday;
        const char16_t* seasonal;
    };
    // The equinox dates move between years (22 September in 2024, 23 in 2025), and 節分 always falls
    // on the day before 立春, so both years are checked. 5 February 2024 expects nothing at all.
    const Case cases[] = {
        {PackDate(2024, 3, 20), u"春分の日", u""}, {PackDate(2024, 9, 22), u"秋分の日", u""},
        {PackDate(2025, 3, 20), u"春分の日", u""}, {PackDate(2025, 9, 23), u"秋分の日", u""},
        {PackDate(1990, 3, 21), u"春分の日", u""}, {PackDate(1990, 9, 23), u"秋分の日", u""},
        {PackDate(2024, 2, 3), u"", u"節分"},      {PackDate(2024, 2, 4), u"", u"立春"},
        {PackDate(2025, 2, 2), u"", u"節分"},      {PackDate(2025, 2, 3), u"", u"立春"},
        {PackDate(2024, 6, 21), u"", u"夏至"},     {PackDate(2024, 12, 21), u"", u"冬至"},
        {PackDate(2025, 12, 22), u"", u"冬至"},    {PackDate(2024, 2, 5), u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Utf8(FormatDate(c.day, u"/L")));
        const DayInfo info = book.Calendar().DayInfoOf(c.day);
        EXPECT_EQ(HolidayNames(info), c.holiday);
        // A day without a seasonal record has a null seasonalDay, which is compared as the empty
        // string.
        const std::u16string seasonal = info.seasonalDay != nullptr ? Name(info.seasonalDay) : u"";
        EXPECT_EQ(seasonal, c.seasonal);
    }
}

// What a built day shows, for comparing builds.
std::u16string Summary(const DayInfo& info) {
    std::u16string text = FormatDate(info.date, u"/L");
    text.push_back(u' ');
    // The day type is written as the single character '0' + dayType, which reads correctly only
    // for values 0 to 9.
    text.push_back(static_cast<char16_t>(u'0' + info.dayType));
    text += HolidayNames(info);
    // Each part gets its own label, so two builds agree only when they hold the same items,
    // anniversary and seasonal day in the same order.
    auto add = [&text](std::u16string_view label, M_TAG* node) {
        text += label;
        text += EventName({ReadRecordBody(node).data(), 64});
    };
    for (std::size_t i = 0; i < info.itemCount; ++i)
        add(u"|", info.items[i]);
    if (info.firstAnniversary != nullptr)
        add(u"|a:", info.firstAnniversary);
    if (info.seasonalDay != nullptr)
        add(u"|s:", info.seasonalDay);
    return text;
}

TEST_F(EventBookTest, DaysBuiltInAnyOrderAgree) {
    std::vector<PackedDate> days;
    // This covers 20 April to 22 October 2026, end exclusive: 11+31+30+31+31+30+22 = 186 days.
    // That many slots must exist, or the assert stops the test.
    for (PackedDate d = PackDate(2026, 4, 20); DateLess(d, PackDate(2026, 10, 23)); DateNextDay(d))
        days.push_back(d);
    ASSERT_LE(days.size(), static_cast<std::size_t>(BookCalendar::kDayInfoSlots));

    std::map<PackedDate, std::u16string> ascending;
    for (std::size_t i = 0; i < days.size(); ++i)
        ascending[days[i]] = Summary(*book.Calendar().BuildDayInfo(days[i], static_cast<int>(i)));
    EXPECT_EQ(book.Calendar().BuildDayInfo(days[0], -1), nullptr);

    std::vector<PackedDate> shuffled = days;
    // A fixed seed gives the same shuffle on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // Rebuilding the days in a random order into reused slots must give the same summaries. A
    // day's content must therefore not depend on which days were built before it or on what a slot
    // held.
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
        const DayInfo* info = book.Calendar().BuildDayInfo(shuffled[i], static_cast<int>(i));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Summary(*info), ascending[shuffled[i]]);
    }
    // A single day, with nothing built before it.
    EXPECT_EQ(Summary(book.Calendar().DayInfoOf(PackDate(2026, 5, 6))),
              ascending[PackDate(2026, 5, 6)]);
    // DayInfoOf on a lone date must match the batch result, covering the substitute holiday and
    // the citizens' holiday between two holidays.
    EXPECT_EQ(Summary(book.Calendar().DayInfoOf(PackDate(2026, 9, 22))),
              ascending[PackDate(2026, 9, 22)]);
    EXPECT_EQ(book.Calendar().BuildDayInfo(days[0], BookCalendar::kDayInfoSlots), nullptr);
}

TEST_F(EventBookTest, AHolidayAddedLaterIsSeen) {
    const PackedDate day = PackDate(2024, 5, 8);
    EXPECT_EQ(book.Calendar().DayInfoOf(day).holidayCount, 0);
    // A holiday created at run time shows on the very next DayInfoOf, and deleting it removes it
    // again.
    M_TAG* added = book.Calendar().CreateEvent(day, u"臨時休日", RecordKind::OtherHoliday);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(HolidayNames(book.Calendar().DayInfoOf(day)), u"臨時休日");
    book.Calendar().DeleteEvent(added, false);
    EXPECT_EQ(book.Calendar().DayInfoOf(day).holidayCount, 0);
}

TEST_F(EventBookTest, PlansAnniversariesAndTheDiary) {
    const PackedDate day = PackDate(2024, 7, 10);
    // A birthday every year from 1990, with the years counted.
    M_TAG* birthday =
        book.Calendar().CreateEvent(PackDate(1990, 7, 10), u"誕生日", RecordKind::Anniversary);
    // The second word bounds the event's range; with the first word at 1990, the birthday recurs
    // every July 10 from 1990 on.
    SetSecondWord(birthday, PackDate(4000, 7, 10));
    // The second Wednesday of every month, any year.
    M_TAG* meeting = book.Calendar().CreateEvent(PackDate(kNoParticularYear, 0, 0) | 22, u"定例会",
                                                 RecordKind::Anniversary);
    SetSecondWord(meeting, PackDate(4000, 0, 0) | 22);
    // A trip from the 8th to the 12th, a personal holiday.
    M_TAG* trip =
        book.Calendar().CreateEvent(PackDate(2024, 7, 8), u"旅行", RecordKind::PersonalHoliday);
    SetSecondWord(trip, PackDate(2024, 7, 12));
    M_TAG* plan = book.Calendar().CreateEvent(PackDate(2024, 7, 10), u"歯医者", RecordKind::Plan);
    M_TAG* secret = book.Calendar().CreateEvent(PackDate(2024, 7, 10), u"秘密", RecordKind::Plan);
    // The hidden plan is left out: items lists only the birthday, the trip and the visible plan.
    secret->SetFlag(kTagHidden, true);
    M_TAG* diary = book.Calendar().CreateEvent(day, u"晴れ", RecordKind::Diary);

    const DayInfo info = book.Calendar().DayInfoOf(day);
    // A day inside the trip reports the personal-holiday type, while weekdayOrHoliday keeps the
    // weekday.
    EXPECT_EQ(info.dayType, kDayTypePersonalHoliday);
    EXPECT_EQ(info.weekdayOrHoliday, 2); // Wednesday
    // In the order of the records: the rule of any year sorts first.
    EXPECT_EQ(info.firstAnniversary, meeting);
    // Only the first itemCount entries of items are meaningful.
    std::vector<M_TAG*> items(info.items.begin(), info.items.begin() + info.itemCount);
    EXPECT_EQ(items, (std::vector<M_TAG*>{birthday, trip, plan}));
    EXPECT_EQ(info.diary, diary);
    EXPECT_EQ(book.Calendar().FormatEventText(day, {ReadRecordBody(birthday).data(), 64},
                                              BookCalendar::kEventElapsedYears),
              u"誕生日");
    // Setting the count flag byte turns on elapsed years: 2024 - 1990 = 34, shown as "(34)".
    ReadRecordBody(birthday).data()[EventBody::kCountFlagAt] = 1;
    EXPECT_EQ(book.Calendar().FormatEventText(day, {ReadRecordBody(birthday).data(), 64},
                                              BookCalendar::kEventElapsedYears),
              u"誕生日(34)");

    // 13 July is past the trip's end on the 12th, so it is a plain Saturday (5) with no items; the
    // diary belongs only to its own day.
    const DayInfo after = book.Calendar().DayInfoOf(PackDate(2024, 7, 13));
    EXPECT_EQ(after.dayType, 5);
    EXPECT_EQ(after.itemCount, 0);
    EXPECT_EQ(after.diary, nullptr);
    // In August 2024 the Wednesdays fall on the 7th and 14th, so the second-Wednesday rule matches
    // the 14th and not the 7th.
    EXPECT_EQ(book.Calendar().DayInfoOf(PackDate(2024, 8, 14)).firstAnniversary, meeting);
    EXPECT_EQ(book.Calendar().DayInfoOf(PackDate(2024, 8, 7)).firstAnniversary, nullptr);
}

TEST_F(EventBookTest, RulesForTheLastDayOfTheMonth) {
    M_TAG* payday = book.Calendar().CreateEvent(PackDate(kNoParticularYear, 0, 0), u"月末",
                                                RecordKind::Anniversary);
    SetSecondWord(payday, PackDate(4000, 0, 0));
    // A day of 0 is matched on each month's last day, including the leap-year 29 February and the
    // 28th in 2023, but not on 29 April.
    EXPECT_EQ(book.Calendar().DayInfoOf(PackDate(2024, 2, 29)).firstAnniversary, payday);
    EXPECT_EQ(book.Calendar().DayInfoOf(PackDate(2023, 2, 28)).firstAnniversary, payday);
    EXPECT_EQ(book.Calendar().DayInfoOf(PackDate(2024, 4, 30)).firstAnniversary, payday);
    EXPECT_EQ(book.Calendar().DayInfoOf(PackDate(2024, 4, 29)).firstAnniversary, nullptr);
}

TEST_F(EventBookTest, ABusyDayListsTwentyItemsAndKeepsItsDiary) {
    const PackedDate day = PackDate(2024, 7, 10);
    M_TAG* diary = book.Calendar().CreateEvent(day, u"日記", RecordKind::Diary);
    for (int i = 0; i < 25; ++i) {
        PackedDate at = day;
        // The times run from 8:00 to 10:00 in 5-minute steps, giving 25 distinct plans.
        SetTimeOfDay(at, 8 + i / 12, (i % 12) * 5);
        ASSERT_NE(book.Calendar().CreateEvent(at, u"予定", RecordKind::Plan), nullptr);
    }
    const DayInfo info = book.Calendar().DayInfoOf(day);
    // More plans than fit are cut to kMaxItems, and the diary still comes through its own field.
    EXPECT_EQ(info.itemCount, DayInfo::kMaxItems);
    EXPECT_EQ(info.diary, diary);
}

} // namespace
} // namespace zl
