/*
 * Checks the built-in holiday table: how many rows it has of each kind, the names it gives for
 * known dates, and the helpers that check a row's years and decode a solar-term time. A date can
 * match several rows, which NamesOn joins in table order.
 */
#include "lib/HolidayTable.h"
#include "tests/support/TestSupport.h"

#include <map>

#include <gtest/gtest.h>

namespace zl {
namespace {

// Joins the names of every row on the packed date with commas, or returns an empty string if no
// row matches.
std::u16string NamesOn(int y, int m, int d) {
    std::u16string names;
    for (const HolidayTableEntry* row : HolidayRowsOn(PackDate(y, m, d))) {
        if (!names.empty())
            names += u",";
        names += row->name;
    }
    return names;
}

TEST(HolidayTable, RowsByKindAndTheTerminator) {
    const auto table = HolidayTable();
    // 85 rows plus the terminator; the kind counts below add up to 32 + 11 + 19 + 23 = 85.
    ASSERT_EQ(table.size(), 86u);
    EXPECT_TRUE(IsHolidayTableEnd(table.back()));
    EXPECT_EQ(std::u16string(table.back().name), u"終端フラグ");
    std::map<int, int> kinds;
    // Stops before the last row, so only the terminator may be an end marker.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        EXPECT_FALSE(IsHolidayTableEnd(table[i]));
        ++kinds[table[i].kind];
    }
    EXPECT_EQ(kinds, (std::map<int, int>{{7, 32}, {8, 11}, {9, 19}, {16, 23}}));
}

TEST(HolidayTable, KnownDays) {
    struct Case {
        int y, m, d;
        std::u16string names;
    };
    // Some rows hold only for a span of years, and the paired cases test both sides of a span.
    // Other rows fall on a weekday rule rather than a fixed date.
    const Case cases[] = {
        {2024, 1, 1, u"元日"},
        {2024, 1, 8, u"成人の日"}, // second Monday
        {1999, 1, 15, u"成人の日"},
        {2000, 1, 15, u""},
        {2024, 2, 23, u"天皇誕生日"},
        {1988, 4, 29, u"天皇誕生日"},
        {2018, 12, 23, u"天皇誕生日"},
        {2019, 12, 23, u""},
        {2024, 3, 20, u"春分の日"},
        {2024, 9, 22, u"秋分の日"},
        {2024, 9, 16, u"敬老の日"}, // third Monday
        {2024, 7, 15, u"海の日,お盆"},
        {2021, 7, 22, u"海の日,大暑"},
        {2021, 7, 23, u"スポーツの日"},
        {2021, 8, 8, u"山の日"},
        {2019, 5, 1, u"休日(天皇の即位の日)"},
        {2020, 5, 1, u""},
        {2024, 5, 12, u"母の日"},
        {2024, 6, 16, u"父の日"},
        {2024, 12, 31, u"年末年始,大晦日"},
        {2024, 2, 3, u"節分"},
        {2024, 2, 4, u"立春"},
        {2024, 6, 21, u"夏至"},
        {2024, 12, 21, u"冬至"},
        {1989, 12, 22, u"冬至"},
        {1988, 12, 22, u""}, // solar terms from 1989
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesOn(c.y, c.m, c.d), c.names) << c.y << "-" << c.m << "-" << c.d;
}

TEST(HolidayTable, YearsAndTermTimes) {
    // With 2019 and 0 in the year fields, the row covers 2019 but not 2020. The row with 0 and
    // 4000 below covers 1800.
    const HolidayTableEntry oneOff{4, 30, 0, 2019, 0, 8, u"国民の休日"};
    EXPECT_TRUE(HolidayRowCoversYear(oneOff, 2019));
    EXPECT_FALSE(HolidayRowCoversYear(oneOff, 2020));
    const HolidayTableEntry anyYear{1, 7, 0, 0, 4000, 9, u"七草粥"};
    EXPECT_TRUE(HolidayRowCoversYear(anyYear, 1800));
    const SolarTermTime winter = DecodeTermTime(-62224);
    EXPECT_EQ(winter.hour, 6);
    EXPECT_EQ(winter.minute, 22);
    EXPECT_EQ(winter.correction, -24);
    const SolarTermTime summer = DecodeTermTime(185360);
    EXPECT_EQ(summer.hour, 18);
    EXPECT_EQ(summer.minute, 53);
    EXPECT_EQ(summer.correction, 60);
}

} // namespace
} // namespace zl
