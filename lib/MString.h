#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zl {

// The program's own text: UTF-16 in char16_t units. Lengths and limits count
// UTF-16 units; cutting never splits a surrogate pair.
class MString {
public:
    MString() = default;
    MString(const char16_t* text) : text_(text ? text : u"") {}
    MString(std::u16string_view text) : text_(text) {}
    MString(std::u16string text) : text_(std::move(text)) {}
    explicit MString(int value) { AssignInt(value); }

    void Clear() { text_.clear(); }

    MString& Assign(std::u16string_view text);
    MString& Assign(const char16_t* text) { return Assign(OrEmpty(text)); }
    MString& AssignCopy(const MString& other) { return Assign(other.View()); }
    // Narrow text in the Windows Japanese code page; a conversion error empties the string.
    MString& AssignNarrow(std::string_view cp932);
    MString& AssignInt(int value);
    // Raw UTF-16LE bytes: count / 2 units (the hand-over of a path by a second instance).
    MString& SetFromBytes(const void* bytes, std::size_t count);

    MString& Append(std::u16string_view text);
    MString& Append(const char16_t* text) { return Append(OrEmpty(text)); }
    MString& AppendString(const MString& other) { return Append(other.View()); }
    MString& AppendInt(int value);

    const char16_t* CStr() const { return text_.c_str(); }
    std::u16string_view View() const { return text_; }
    const std::u16string& Str() const { return text_; }
    std::u16string& Mutable() { return text_; }
    int Length() const { return static_cast<int>(text_.size()); }
    std::size_t ByteLength() const { return text_.size() * 2; }
    char16_t LastChar() const { return text_.empty() ? u'\0' : text_.back(); }
    bool IsEmpty() const { return text_.empty(); }

    bool Equals(std::u16string_view text) const { return text_ == text; }
    bool Equals(const char16_t* text) const { return Equals(OrEmpty(text)); }
    // Ordinal comparison of units: <0, 0, >0.
    int Compare(std::u16string_view text) const;
    bool EqualsString(const MString& other) const { return text_ == other.text_; }
    int CompareString(const MString& other) const { return Compare(other.View()); }
    // Position of the first occurrence, or nullopt.
    std::optional<std::size_t> Find(std::u16string_view needle) const;

    // Ends the text at n units (n = 0: drops the last unit), moving back one
    // unit rather than split a surrogate pair. False when nothing was cut.
    bool TruncateAt(int n);
    // Ends the text at the first occurrence of the substring.
    void CutAt(std::u16string_view needle);
    // The next token from `position` split by the first unit of `delimiter`;
    // nullopt at the end of the text. `position` moves past the token.
    std::optional<std::u16string_view> NextToken(std::u16string_view delimiter,
                                                 std::size_t& position) const;
    // Only spaces, ideographic spaces and tabs (or nothing).
    bool IsBlank() const;
    // Encode: every CR LF becomes the first two units of the marker; decode: back.
    void EncodeLineBreaks(bool encode, std::u16string_view marker = u"\\\\");
    // Drops each CR or LF of a text that holds a CR LF pair, keeping the unit
    // after it (CR LF becomes LF).
    void RemoveLineBreaks();
    void TabsToSpaces();
    // The text as one CSV field.
    MString CsvQuoted() const;
    // The text folded for searching (NormalizeForSearch).
    MString SearchKey() const;

    friend bool operator==(const MString& a, const MString& b) { return a.text_ == b.text_; }

private:
    static std::u16string_view OrEmpty(const char16_t* text) {
        return text ? std::u16string_view(text) : std::u16string_view();
    }
    std::u16string text_;
};

// The number typed in an amount field: at most 40 units are looked at;
// ',', '\' and '￥' are dropped; what cannot be read gives 0.
double ParseAmountText(std::u16string_view text);

// The whole text as a number, as a strict number field reads it: ASCII
// digits, sign, point and exponent only, blanks around it allowed; no
// separators, no currency signs, no full-width characters. nullopt when the
// text (an empty one included) is not a number.
std::optional<double> ParseNumberText(std::u16string_view text);

// What an amount field keeps of a typed text, so that ParseNumberText reads
// it: full-width digits, minus signs and points become ASCII, thousands
// commas (half- and full-width) and yen signs ('¥', '￥', '\\') are
// dropped. nullopt when the text holds anything else or is not the start of
// a number ("-" and "12." are).
std::optional<std::u16string> TypedAmountText(std::u16string_view typed);

// The one reading of an amount the user typed, in any field: the number
// TypedAmountText keeps of the text (blanks around it allowed), so that an
// amount shown "50,000" and typed back as it is shown is read. nullopt when
// the text is empty or not a number.
std::optional<double> ReadAmountText(std::u16string_view typed);

// An integer typed by the user: at most 80 units, ',' dropped; a magnitude
// over 2,000,000,000 gives 0; cut toward zero.
long long ParseIntText(std::u16string_view text);

// Units before the terminator (null: 0).
std::size_t U16Length(const char16_t* text);

// At most n units of the text, ending early rather than split a surrogate
// pair: what fits a fixed-size record field of n units.
std::u16string_view WideCopyLimited(std::u16string_view source, std::size_t n);

// Position of the needle in the text, searching only before the first `end`
// byte; nullopt when not found there.
std::optional<std::size_t> FindBytesUntil(std::string_view text, std::string_view needle, char end);

inline bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace zl
