/*
 * Tests MString, the UTF-16 string type, and the free text helpers declared with it. The areas
 * covered are empty-string behaviour, truncation and copying that respect surrogate pairs, CSV
 * quoting, line-break and tab handling, and tokenising. Further tests cover narrow code-page and
 * raw-byte input and the parsers that turn typed amount and integer text into numbers. Most tests
 * are tables of input and expected output checked in a loop, some with the case index printed on
 * failure.
 */
#include "lib/MString.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

TEST(MString, EmptyStringReadsAsEmptyEverywhere) {
    // A default-constructed MString must behave as empty text in every accessor: CStr yields a
    // valid empty string, and LastChar returns a zero unit.
    MString s;
    EXPECT_EQ(std::u16string(s.CStr()), u"");
    EXPECT_EQ(s.ByteLength(), 0u);
    EXPECT_EQ(s.LastChar(), u'\0');
    EXPECT_TRUE(s.IsBlank());
    std::size_t pos = 0;
    EXPECT_FALSE(s.NextToken(u",", pos));
    EXPECT_TRUE(s.CsvQuoted().IsEmpty());
    EXPECT_TRUE(s.Equals(u""));
    // A null pointer compares equal to the empty string.
    EXPECT_TRUE(s.Equals(static_cast<const char16_t*>(nullptr)));
}

TEST(MString, TruncateAtNeverSplitsASurrogatePair) {
    struct Case {
        std::u16string text;
        int n;
        bool cut;
        std::u16string result;
    };
    // Each case gives the text, the limit n in UTF-16 units, whether TruncateAt reports a cut, and
    // the text left; with the emoji first and n = 1, the pair spans units 0 and 1, so keeping one
    // unit would split it and the whole pair goes.
    const Case cases[] = {
        {u"ab\U0001F600", 0, true, u"ab"}, // n = 0 drops the last character, whole pair
        {u"\U0001F600ab", 1, true, u""},   // the pair does not fit in 1 unit
        {u"abc", 3, false, u"abc"},        // not longer: nothing cut
        {u"abcd", 2, true, u"ab"},         {u"", 0, false, u""},
    };
    for (const auto& c : cases) {
        MString s(c.text);
        // The return value is true only when text was removed; a string no longer than n, or an
        // empty one, reports false.
        EXPECT_EQ(s.TruncateAt(c.n), c.cut);
        EXPECT_EQ(s.Str(), c.result);
    }
}

TEST(MString, CsvQuoted) {
    struct Case {
        std::u16string text, quoted;
    };
    // A quote is doubled and the field quoted; a comma or a CR LF forces quotes, while a tab alone
    // does not.
    const Case cases[] = {
        {u"a\"b", u"\"a\"\"b\""},
        {u"a,b", u"\"a,b\""},
        {u"a\tb", u"a\tb"},
        {u"plain", u"plain"},
        {u"two\r\nlines", u"\"two\r\nlines\""}, // a line break must not split the row
    };
    for (const auto& c : cases)
        EXPECT_EQ(MString(c.text).CsvQuoted().Str(), c.quoted);
}

TEST(MString, LineBreakMarkers) {
    MString s(u"a\r\nb");
    // With true, each CR LF becomes two backslash characters; false turns them back, so this text
    // round-trips.
    s.EncodeLineBreaks(true);
    EXPECT_EQ(s.Str(), u"a\\\\b");
    s.EncodeLineBreaks(false);
    EXPECT_EQ(s.Str(), u"a\r\nb");
}

TEST(MString, RemoveLineBreaks) {
    MString pair(u"a\r\nb");
    // A CR LF pair collapses to a single LF, and a lone LF is left as it is.
    pair.RemoveLineBreaks();
    EXPECT_EQ(pair.Str(), u"a\nb");

    MString lone(u"a\nb");
    lone.RemoveLineBreaks();
    EXPECT_EQ(lone.Str(), u"a\nb");

    // A break at the very end is dropped without reading past the text.
    MString trailing(u"a\r\nb\n");
    trailing.RemoveLineBreaks();
    EXPECT_EQ(trailing.Str(), u"a\nb");
}

TEST(MString, TabsAndBlanks) {
    MString s(u"a\tb\tc");
    // Each tab becomes exactly one space, with no column alignment.
    s.TabsToSpaces();
    EXPECT_EQ(s.Str(), u"a b c");
    // IsBlank counts the ideographic space U+3000 and the tab as blank, along with the ASCII
    // space.
    EXPECT_TRUE(MString(u" \u3000\t").IsBlank());
    EXPECT_FALSE(MString(u" x").IsBlank());
}

TEST(MString, NextTokenSkipsRunsOfDelimiters) {
    MString s(u",,ab,,c");
    std::size_t pos = 0;
    // NextToken moves pos past each token; leading and repeated delimiters produce no empty
    // tokens, and after the last token it returns an empty result.
    EXPECT_EQ(*s.NextToken(u",", pos), u"ab");
    EXPECT_EQ(*s.NextToken(u",", pos), u"c");
    EXPECT_FALSE(s.NextToken(u",", pos));
}

TEST(MString, AppendAssignAndInts) {
    MString s(u"x");
    // Each append returns the string itself, so calls chain; AppendInt writes the minus sign.
    s.AppendInt(-12).Append(u"y").AppendString(MString(u"z"));
    EXPECT_EQ(s.Str(), u"x-12yz");
    EXPECT_EQ(MString(42).Str(), u"42");
    // CutAt drops everything from the first match onwards.
    s.CutAt(u"-");
    EXPECT_EQ(s.Str(), u"x");
}

