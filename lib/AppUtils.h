#pragma once

#include "lib/MString.h"
#include "platform/Crypto.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The words of a search text: spaces and ideographic spaces (U+3000)
// separate them, runs of them count once. nullopt for an empty text; a text
// of spaces only gives no words.
std::optional<std::vector<std::u16string>> SplitWords(std::u16string_view text);

// The SHA-1 digest (20 bytes) of the bytes.
platform::Sha1Value Sha1Digest(std::string_view bytes);

// Fills the buffer from the system's cryptographic generator; false when it fails.
bool GenRandomBytes(std::span<std::uint8_t> buffer);

} // namespace zl
