#pragma once

#include "lib/MFile.h"
#include "lib/TextEncoding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// The fields of one split line: views into the splitter's own copy of it.
class SLIST {
public:
    void Add(std::u16string_view field) { fields_.push_back(field); }
    // Forgets every field.
    void FreeChain() { fields_.clear(); }
    int Size() const { return static_cast<int>(fields_.size()); }
    std::u16string_view At(int i) const { return fields_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::u16string_view> fields_;
};

// Cuts one text line into fields. The line is tab-separated when it holds a
// tab anywhere, else comma-separated (a tab separates in both modes). A field
// that starts with a double quote runs to the first double quote followed by
// a separator, CR, LF or the end of the line, and a doubled double quote
// inside it stands for one. The line ends at the first CR, LF or NUL outside
// quotes; a separator at its end is followed by an empty last field, as
// anywhere else.
class CSV {
public:
    CSV() = default;
    CSV(const CSV&) = delete;
    CSV& operator=(const CSV&) = delete;

    // Splits the line; field 0, or nullopt when the line has no field.
    std::optional<std::u16string_view> Split(std::u16string_view line);
    // Field i (0-based) of the last split; nullopt when i is not below Count().
    std::optional<std::u16string_view> Field(int i) const;
    int Count() const { return fields_.Size(); }
    // True until a non-empty field is found.
    bool AllEmpty() const { return allEmpty_; }
    bool TabMode() const { return tabMode_; }

    // Forgets the fields.
    void Reset();
    // The cursor: Rewind puts it on field 0, Next moves it on and gives the
    // field under it (nullopt past the last).
    void Rewind() { cursor_ = 0; }
    std::optional<std::u16string_view> Next();

private:
    void AddField(std::size_t begin, std::size_t end);
    // From the opening quote at `position`; returns where the next field starts.
    std::size_t TakeQuotedField(std::size_t position);
    std::size_t TakePlainField(std::size_t position);
    bool IsSeparator(char16_t unit) const;

    std::u16string line_;
    SLIST fields_;
    int cursor_ = 0;
    bool allEmpty_ = true;
    bool endOfLine_ = false;
    bool tabMode_ = false;
};

// Bytes read on demand from an open file or from memory; a failed read counts
// as the end.
class ByteStream {
public:
    explicit ByteStream(MFILE& file) : file_(&file) {}
    explicit ByteStream(std::string bytes) : buffer_(std::move(bytes)) {}
    // Bytes in memory that outlive the stream, read where they are.
    static ByteStream Over(std::string_view bytes) { return ByteStream(bytes); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    bool AtEnd();
    // The next `count` bytes (fewer near the end), not consumed.
    std::string_view Peek(std::size_t count);
    void Consume(std::size_t count);
    // The next line with its terminating line feed into `line`, at most
    // `limit` units of `unitSize` bytes (2: a little-endian UTF-16 line feed
    // ends it); false at the end.
    bool ReadLine(std::string& line, std::size_t limit, std::size_t unitSize);

private:
    explicit ByteStream(std::string_view bytes) : over_(bytes), overBytes_(true) {}
    bool FillTo(std::size_t count);
    // The bytes held: the buffer, or the bytes the stream was made over.
    std::string_view Held() const { return overBytes_ ? over_ : std::string_view(buffer_); }

    MFILE* file_ = nullptr;
    std::string buffer_;
    std::string_view over_;
    bool overBytes_ = false;
    std::size_t position_ = 0;
    bool exhausted_ = false;
};

// Reads a text file line by line, detecting its encoding once from the
// byte-order mark, and splits each line with its CSV. Lines are read whole
// (up to kLongestLine units; a longer one comes in pieces). CP932 bytes that
// do not decode become U+FFFD, and so do broken UTF-8 sequences.
class CWord {
public:
    static constexpr int kDefaultLineBufferSize = 2048;
    static constexpr int kSmallestLineBufferSize = 1024;
    static constexpr std::size_t kLongestLine = 1 << 20;

    CWord() : CWord(kDefaultLineBufferSize) {}
    // The line buffer reserved up front: at least 1,024 characters.
    explicit CWord(int lineBufferSize);
    CWord(const CWord&) = delete;
    CWord& operator=(const CWord&) = delete;

    // Forgets the encoding and the current line.
    void Reset();
    // Reads and splits the next line: field 0, or the empty text for a line
    // without fields; nullopt at the end and for a UTF-16BE file. Without a
    // byte-order mark the file is read in `defaultEncoding` (0: CP932).
    std::optional<std::u16string_view> ReadLine(ByteStream& stream, int defaultEncoding = 0);
    // Reads the next line without converting or splitting it (to skip a
    // header line); nullopt at the end.
    std::optional<std::string_view> ReadRawLine(ByteStream& stream, int defaultEncoding = 0);
    // Field i of the current line; the empty text for a missing field.
    std::u16string_view Field(int i) const;
    int Count() const { return fieldCount_; }
    // Whether the last line read was a piece of a line longer than
    // kLongestLine units (the rest comes as the next line).
    bool LineCut() const { return lineCut_; }
    // The units of the last line ReadLine converted.
    std::size_t LineUnits() const { return line_.size(); }
    // Whether the last line read holds a carriage return other than the
    // one just before its line feed: the line ends of a text whose lines
    // end in a CR alone, which is read as one line.
    bool HoldsCarriageReturn() const;
    int Encoding() const { return encoding_; }
    int LineBufferSize() const { return lineBufferSize_; }

private:
    void DetectEncoding(ByteStream& stream, int defaultEncoding);
    bool ReadUnits(ByteStream& stream);

    int lineBufferSize_;
    int fieldCount_ = 0;
    int encoding_ = kEncodingUnknown;
    bool lineCut_ = false;
    std::string rawLine_;
    std::u16string line_;
    CSV splitter_;
};

// The encoding in which CWord::ReadLine reads a text file without a
// byte-order mark, as the user chose it (0 自動判定, 1 日本語(Shift-JIS),
// 2 UTF-8, 3 UTF-16; a mark always wins). For 自動判定 a file without a mark
// is guessed from its first kGuessedBytes bytes (GuessUnmarkedEncoding):
// UTF-8 or the code page. Only a file that is UTF-8 so far is read on to the
// end of those bytes; a marked one is read no further than its mark. The
// bytes looked at stay in the stream, unread.
constexpr std::size_t kGuessedBytes = 16u << 20;
int ChosenOrGuessedEncoding(ByteStream& stream, int chosen);

// CP932 text that never loses a line: a byte that is no CP932 character
// becomes U+FFFD.
std::u16string DecodeCp932Lenient(std::string_view bytes);
// The same into `text`, its old content replaced.
void DecodeCp932Lenient(std::string_view bytes, std::u16string& text);

} // namespace zl
