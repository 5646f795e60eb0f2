// Feeds arbitrary bytes to the card-history reader: the first byte picks the
// encoding.
#include "import/StatementReaders.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    zl::ByteStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const zl::StatementRead read = zl::ReadEMoneyHistory(stream, data[0] % 4);
    for (const zl::StatementRow& row : read.rows) {
        if (row.data.Amount < 0)
            __builtin_trap();
    }
    (void)zl::StatementFaultList(read);
    return 0;
}
