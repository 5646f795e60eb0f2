// Loads arbitrary bytes as an item-name tree file. Whatever loads is written
// under a new name, and that file loads and writes back to the same bytes.
#include "lib/Tree.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {
// The file's bytes without the serial counter (header word 60), which counts
// the nodes made since loading, dropped ones included.
std::string Contents(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() >= 64)
        bytes.replace(60, 4, 4, '\0');
    return bytes;
}

int CountNodes(zl::Tree& tree) {
    int count = 0;
    for (zl::TNode* node = tree.Iterate(true); node != nullptr; node = tree.Iterate(false))
        ++count;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zl::fuzz::Harness harness;
    harness.Put("items.dvf", data, size);
    zl::Tree tree;
    if (!tree.Load(zl::MString(harness.File("items.dvf")), false))
        return 0;
    const int nodes = CountNodes(tree);
    const std::u16string first = harness.File("first.dvf");
    const std::u16string second = harness.File("second.dvf");
    if (!tree.WriteFile(zl::MString(first)))
        __builtin_trap();
    zl::Tree again;
    if (!again.Load(zl::MString(first), false) || CountNodes(again) > nodes ||
        !again.WriteFile(zl::MString(second)) || Contents(first) != Contents(second))
        __builtin_trap();
    // Saving in place writes the same tree.
    if (!tree.Save(nullptr))
        __builtin_trap();
    tree.Clear();
    zl::Tree inPlace;
    if (!inPlace.Load(zl::MString(harness.File("items.dvf")), false) ||
        CountNodes(inPlace) != CountNodes(again))
        __builtin_trap();
    return 0;
}
