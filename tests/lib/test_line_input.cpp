#include "lib/LineInput.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

struct NoteCase {
    int maxLength;
    const char16_t* noteText;
    const char16_t* note;
    int limit;
};

TEST(LineInputNoteTest, NoteAndLimitFollowTheMaximumLength) {
    // A positive length is a plain character limit and ignores noteText. A negative length is an
    // alphanumeric limit of that size. Zero shows noteText and allows 120 characters.
    const NoteCase cases[] = {
        {64, u"", u"※ 64文字以内", 64},
        {20, u"ignored", u"※ 20文字以内", 20},
        {-8, u"", u"※ 英数字8文字以内", 8},
        {0, u"空欄で全て", u"※ 空欄で全て", 120},
    };
    for (const NoteCase& c : cases) {
        EXPECT_EQ(LineInputNote(c.maxLength, c.noteText), c.note) << c.maxLength;
        EXPECT_EQ(LineInputLimit(c.maxLength), c.limit) << c.maxLength;
    }
}

TEST(LineInputTest, DefaultRequestCutsASeventyCharacterAnswerToSixtyFour) {
    LineInputRequest request;
    InitLineInputRequest(request);
    request.prompt = u"新しいお店の名前";
    test::LineInputResponder input;
    // The second argument is text the prompt must contain; here お店 appears in 新しいお店の名前.
    input.ExpectAnswer(std::u16string(70, u'店'), u"お店");
    test::Responder messages;
    messages.Expect(platform::MessageAnswer::Ok, u"文字数を制限内に調整しました。");
    MString text(u"前の名前");
    EXPECT_TRUE(ShowLineInputRequest(text, request));
    EXPECT_EQ(text.Str(), std::u16string(64, u'店'));
    ASSERT_EQ(input.Asked().size(), 1u);
    EXPECT_EQ(input.Asked()[0].note, u"※ 64文字以内");
    // The old text was offered as the dialog's starting text.
    EXPECT_EQ(input.Asked()[0].text, u"前の名前");
}

TEST(LineInputTest, AlphanumericLimitCutsWithoutSplittingAPair) {
    test::LineInputResponder input;
    // The emoji takes units 7 and 8, so cutting at 8 would split it; the answer is cut to 7 units.
    input.ExpectAnswer(u"abcdefg\U0001F600xyz");
    test::Responder messages;
    messages.Expect(platform::MessageAnswer::Ok, u"文字数を制限内に調整しました。");
    MString text;
    EXPECT_TRUE(ShowLineInputDialog(u"パスワード", text, u"", -8, false));
    EXPECT_EQ(text.Str(), u"abcdefg");
    EXPECT_EQ(input.Asked()[0].note, u"※ 英数字8文字以内");
}

TEST(LineInputTest, AnAnswerWithinTheLimitIsTakenSilently) {
    test::LineInputResponder input;
    input.ExpectAnswer(std::u16string(8, u'x'));
    MString text;
    // An answer within the limit brings no message, so no Responder is needed; the last argument
    // turns the input method on.
    EXPECT_TRUE(ShowLineInputDialog(u"?", text, u"", -8, true));
    EXPECT_EQ(text.Str(), std::u16string(8, u'x'));
    EXPECT_TRUE(input.Asked()[0].imeOn);
}

TEST(LineInputTest, CancelLeavesTheTextButTakesTheGroupChosen) {
    const std::vector<std::u16string> groups = {u"スーパー", u"コンビニ", u"通販"};
    LineInputRequest request;
    request.prompt = u"お店";
    request.groupList = &groups;
    request.groupIndex = 1;
    test::LineInputResponder input;
    input.ExpectCancel();
    // The third argument is the group the user picks.
    input.ExpectAnswer(u"駅前店", u"", 2);
    MString text(u"元");
    // Cancel returns false and leaves the text and the group index unchanged.
    EXPECT_FALSE(ShowLineInputRequest(text, request));
    EXPECT_EQ(text.Str(), u"元");
    EXPECT_EQ(request.groupIndex, 1);
    EXPECT_EQ(input.Asked()[0].groups, &groups);
    EXPECT_TRUE(ShowLineInputRequest(text, request));
    EXPECT_EQ(text.Str(), u"駅前店");
    EXPECT_EQ(request.groupIndex, 2);
}

TEST(LineInputTest, ScriptFaultsGoToTheFailureHandler) {
    std::vector<std::string> faults;
    const auto record = [&](const std::string& what) { faults.push_back(what); };
    LineInputRequest request;
    request.prompt = u"タグ名";
    MString text;
    {
        ScriptedLineInput input(record);
        input.ExpectAnswer(u"a", u"お店");
        // The first call fails because タグ名 does not contain お店. The second call has nothing
        // queued.
        ShowLineInputRequest(text, request);
        ShowLineInputRequest(text, request);
    }
    {
        ScriptedLineInput input(record);
        input.ExpectAnswer(u"b");
    }
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("lacks"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("unscripted"), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("never asked"), std::string::npos) << faults[2];
}

} // namespace
} // namespace zl
