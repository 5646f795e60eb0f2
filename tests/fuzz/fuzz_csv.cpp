// Feeds arbitrary bytes to the record reader in every default encoding.
#include "lib/Csv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int defaultEncoding = data[0] % 6;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    zl::ByteStream stream(bytes);
    zl::CWord reader;
    std::size_t total = 0;
    bool raw = (data[0] & 0x80) != 0;
    while (true) {
        if (raw) {
            if (!reader.ReadRawLine(stream, defaultEncoding)) {
                break;
            }
        } else if (!reader.ReadLine(stream, defaultEncoding)) {
            break;
        }
        raw = false;
        for (int i = -1; i <= reader.Count(); ++i) {
            total += reader.Field(i).size();
        }
    }
    // Every field lies inside its line: never more text out than bytes in.
    if (total > size) {
        __builtin_trap();
    }
    return 0;
}
