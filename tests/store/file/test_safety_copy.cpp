/*
 * Tests the safety copy: the path it is kept at, the check that a file holds a whole book, copying
 * a book so the target is replaced all at once or not at all, and patching an existing copy with
 * only the ranges a save wrote. BookImage builds the byte images by hand, and the tests index them
 * with bodies starting at offset 808 and the index head straight after the bodies. The platform's
 * write-fault plan makes a chosen write fail, and each test clears it before checking the result.
 */
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "platform/NativeFile.h"
#include "store/file/FileMoves.h"
#include "store/file/SafetyCopy.h"
#include "store/format/BookHeader.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

// A book of `count` zero bodies with its index head and node records.
std::string BookImage(std::int32_t count, bool saveInProgress = false) {
    // Bodies are 64 bytes each, so a book of count records has its index head at 808 + 64 * count;
    // for two records that is 936.
    BookHeader h;
    h.SetRecordSize(64);
    h.SetRecordCount(count);
    h.SetSaveInProgress(saveInProgress);
    std::string bytes(h.Bytes().begin(), h.Bytes().end());
    bytes.append(412, '\0');
    bytes.append(static_cast<std::size_t>(count) * 64, '\x11');
    std::array<std::uint8_t, 20> head{};
    // Index head: a marker of all ones at offset 4 and the record count at offset 8, followed by
    // one 24-byte node record per body.
    PutU32(head, 4, 0xFFFFFFFFu);
    PutI32(head, 8, count);
    bytes.append(head.begin(), head.end());
    bytes.append(static_cast<std::size_t>(count) * 24, '\0');
    return bytes;
}

TEST(SafetyCopy, PathReplacesTheExtension) {
    EXPECT_EQ(SafetyCopyPath(u"/h/家計簿.dvb"), u"/h/家計簿.$$$");
    EXPECT_EQ(SafetyCopyPath(u"/h/a.b/book"), u"/h/a.b/book.$$$");
}

TEST(SafetyCopy, WholeBookTable) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        bool whole;
    };
    std::string badMarker = BookImage(2);
    // For two records the index head starts at 808 + 128, so +4 lands on the marker here and +8 on
    // the count in the next case.
    badMarker[808 + 128 + 4] = 0;
    std::string otherCount = BookImage(2);
    otherCount[808 + 128 + 8] = 3;
    std::string badText = BookImage(1);
    // Byte 50 lies inside the header, so the file no longer reads as this format.
    badText[50] = 'X';
    const std::string good = BookImage(2);
    const Case cases[] = {
        {"good", good, true},
        {"empty book", BookImage(0), true},
        {"save cut short", BookImage(2, true), false},
        {"index marker missing", badMarker, false},
        {"index count differs", otherCount, false},
        {"index cut off", good.substr(0, good.size() - 1), false},
        {"header torn", good.substr(0, 200), false},
        {"other format", badText, false},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same path, so each check sees only its own bytes.
        const std::u16string path = dir.File(u"b.dvb");
        ASSERT_TRUE(test::WriteFileBytes(path, c.bytes));
        EXPECT_EQ(IsWholeBookAt(path), c.whole) << c.what;
    }
}

TEST(SafetyCopy, AtomicCopyKeepsTheTargetWhenTheDiskFails) {
    test::TempDir dir;
    const std::u16string source = dir.File(u"a.dvb");
    const std::u16string target = dir.File(u"a.$$$");
    const std::string image = BookImage(3);
    ASSERT_TRUE(test::WriteFileBytes(source, image));
    ASSERT_TRUE(test::WriteFileBytes(target, "old copy"));
    // A refused write and a short one must each leave the old target and no temporary beside it.
    for (bool shortWrite : {false, true}) {
        platform::SetWriteFaultPlan({.failAtWrite = 1, .shortWrite = shortWrite});
        EXPECT_FALSE(CopyFileAtomically(source, target));
        platform::ClearWriteFaultPlan();
        EXPECT_EQ(test::ReadFileBytes(target), "old copy");
        EXPECT_FALSE(FileExistsMString(MString(target + u".~tmp")));
    }
    EXPECT_TRUE(CopyFileAtomically(source, target));
    EXPECT_EQ(test::ReadFileBytes(target), image);
}

TEST(SafetyCopy, UpdateCopiesTheWrittenRangesAndTheLength) {
    test::TempDir dir;
    const std::u16string bookPath = dir.File(u"a.dvb");
    const std::u16string copyPath = dir.File(u"a.$$$");
    ASSERT_TRUE(test::WriteFileBytes(copyPath, BookImage(2)));
    std::string grown = BookImage(3);
    // Slot 1's body starts at 808 + 64, and the copy holds only two records, so the update must
    // also grow it to three.
    grown[808 + 64 + 5] = 'Z'; // a changed body in slot 1
    ASSERT_TRUE(test::WriteFileBytes(bookPath, grown));
    MFILE book;
    ASSERT_TRUE(book.Open(MString(bookPath), MFILE::kReadWrite | MFILE::kShareDenyWrite));
    const std::int64_t indexAt = 808 + 3 * 64;
    // Covers slots 1 and 2 (128 bytes) plus the index head with three 24-byte node records. Slot 0
    // is unchanged, so copying these ranges and the length reproduces the book.
    const ByteRange written[] = {{808 + 64, 128}, {indexAt, 20 + 3 * 24}};
    EXPECT_TRUE(UpdateSafetyCopy(book, copyPath, written));
    EXPECT_EQ(test::ReadFileBytes(copyPath), grown);

    // A failing disk leaves the copy marked as cut short, so it is never trusted.
    grown[808 + 5] = 'Y';
    ASSERT_TRUE(book.Seek(808 + 5) == 808 + 5 && book.WriteAll("Y", 1));
    // The second write fails, so the patch stops part way through.
    platform::SetWriteFaultPlan({.failAtWrite = 2});
    const ByteRange slot0[] = {{808, 64}};
    EXPECT_FALSE(UpdateSafetyCopy(book, copyPath, slot0));
    platform::ClearWriteFaultPlan();
    EXPECT_FALSE(IsWholeBookAt(copyPath));
    EXPECT_FALSE(UpdateSafetyCopy(book, copyPath, slot0))
        << "a copy that is not whole is not patched";
    book.CloseHandle();
}

} // namespace
} // namespace zl
