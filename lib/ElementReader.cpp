// The element reader: OFX 1.x (SGML, value tags without end tags) and OFX 2.x
// (XML) text into an element tree. Positions are offsets into the source, so
// nothing is read outside it; the reading builds the tree without recursion.
#include "lib/Tree.h"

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
    if (text.size() < Tree::kLongestElementText)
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
// become its children, appended after the last one.
struct OpenElement {
    TNode* node = nullptr;
    std::string name;
    TNode* lastChild = nullptr;
};

TNode* AppendElement(OpenElement& open, std::unique_ptr<TNode> node) {
    open.lastChild = open.lastChild != nullptr ? open.lastChild->InsertAfter(std::move(node))
                                               : open.node->AppendChild(std::move(node));
    return open.lastChild;
}

} // namespace

void Tree::SetElementSource(std::string_view bytes) {
    elementSource_.assign(bytes.substr(0, bytes.find('\0')));
}

std::optional<std::size_t> Tree::FindTag(std::string_view name) const {
    std::string tag(1, '<');
    tag.append(name.substr(0, kLongestStartName));
    tag += '>';
    const std::size_t at = elementSource_.find(tag);
    if (at == std::string::npos)
        return std::nullopt;
    return at;
}

// At "<!--" with "-->" before the next '<': moves to the last '>' of the
// comment and returns true; otherwise moves nothing.
bool Tree::SkipComment(std::size_t& position) const {
    const std::string_view text = elementSource_;
    if (text.compare(position, 4, "<!--") != 0)
        return false;
    const std::optional<std::size_t> close = FindBytesUntil(text.substr(position + 4), "-->", '<');
    if (!close)
        return false;
    position += 4 + *close + 2;
    return true;
}

// Moves to the next '<' that does not begin a comment; false at the end.
bool Tree::NextTagStart(std::size_t& position) const {
    while (true) {
        position = elementSource_.find('<', position);
        if (position == std::string::npos) {
            position = elementSource_.size();
            return false;
        }
        if (!SkipComment(position))
            return true;
        ++position;
    }
}

// Moves to the '>' that ends the tag (or the end of the text); true when
// the tag ends with "/>".
bool Tree::SkipToTagEnd(std::size_t& position) const {
    bool closing = false;
    while (position < elementSource_.size() && elementSource_[position] != '>') {
        closing = elementSource_[position] == '/';
        ++position;
    }
    return closing;
}

// Reads the next tag and its name (without control characters, cut at the
// first space). After an end tag the position moves on to the next tag.
// The end of the text inside or before a tag gives no name.
int Tree::ReadTag(std::size_t& position, std::string& name) const {
    name.clear();
    if (!NextTagStart(position))
        return kTagEndOfText;
    const std::string_view text = elementSource_;
    ++position;
    int kind = kTagStart;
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

// The value after a start tag: up to a line feed (consumed) or a tag (not
// consumed), without control characters and comments.
std::string Tree::ReadValue(std::size_t& position) const {
    const std::string_view text = elementSource_;
    std::string value;
    while (position < text.size()) {
        const char c = text[position];
        if (c == '\n') {
            ++position;
            break;
        }
        if (c == '<') {
            if (!SkipComment(position))
                break;
        } else if (!IsControl(c)) {
            AppendLimited(value, c);
        }
        ++position;
    }
    return value;
}

// Reads one element. Without one (an end tag or the end of the text) the
// node is null and `name` holds the end tag's name for the caller. An
// element followed by a start tag is a container unless it has a value; one
// followed by anything else is a leaf, and its own end tag is read with it.
Tree::ElementRead Tree::ReadTagElement(std::size_t& position, std::string& name,
                                       const IdSet& taken) {
    const int kind = ReadTag(position, name);
    if (kind != kTagStart && kind != kTagEmpty)
        return {};
    ElementRead element{NewGeneratedNode(ElementName(name), taken)};
    if (kind == kTagEmpty) {
        element.leaf = true;
        return element;
    }
    const std::string value = ReadValue(position);
    // Spaces between two tags are layout, not a value.
    if (!IsBlank(value)) {
        element.node->SetByteText(DecodeEntities(value));
        element.leaf = true;
    }
    std::size_t ahead = position;
    std::string next;
    const int following = ReadTag(ahead, next);
    // An empty-element tag is the first child of a container, as a start tag is.
    if (following == kTagStart || following == kTagEmpty)
        return element;
    element.leaf = true;
    if (following == kTagEnd && next == name) {
        position = ahead;
        name.clear();
        element.closed = true;
    }
    return element;
}

TNode* Tree::ParseTagText(std::string_view startName) {
    const std::optional<std::size_t> found = FindTag(startName);
    if (!found)
        return nullptr;
    std::size_t position = *found;
    elementError_ = 0;
    const IdSet taken = TakenIds();
    std::string name;
    ElementRead first = ReadTagElement(position, name, taken);
    if (!first.node)
        return nullptr;
    TNode* start = root_.AppendChild(std::move(first.node));
    if (first.closed)
        return start;

    std::vector<OpenElement> open{{start, name}};
    while (true) {
        ElementRead element = ReadTagElement(position, name, taken);
        if (element.node) {
            TNode* node = AppendElement(open.back(), std::move(element.node));
            if (!element.leaf)
                open.push_back({node, name});
            continue;
        }
        if (name != open.back().name) {
            elementError_ = -1;
            break;
        }
        if (open.size() == 1)
            break;
        open.pop_back();
    }
    return start;
}

} // namespace zl
