#pragma once

#include "lib/MString.h"

namespace zl {

// The kinds of message box: 0 OK (information), 1 Yes/No (warning),
// 2 Yes/No (stop), 3 Yes/No (question), 4 Yes/No/Cancel (question); any
// other value is kind 1.
enum MessageKind : int {
    kMessageInfo = 0,
    kMessageWarnYesNo = 1,
    kMessageStopYesNo = 2,
    kMessageAskYesNo = 3,
    kMessageAskYesNoCancel = 4,
};

// Stores the caption of every message box when one is given; returns it, or
// "Info" while none is stored.
MString MessageCaption(const char16_t* caption = nullptr);

// Shows the text in the modal message box (caption null: MessageCaption()).
// 1 for Yes, -1 for No with kind 4, 0 otherwise.
int ShowMessageBox(std::u16string_view text, const char16_t* caption, int kind);

} // namespace zl
