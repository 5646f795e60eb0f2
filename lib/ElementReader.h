#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// One element of OFX or SGML text: its name, its value (entities decoded,
// otherwise the file's bytes; empty for a container or an empty element)
// and the elements inside it, in document order.
struct Element {
    std::u16string name;
    std::string text;
    std::vector<Element> children;
    // The reading broke off inside it: its end tag never came, and what it
    // holds may be cut short.
    bool unfinished = false;

    Element() = default;
    explicit Element(std::u16string elementName) : name(std::move(elementName)) {}
    Element(Element&&) noexcept = default;
    Element& operator=(Element&&) noexcept = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    // Frees the elements inside without recursion, however deep they nest.
    ~Element();

    // The first element of the name inside this one, in document order;
    // null when there is none.
    const Element* Find(std::u16string_view elementName) const;
    // Every element of the name inside this one, in document order.
    std::vector<const Element*> FindAll(std::u16string_view elementName) const;
};

// Where a reading broke off: the innermost element still open there, and
// the end tag that did not close it (empty when the text ended first).
struct ElementBreak {
    std::u16string openElement;
    std::u16string endTag;
};

// Reads OFX 1.x (SGML, value tags without end tags) and OFX 2.x (XML) text
// into a tree of elements. A CDATA section in a value is taken as it
// stands. Positions are offsets into the text, so nothing
// is read outside it; the reading builds the tree without recursion.
class ElementReader {
public:
    // Names and values keep at most this many bytes; the rest is cut.
    static constexpr std::size_t kLongestElementText = 2047;
    // Elements open inside one another at most this deep; a statement
    // nests a dozen levels, so a deeper text is refused, not read on.
    static constexpr std::size_t kDeepestNesting = 256;

    // The narrow text (the file's bytes as they are), which must outlive
    // the reader; it ends at its first zero byte.
    explicit ElementReader(std::string_view bytes);

    // The elements from the first start tag of the name on; nullopt when
    // the tag does not occur. When an end tag does not close the open
    // element, or the text ends before the start element is closed,
    // Broken() is true, Break() tells where, and what was read is kept, the
    // elements still open marked unfinished. An element nested deeper than
    // kDeepestNesting ends the reading: Broken() and TooDeep().
    std::optional<Element> Read(std::string_view startName);
    bool Broken() const { return broken_; }
    bool TooDeep() const { return tooDeep_; }
    const ElementBreak& Break() const { return break_; }

private:
    // What ReadTag finds.
    enum TagKind { kTagStart, kTagEnd, kTagEmpty, kTagEndOfText };
    // One element read from the text, and whether it holds a value (a leaf)
    // or the elements that follow it (a container).
    struct ElementRead {
        std::optional<Element> element;
        bool leaf = false;
        bool closed = false; // its own end tag was read with it
    };

    std::optional<std::size_t> FindTag(std::string_view name) const;
    bool SkipComment(std::size_t& position) const;
    std::optional<std::string_view> CdataSection(std::size_t& position) const;
    bool NextTagStart(std::size_t& position) const;
    bool SkipToTagEnd(std::size_t& position) const;
    TagKind ReadTag(std::size_t& position, std::string& name) const;
    std::optional<std::string> ReadValue(std::size_t& position) const;
    ElementRead ReadTagElement(std::size_t& position, std::string& name) const;

    std::string_view source_;
    bool broken_ = false;
    bool tooDeep_ = false;
    ElementBreak break_;
};

} // namespace zl
