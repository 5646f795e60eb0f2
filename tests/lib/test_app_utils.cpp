/*
 * Checks the message, text and byte helpers of AppUtils. Message boxes are answered by a test
 * Responder, which also records the buttons and caption of each box. The other tests cover the
 * stored caption, splitting words on spaces, a SHA-1 digest and random bytes.
 */
#include "lib/AppUtils.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zl {
namespace {
using platform::MessageAnswer;

// Kind 4 is three-way: Yes gives 1, No gives -1 and Cancel gives 0. For kind 3, No gives 0. Yes
// gives 1 for kinds 3 and 9, while Ok and a closed box give 0.
TEST(ShowMessageBox, ResultsByKindAndAnswer) {
    struct Case {
        int kind;
        MessageAnswer answer;
        int result;
    };
    const Case cases[] = {
        {4, MessageAnswer::Yes, 1}, {4, MessageAnswer::No, -1},    {4, MessageAnswer::Cancel, 0},
        {3, MessageAnswer::No, 0},  {3, MessageAnswer::Yes, 1},    {0, MessageAnswer::Ok, 0},
        {9, MessageAnswer::Yes, 1}, {1, MessageAnswer::Closed, 0},
    };
    for (const auto& c : cases) {
        test::Responder r;
        r.Expect(c.answer, u"question");
        EXPECT_EQ(ShowMessageBox(u"a question", nullptr, c.kind), c.result) << c.kind;
    }
}

// Kind 4 shows Yes, No and Cancel, and a null caption takes the stored MessageCaption. Kind 0
// shows only Ok, with the caption it is given.
TEST(ShowMessageBox, ButtonsAndCaption) {
    test::Responder r;
    r.Expect(MessageAnswer::Yes).Expect(MessageAnswer::Ok);
    ShowMessageBox(u"x", nullptr, 4);
    ShowMessageBox(u"y", u"Other", 0);
    EXPECT_EQ(r.Asked()[0].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_EQ(r.Asked()[0].caption, MessageCaption().Str());
    EXPECT_EQ(r.Asked()[1].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(r.Asked()[1].caption, u"Other");
}

// The caption is shared state: it reads Info until a text is stored, and the stored text is
// returned afterwards. The last call stores an empty text so that this text does not carry into
// later tests.
TEST(MessageCaption, InfoUntilStored) {
    EXPECT_EQ(MessageCaption().Str(), u"Info");
    EXPECT_EQ(MessageCaption(u"Zemlark").Str(), u"Zemlark");
    EXPECT_EQ(MessageCaption().Str(), u"Zemlark");
    MessageCaption(u"");
}

// Half-width and ideographic spaces both separate words, runs of them count as one, and spaces at
// either end are dropped. Text of spaces only gives an empty list, while empty text gives nullopt.
TEST(SplitWords, SpacesOfBothWidthsSeparate) {
    using Words = std::vector<std::u16string>;
    EXPECT_EQ(SplitWords(u"食費 今月"), Words({u"食費", u"今月"}));
    EXPECT_EQ(SplitWords(u"\u3000 食費\u3000\u3000コンビニ  500 "),
              Words({u"食費", u"コンビニ", u"500"}));
    EXPECT_EQ(SplitWords(u"一語"), Words({u"一語"}));
    EXPECT_EQ(SplitWords(u" \u3000 "), Words());
    EXPECT_EQ(SplitWords(u""), std::nullopt);
}

TEST(Sha1Digest, KnownDigest) {
    // The 20-byte digest of "abc" is compared byte by byte with the expected value.
    const platform::Sha1Value abc = Sha1Digest("abc");
    const std::uint8_t expected[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                       0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_TRUE(std::equal(abc.begin(), abc.end(), expected));
}

TEST(GenRandomBytes, FillsTheBuffer) {
    // Two separate 384-byte fills must differ.
    std::vector<std::uint8_t> a(384), b(384);
    ASSERT_TRUE(GenRandomBytes(a));
    ASSERT_TRUE(GenRandomBytes(b));
    EXPECT_NE(a, b);
}

} // namespace
} // namespace zl
