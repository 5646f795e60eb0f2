/*
 * Checks the text-encoding helpers against fixed byte strings. It covers mark detection on strings
 * and on open files, the guess between UTF-8 and the code page for unmarked bytes (both whole and
 * fed in pieces), decoding to UTF-16, UTF-8 round trips and size limits, and trimming of trailing
 * spaces. Detection reports how many mark bytes to skip, and the file form leaves the file
 * positioned after them. The guess cases sit in one shared table, so the whole-buffer guess and
 * the piecewise guess must agree case by case.
 */
#include "lib/TextEncoding.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {
using std::string;
using std::u16string;

// A mark counts only when all its bytes are present. The first two bytes of the three-byte UTF-8
// mark, or a single byte of a two-byte mark, give no mark and position 0.
TEST(DetectTextEncoding, MarksAndWhereTheTextStarts) {
    struct Case {
        string bytes;
        TextEncoding encoding;
        std::int64_t position; // of the open file afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"\xEF\xBB\xBF" "abc", kEncodingUtf8, 3},
        {"\xEF\xBB\xBF", kEncodingUtf8, 3},
        {string("\xFF\xFE" "a\0", 4), kEncodingUtf16LE, 2},
        {"\xFE\xFF", kEncodingUtf16BE, 2},
        {"\xEF\xBB" "A", kEncodingNoMark, 0},
        {"\xEF\xBB", kEncodingNoMark, 0},
        {"\xFF", kEncodingNoMark, 0},
        {"a", kEncodingNoMark, 0},
        {"", kEncodingNoMark, 0},
        {"\x82\xA0\x82\xA2", kEncodingNoMark, 0},
    };
    // clang-format on
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const DetectedEncoding found = DetectTextEncoding(c.bytes);
        EXPECT_EQ(found.encoding, c.encoding);
        EXPECT_EQ(static_cast<std::int64_t>(found.markBytes), c.position);

        ASSERT_TRUE(test::WriteFileBytes(dir.File(u"t.txt"), c.bytes));
        MFILE f;
        ASSERT_TRUE(f.Open(dir.File(u"t.txt"), MFILE::kRead | MFILE::kShareDenyNone));
        // The file was moved to offset 1 first. The checks below show that detection still reads
        // from the start, then leaves the file at the end of the mark, or at 0 when there is none.
        f.Seek(1);
        EXPECT_EQ(DetectTextEncoding(f), c.encoding);
        EXPECT_EQ(f.Skip(0), c.position);
        f.CloseHandle();
    }
}

struct GuessCase {
    const char* what;
    string bytes;
    bool cutShort;
    TextEncoding encoding;
};
// clang-format off
const GuessCase kGuessCases[] = {
    {"ascii only", "2024/01/05,ATM,3000\r\n", false, kEncodingNoMark},
    {"empty", "", false, kEncodingNoMark},
    {"utf-8 kanji", "2024/01/27,\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x9B\xBB\xE5\x8A\x9B", false, kEncodingUtf8}, // 東京電力
    {"cp932 kanji", "2024/01/27,\x93\x8C\x8B\x9E\x93\x64\x97\xCD", false, kEncodingNoMark}, // 東京電力
    {"cp932 half-width kana", "\xBE\xDE\xD1\xD7\xB0\xB8", false, kEncodingNoMark},       // ｾﾞﾑﾗｰｸ
    {"utf-8 then one cp932 byte", "\xE6\x9D\xB1,\x93", false, kEncodingNoMark},
    {"overlong form", "\xC0\xAF", false, kEncodingNoMark},
    {"surrogate", "\xED\xA0\x80", false, kEncodingNoMark},
    {"sequence cut at the end of the file", "\xE6\x9D\xB1\xE6\x9D", false, kEncodingNoMark},
    {"sequence cut at the end of the bytes looked at", "\xE6\x9D\xB1\xE6\x9D", true, kEncodingUtf8},
    {"four bytes", "\xF0\x9F\x98\x80", false, kEncodingUtf8},
    {"cp932 half-width kana that pair as utf-8", "\xC4\xB3\xCE\xB3 \xCF\xBD", false, kEncodingNoMark}, // ﾄｳﾎｳ ﾏｽ
    {"two-byte sequence cut at the end of the bytes looked at", "\xC4\xB3\xCE", true, kEncodingNoMark},
    {"utf-8 accented latin alone", "CAF\xC3\x89", false, kEncodingNoMark},
    {"utf-8 kanji and accented latin", "CAF\xC3\x89,\xE6\x9D\xB1", false, kEncodingUtf8},
    {"four bytes with a bad last byte", "\xF0\x9F\x98\x20", false, kEncodingNoMark},
    {"a lead byte where a sequence goes on", "\xE6\x9D\xE6\x9D\xB1", false, kEncodingNoMark},
};
// clang-format on

TEST(GuessUnmarkedEncoding, Utf8ThroughoutWithAThreeByteSequenceElseTheCodePage) {
    // A UTF-8 result needs every multibyte sequence to be valid and at least one sequence of three
    // or more bytes. Two-byte sequences alone, as in the accented latin case or kana that happen
    // to pair, stay with the code page. With cutShort true, a sequence broken at the last byte
    // still passes; with false, the same bytes fall back to the code page.
    for (const GuessCase& c : kGuessCases)
        EXPECT_EQ(GuessUnmarkedEncoding(c.bytes, c.cutShort), c.encoding) << c.what;
}

