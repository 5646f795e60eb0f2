#pragma once

#include "lib/MFile.h"
#include "platform/Clock.h"
#include "store/records/BookRecords.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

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

// A folder with the paths of a book and its safety copy, and a fixed clock.
class BookFolderTest : public ::testing::Test {
protected:
    TempDir dir;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string book = dir.File(u"家計簿.dvb");
    std::u16string safety = dir.File(u"家計簿.$$$");
};

} // namespace zl::test
