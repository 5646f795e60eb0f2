#include "lib/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

// With responders that fail on any question, quiet prompts must answer
// everything themselves: No, Cancel, no line, and keep each text in order.
TEST(QuietPrompts, AnswerNoAndKeepTheTexts) {
    test::Responder box;
    test::LineInputResponder lines;
    QuietPrompts quiet;

    quiet.Tell(u"notice");
    EXPECT_FALSE(quiet.Ask(u"yes or no?", kMessageStopYesNo));
    EXPECT_EQ(quiet.Choose(u"yes, no or cancel?"), Choice::Cancel);
    MString answer(u"typed before");
    LineInputRequest request;
    request.prompt = u"a name?";
    EXPECT_FALSE(quiet.AskLine(answer, request));
    EXPECT_EQ(answer.Str(), u"typed before");

    const std::vector<std::u16string> expected{u"notice", u"yes or no?", u"yes, no or cancel?",
                                               u"a name?"};
    EXPECT_EQ(quiet.Told(), expected);
    EXPECT_TRUE(box.Asked().empty());
    EXPECT_TRUE(lines.Asked().empty());
}

// The notice the program ends after has nobody left to show it later.
TEST(QuietPrompts, StillTellTheLastNoticeOfTheRun) {
    test::Responder box;
    box.Expect(platform::MessageAnswer::Ok, u"cannot go on");
    QuietPrompts quiet;
    quiet.TellFatal(u"cannot go on");
    EXPECT_EQ(box.Asked().size(), 1u);
    EXPECT_EQ(quiet.Told(), std::vector<std::u16string>{u"cannot go on"});
}

TEST(MessageBoxPrompts, MapTheBoxAnswers) {
    test::Responder box;
    MessageBoxPrompts prompts;
    box.Expect(platform::MessageAnswer::Yes, u"first")
        .Expect(platform::MessageAnswer::No, u"second")
        .Expect(platform::MessageAnswer::No, u"third")
        .Expect(platform::MessageAnswer::Cancel, u"fourth");
    EXPECT_TRUE(prompts.Ask(u"first", kMessageWarnYesNo));
    EXPECT_FALSE(prompts.Ask(u"second", kMessageWarnYesNo));
    EXPECT_EQ(prompts.Choose(u"third"), Choice::No);
    EXPECT_EQ(prompts.Choose(u"fourth"), Choice::Cancel);
}

} // namespace
} // namespace zl
