/*
 * Two prompt handlers. The first shows each text in a message box and maps the box's result to an
 * answer. The second records every text and declines every question, passing only fatal texts on
 * to the shared message-box handler.
 */
#include "lib/Prompts.h"

namespace zl {

void MessageBoxPrompts::Tell(std::u16string_view text) {
    ShowMessageBox(text, nullptr, kMessageInfo);
}

bool MessageBoxPrompts::Ask(std::u16string_view text, MessageKind kind) {
    return ShowMessageBox(text, nullptr, kind) == 1;
}

Choice MessageBoxPrompts::Choose(std::u16string_view text) {
    // A result of 1 is Yes and -1 is No; every other result counts as Cancel.
    switch (ShowMessageBox(text, nullptr, kMessageAskYesNoCancel)) {
    case 1:
        return Choice::Yes;
    case -1:
        return Choice::No;
    default:
        return Choice::Cancel;
    }
}

bool MessageBoxPrompts::AskLine(MString& text, LineInputRequest& request) {
    return ShowLineInputRequest(text, request);
}

void QuietPrompts::Tell(std::u16string_view text) {
    told_.emplace_back(text);
}

void QuietPrompts::TellFatal(std::u16string_view text) {
    told_.emplace_back(text);
    MessageBoxPromptsInstance().Tell(text);
}

bool QuietPrompts::Ask(std::u16string_view text, MessageKind) {
    told_.emplace_back(text);
    return false;
}

Choice QuietPrompts::Choose(std::u16string_view text) {
    told_.emplace_back(text);
    return Choice::Cancel;
}

bool QuietPrompts::AskLine(MString&, LineInputRequest& request) {
    // Only the request's prompt is recorded; the text is left as it was.
    told_.push_back(request.prompt);
    return false;
}

Prompts& MessageBoxPromptsInstance() {
    // A function-local static, built on the first call and shared by every caller.
    static MessageBoxPrompts prompts;
    return prompts;
}

} // namespace zl
