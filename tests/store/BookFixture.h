#pragma once

#include "lib/MFile.h"
#include "store/BookRecords.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace zl::test {

constexpr std::int32_t kBase = 808;
constexpr std::int32_t kRecordSize = 64;

// A book file of 808 zero bytes (header and block) with an empty index.
struct BookFile {
    TempDir dir;
    std::u16string path = dir.File(u"book.dvb");
    MFILE file;

    BookFile() {
        WriteFileBytes(path, std::string(kBase, '\0'));
        file.Open(MString(path), MFILE::kReadWrite | MFILE::kShareDenyNone);
    }
    std::string Bytes() { return ReadFileBytes(path); }
};

// A body whose first word is the kind, the rest a pattern.
inline std::vector<std::uint8_t> BodyOf(std::int32_t kind, std::uint8_t fill = 0x11) {
    std::vector<std::uint8_t> body(kRecordSize, fill);
    for (int i = 0; i < 4; ++i)
        body[i] = static_cast<std::uint8_t>(kind >> (8 * i));
    return body;
}

} // namespace zl::test