TEST(MString, AssignNarrowReadsTheJapaneseCodePage) {
    MString s;
    // 0x5C is a backslash in CP932, 0x8160 the wave dash form U+FF5E, 0x8740 circled one.
    s.AssignNarrow("\x5C\x81\x60\x87\x40");
    EXPECT_EQ(s.Str(), u"\\\uFF5E\u2460");
    s.AssignNarrow("\x82\xA0");
    EXPECT_EQ(s.Str(), u"あ");
    // A lead byte with no trail byte makes the whole conversion yield empty text, not a partial
    // result.
    s.AssignNarrow("\x82"); // a lead byte alone
    EXPECT_TRUE(s.IsEmpty());
}

TEST(MString, SetFromBytesTakesHalfTheBytes) {
    const unsigned char bytes[] = {'a', 0, 'b', 0, 'c'};
    MString s;
    // Each pair of bytes becomes one unit, low byte first, so 'a', 0 reads as 'a'; the odd fifth
    // byte is dropped, so five bytes give two units.
    s.SetFromBytes(bytes, sizeof bytes);
    EXPECT_EQ(s.Str(), u"ab");
}

TEST(ParseText, Amounts) {
    struct Case {
        std::u16string text;
        double value;
    };
    // Currency signs (U+FFE5 and backslash) and grouping commas are skipped, and reading stops at
    // the first other character; non-finite words and hex notation give 0. With 39 commas the '1'
    // is unit 39, the last inside the limit, and the '2' falls outside, so the value is 1.
    const Case cases[] = {
        {u"\uFFE51,980", 1980},
        {u"\\2,000", 2000},
        {u"-12.5", -12.5},
        {u"12abc", 12},
        {u"abc", 0},
        {u"nan", 0},
        {u"inf", 0},
        {u"-infinity", 0},
        {u"0x10", 0},
        {u"", 0},
        // Only the first 40 units count, skipped ones included.
        {std::u16string(39, u',') + u"12", 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseAmountText(c.text), c.value);
}

TEST(ParseText, Integers) {
    struct Case {
        std::u16string text;
        long long value;
    };
    // Values beyond 2,000,000,000 read as 0 while -2,000,000,000 is kept, and fractions are cut
    // toward zero, so 12.9 and -12.9 give 12 and -12.
    const Case cases[] = {
        {u"2,000,000,001", 0},
        {u"-2,000,000,000", -2000000000},
        {u"2000000000", 2000000000},
        {u"12.9", 12},
        {u"-12.9", -12},
        {u"", 0},
        {u"nan", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIntText(c.text), c.value) << c.value;
}

TEST(TypedAmountText, KeepsWhatTheNumberReaderReads) {
    struct Case {
        const char16_t* typed;
        std::optional<std::u16string> kept;
    };
    // Full-width digits, commas and minus become ASCII, and grouping commas and a leading yen or
    // backslash sign are removed. Incomplete entries such as a lone minus or a trailing point are
    // kept. Letters, a minus after a digit, a trailing ideographic space and a plus sign give
    // nullopt; empty text gives an empty string, not nullopt.
    const Case cases[] = {
        {u"1200", u"1200"},
        {u"１，２００", u"1200"},
        {u"1,000,000", u"1000000"},
        {u"－５", u"-5"},
        {u"-", u"-"},
        {u"12.", u"12."},
        {u"", u""},
        {u"食料", std::nullopt},
        {u"12a", std::nullopt},
        {u"1-2", std::nullopt},
        {u"１２　", std::nullopt},
        {u"+5", std::nullopt},
        {u"¥1,000", u"1000"},
        {u"￥１，０００", u"1000"},
        {u"\\500", u"500"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(TypedAmountText(c.typed), c.kept) << "case " << i;
    }
}

TEST(ReadAmountText, ReadsWhatAnAmountFieldShowsAndKeeps) {
    struct Case {
        const char16_t* typed;
        std::optional<double> value;
    };
    // Unlike TypedAmountText, surrounding spaces are trimmed and the result is a number; empty
    // text, a lone minus, exponent notation and trailing letters give nullopt.
    const Case cases[] = {
        {u"50,000 ", 50000.0},  {u" －５００", -500.0}, {u"12.5", 12.5},
        {u"¥0", 0.0},           {u"", std::nullopt},    {u"-", std::nullopt},
        {u"1e5", std::nullopt}, {u"12a", std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ReadAmountText(cases[i].typed), cases[i].value) << "case " << i;
}

TEST(WideCopyLimited, StopsBeforeAPairThatDoesNotFit) {
    // The limit counts units: 3 leaves room for 'a', 'b' and only half of the pair, so the pair is
    // left out, while 4 fits it.
    EXPECT_EQ(WideCopyLimited(u"ab\U0001F600", 3), u"ab");
    EXPECT_EQ(WideCopyLimited(u"ab\U0001F600", 4), u"ab\U0001F600");
    EXPECT_EQ(WideCopyLimited(u"abc", 10), u"abc");
    EXPECT_EQ(U16Length(nullptr), 0u);
    EXPECT_EQ(U16Length(u"abc"), 3u);
}

TEST(FindBytesUntil, SearchesOnlyBeforeTheEndByte) {
    // The first '>' sits inside the needle at index 3, so only the three units before it are
    // searched and nothing is found; with a zero end byte the search runs to the terminator and
    // finds the needle at 2.
    EXPECT_EQ(FindBytesUntil("a-->b>", "-->", '>'), std::nullopt);
    EXPECT_EQ(FindBytesUntil("ab-->c", "-->", '\0'), 2u);
    EXPECT_EQ(FindBytesUntil("abc", "x", '\0'), std::nullopt);
}

} // namespace
} // namespace zl
