/*
 * Implements MString's edits, searches and conversions on its UTF-16 buffer, plus free functions
 * that read typed numbers and copy limited text. Reading a number takes two steps. AsciiNumberText
 * narrows the units to ASCII, turning any non-ASCII unit into a byte that stops a number;
 * ScanDecimal then parses a leading decimal with from_chars. ParseAmountText and ParseIntText
 * ignore what follows the number and fall back to 0, while ParseNumberText demands the whole text.
 * TypedAmountText normalizes full-width characters and separators so that ReadAmountText can hand
 * its result to ParseNumberText.
 */
#include "lib/MString.h"

#include "lib/PackedDate.h"
#include "platform/Codec.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace zl {

MString& MString::Assign(std::u16string_view text) {
    text_.assign(text);
    return *this;
}

// When DecodeCp932 reports failure the previous content is discarded too, so callers see an empty
// string rather than stale text.
MString& MString::AssignNarrow(std::string_view cp932) {
    auto decoded = platform::DecodeCp932(cp932);
    if (!decoded) {
        Clear();
        return *this;
    }
    text_ = std::move(*decoded);
    return *this;
}

// std::to_string gives plain decimal with a leading '-' for negatives, and its ASCII bytes widen
// one-to-one into units: -42 becomes the three units '-', '4', '2'.
MString& MString::AssignInt(int value) {
    const std::string digits = std::to_string(value);
    text_.assign(digits.begin(), digits.end());
    return *this;
}

MString& MString::SetFromBytes(const void* bytes, std::size_t count) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    // Each byte pair is one little-endian unit, low byte first; an odd final byte is ignored, so 7
    // bytes give 3 units.
    text_.resize(count / 2);
    for (std::size_t i = 0; i < text_.size(); ++i)
        text_[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    // The text ends at its first terminator, as the sender wrote it.
    if (const auto nul = text_.find(u'\0'); nul != std::u16string::npos)
        text_.resize(nul);
    return *this;
}

MString& MString::Append(std::u16string_view text) {
    text_.append(text);
    return *this;
}

MString& MString::AppendInt(int value) {
    const std::string digits = std::to_string(value);
    text_.append(digits.begin(), digits.end());
    return *this;
}