// The bytes cut into two pieces anywhere, a sequence too, guess as they do whole.
TEST(UnmarkedEncodingGuess, PiecesGuessAsTheWhole) {
    for (const GuessCase& c : kGuessCases) {
        // The cut runs from 0 to size inclusive, so empty first and last pieces are fed too, and
        // cuts land inside multibyte sequences.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            UnmarkedEncodingGuess guess;
            guess.Feed(std::string_view(c.bytes).substr(0, cut));
            guess.Feed(std::string_view(c.bytes).substr(cut));
            EXPECT_EQ(guess.Result(c.cutShort), c.encoding) << c.what << ", cut at " << cut;
        }
    }
}

TEST(DecodeText, Utf8AndCodePageLines) {
    struct Case {
        string bytes;
        TextEncoding encoding;
        std::optional<u16string> text;
    };
    // clang-format off
    const Case cases[] = {
        {"\xE5\xAE\xB6\xE8\xA8\x88\xE7\xB0\xBF", kEncodingUtf8, u"家計簿"},
        {"\xF0\x9F\x8D\xA3", kEncodingUtf8, u"\U0001F363"},
        {"a\xFF" "b", kEncodingUtf8, u"a\uFFFDb"},
        {"\xC0\xAF", kEncodingUtf8, u"\uFFFD\uFFFD"},      // overlong
        {"\xED\xA0\x80", kEncodingUtf8, u"\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"\xE5\xAE", kEncodingUtf8, u"\uFFFD"},             // cut short
        {"\xE5\xAE" "a", kEncodingUtf8, u"\uFFFDa"},
        {"\xF4\x90\x80\x80", kEncodingUtf8, u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\x89\xC6\x8C\x76\x95\xEB", kEncodingNoMark, u"家計簿"},
        {"\x5C\x81\x60", kEncodingNoMark, u"\\\uFF5E"}, // CP932, not plain Shift_JIS
        {"\x87\x40", kEncodingNoMark, u"\u2460"},         // an NEC row
        {"\x82", kEncodingNoMark, std::nullopt},
        {"\x89\xC6\x8C\x76", kEncodingUnknown, u"家計"},
        {string("a\0\x30\x57", 4), kEncodingUtf16LE, u"a\u5730"},
        {string("a\0b", 3), kEncodingUtf16LE, u"a"},
        {string("\0a", 2), kEncodingUtf16BE, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Invalid UTF-8 becomes U+FFFD: one per byte for the overlong, surrogate and past-U+10FFFF
        // forms, but only one for a truncated lead byte with its continuation. Code-page text that
        // ends inside a two-byte character gives nullopt, and an odd trailing byte of UTF-16LE is
        // dropped.
        EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.text);
    }
}

TEST(Utf8, LongTextsComeBackWhole) {
    u16string text;
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char16_t>(u'あ' + i % 80);
    const string utf8 = ToUtf8(text);
    // Each of the 3000 characters lies in U+3042..U+3091, which UTF-8 writes in three bytes, so
    // 3000 × 3 = 9000.
    EXPECT_EQ(utf8.size(), 9000u);
    EXPECT_EQ(FromUtf8(utf8), text);
    EXPECT_EQ(FromUtf8(""), u"");
    EXPECT_EQ(ToUtf8(u""), "");
}

TEST(Utf8, LoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" + string("b"));
    EXPECT_EQ(ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
    EXPECT_EQ(ToUtf8(u"\U0001F363"), "\xF0\x9F\x8D\xA3");
}

TEST(Utf8, LimitedFieldCutsAtAWholeCharacter) {
    const u16string text = u16string(8190, u'a') + u"家";
    // 8190 ASCII bytes fit the default limit, but the three more bytes of 家 do not. So the limit
    // is below 8193, and the whole character is dropped rather than split.
    EXPECT_EQ(ToUtf8Limited(text), string(8190, 'a'));
    EXPECT_EQ(ToUtf8Limited(u"ab家", 5), "ab\xE5\xAE\xB6");
    EXPECT_EQ(ToUtf8Limited(u"ab家", 4), "ab");
    // The surrogate pair is one four-byte UTF-8 character. With 'a' it needs 5 bytes, so a limit
    // of 4 keeps only 'a'.
    EXPECT_EQ(ToUtf8Limited(u"a\U0001F363", 4), "a");
}

TEST(TrimTrailingSpaces, OnlyTrailingAsciiSpaces) {
    const std::pair<string, string> cases[] = {
        {"abc  ", "abc"}, {"   ", ""}, {"", ""}, {" a b ", " a b"}, {"a\t", "a\t"},
    };
    // Each pair is taken by value, so every case is trimmed in a copy. Only ' ' is removed; the
    // trailing tab stays.
    for (auto [in, out] : cases) {
        TrimTrailingSpaces(in);
        EXPECT_EQ(in, out);
    }
}

} // namespace
} // namespace zl
