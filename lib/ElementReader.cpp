#include "lib/ElementReader.h"

#include "lib/MString.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

namespace {

// The longest entity reference looked at, without '&' and ';' ("#x10FFFF").
constexpr std::size_t kLongestEntityName = 10;
constexpr std::size_t kLongestStartName = 255;

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20;
}

void AppendLimited(std::string& text, char c) {
    if (text.size() < ElementReader::kLongestElementText)
        text += c;
}

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    text += static_cast<char>(0x80 | (code & 0x3F));
}

// The character of "&name;": the five XML entities and numeric references
// to characters that are neither control characters nor surrogates.
std::optional<char32_t> EntityCharacter(std::string_view name) {
    if (name == "amp")
        return U'&';
    if (name == "lt")
        return U'<';
    if (name == "gt")
        return U'>';
    if (name == "quot")
        return U'"';
    if (name == "apos")
        return U'\'';
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    char32_t code = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (code < 0x20 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return code;
}

// Replaces the entity references of a value by their characters in UTF-8;
// an unknown or unfinished reference stays as it is. Never makes it longer.
std::string DecodeEntities(std::string_view value) {
    std::string text;
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t amp = value.find('&', at);
        text.append(value.substr(at, amp - at));
        if (amp == std::string_view::npos)
            break;
        const std::string_view rest = value.substr(amp + 1, kLongestEntityName + 1);
        const std::size_t semicolon = rest.find(';');
        const std::optional<char32_t> character = semicolon == std::string_view::npos
                                                      ? std::nullopt
                                                      : EntityCharacter(rest.substr(0, semicolon));
        if (character) {
            AppendUtf8(text, *character);
            at = amp + 1 + semicolon + 1;
        } else {
            text += '&';
            at = amp + 1;
        }
    }
    return text;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Element names are ASCII in practice; anything else is read as CP932.
std::u16string ElementName(std::string_view narrow) {
    const bool ascii = std::all_of(narrow.begin(), narrow.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return std::u16string(narrow.begin(), narrow.end());
    return MString().AssignNarrow(narrow).Str();
}

// An element whose end tag has not been read yet: the following elements
// become its children. Its parent gets no other child while it is open, so
// the pointer stays valid.
struct OpenElement {
    Element* element = nullptr;
    std::string name;
};

Element* AppendElement(OpenElement& open, Element element) {
    return &open.element->children.emplace_back(std::move(element));
}

// The reading stops inside the open elements, at an end tag that does not
// close the innermost (empty: the end of the text, or nesting too deep).
ElementBreak BreakOff(std::vector<OpenElement>& open, std::string_view endTag) {
    for (OpenElement& element : open)
        element.element->unfinished = true;
    return {open.back().element->name, ElementName(endTag)};
}

} // namespace

Element::~Element() {
    std::vector<Element> pending = std::move(children);
    while (!pending.empty()) {
        Element last = std::move(pending.back());
        pending.pop_back();
        for (Element& child : last.children)
            pending.push_back(std::move(child));
        last.children.clear();
    }
}

namespace {

// Visits the elements inside `top` in document order, without recursion,
// until the visit returns true; the element it stopped at, or null.
template <typename Visit> const Element* WalkBelow(const Element& top, Visit visit) {
    std::vector<const Element*> ahead;
    auto pushChildren = [&](const Element& element) {
        for (auto it = element.children.rbegin(); it != element.children.rend(); ++it)
            ahead.push_back(&*it);
    };
    pushChildren(top);
    while (!ahead.empty()) {
        const Element* element = ahead.back();
        ahead.pop_back();
        if (visit(*element))
            return element;
        pushChildren(*element);
    }
    return nullptr;
}

} // namespace

const Element* Element::Find(std::u16string_view elementName) const {
    return WalkBelow(*this, [&](const Element& element) { return element.name == elementName; });
}

std::vector<const Element*> Element::FindAll(std::u16string_view elementName) const {
    std::vector<const Element*> found;
    WalkBelow(*this, [&](const Element& element) {
        if (element.name == elementName)
            found.push_back(&element);
        return false;
    });
    return found;
}

ElementReader::ElementReader(std::string_view bytes) : source_(bytes.substr(0, bytes.find('\0'))) {}

std::optional<std::size_t> ElementReader::FindTag(std::string_view name) const {
    std::string tag(1, '<');
    tag.append(name.substr(0, kLongestStartName));
    tag += '>';
    const std::size_t at = source_.find(tag);
    if (at == std::string::npos)
        return std::nullopt;
    return at;
}

// At "<!--" with "-->" before the next '<': moves to the last '>' of the
// comment and returns true; otherwise moves nothing.
bool ElementReader::SkipComment(std::size_t& position) const {
    const std::string_view text = source_;
    if (text.compare(position, 4, "<!--") != 0)
        return false;
    const std::optional<std::size_t> close = FindBytesUntil(text.substr(position + 4), "-->", '<');
    if (!close)
        return false;
    position += 4 + *close + 2;
    return true;
}

// Moves to the next '<' that does not begin a comment; false at the end.
bool ElementReader::NextTagStart(std::size_t& position) const {
    while (true) {
        position = source_.find('<', position);
        if (position == std::string::npos) {
            position = source_.size();
            return false;
        }
        if (!SkipComment(position))
            return true;
        ++position;
    }
}

// Moves to the '>' that ends the tag (or the end of the text); true when
// the tag ends with "/>".
bool ElementReader::SkipToTagEnd(std::size_t& position) const {
    bool closing = false;
    while (position < source_.size() && source_[position] != '>') {
        closing = source_[position] == '/';
        ++position;
    }
    return closing;
}

// Reads the next tag and its name (without control characters, cut at the
// first space). After an end tag the position moves on to the next tag.
// The end of the text inside or before a tag gives no name.
ElementReader::TagKind ElementReader::ReadTag(std::size_t& position, std::string& name) const {
    name.clear();
    if (!NextTagStart(position))
        return kTagEndOfText;
    const std::string_view text = source_;
    ++position;
    TagKind kind = kTagStart;
    if (position < text.size() && text[position] == '/') {
        kind = kTagEnd;
        ++position;
    }
    while (position < text.size() && text[position] != '>') {
        const char c = text[position];
        if (c == ' ') {
            if (SkipToTagEnd(position) && kind == kTagStart)
                kind = kTagEmpty;
            break;
        }
        if (c == '/' && position + 1 < text.size() && text[position + 1] == '>') {
            if (kind == kTagStart)
                kind = kTagEmpty;
            ++position;
            break;
        }
        if (!IsControl(c))
            AppendLimited(name, c);
        ++position;
    }
    if (position >= text.size()) {
        name.clear();
        return kTagEndOfText;
    }
    ++position; // past '>'
    if (kind == kTagEnd && !NextTagStart(position))
        return kTagEndOfText; // the name stays: the end tag closed the text
    return kind;
}

// At "<![CDATA[" with its "]]>" somewhere after it: the section's text, the
// position moved past its end. Otherwise nullopt, and nothing moved.
std::optional<std::string_view> ElementReader::CdataSection(std::size_t& position) const {
    constexpr std::string_view kOpen = "<![CDATA[";
    constexpr std::string_view kClose = "]]>";
    if (source_.compare(position, kOpen.size(), kOpen) != 0)
        return std::nullopt;
    const std::size_t begin = position + kOpen.size();
    const std::size_t end = source_.find(kClose, begin);
    if (end == std::string_view::npos)
        return std::nullopt;
    position = end + kClose.size();
    return source_.substr(begin, end - begin);
}

// The value after a start tag: up to a line feed (consumed) or a tag (not
// consumed), without control characters and comments, its entities decoded
// and its CDATA sections taken as they stand. Nullopt when it holds only
// blanks, which are layout between two tags.
std::optional<std::string> ElementReader::ReadValue(std::size_t& position) const {
    const std::string_view text = source_;
    std::string value; // read and decoded
    std::string plain; // read since the last CDATA section, not decoded yet
    std::size_t kept = 0;
    bool cdata = false;
    auto keep = [&kept](std::string& into, char c) {
        if (kept < kLongestElementText && !IsControl(c)) {
            into += c;
            ++kept;
        }
    };
    while (position < text.size()) {
        const char c = text[position];
        if (c == '\n') {
            ++position;
            break;
        }
        if (c == '<') {
            if (const std::optional<std::string_view> section = CdataSection(position)) {
                value += DecodeEntities(plain);
                plain.clear();
                for (char inside : *section)
                    keep(value, inside);
                cdata = true;
                continue;
            }
            if (!SkipComment(position))
                break;
        } else {
            keep(plain, c);
        }
        ++position;
    }
    if (!cdata && IsBlank(plain))
        return std::nullopt;
    return value + DecodeEntities(plain);
}

// Reads one element. Without one (an end tag or the end of the text) the
// node is null and `name` holds the end tag's name for the caller. An
// element followed by a start tag is a container unless it has a value; one
// followed by anything else is a leaf, and its own end tag is read with it.
ElementReader::ElementRead ElementReader::ReadTagElement(std::size_t& position,
                                                         std::string& name) const {
    const TagKind kind = ReadTag(position, name);
    if (kind != kTagStart && kind != kTagEmpty)
        return {};
    ElementRead element{Element(ElementName(name))};
    if (kind == kTagEmpty) {
        element.leaf = true;
        return element;
    }
    if (std::optional<std::string> value = ReadValue(position)) {
        element.element->text = std::move(*value);
        element.leaf = true;
    }
    std::size_t ahead = position;
    std::string next;
    const TagKind following = ReadTag(ahead, next);
    // An empty-element tag is the first child of a container, as a start tag is.
    if (following == kTagStart || following == kTagEmpty)
        return element;
    if (following == kTagEndOfText && next.empty()) {
        // The text ends inside this element: without a value it stays open,
        // so that the break marks it unfinished with the elements around it;
        // a value that runs to the end, without its line feed, may be cut.
        const bool valueCut = position == source_.size() && source_.back() != '\n';
        element.element->unfinished = element.leaf && valueCut;
        return element;
    }
    element.leaf = true;
    // Its own end tag closes it, also when the text ends right after it.
    if ((following == kTagEnd || following == kTagEndOfText) && next == name) {
        position = ahead;
        name.clear();
        element.closed = true;
    }
    return element;
}

std::optional<Element> ElementReader::Read(std::string_view startName) {
    const std::optional<std::size_t> found = FindTag(startName);
    if (!found)
        return std::nullopt;
    std::size_t position = *found;
    broken_ = false;
    tooDeep_ = false;
    break_ = {};
    std::string name;
    ElementRead first = ReadTagElement(position, name);
    if (!first.element)
        return std::nullopt;
    Element start = std::move(*first.element);
    if (first.closed)
        return start;

    std::vector<OpenElement> open{{&start, name}};
    while (true) {
        ElementRead read = ReadTagElement(position, name);
        if (read.element) {
            Element* element = AppendElement(open.back(), std::move(*read.element));
            if (!read.leaf) {
                if (open.size() == kDeepestNesting) {
                    tooDeep_ = broken_ = true;
                    break_ = BreakOff(open, {});
                    break;
                }
                open.push_back({element, name});
            }
            continue;
        }
        if (name != open.back().name) {
            broken_ = true;
            break_ = BreakOff(open, name);
            break;
        }
        if (open.size() == 1)
            break;
        open.pop_back();
    }
    return start;
}

} // namespace zl
