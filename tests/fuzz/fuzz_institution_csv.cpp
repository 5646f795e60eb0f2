// Feeds arbitrary bytes to the institution CSV reader: the first byte picks a
// built-in layout and the encoding.
#include "import/StatementReaders.h"
#include "store/book/Institutions.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto institutions = zl::BuiltInInstitutions();
    const zl::InstitutionRecord layout = institutions[data[0] % institutions.size()].Record();
    zl::ByteStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const zl::StatementRead read = zl::ReadInstitutionCsv(stream, layout, (data[0] >> 4) % 4);
    for (const zl::StatementRow& row : read.rows) {
        if (row.data.State == zl::BankData::kMarked && (row.data.Date == 0 || row.data.Amount == 0))
            __builtin_trap();
    }
    (void)zl::StatementFaultList(read);
    return 0;
}
