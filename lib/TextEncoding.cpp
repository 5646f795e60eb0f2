/*
 * Checks and converts text bytes: UTF-8 is validated against the well-formed byte ranges in
 * RuleFor, decoded to UTF-16 with U+FFFD for broken sequences, and encoded back from UTF-16 with
 * an optional byte limit. Byte-order marks are read from a string or from the start of an MFILE,
 * and text without a mark goes through UnmarkedEncodingGuess. That class keeps the state of a
 * partly read sequence between Feed calls, so a file can be guessed piece by piece and its Result
 * read at the end. Text in no Unicode form is handed to the platform CP932 decoder.
 */
#include "lib/TextEncoding.h"

#include "platform/Codec.h"

#include <algorithm>
#include <array>

namespace zl {
namespace {
// Returned for any byte that cannot lead a sequence and for any sequence cut short or broken.
constexpr char32_t kReplacement = 0xFFFD;

unsigned char Byte(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// The length and the allowed range of the second byte of a sequence led by
// `lead`; length 0 for a byte that cannot lead one.
struct LeadRule {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// C0, C1 and F5 to FF never lead. The narrowed second-byte ranges for E0, ED, F0 and F4 reject
// overlong forms, surrogates and values past U+10FFFF, so E0 80 80 fails at its second byte.
LeadRule RuleFor(unsigned char lead) {
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF}; // no overlong forms
    if (lead == 0xED)
        return {3, 0x80, 0x9F}; // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F}; // nothing past U+10FFFF
    return {0, 0, 0};
}

// Decodes the character at `pos` and moves past it; a broken sequence gives
// U+FFFD and moves past its longest valid beginning (at least one byte).
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    const unsigned char lead = Byte(s, pos);
    const LeadRule rule = RuleFor(lead);
    if (rule.length == 0) {
        ++pos;
        return kReplacement;
    }
    if (rule.length == 1) {
        ++pos;
        return lead;
    }
    // The mask keeps the payload bits of the lead. For E3 81 82, 0xFF >> 4 = 0x0F gives 3, then (3
    // << 6) | 1 = 0xC1, then (0xC1 << 6) | 2 = U+3042.
    char32_t cp = lead & (0xFF >> (rule.length + 1));
    std::size_t i = pos + 1;
    for (int k = 1; k < rule.length; ++k, ++i) {
        const unsigned char low = k == 1 ? rule.secondLow : 0x80;
        const unsigned char high = k == 1 ? rule.secondHigh : 0xBF;
        // On failure `pos` stops at the offending byte, so it is read again as a new lead: E3 41
        // gives U+FFFD and then 'A'. A sequence cut at the end leaves `pos` at the size.
        if (i >= s.size() || Byte(s, i) < low || Byte(s, i) > high) {
            pos = i;
            return kReplacement;
        }
        cp = (cp << 6) | (Byte(s, i) & 0x3F);
    }
    pos = i;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
        return;
    }
    // A surrogate pair, e.g. U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200
    // gives DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// The code point at `pos` of UTF-16 text, moving past it; a lone surrogate
// gives U+FFFD.
char32_t NextCodePoint(std::u16string_view s, std::size_t& pos) {
    const char16_t u = s[pos++];
    // A high surrogate combines only when a low one follows. At the end of the text or before any
    // other unit it falls to the replacement below.
    if (IsHighSurrogate(u) && pos < s.size() && IsLowSurrogate(s[pos])) {
        const char16_t low = s[pos++];
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
    }
    if (IsHighSurrogate(u) || IsLowSurrogate(u))
        return kReplacement;
    return u;
}

// Expects a scalar value. Surrogates never arrive here, since NextCodePoint replaces them. U+3042
// gives 0xE0 | 3 = E3, 0x80 | 0x01 = 81, 0x80 | 0x02 = 82.
std::string EncodeUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

// A view shorter than a mark counts as no mark, with the text starting at offset 0.
DetectedEncoding DetectTextEncoding(std::string_view b) {
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF")
        return {kEncodingUtf8, 3};
    if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE")
        return {kEncodingUtf16LE, 2};
    if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF")
        return {kEncodingUtf16BE, 2};
    return {kEncodingNoMark, 0};
}

// If the seek or the read fails, `got` stays at or below 0, the empty head reads as no mark, and
// the file is sent back to offset 0.
TextEncoding DetectTextEncoding(MFILE& file) {
    std::array<char, 3> head{};
    std::int64_t got = 0;
    if (file.Seek(0) == 0)
        got = file.Read(head.data(), head.size());
    const DetectedEncoding found = DetectTextEncoding(
        std::string_view(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0));
    file.Seek(static_cast<std::int64_t>(found.markBytes));
    return found.encoding;
}

TextEncoding GuessUnmarkedEncoding(std::string_view bytes, bool cutShort) {
    UnmarkedEncodingGuess guess;
    guess.Feed(bytes);
    return guess.Result(cutShort);
}

void UnmarkedEncodingGuess::Feed(std::string_view bytes) {
    // Pairs of CP932 half-width katakana can form two-byte UTF-8 sequences,
    // but Japanese in UTF-8 takes three bytes a character.
    constexpr int kJapaneseLength = 3;
    // Once broken_ is set the rest is skipped, as the answer can no longer change.
    for (std::size_t pos = 0; pos < bytes.size() && !broken_; ++pos) {
        const unsigned char byte = Byte(bytes, pos);
        // A continuation byte is checked against the range its lead allowed, and then the range
        // resets to 80-BF. Because this state outlives the call, a sequence split between two Feed
        // calls is still checked.
        if (wanted_ > 0) {
            broken_ = byte < nextLow_ || byte > nextHigh_;
            nextLow_ = 0x80;
            nextHigh_ = 0xBF;
            --wanted_;
            continue;
        }
        if (byte < 0x80)
            continue;
        const LeadRule rule = RuleFor(byte);
        if (rule.length == 0) {
            broken_ = true;
            break;
        }
        // Set as soon as a long lead is seen. A later break still wins, since Result checks
        // broken_ first.
        longSequence_ = longSequence_ || rule.length >= kJapaneseLength;
        wanted_ = rule.length - 1;
        nextLow_ = rule.secondLow;
        nextHigh_ = rule.secondHigh;
    }
}

// For bytes E3 81, wanted_ is 1, so the result is the code page unless cutShort, and then it is
// UTF-8. Pure ASCII never sets longSequence_ and so stays in the code page.
TextEncoding UnmarkedEncodingGuess::Result(bool cutShort) const {
    if (broken_ || !longSequence_)
        return kEncodingNoMark;
    // A sequence cut at the end is whole only when more bytes follow.
    return wanted_ == 0 || cutShort ? kEncodingUtf8 : kEncodingNoMark;
}

// Both the Unknown and the NoMark cases leave the switch and go to the CP932 decoder.
std::optional<std::u16string> DecodeText(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
    case kEncodingUtf8:
        return FromUtf8(bytes);
    case kEncodingUtf16LE: {
        std::u16string units;
        AppendFromUtf16LE(bytes, units);
        return units;
    }
    case kEncodingUtf16BE:
        return std::nullopt;
    case kEncodingUnknown:
    case kEncodingNoMark:
        break;
    }
    return platform::DecodeCp932(bytes);
}

// The pattern is "\n" for unit size 1, and "\n\0" with its NUL for size 2. A match at an odd
// offset straddles two units and is skipped. In 41 0A 00 00 the match at offset 1 is skipped, and
// the result is npos.
std::size_t LineFeedAt(std::string_view bytes, std::size_t from, std::size_t unitSize) {
    const std::string_view feed("\n\0", unitSize);
    for (std::size_t at = from; (at = bytes.find(feed, at)) != std::string_view::npos; ++at)
        if (at % unitSize == 0)
            return at;
    return std::string_view::npos;
}

// Text made only of spaces gives npos and is emptied.
void TrimTrailingSpaces(std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
}

std::string ToUtf8(std::u16string_view text) {
    return ToUtf8Limited(text, std::string::npos);
}

// Three bytes per unit is enough room, since a surrogate pair of two units makes four bytes. The
// loop stops at the first character that does not fit: with maxBytes 4, "あい" keeps only the first
// 3 bytes.
std::string ToUtf8Limited(std::u16string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(maxBytes, text.size() * 3));
    for (std::size_t pos = 0; pos < text.size();) {
        const std::string one = EncodeUtf8(NextCodePoint(text, pos));
        if (out.size() + one.size() > maxBytes)
            break;
        out += one;
    }
    return out;
}

std::u16string FromUtf8(std::string_view utf8) {
    std::u16string out;
    AppendFromUtf8(utf8, out);
    return out;
}

void AppendFromUtf8(std::string_view utf8, std::u16string& out) {
    // Each byte gives at most one unit, because a four-byte sequence makes only two.
    out.reserve(out.size() + utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) { // ASCII stands for itself
            out.push_back(byte);
            ++pos;
            continue;
        }
        AppendUtf16(out, NextCodePoint(utf8, pos));
    }
}

void AppendFromUtf16LE(std::string_view bytes, std::u16string& out) {
    const std::size_t had = out.size();
    // Integer division drops an odd last byte. Each unit is read low byte first.
    out.resize(had + bytes.size() / 2);
    for (std::size_t i = had; i < out.size(); ++i) {
        const std::size_t at = 2 * (i - had);
        out[i] = static_cast<char16_t>(Byte(bytes, at) | (Byte(bytes, at + 1) << 8));
    }
}

} // namespace zl
