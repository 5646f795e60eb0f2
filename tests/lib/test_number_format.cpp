/*
 * Tests how numbers become text: FormatFloat with pattern strings, and the amount and balance
 * helpers built on it. Each case compares UTF-8 copies, so a failure prints readable text.
 */
#include "lib/NumberFormat.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

TEST(NumberFormat, PatternsOfTheTablesAndGrids) {
    // Patterns use # and 0 digits with ',' grouping, quoted literals, and up to three ';' sections
    // for positive, negative and zero, where the negative section is written without a minus.
    // Zero, and 0.4 which rounds to zero, is blank under '#,###' but uses the zero section when
    // one is given. -2.5 rounds away from zero to -3, and '0.00' rounds 12.345 to 12.35.
    struct Case {
        double value;
        const char16_t* pattern;
        const char16_t* expected;
    };
    // clang-format off
    const Case cases[] = {
        {1234567, u"#,###", u"1,234,567"},
        {0, u"#,###", u""},
        {-3, u"#,###", u"-3"},
        {500, u"#,### ", u"500 "},
        {1500, u"'+'#,### ;'+'#,### ", u"+1,500 "},
        {-1500, u"'+'#,### ;'+'#,### ", u"+1,500 "},
        {1234, u"#,##  ;'△'#,##  ;'-'  ", u"1,234  "},
        {-1234, u"#,##  ;'△'#,##  ;'-'  ", u"△1,234  "},
        {0, u"#,##  ;'△'#,##  ;'-'  ", u"-  "},
        {0.4, u"#,##  ;'△'#,##  ;'-'  ", u"-  "},
        {-2.5, u"#,###", u"-3"},
        {1200, u"'(増減額 '#,##) ;'(増減額 △'#,##) ;'-'  ", u"(増減額 1,200) "},
        {0, u"#,###0 ", u"0 "},
        {2000000000, u"#,##0", u"2,000,000,000"},
        {12.345, u"0.00", u"12.35"},
        {12.5, u"0.##", u"12.5"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(test::Utf8(FormatFloat(c.value, c.pattern)), test::Utf8(c.expected))
            << c.value << " " << test::Utf8(c.pattern);
}

TEST(NumberFormat, GroupedDigitsAndPrintedAmounts) {
    // Rounds to a whole number, half away from zero, so -1234567.5 gives -1,234,568; there is no
    // group comma below 1000.
    EXPECT_EQ(test::Utf8(GroupedDigits(-1234567.5)), "-1,234,568");
    EXPECT_EQ(test::Utf8(GroupedDigits(0)), "0");
    EXPECT_EQ(test::Utf8(GroupedDigits(999)), "999");
    EXPECT_EQ(test::Utf8(GroupedDigits(1000)), "1,000");
    EXPECT_EQ(test::Utf8(GroupedDigits(-2000000000)), "-2,000,000,000");
    // Adds a trailing space, and gives blank text when the value rounds to zero.
    EXPECT_EQ(test::Utf8(FormatAmountBlank(2000000000)), "2,000,000,000 ");
    EXPECT_EQ(test::Utf8(FormatAmountBlank(-1500)), "-1,500 ");
    EXPECT_EQ(test::Utf8(FormatAmountBlank(0.4)), "");
}

TEST(NumberFormat, AnAmountShowsItsSideAndABalanceItsSign) {
    // When money comes in the prefix is added and the sign dropped, so the side, not the sign,
    // shows the direction.
    struct Case {
        double value;
        bool moneyIn;
        const char16_t* expected;
    };
    // clang-format off
    const Case amounts[] = {
        {500, true, u"+500 "},
        {-500, true, u"+500 "},   // a refund of an expense comes in
        {-500, false, u"500 "},   // a negative income goes out
        {1234567, false, u"1,234,567 "},
        {0, true, u""},
    };
    // clang-format on
    for (const Case& c : amounts)
        EXPECT_EQ(test::Utf8(FormatSidedAmount(c.value, c.moneyIn, u"+")), test::Utf8(c.expected))
            << c.value << " " << c.moneyIn;
    EXPECT_EQ(test::Utf8(FormatBalance(-8879623)), "-8,879,623 ");
    EXPECT_EQ(test::Utf8(FormatBalance(8879623)), "8,879,623 ");
    EXPECT_EQ(test::Utf8(FormatBalance(0)), "");
    // Zero is blank unless the second argument asks for it to be shown.
    EXPECT_EQ(test::Utf8(FormatBalance(0, true)), "0 ");
    EXPECT_EQ(test::Utf8(FormatBalance(-1, true)), "-1 ");
}

} // namespace
} // namespace zl
