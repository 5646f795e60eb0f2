// Feeds arbitrary text to the OFX statement reader.
#include "import/StatementReaders.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zl::StatementRead read =
        zl::ReadOfxText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const zl::StatementRow& row : read.rows) {
        // Amounts are magnitudes within the limit; a sound row has a real day.
        if (row.data.Amount < 0 || (row.data.State == zl::BankData::kMarked && row.data.Date == 0))
            __builtin_trap();
    }
    (void)zl::StatementFaultMessage(read.result, read.errorPlace);
    return 0;
}
