#pragma once

#include "lib/MFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zl {

// What the byte-order mark of a text file says.
enum TextEncoding : int {
    kEncodingUnknown = 0, // a reader that has not looked at its file yet
    kEncodingNoMark = 1,  // no mark: the system code page (CP932) unless the caller says otherwise
    kEncodingUtf8 = 2,    // EF BB BF
    kEncodingUtf16LE = 3, // FF FE
    kEncodingUtf16BE = 4, // FE FF (not readable)
};

struct DetectedEncoding {
    TextEncoding encoding = kEncodingNoMark;
    std::size_t markBytes = 0; // where the text starts
};

// The encoding given by the first bytes of a file.
DetectedEncoding DetectTextEncoding(std::string_view firstBytes);

// Reads the mark from the start of the file and leaves it positioned at the
// text: after the mark, or at the start when there is none.
TextEncoding DetectTextEncoding(MFILE& file);

// How text without a byte-order mark is read when the user leaves it to the
// program: as UTF-8 when its bytes are UTF-8 throughout and hold at least
// one sequence of three or more bytes, as Japanese in UTF-8 does (CP932 text
// of a few words is practically never valid UTF-8, and half-width katakana
// alone give only two-byte sequences), else in the system code page
// (kEncodingNoMark). `cutShort`: the bytes are the beginning of a longer
// text, so a sequence cut at their end counts as whole.
TextEncoding GuessUnmarkedEncoding(std::string_view bytes, bool cutShort = false);

// The same guess over bytes that come in pieces, fed in order; a sequence
// may be cut between two pieces. Once a byte breaks UTF-8 the guess is
// decided (the code page) and the rest need not be read.
class UnmarkedEncodingGuess {
public:
    void Feed(std::string_view bytes);
    bool Decided() const { return broken_; }
    // The guess over every byte fed; `cutShort` as for GuessUnmarkedEncoding.
    TextEncoding Result(bool cutShort = false) const;

private:
    int wanted_ = 0; // continuation bytes still to come in the current sequence
    unsigned char nextLow_ = 0x80;
    unsigned char nextHigh_ = 0xBF;
    bool longSequence_ = false;
    bool broken_ = false;
};

// Decodes text bytes (without their mark). UTF-8 never fails: a broken
// sequence becomes U+FFFD. CP932 (no mark, or not yet known) gives nullopt
// on a byte that is not CP932, UTF-16BE always does; UTF-16LE drops an odd
// last byte.
std::optional<std::u16string> DecodeText(std::string_view bytes, TextEncoding encoding);

// The offset of the first line feed of text in units of `unitSize` bytes (1,
// or 2 for UTF-16LE, whose line feed is "\n\0"), at a unit's start at or
// after `from`; the units start at offset 0. npos when there is none.
std::size_t LineFeedAt(std::string_view bytes, std::size_t from, std::size_t unitSize);

// Removes the trailing ASCII spaces (0x20).
void TrimTrailingSpaces(std::string& text);

// UTF-16 to UTF-8, the whole text, without a byte-order mark; a lone
// surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// The limit of a UTF-8 field that the program writes as a terminated string.
constexpr std::size_t kUtf8FieldBytes = 8191;

// As ToUtf8, cut at the last whole character that fits in `maxBytes`.
std::string ToUtf8Limited(std::u16string_view text, std::size_t maxBytes = kUtf8FieldBytes);

// UTF-8 to UTF-16, the whole text; each broken sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view utf8);
// The same, appended to `out`.
void AppendFromUtf8(std::string_view utf8, std::u16string& out);

// UTF-16LE bytes as they stand appended to `out` as units; an odd last byte
// is dropped.
void AppendFromUtf16LE(std::string_view bytes, std::u16string& out);

} // namespace zl
