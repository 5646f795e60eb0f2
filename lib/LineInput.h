#pragma once

#include "lib/MString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zl {

// A question for one line of text (a new shop, tag, group or account name,
// a search word, a list title).
struct LineInputRequest {
    std::u16string prompt;
    // Shown after "※ " in the note line when the maximum length is 0.
    std::uint16_t noteNumber = 0;
    // The answer's limit in characters; negative: the same limit, and the
    // note says alphanumerics; 0: no stated limit (120 applies).
    std::int32_t maxLength = 64;
    // In: the group to preselect; out: the group chosen.
    std::int32_t groupIndex = 0;
    // The groups offered beside the answer, or none.
    const std::vector<std::u16string>* groupList = nullptr;
    // The input method is switched on while the answer is typed.
    std::uint8_t ime = 0;
};

void InitLineInputRequest(LineInputRequest& request);

// The note line under the answer ("※ 20文字以内", "※ 英数字8文字以内", or
// "※ " and the note text) and the answer's limit.
std::u16string LineInputNote(int maxLength, std::u16string_view noteText);
int LineInputLimit(int maxLength);

// What the one-line input shows, and what the user gave.
struct LineInputQuestion {
    std::u16string caption;
    std::u16string prompt;
    std::u16string note;
    std::u16string text;
    const std::vector<std::u16string>* groups = nullptr;
    int groupIndex = 0;
    bool imeOn = false;
};
struct LineInputAnswer {
    bool ok = false;
    std::u16string text;
    int groupIndex = 0;
};

// Whoever asks: the dialog in the program, a scripted answerer in tests.
// Without one, the question goes to stderr and is taken as cancelled.
using LineInputPresenter = std::function<LineInputAnswer(const LineInputQuestion&)>;
// Returns the presenter it replaces.
LineInputPresenter SetLineInputPresenter(LineInputPresenter presenter);

// Asks for one line; true on Ok, with `text` the answer cut to the limit
// (the user is told when it was cut). On Cancel `text` stays.
bool ShowLineInputDialog(std::u16string_view prompt, MString& text, std::u16string_view note,
                         int maxLength, bool ime);
// The same with a request; with a group list the chosen group is written
// back into the request.
bool ShowLineInputRequest(MString& text, LineInputRequest& request);

// Answers line inputs from a script, in order; a question nobody scripted,
// or a script left unanswered when it ends, goes to the failure handler
// (by default: print and abort).
class ScriptedLineInput {
public:
    using FailureHandler = std::function<void(const std::string& what)>;

    explicit ScriptedLineInput(FailureHandler onFailure = {});
    ~ScriptedLineInput();
    ScriptedLineInput(const ScriptedLineInput&) = delete;
    ScriptedLineInput& operator=(const ScriptedLineInput&) = delete;

    // The next question is answered Ok with `answer` (and the group, when
    // not -1); when `promptContains` is not empty the prompt must hold it.
    ScriptedLineInput& ExpectAnswer(std::u16string answer, std::u16string promptContains = {},
                                    int groupIndex = -1);
    ScriptedLineInput& ExpectCancel(std::u16string promptContains = {});

    const std::deque<LineInputQuestion>& Asked() const { return asked_; }

private:
    struct Step {
        bool ok;
        std::u16string answer;
        std::u16string promptContains;
        int groupIndex;
    };
    LineInputAnswer Answer(const LineInputQuestion& question);
    void Fail(const std::string& what);

    FailureHandler onFailure_;
    std::deque<Step> script_;
    std::deque<LineInputQuestion> asked_;
    LineInputPresenter previous_;
};

} // namespace zl
