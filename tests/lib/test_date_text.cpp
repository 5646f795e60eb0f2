/*
 * Tests the date text functions on PackedDate values: FormatDate with each display code,
 * FormatEraYear across era changes, and the FormatDateRule and ParseDateText round trip for
 * recurring rules. It also covers which forms ParseDateText accepts or refuses, and how
 * ParseTimeText changes only the time part. PackDate builds a date, and WithTime adds an hour and
 * minute through SetTimeOfDay, which works on the value in place.
 */
#include "lib/DateText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

PackedDate WithTime(PackedDate d, int hour, int minute) {
    SetTimeOfDay(d, hour, minute);
    return d;
}

TEST(FormatDate, EveryDisplayCode) {
    const PackedDate d = WithTime(PackDate(2024, 3, 5), 9, 30); // a Tuesday
    struct Case {
        std::u16string code;
        std::u16string text;
    };
    // Unknown codes such as "0x", "XY" and the empty code fall back to the two-digit year with
    // slashes, the same text as "/" and "/S".
    const Case cases[] = {
        {u"/L", u"2024/03/05"},
        {u"/D", u"03/05"},
        {u"/d", u"3/5"},
        {u"/S", u"24/03/05"},
        {u"/", u"24/03/05"},
        {u"0L", u"20240305"},
        {u"0D", u"0305"},
        {u"0x", u"24/03/05"},
        {u"-L", u"2024-03-05"},
        {u"-", u"24-03-05"},
        {u"YL", u"2024年"},
        {u"Y", u"'24年"},
        {u"WL", u"2024年03月05日"},
        {u"WW", u"2024(令和6)年03月05日"},
        {u"W", u"24年03月05日"},
        {u"MD", u"03月05日"},
        {u"ML", u"2024年03月"},
        {u"MW", u"2024(令和6)年03月"},
        {u"M/", u"2024/03"},
        {u"M-", u"2024-03"},
        {u"M", u"'24年03月"},
        {u"DJ", u"3/5(火)"},
        {u"DE", u"3/5(火)"},
        {u"D", u"3/5(火)"},
        {u"De", u"3/5(Tu)"},
        {u"T", u"09:30"},
        {u"Tx", u"09:30"},
        {u"XY", u"24/03/05"},
        {u"", u"24/03/05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDate(d, c.code), c.text) << test::Utf8(c.code);
}

TEST(FormatDate, NoDateNoTimeAndTheAccountingMonth) {
    // A zero date formats as "0", and so does "T" on a date with no time set.
    EXPECT_EQ(FormatDate(0, u"/L"), u"0");
    EXPECT_EQ(FormatDate(PackDate(2024, 3, 5), u"T"), u"0");
    // OR-ing a time code into the date sets its time. 100 + 9 * 12 + 6 = 214 reads as 09:30: 100,
    // plus 12 per hour, plus 1 per five minutes.
    EXPECT_EQ(FormatDate(PackDate(2024, 3, 5) | (100 + 9 * 12 + 6), u"T"), u"09:30");
    const PackedDate closing25 = PackDate(2000, 1, 25);
    // closing25 carries the closing day 25. The 26th of December falls after it, so the month
    // shown becomes 01, while a closing value of 1 keeps month 12.
    EXPECT_EQ(FormatDate(PackDate(2024, 12, 26), u"MW", closing25), u"2024(令和6)年01月");
    EXPECT_EQ(FormatDate(PackDate(2024, 12, 26), u"WW", closing25), u"2024(令和6)年01月26日");
    EXPECT_EQ(FormatDate(PackDate(2024, 12, 26), u"MW", 1), u"2024(令和6)年12月");
    // The first year of an era is written 元 rather than 1.
    EXPECT_EQ(FormatDate(PackDate(2019, 5, 1), u"WW"), u"2019(令和元)年05月01日");
    // Year 44 is padded to four digits.
    EXPECT_EQ(FormatDate(PackDate(44, 7, 7), u"/L"), u"0044/07/07");
}

TEST(FormatEraYear, EraBoundaries) {
    struct Case {
        int y, m, d, style;
        std::u16string text;
    };
    // Each era begins the day after the previous era's last day. Dates before 1873 or after 2118
    // give empty text. Style 0 writes the full era year; style 1 writes it in brackets without 年;
    // styles 2 and 7 write it in brackets with 年.
    const Case cases[] = {
        {2019, 4, 30, 0, u"平成31年"},   {2019, 5, 1, 0, u"令和元年"},
        {1989, 1, 7, 0, u"昭和64年"},    {1989, 1, 8, 0, u"平成元年"},
        {1926, 12, 24, 0, u"大正15年"},  {1926, 12, 25, 0, u"昭和元年"},
        {1912, 7, 29, 0, u"明治45年"},   {1912, 7, 30, 0, u"大正元年"},
        {1873, 1, 1, 0, u"明治6年"},     {1872, 12, 31, 0, u""},
        {2118, 12, 31, 0, u"令和100年"}, {2119, 1, 1, 0, u""},
        {2024, 1, 1, 1, u"(令和6)"},     {2024, 1, 1, 2, u"(令和6年)"},
        {2019, 5, 1, 1, u"(令和元)"},    {2019, 5, 1, 7, u"(令和元年)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatEraYear(PackDate(c.y, c.m, c.d), c.style), c.text)
            << c.y << "-" << c.m << "-" << c.d << " style " << c.style;
}

TEST(FormatDateRule, RulesAndDatesReadBackUnchanged) {
    struct Case {
        PackedDate rule;
        std::u16string text;
    };
    // Day 0 means the month's last day and month 0 means every month. Low bits OR-ed in give a
    // weekday rule; the cases fit week × 10 + weekday, with Monday 0 and Sunday 6. So 26 is the
    // second Sunday and 30 the third Monday. Year 4000 is written 9999 and reads back as 4000.
    const Case cases[] = {
        {PackDate(2024, 3, 15), u"2024/03/15"},
        {PackDate(kNoParticularYear, 0, 0), u"0000/毎月/末日"},
        {PackDate(kNoParticularYear, 0, 15), u"0000/毎月/15"},
        {PackDate(2024, 5, 0) | 26, u"2024/05/第2日曜"},
        {PackDate(kNoParticularYear, 6, 0) | 36, u"0000/06/第3日曜"},
        {PackDate(2003, 9, 0) | 30, u"2003/09/第3月曜"},
        {PackDate(4000, 12, 0), u"9999/12/末日"},
        {PackDate(kNoParticularYear, 2, 29), u"0000/02/29"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateRule(c.rule), c.text);
        EXPECT_EQ(ParseDateText(c.text), c.rule) << test::Utf8(c.text);
    }
    // A zero rule, and a value that is only the flag bit plus 120, are both written "0".
    EXPECT_EQ(FormatDateRule(0), u"0");
    EXPECT_EQ(FormatDateRule(kDateFlagBit | 120), u"0");
}

TEST(ParseDateText, Table) {
    struct Case {
        std::u16string text;
        bool monthDayYear;
        std::optional<PackedDate> date;
    };
    // In these cases two-digit years 00 and 19 land in the 2000s and 24 in the 1900s, and a
    // six-digit run is read as year, month, day. Years past 4000 become 4000, and era names and
    // full-width letters are read too. The refused cases have an impossible day or month, a
    // missing day, or a ninth week.
    const Case cases[] = {
        {u"2024/3/5", false, PackDate(2024, 3, 5)},
        {u"2024-03-05", false, PackDate(2024, 3, 5)},
        {u"2024.3.5", false, PackDate(2024, 3, 5)},
        {u"2024年3月5日", false, PackDate(2024, 3, 5)},
        {u"令和元年5月1日", false, PackDate(2019, 5, 1)},
        {u"平成元年1月8日", false, PackDate(1989, 1, 8)},
        {u"H31.4.30", false, PackDate(2019, 4, 30)},
        {u"Ｒ6/5/1", false, PackDate(2024, 5, 1)},
        {u"R06.05.01", false, PackDate(2024, 5, 1)},
        {u"03/05/2024", false, PackDate(2024, 3, 5)},
        {u"3/5/2024", true, PackDate(2024, 3, 5)},
        {u"19/1/2", false, PackDate(2019, 1, 2)},
        {u"24/1/2", false, PackDate(1924, 1, 2)},
        {u"240102", false, PackDate(1924, 1, 2)},
        {u"00/1/2", false, PackDate(2000, 1, 2)},
        {u"5000/01/01", false, PackDate(4000, 1, 1)},
        {u"2024/毎月/末日", false, PackDate(2024, 0, 0)},
        {u"0000/02/29", false, PackDate(kNoParticularYear, 2, 29)},
        {u"2024/1/1第2日曜日", false, PackDate(2024, 1, 1) | 26},
        {u"2024/1/1第2月曜日", false, PackDate(2024, 1, 1) | 20},
        {u"2024/02/29", false, PackDate(2024, 2, 29)},
        // Not dates.
        {u"2024/02/30", false, std::nullopt},
        {u"2023/02/29", false, std::nullopt},
        {u"2024/13/01", false, std::nullopt},
        {u"24/1/", false, std::nullopt},
        {u"", false, std::nullopt},
        {u"abcdefgh", false, std::nullopt},
        {u"2024/12", false, std::nullopt},
        {u"2024年5月", false, std::nullopt},
        {u"2024/05/", false, std::nullopt},
        {u"2024/05/第9日曜", false, std::nullopt},
        {u"\U0001F600\U0001F600\U0001F600", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDateText(c.text, c.monthDayYear), c.date) << test::Utf8(c.text);
}

TEST(ParseTimeText, SetsTheTimeAndKeepsTheDate) {
    const PackedDate date = PackDate(2024, 5, 1) | kDateFlagBit;
    struct Case {
        std::u16string text;
        bool ok;
        int timeCode;
    };
    // The time code is 100 plus 12 per hour plus the minutes divided by five, rounded down. For
    // example, 9:07 gives 100 + 108 + 1 = 209. Seconds are accepted, and a refused text leaves the
    // code at this date's 0.
    const Case cases[] = {
        {u"9:07", true, 209},     {u"00:00", true, 100}, {u"23:59", true, 100 + 23 * 12 + 11},
        {u"09:30:00", true, 214}, {u"24:00", false, 0},  {u"12:60", false, 0},
        {u"1230", false, 0},      {u"12:", false, 0},    {u":30", false, 0},
        {u"", false, 0},          {u"123:00", false, 0},
    };
    for (const auto& c : cases) {
        PackedDate d = date;
        EXPECT_EQ(ParseTimeText(d, c.text), c.ok) << test::Utf8(c.text);
        // The date and its flag bit must be unchanged after every call, so only the time part may
        // change.
        EXPECT_TRUE(DateEqual(d, date));
        EXPECT_EQ(d & kDateFlagBit, kDateFlagBit);
        EXPECT_EQ(DateTimeCode(d), c.timeCode) << test::Utf8(c.text);
    }
}

} // namespace
} // namespace zl
