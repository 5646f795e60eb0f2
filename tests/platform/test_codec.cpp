#include "platform/Codec.h"
#include "tests/support/Cp932Reference.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zl::platform {
namespace {

std::string Bytes(int first, int second = -1) {
    std::string bytes(1, static_cast<char>(first));
    if (second >= 0)
        bytes += static_cast<char>(second);
    return bytes;
}

// Every byte alone and every pair of bytes, in an order that has a call that
// fails come before most of the others: each decodes as a converter opened
// for it alone decodes it, and fails where that one fails.
TEST(Cp932, EveryByteAndPairDecodesAsAFreshConverterDecodesIt) {
    int decoded = 0;
    int refused = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            const std::string bytes = Bytes(first, second);
            const std::optional<std::u16string> expected = test::Cp932OneConverterPerCall(bytes);
            ASSERT_EQ(DecodeCp932(bytes), expected) << std::hex << first << " " << second;
            (expected ? decoded : refused) += 1;
        }
    }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0) << "some bytes are no CP932";
}

// A varied text: ASCII, the yen sign's byte, half-width katakana, kanji,
// the wave dash's code, the NEC row 13 (①, Ⅰ, ㈱), the NEC-selected and
// the IBM extensions (纊, ⅰ, 髙), the user area.
constexpr std::string_view kVaried = "a\\b \xB6\xDE\xD7\xB0\xB8 \x93\xFA\x96\x7B\x81\x60"
                                     "\x87\x40\x87\x54\x87\x8A\xED\x40\xFA\x40\xFB\xFC\xF0\x40";

TEST(Cp932, AVariedTextDecodesAsAFreshConverterDecodesIt) {
    const std::optional<std::u16string> expected = test::Cp932OneConverterPerCall(kVaried);
    ASSERT_TRUE(expected);
    EXPECT_EQ(*expected, u"a\\b ｶﾞﾗｰｸ 日本～①Ⅰ㈱纊ⅰ髙\uE000");
    EXPECT_EQ(DecodeCp932(kVaried), expected);
    std::u16string into(u"what was there before");
    ASSERT_TRUE(DecodeCp932Into(kVaried, into));
    EXPECT_EQ(into, *expected);
    // A text that fails leaves no trace on the next call.
    EXPECT_FALSE(DecodeCp932(std::string(kVaried) + "\x81"));
    EXPECT_FALSE(DecodeCp932("\x81\x20"));
    EXPECT_EQ(DecodeCp932(kVaried), expected);
    EXPECT_EQ(DecodeCp932(""), std::u16string());
}

TEST(Cp932, ThreadsDecodingSideBySideEachGetTheirText) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += std::string(kVaried) + std::to_string(i);
    const std::optional<std::u16string> expected = test::Cp932OneConverterPerCall(text);
    ASSERT_TRUE(expected);
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                wrong[t] += DecodeCp932(text) != expected;
                wrong[t] += DecodeCp932("\x81") != std::nullopt;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(Cp932, EncodingGivesBackTheBytesOrNothing) {
    const std::u16string text = DecodeCp932(kVaried).value();
    EXPECT_EQ(EncodeCp932(u"a\\b ｶﾞﾗｰｸ 日本"), "a\\b \xB6\xDE\xD7\xB0\xB8 \x93\xFA\x96\x7B");
    EXPECT_FALSE(EncodeCp932(u"€"));
    EXPECT_FALSE(EncodeCp932(std::u16string(1, u'\xD800'))) << "a lone surrogate";
    EXPECT_EQ(DecodeCp932(EncodeCp932(text).value()), text);
}

} // namespace
} // namespace zl::platform
