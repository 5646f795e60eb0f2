#pragma once

#include "lib/AppUtils.h"
#include "lib/LineInput.h"
#include "lib/MString.h"

#include <string>
#include <string_view>
#include <vector>

namespace zl {

// What a Yes/No/Cancel question came back with.
enum class Choice { Yes, No, Cancel };

// Whoever answers the book's questions and reads its notices: the program
// gives the book the message box, tests the scripted responder behind it,
// batch work (statement import, undo, text import) someone who never asks.
// The texts are the book's own; the caption is the message box's.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A notice with only OK.
    virtual void Tell(std::u16string_view text) = 0;
    // The last notice before the program ends: nothing runs after it that
    // could show it later, so it must reach the user.
    virtual void TellFatal(std::u16string_view text) { Tell(text); }
    // A Yes/No question of the kind (kMessageWarnYesNo, kMessageStopYesNo,
    // kMessageAskYesNo): true for Yes.
    virtual bool Ask(std::u16string_view text, MessageKind kind = kMessageAskYesNo) = 0;
    // A Yes/No/Cancel question.
    virtual Choice Choose(std::u16string_view text) = 0;
    // One line of text for the request; true on OK with `text` the answer
    // (see ShowLineInputRequest); on Cancel `text` stays.
    virtual bool AskLine(MString& text, LineInputRequest& request) = 0;
};

// Through the message box (ShowMessageBox) and the one-line input
// (ShowLineInputRequest), and so through whatever answers them: the widget
// box in the program, the scripted responder in tests.
class MessageBoxPrompts final : public Prompts {
public:
    void Tell(std::u16string_view text) override;
    bool Ask(std::u16string_view text, MessageKind kind) override;
    Choice Choose(std::u16string_view text) override;
    bool AskLine(MString& text, LineInputRequest& request) override;
};

// Never asks: every question is answered No (Cancel for a choice, no line),
// and the notices are kept for the batch to show or drop when it ends. Only
// the notice the program ends after still goes to the message box.
class QuietPrompts final : public Prompts {
public:
    void Tell(std::u16string_view text) override;
    void TellFatal(std::u16string_view text) override;
    bool Ask(std::u16string_view text, MessageKind kind) override;
    Choice Choose(std::u16string_view text) override;
    bool AskLine(MString& text, LineInputRequest& request) override;

    // The notices and questions that came, in order.
    const std::vector<std::u16string>& Told() const { return told_; }

private:
    std::vector<std::u16string> told_;
};

// The message-box prompts every book starts with.
Prompts& MessageBoxPromptsInstance();

} // namespace zl
