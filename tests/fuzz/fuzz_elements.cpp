// Feeds arbitrary bytes to the element reader and walks what it builds.
#include "lib/Tree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zl::Tree tree;
    tree.SetElementSource(text);
    const zl::TNode* start = tree.ParseTagText("OFX");
    if (start == nullptr && tree.Root()->HasChildren())
        __builtin_trap();
    if (tree.ElementError() != 0 && tree.ElementError() != -1)
        __builtin_trap();
    // Names and values keep to the limit, and values never grow: no more
    // value bytes out than bytes in.
    std::size_t total = 0;
    for (const zl::TNode* n = tree.FirstTopNode(); n != nullptr;) {
        if (n->ByteText().size() > zl::Tree::kLongestElementText ||
            static_cast<std::size_t>(n->Text().Length()) > zl::Tree::kLongestElementText)
            __builtin_trap();
        total += n->ByteText().size();
        n = n->FirstChild() != nullptr ? n->FirstChild() : zl::Tree::NextAfterSubtree(n);
    }
    if (total > size)
        __builtin_trap();
    return 0;
}
