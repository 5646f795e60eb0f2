/*
 * Wraps the platform message box and a few small helpers: a remembered caption, splitting search
 * words, a SHA-1 digest and random bytes. MessageCaption and ShowMessageBox share one stored
 * caption. ShowMessageBox uses RequestFor to turn a message kind into buttons and an icon, then
 * turns the platform's answer into 1, 0 or -1. The remaining functions keep no state.
 */
#include "lib/AppUtils.h"

#include "platform/MessageHook.h"

namespace zl {
namespace {
// A function-local static, so the caption is built on first use and every caller shares the same
// one.
MString& StoredCaption() {
    static MString caption;
    return caption;
}

platform::MessageRequest RequestFor(int kind) {
    using platform::MessageButtons;
    using platform::MessageIcon;
    platform::MessageRequest r;
    switch (kind) {
    case kMessageInfo:
        r.buttons = MessageButtons::Ok;
        r.icon = MessageIcon::Information;
        break;
    case kMessageStopYesNo:
        r.buttons = MessageButtons::YesNo;
        r.icon = MessageIcon::Stop;
        break;
    case kMessageAskYesNo:
        r.buttons = MessageButtons::YesNo;
        r.icon = MessageIcon::Question;
        break;
    case kMessageAskYesNoCancel:
        r.buttons = MessageButtons::YesNoCancel;
        r.icon = MessageIcon::Question;
        break;
    // Any kind not listed above, kMessageWarnYesNo included, gets Yes/No with the warning icon.
    default:
        r.buttons = MessageButtons::YesNo;
        r.icon = MessageIcon::Warning;
        break;
    }
    return r;
}
} // namespace

MString MessageCaption(const char16_t* caption) {
    // A non-null caption replaces the stored one, while null only reads it. An empty stored
    // caption yields "Info" without storing it.
    if (caption != nullptr)
        StoredCaption().Assign(caption);
    if (StoredCaption().IsEmpty())
        return MString(u"Info");
    return StoredCaption();
}

int ShowMessageBox(std::u16string_view text, const char16_t* caption, int kind) {
    platform::MessageRequest request = RequestFor(kind);
    request.text = std::u16string(text);
    // A caption passed here wins for this box only and is not stored.
    request.caption = caption != nullptr ? std::u16string(caption) : MessageCaption().Str();
    switch (platform::PresentMessage(request)) {
    case platform::MessageAnswer::Yes:
        return 1;
    case platform::MessageAnswer::No:
        // Only a Yes/No/Cancel box tells No (-1) apart from Cancel. Any other answer, Cancel
        // included, gives 0.
        return kind == kMessageAskYesNoCancel ? -1 : 0;
    default:
        return 0;
    }
}

std::optional<std::vector<std::u16string>> SplitWords(std::u16string_view text) {
    if (text.empty())
        return std::nullopt;
    const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\u3000'; };
    std::vector<std::u16string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !isSpace(text[pos]))
            ++pos;
        if (pos > start)
            words.emplace_back(text.substr(start, pos - start));
    }
    return words;
}

platform::Sha1Value Sha1Digest(std::string_view bytes) {
    // The chars are read as unsigned bytes for the digest; nothing is copied.
    return platform::Sha1(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool GenRandomBytes(std::span<std::uint8_t> buffer) {
    return platform::RandomBytes(buffer);
}

} // namespace zl
