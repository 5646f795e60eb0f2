// Feeds arbitrary bytes to the whole-book text reader's checks: every line
// is split, dated and numbered, and the first fault names a line of the input.
#include "store/book/TextImport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string fault = zl::CheckBookText(bytes);
    // A fault always names its line.
    if (!fault.empty() && fault.find(u"行目") == std::u16string::npos) {
        __builtin_trap();
    }
    return 0;
}