// The raw compare result is folded to exactly -1, 0 or 1.
int MString::Compare(std::u16string_view text) const {
    const int c = std::u16string_view(text_).compare(text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<std::size_t> MString::Find(std::u16string_view needle) const {
    const auto pos = text_.find(needle);
    if (pos == std::u16string::npos)
        return std::nullopt;
    return pos;
}

// Example: "abc" with n = 2 gives "ab", and with n = 0 also "ab". A negative n, or n at or beyond
// the length, returns false and leaves the text untouched, as does n = 0 on an empty text.
bool MString::TruncateAt(int n) {
    if (n < 0 || static_cast<std::size_t>(n) >= text_.size()) {
        if (n != 0 || text_.empty())
            return false;
    }
    std::size_t cut = n == 0 ? text_.size() - 1 : static_cast<std::size_t>(n);
    // If the cut lands on the low half of a pair, the high half goes too: with a pair at units 1-2
    // and n = 2, one unit is left.
    if (cut >= 1 && IsLowSurrogate(text_[cut]))
        --cut;
    text_.resize(cut);
    return true;
}

void MString::CutAt(std::u16string_view needle) {
    if (const auto pos = text_.find(needle); pos != std::u16string::npos)
        text_.resize(pos);
}

std::optional<std::u16string_view> MString::NextToken(std::u16string_view delimiter,
                                                      std::size_t& position) const {
    // An empty delimiter splits on zero units. Runs of the delimiter are skipped before each
    // token, so empty tokens never come back: ",,a,b" from position 0 gives "a" with position 4,
    // then "b" with position at the end, then nullopt.
    const char16_t d = delimiter.empty() ? u'\0' : delimiter.front();
    std::size_t start = position;
    while (start < text_.size() && text_[start] == d)
        ++start;
    if (start >= text_.size()) {
        position = text_.size();
        return std::nullopt;
    }
    std::size_t end = text_.find(d, start);
    if (end == std::u16string::npos) {
        end = text_.size();
        position = end;
    } else {
        position = end + 1;
    }
    return std::u16string_view(text_).substr(start, end - start);
}

bool MString::IsBlank() const {
    // An empty text counts as blank.
    for (char16_t u : text_)
        if (u != u' ' && u != u'\u3000' && u != u'\t')
            return false;
    return true;
}

void MString::EncodeLineBreaks(bool encode, std::u16string_view marker) {
    // A marker shorter than two units falls back to two backslashes; only the first two units of a
    // longer one are used.
    if (marker.size() < 2)
        marker = u"\\\\";
    const std::u16string_view from = encode ? std::u16string_view(u"\r\n") : marker.substr(0, 2);
    const std::u16string_view to = encode ? marker.substr(0, 2) : std::u16string_view(u"\r\n");
    // The search resumes two units past each replacement, just past the inserted pair, because
    // both sides are two units long; replaced text is never rescanned. Encoding a, CR, LF, b gives
    // a, backslash, backslash, b.
    for (std::size_t pos = text_.find(from); pos != std::u16string::npos;
         pos = text_.find(from, pos + 2))
        text_.replace(pos, 2, to);
}

void MString::RemoveLineBreaks() {
    // A text without a CR LF pair is left alone, even if it holds a lone CR or LF.
    if (text_.find(u"\r\n") == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // Trace a, CR, LF, b: the CR is dropped and the LF after it is copied without being
        // examined, giving a, LF, b.
        if (text_[i] == u'\r' || text_[i] == u'\n') {
            // The unit after a dropped break is kept as it is.
            if (i + 1 < text_.size())
                out.push_back(text_[++i]);
            continue;
        }
        out.push_back(text_[i]);
    }
    text_ = std::move(out);
}

void MString::TabsToSpaces() {
    for (char16_t& u : text_)
        if (u == u'\t')
            u = u' ';
}

MString MString::SearchKey() const {
    return MString(NormalizeForSearch(text_));
}

MString MString::CsvQuoted() const {
    bool quote = false;
    std::u16string out;
    out.reserve(text_.size() + 2);
    for (char16_t u : text_) {
        if (u == u',' || u == u'\r' || u == u'\n')
            quote = true;
        // A double quote is doubled and forces quoting, as does a comma, CR or LF: the text a"b
        // becomes "a""b" inside surrounding quotes.
        if (u == u'"') {
            quote = true;
            out.push_back(u'"');
        }
        out.push_back(u);
    }
    if (!quote)
        return MString(std::move(out));
    return MString(u"\"" + out + u"\"");
}

namespace {
// The units as ASCII for a number conversion; anything else ends the number.
std::string AsciiNumberText(std::u16string_view text, std::size_t maxUnits,
                            std::u16string_view dropped) {
    std::string ascii;
    for (std::size_t i = 0; i < text.size() && i < maxUnits; ++i) {
        const char16_t u = text[i];
        // A zero unit ends the text, as in a C string.
        if (u == u'\0')
            break;
        if (dropped.find(u) != std::u16string_view::npos)
            continue;
        // A non-ASCII unit becomes a control byte that no number grammar accepts, so the number
        // ends there.
        ascii.push_back(u < 0x80 ? static_cast<char>(u) : '\x01');
    }
    return ascii;
}

// Reads a decimal number at the start of the text (after blanks), in the
// "C" format; `end` is set past it. Hex, infinity and NaN are not numbers here.
std::optional<double> ScanDecimal(const std::string& ascii, std::size_t& end) {
    std::size_t i = 0;
    while (i < ascii.size() && (ascii[i] == ' ' || ascii[i] == '\t'))
        ++i;
    bool negative = false;
    // The sign is taken by hand because from_chars rejects a leading '+'. Requiring a digit or a
    // point next keeps "inf", "nan" and a second sign from being read.
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
        negative = ascii[i] == '-';
        ++i;
    }
    if (i >= ascii.size() ||
        !(std::isdigit(static_cast<unsigned char>(ascii[i])) || ascii[i] == '.'))
        return std::nullopt;
    double value = 0.0;
    // An out-of-range value makes from_chars report an error, and so does a lone "."; both give
    // nullopt.
    const auto result = std::from_chars(ascii.data() + i, ascii.data() + ascii.size(), value,
                                        std::chars_format::fixed | std::chars_format::scientific);
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    // end indexes the ASCII copy, not the original units.
    end = static_cast<std::size_t>(result.ptr - ascii.data());
    return negative ? -value : value;
}

double ReadDecimal(const std::string& ascii) {
    std::size_t end = 0;
    return ScanDecimal(ascii, end).value_or(0.0);
}
} // namespace

double ParseAmountText(std::u16string_view text) {
    // Only the first 40 units count, dropped ones included. "￥1,234.5 off" narrows to "1234.5 off"
    // and reads 1234.5, stopping at the space; text that starts with junk gives 0.
    return ReadDecimal(AsciiNumberText(text, 40, u",\\\uFFE5"));
}

std::optional<double> ParseNumberText(std::u16string_view text) {
    // Nothing is dropped, and every unit is looked at.
    const std::string ascii = AsciiNumberText(text, text.size(), u"");
    std::size_t end = 0;
    const std::optional<double> value = ScanDecimal(ascii, end);
    // ScanDecimal skipped the leading blanks, and the trailing ones are skipped here; anything
    // left after them fails the whole text. " 12.5 " reads 12.5, while "12,5" gives nullopt.
    while (end < ascii.size() && (ascii[end] == ' ' || ascii[end] == '\t'))
        ++end;
    if (!value || end != ascii.size())
        return std::nullopt;
    return value;
}

namespace {
// Thousands commas and yen signs: an amount shows them, its reading drops them.
bool IsAmountSeparator(char16_t u) {
    return u == u',' || u == u'\uFF0C' || u == u'\u00A5' || u == u'\uFFE5' || u == u'\\';
}

bool IsSpaceOrTab(char16_t u) {
    return u == u' ' || u == u'\t';
}
} // namespace

std::optional<std::u16string> TypedAmountText(std::u16string_view typed) {
    std::u16string kept;
    for (char16_t u : typed) {
        if (IsAmountSeparator(u))
            continue;
        // Full-width digits map by offset, so U+FF15 becomes '5'.
        if (u >= u'\uFF10' && u <= u'\uFF19')
            u = static_cast<char16_t>(u'0' + (u - u'\uFF10'));
        else if (u == u'\uFF0D' || u == u'\u2212')
            u = u'-';
        else if (u == u'\uFF0E')
            u = u'.';
        const bool digit = u >= u'0' && u <= u'9';
        // Blanks are rejected here; ReadAmountText trims them first.
        if (!digit && u != u'-' && u != u'.')
            return std::nullopt;
        kept.push_back(u);
    }
    // A minus or a point typed first still starts a number.
    if (!kept.empty() && !ParseNumberText(kept) && !ParseNumberText(kept + u"0"))
        return std::nullopt;
    // An empty text comes back as an empty string rather than nullopt. "1-2" fails both tries,
    // "1-2" and "1-20", and gives nullopt.
    return kept;
}

std::optional<double> ReadAmountText(std::u16string_view typed) {
    while (!typed.empty() && IsSpaceOrTab(typed.front()))
        typed.remove_prefix(1);
    while (!typed.empty() && IsSpaceOrTab(typed.back()))
        typed.remove_suffix(1);
    const std::optional<std::u16string> kept = TypedAmountText(typed);
    // A typed "５０，０００" keeps "50000" and reads 50000. A lone "-" passes TypedAmountText, but
    // ParseNumberText rejects it.
    return kept ? ParseNumberText(*kept) : std::nullopt;
}

long long ParseIntText(std::u16string_view text) {
    // The leading number is read as ParseAmountText reads it: "1,500.9" gives 1500, "-3.7" gives
    // -3, 3,000,000,000 gives 0, and unreadable text gives 0 as well.
    const double value = ReadDecimal(AsciiNumberText(text, 80, u","));
    if (std::fabs(value) > 2000000000.0)
        return 0;
    return static_cast<long long>(std::trunc(value));
}

std::size_t U16Length(const char16_t* text) {
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

std::u16string_view WideCopyLimited(std::u16string_view source, std::size_t n) {
    // The copy stops at an embedded zero unit first, then at n units. If unit n-1 is a high
    // surrogate, keeping it would split its pair, so it is dropped: n = 3 over a pair at units 2-3
    // yields 2 units.
    if (const auto nul = source.find(u'\0'); nul != std::u16string_view::npos)
        source = source.substr(0, nul);
    if (source.size() <= n)
        return source;
    std::size_t cut = n;
    if (cut > 0 && IsHighSurrogate(source[cut - 1]))
        --cut;
    return source.substr(0, cut);
}

std::optional<std::size_t> FindBytesUntil(std::string_view text, std::string_view needle,
                                          char end) {
    // Without an end byte the whole text is searched; the position counts from the start of the
    // text.
    const auto stop = text.find(end);
    const std::string_view scope = stop == std::string_view::npos ? text : text.substr(0, stop);
    const auto pos = scope.find(needle);
    if (pos == std::string_view::npos)
        return std::nullopt;
    return pos;
}

} // namespace zl
