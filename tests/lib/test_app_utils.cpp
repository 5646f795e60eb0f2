#include "lib/AppUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {
using platform::MessageAnswer;

TEST(ShowMessageBox, ResultsByKindAndAnswer) {
    struct Case {
        int kind;
        MessageAnswer answer;
        int result;
    };
    const Case cases[] = {
        {4, MessageAnswer::Yes, 1},  {4, MessageAnswer::No, -1}, {4, MessageAnswer::Cancel, 0},
        {3, MessageAnswer::No, 0},   {3, MessageAnswer::Yes, 1}, {0, MessageAnswer::Ok, 0},
        {9, MessageAnswer::Yes, 1},  {1, MessageAnswer::Closed, 0},
    };
    for (const auto& c : cases) {
        test::Responder r;
        r.Expect(c.answer, u"question");
        EXPECT_EQ(ShowMessageBox(u"a question", nullptr, c.kind), c.result) << c.kind;
    }
}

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

TEST(MessageCaption, InfoUntilStored) {
    EXPECT_EQ(MessageCaption().Str(), u"Info");
    EXPECT_EQ(MessageCaption(u"Zemlark").Str(), u"Zemlark");
    EXPECT_EQ(MessageCaption().Str(), u"Zemlark");
    MessageCaption(u"");
}

} // namespace
} // namespace zl
