/*
 * Reads text lines from a file or from memory and cuts them into fields. ByteStream holds the
 * bytes and hands out lines made of 1- or 2-byte units. CWord detects the encoding once from the
 * first bytes, reads each line through the stream, converts it to UTF-16 and passes it to its CSV.
 * CSV copies the line and keeps views into that copy, so every field view stays valid only until
 * the next Split rewrites it. ChosenOrGuessedEncoding picks the encoding for a file without a
 * mark, and the lenient CP932 decoder turns bytes that do not decode into U+FFFD.
 */
#include "lib/Csv.h"

#include "platform/Codec.h"

#include <algorithm>

namespace zl {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsLineBreak(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

} // namespace

// ---- CSV ----

void CSV::Reset() {
    // Clears the field list and the flags. line_ is left alone because Split reassigns it.
    fields_.FreeChain();
    allEmpty_ = true;
    endOfLine_ = false;
    cursor_ = 0;
}

bool CSV::IsSeparator(char16_t unit) const {
    // A tab always separates. A comma separates only when the line holds no tab, so in a line that
    // has a tab, "a,b" stays one field.
    return unit == u'\t' || (!tabMode_ && unit == u',');
}

void CSV::AddField(std::size_t begin, std::size_t end) {
    // The view points into line_, so the field lasts only as long as the current copy of the line.
    const std::u16string_view field = std::u16string_view(line_).substr(begin, end - begin);
    if (!field.empty()) {
        allEmpty_ = false;
    }
    fields_.Add(field);
}

// Unquotes in place: write trails read, dropping the outer quotes and one quote of each doubled
// pair. For "a""b",x starting at 0, the field becomes a"b between begin and write, and the
// function returns 7, the index just after the comma.
std::size_t CSV::TakeQuotedField(std::size_t position) {
    const std::size_t begin = position + 1;
    std::size_t write = begin;
    std::size_t read = begin;
    while (read < line_.size()) {
        const char16_t unit = line_[read];
        if (unit == u'"') {
            const char16_t next = read + 1 < line_.size() ? line_[read + 1] : u'\0';
            if (next == u'\t' || next == u',' || IsLineBreak(next) || next == u'\0') {
                AddField(begin, write);
                // A comma ends the quoted field even in tab mode. Only a separator lets the line
                // go on. The return value read + 2 steps over the closing quote and the unit after
                // it.
                endOfLine_ = next != u'\t' && next != u',';
                return read + 2;
            }
            if (next == u'"') {
                ++read; // a doubled quote stands for one
            }
        }
        line_[write++] = line_[read++];
    }
    // No closing quote: the rest of the line, without its line break.
    while (write > begin && IsLineBreak(line_[write - 1])) {
        --write;
    }
    AddField(begin, write);
    endOfLine_ = true;
    return line_.size();
}

std::size_t CSV::TakePlainField(std::size_t position) {
    // Scans up to the next separator or line break. The return value end + 1 steps over that
    // separator. At a line break or at the end, endOfLine_ stops Split's loop first, so the
    // returned value is then not used.
    std::size_t end = position;
    while (end < line_.size() && !IsSeparator(line_[end]) && !IsLineBreak(line_[end])) {
        ++end;
    }
    AddField(position, end);
    if (end >= line_.size() || IsLineBreak(line_[end])) {
        endOfLine_ = true;
    }
    return end + 1;
}

std::optional<std::u16string_view> CSV::Split(std::u16string_view line) {
    Reset();
    // Everything from the first NUL on is dropped. The mode is then chosen over the whole rest of
    // the line, so a tab inside quotes also makes the line tab-separated.
    line_.assign(line.substr(0, line.find(u'\0')));
    tabMode_ = line_.find(u'\t') != std::u16string::npos;
    std::size_t position = 0;
    // Each Take call adds exactly one field and returns where the next one starts. An empty line,
    // or one that begins with CR or LF, gets no fields, so Split returns nullopt.
    while (!endOfLine_ && position < line_.size() && !IsLineBreak(line_[position])) {
        position = line_[position] == u'"' ? TakeQuotedField(position) : TakePlainField(position);
    }
    // A separator that ends the line leaves an empty field after it.
    if (!endOfLine_ && Count() > 0) {
        AddField(line_.size(), line_.size());
    }
    Rewind();
    return Field(0);
}

std::optional<std::u16string_view> CSV::Field(int i) const {
    if (i < 0 || i >= Count()) {
        return std::nullopt;
    }
    return fields_.At(i);
}

std::optional<std::u16string_view> CSV::Next() {
    // The cursor stops at Count(), so once the last field is passed, every further Next returns
    // nullopt. After Rewind, the first Next gives field 1, since Split has already returned field
    // 0.
    if (cursor_ < Count()) {
        ++cursor_;
    }
    return Field(cursor_);
}

// ---- ByteStream ----

bool ByteStream::FillTo(std::size_t count) {
    // Reads in 64 KiB chunks until count bytes lie past position_ or the source is exhausted. A
    // stream with no file is marked exhausted at once. Once more than a chunk has been consumed,
    // the consumed prefix is erased so the buffer does not grow with the file. A read that returns
    // zero or less ends the stream, and the buffer is trimmed back to the bytes actually read.
    constexpr std::size_t kChunk = 64 * 1024;
    while (Held().size() - position_ < count && !exhausted_) {
        if (file_ == nullptr) {
            exhausted_ = true;
            break;
        }
        if (position_ > kChunk) {
            buffer_.erase(0, position_);
            position_ = 0;
        }
        const std::size_t had = buffer_.size();
        buffer_.resize(had + kChunk);
        const std::int64_t got = file_->Read(buffer_.data() + had, kChunk);
        buffer_.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        if (got <= 0) {
            exhausted_ = true;
        }
    }
    return Held().size() - position_ >= count;
}

bool ByteStream::AtEnd() {
    // True only when not even one more byte can be held.
    return !FillTo(1);
}

std::string_view ByteStream::Peek(std::size_t count) {
    FillTo(count);
    // Near the end this returns fewer bytes than asked, because substr clamps the length. A later
    // fill may erase or reallocate buffer_, which ends the life of this view.
    return Held().substr(position_, count);
}

void ByteStream::Consume(std::size_t count) {
    // The amount is clamped to the bytes held, so consuming past the end just empties the stream.
    position_ += std::min(count, Held().size() - position_);
}

// Collects whole units, refilling between passes, until a line-feed unit or the limit is reached.
// For example, with unitSize 2 and the line feed at byte 4 of the run, feed / 2 + 1 = 3 units, so
// 6 bytes are taken and the loop ends.
bool ByteStream::ReadLine(std::string& line, std::size_t limit, std::size_t unitSize) {
    line.clear();
    if (AtEnd()) {
        return false;
    }
    std::size_t units = 0;
    // FillTo(unitSize) fails when less than one whole unit is left, and that ends the loop.
    while (units < limit && FillTo(unitSize)) {
        // The whole units held now, up to the limit, taken up to and with the
        // first line feed among them.
        const std::size_t held = std::min((Held().size() - position_) / unitSize, limit - units);
        const std::string_view run = Held().substr(position_, held * unitSize);
        const std::size_t feed = LineFeedAt(run, 0, unitSize);
        const std::size_t taken = feed == std::string_view::npos ? held : feed / unitSize + 1;
        line.append(run.substr(0, taken * unitSize));
        position_ += taken * unitSize;
        units += taken;
        if (feed != std::string_view::npos) {
            break;
        }
    }
    // With a nonzero limit, this is reached only when some bytes remain but fewer than one unit,
    // such as one odd byte at the end of a UTF-16 file. Those bytes are dropped so that the next
    // call reports the end.
    if (line.empty()) {
        // A last byte too short for a whole unit.
        Consume(Held().size() - position_);
        return false;
    }
    return true;
}

// ---- CWord ----

CWord::CWord(int lineBufferSize)
    : lineBufferSize_(std::max(lineBufferSize, kSmallestLineBufferSize)) {
    // Reset reserves the raw line at the clamped size; a request for 500 becomes 1,024.
    Reset();
}

void CWord::Reset() {
    fieldCount_ = 0;
    encoding_ = kEncodingUnknown;
    lineCut_ = false;
    rawLine_.clear();
    rawLine_.reserve(static_cast<std::size_t>(lineBufferSize_));
    line_.clear();
    splitter_.Reset();
}

void CWord::DetectEncoding(ByteStream& stream, int defaultEncoding) {
    // Only the first three bytes are looked at. markBytes of them are consumed, so the first line
    // starts after the mark.
    const DetectedEncoding detected = DetectTextEncoding(stream.Peek(3));
    stream.Consume(detected.markBytes);
    encoding_ = detected.encoding;
    // defaultEncoding replaces only the no-mark result; a marked file keeps the encoding its mark
    // gives.
    if (encoding_ == kEncodingNoMark && defaultEncoding != kEncodingUnknown) {
        encoding_ = defaultEncoding;
    }
}

bool CWord::ReadUnits(ByteStream& stream) {
    // A file without a mark is read byte by byte, like UTF-8. Any other encoding takes the default
    // branch, which reads nothing and reports the end.
    switch (encoding_) {
    case kEncodingNoMark:
    case kEncodingUtf8:
        return stream.ReadLine(rawLine_, kLongestLine, 1);
    case kEncodingUtf16LE:
        return stream.ReadLine(rawLine_, kLongestLine, 2);
    default:
        rawLine_.clear();
        return false;
    }
}

std::optional<std::string_view> CWord::ReadRawLine(ByteStream& stream, int defaultEncoding) {
    // Detection runs only on the first read after Reset, because encoding_ stays set after that.
    if (encoding_ == kEncodingUnknown) {
        DetectEncoding(stream, defaultEncoding);
    }
    if (!ReadUnits(stream)) {
        return std::nullopt;
    }
    const std::size_t unitSize = encoding_ == kEncodingUtf16LE ? 2 : 1;
    // A line counts as cut when it filled the whole limit and its last unit is not a line feed.
    // For UTF-16, that is 2 MiB of bytes without a line feed at the end.
    lineCut_ =
        rawLine_.size() >= kLongestLine * unitSize && rawLine_[rawLine_.size() - unitSize] != '\n';
    return std::string_view(rawLine_);
}

std::optional<std::u16string_view> CWord::ReadLine(ByteStream& stream, int defaultEncoding) {
    if (!ReadRawLine(stream, defaultEncoding)) {
        return std::nullopt;
    }
    fieldCount_ = 0;
    switch (encoding_) {
    case kEncodingUtf8:
        line_.clear();
        // Only the UTF-8 and UTF-16 decoders append, so line_ is cleared first. The CP932 decoder
        // replaces the text itself.
        AppendFromUtf8(rawLine_, line_);
        break;
    case kEncodingUtf16LE:
        line_.clear();
        AppendFromUtf16LE(rawLine_, line_);
        break;
    default:
        DecodeCp932Lenient(rawLine_, line_);
        break;
    }
    const std::optional<std::u16string_view> first = splitter_.Split(line_);
    fieldCount_ = splitter_.Count();
    // A line with no fields still gives a value, the empty view, so only the end of input gives
    // nullopt.
    return first ? *first : std::u16string_view();
}

// Compares units, not bytes: in UTF-16 a unit matches only when its high byte is zero, so a CR
// byte inside another character does not count. The final LF, and a CR just before it, are
// excluded first; "a\rb\r\n" still gives true because of the inner CR.
bool CWord::HoldsCarriageReturn() const {
    const std::size_t unitSize = encoding_ == kEncodingUtf16LE ? 2 : 1;
    auto isUnit = [&](std::size_t i, char unit) {
        return rawLine_[i * unitSize] == unit && (unitSize == 1 || rawLine_[i * unitSize + 1] == 0);
    };
    // The units before the line's end: CR LF, or LF alone.
    std::size_t units = rawLine_.size() / unitSize;
    if (units > 0 && isUnit(units - 1, '\n')) {
        --units;
        if (units > 0 && isUnit(units - 1, '\r'))
            --units;
    }
    for (std::size_t i = 0; i < units; ++i)
        if (isUnit(i, '\r'))
            return true;
    return false;
}

std::u16string_view CWord::Field(int i) const {
    return splitter_.Field(i).value_or(std::u16string_view());
}

int ChosenOrGuessedEncoding(ByteStream& stream, int chosen) {
    // A user choice is returned as it is. So is the case of a mark without a choice, which returns
    // kEncodingUnknown and leaves the mark for DetectEncoding.
    if (chosen != kEncodingUnknown || DetectTextEncoding(stream.Peek(3)).markBytes != 0)
        return chosen; // a mark tells the reader
    // The prefix grows a piece at a time and each byte is looked at once; a
    // file that cannot be UTF-8 stops the read at the first byte that says so.
    constexpr std::size_t kPiece = 64 * 1024;
    UnmarkedEncodingGuess guess;
    std::size_t looked = 0;
    // Each pass peeks a longer prefix but feeds only the bytes past `looked`. With a 16 MiB cap
    // and 64 KiB pieces, this makes at most 256 passes.
    while (looked < kGuessedBytes && !guess.Decided()) {
        const std::string_view head = stream.Peek(std::min(looked + kPiece, kGuessedBytes));
        // If the prefix did not grow, the source is exhausted.
        if (head.size() == looked)
            break; // the end of the file
        guess.Feed(head.substr(looked));
        looked = head.size();
    }
    // Result is told whether the full kGuessedBytes were examined, as opposed to a shorter file or
    // an early decision.
    return guess.Result(looked == kGuessedBytes);
}

// ---- decoders ----

std::u16string DecodeCp932Lenient(std::string_view bytes) {
    std::u16string text;
    DecodeCp932Lenient(bytes, text);
    return text;
}

void DecodeCp932Lenient(std::string_view bytes, std::u16string& text) {
    // The whole text is tried in one call first. Only if that fails is it decoded piece by piece.
    if (platform::DecodeCp932Into(bytes, text))
        return;
    // Character by character: a lead byte takes the byte after it.
    text.clear();
    std::u16string character;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[at]);
        // Lead bytes 0x81–0x9F and 0xE0–0xFC take two bytes. A lead byte at the very end is tried
        // alone.
        const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        const std::size_t length = doubleByte && at + 1 < bytes.size() ? 2 : 1;
        if (platform::DecodeCp932Into(bytes.substr(at, length), character)) {
            text += character;
            at += length;
        } else {
            text += kReplacement;
            at += 1;
        }
    }
}

} // namespace zl
