/*
 * Asks for one line of text through a replaceable presenter. Both public calls build a
 * LineInputQuestion. Ask then fills in the caption and current text, hands the question to the
 * presenter held in a function-local static, and applies the answer to the caller's string, cut to
 * the limit. Without a presenter, the prompt goes to stderr and the answer counts as cancelled.
 * ScriptedLineInput installs itself as presenter for its lifetime, answers from a queue of
 * expected steps and puts the previous presenter back when destroyed.
 */
#include "lib/LineInput.h"

#include "lib/AppUtils.h"
#include "platform/MessageHook.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zl {
namespace {
constexpr int kUnstatedLimit = 120;
constexpr std::u16string_view kCutMessage = u"文字数を制限内に調整しました。";

LineInputPresenter& CurrentPresenter() {
    static LineInputPresenter presenter;
    return presenter;
}

// Digits and sign are widened one by one to char16_t; -12 gives u"-12".
std::u16string Decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

LineInputAnswer Present(const LineInputQuestion& question) {
    if (CurrentPresenter())
        return CurrentPresenter()(question);
    std::fprintf(stderr, "[line input] %s\n", platform::DiagnosticText(question.prompt).c_str());
    return {false, question.text, question.groupIndex};
}

// Shows the question and takes the answer; the shared part of both calls.
bool Ask(LineInputQuestion question, MString& text, int limit, int* groupIndex) {
    question.caption = MessageCaption().Str();
    question.text = text.Str();
    const LineInputAnswer answer = Present(question);
    // The group is written before the Ok check, so a cancelled answer still reports its group.
    if (groupIndex != nullptr)
        *groupIndex = answer.groupIndex;
    if (!answer.ok)
        return false;
    text.Assign(answer.text);
    // The user is told only when the text exceeded the limit and TruncateAt reports that it cut.
    if (text.Length() > limit && text.TruncateAt(limit))
        ShowMessageBox(kCutMessage, nullptr, kMessageInfo);
    return true;
}
} // namespace

void InitLineInputRequest(LineInputRequest& request) {
    request = LineInputRequest{};
}

std::u16string LineInputNote(int maxLength, std::u16string_view noteText) {
    std::u16string note = u"※ ";
    // maxLength 0 shows the note text; 20 gives "※ 20文字以内", and -8 gives "※ 英数字8文字以内".
    if (maxLength == 0)
        return note + std::u16string(noteText);
    if (maxLength < 0)
        note += u"英数字";
    return note + Decimal(std::abs(maxLength)) + u"文字以内";
}

int LineInputLimit(int maxLength) {
    // 0 gives 120; -8 gives 8, the same limit as 8.
    return maxLength == 0 ? kUnstatedLimit : std::abs(maxLength);
}

LineInputPresenter SetLineInputPresenter(LineInputPresenter presenter) {
    // std::exchange installs the new presenter and hands back the old one in one step.
    return std::exchange(CurrentPresenter(), std::move(presenter));
}

bool ShowLineInputDialog(std::u16string_view prompt, MString& text, std::u16string_view note,
                         int maxLength, bool ime) {
    LineInputQuestion question;
    question.prompt = std::u16string(prompt);
    question.note = LineInputNote(maxLength, note);
    question.imeOn = ime;
    return Ask(std::move(question), text, LineInputLimit(maxLength), nullptr);
}

bool ShowLineInputRequest(MString& text, LineInputRequest& request) {
    LineInputQuestion question;
    question.prompt = request.prompt;
    // The note number is shown as decimal digits, and only when maxLength is 0.
    question.note = LineInputNote(request.maxLength, Decimal(request.noteNumber));
    question.imeOn = request.ime != 0;
    question.groups = request.groupList;
    question.groupIndex = request.groupIndex;
    // Only with a group list does the chosen group go back into the request.
    int* groupOut = request.groupList != nullptr ? &request.groupIndex : nullptr;
    return Ask(std::move(question), text, LineInputLimit(request.maxLength), groupOut);
}

ScriptedLineInput::ScriptedLineInput(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)), previous_(CurrentPresenter()) {
    SetLineInputPresenter([this](const LineInputQuestion& q) { return Answer(q); });
}

ScriptedLineInput::~ScriptedLineInput() {
    // Steps left in the script are reported after the previous presenter is back.
    SetLineInputPresenter(previous_);
    if (!script_.empty())
        Fail(std::to_string(script_.size()) + " scripted line input(s) never asked for");
}

ScriptedLineInput& ScriptedLineInput::ExpectAnswer(std::u16string answer,
                                                   std::u16string promptContains, int groupIndex) {
    script_.push_back({true, std::move(answer), std::move(promptContains), groupIndex});
    return *this;
}

ScriptedLineInput& ScriptedLineInput::ExpectCancel(std::u16string promptContains) {
    script_.push_back({false, {}, std::move(promptContains), -1});
    return *this;
}

LineInputAnswer ScriptedLineInput::Answer(const LineInputQuestion& question) {
    asked_.push_back(question);
    if (script_.empty()) {
        // An unscripted question is reported, then answered as Cancel with the question's text and
        // group.
        Fail("unscripted line input: " + platform::DiagnosticText(question.prompt));
        return {false, question.text, question.groupIndex};
    }
    const Step step = script_.front();
    script_.pop_front();
    // A prompt mismatch is reported, but the step is still used up and its answer returned.
    if (!step.promptContains.empty() &&
        question.prompt.find(step.promptContains) == std::u16string::npos)
        Fail("line input \"" + platform::DiagnosticText(question.prompt) + "\" lacks \"" +
             platform::DiagnosticText(step.promptContains) + "\"");
    // A step group of -1 keeps the group the question came with.
    const int group = step.groupIndex >= 0 ? step.groupIndex : question.groupIndex;
    if (!step.ok)
        return {false, question.text, group};
    return {true, step.answer, group};
}

void ScriptedLineInput::Fail(const std::string& what) {
    // With a handler, the failure is only reported and the scripted run carries on; without one,
    // the process aborts.
    if (onFailure_) {
        onFailure_(what);
        return;
    }
    std::fprintf(stderr, "ScriptedLineInput: %s\n", what.c_str());
    std::abort();
}

} // namespace zl
