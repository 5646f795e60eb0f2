/*
 * Tests NativeFile against a scratch folder: whether a second open coexists with a first under
 * each access and share pairing, that Create fails on a file another handle holds without changing
 * it, the error for a missing file, the injected write-fault plan, and the per-file write tally.
 * Each test builds its own files in a TempDir.
 */
#include "platform/NativeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zl::platform {
namespace {

TEST(NativeFile, ShareModesHoldBetweenOpens) {
    test::TempDir dir;
    const auto path = dir.File(u"book.dvb");
    NativeFile creator;
    ASSERT_TRUE(creator.Create(path));
    creator.Close();

    struct Case {
        FileAccess firstAccess;
        FileShare firstShare;
        FileAccess secondAccess;
        FileShare secondShare;
        bool secondOpens;
    };
    // The second open succeeds only where neither share mode denies the other handle's access. For
    // example, Read with DenyWrite first blocks a ReadWrite second, but Read with DenyNone first
    // lets a ReadWrite with DenyWrite second through.
    const Case cases[] = {
        {FileAccess::ReadWrite, FileShare::DenyWrite, FileAccess::ReadWrite, FileShare::DenyWrite,
         false},
        {FileAccess::ReadWrite, FileShare::DenyWrite, FileAccess::Read, FileShare::DenyNone, true},
        {FileAccess::Read, FileShare::DenyNone, FileAccess::ReadWrite, FileShare::DenyWrite, true},
        {FileAccess::Read, FileShare::DenyWrite, FileAccess::ReadWrite, FileShare::DenyNone, false},
        {FileAccess::ReadWrite, FileShare::Exclusive, FileAccess::Read, FileShare::DenyNone, false},
        {FileAccess::Read, FileShare::DenyNone, FileAccess::Read, FileShare::DenyNone, true},
    };
    for (const auto& c : cases) {
        // Both handles are declared inside the loop, so each case starts from fresh objects.
        NativeFile first, second;
        ASSERT_TRUE(first.Open(path, c.firstAccess, c.firstShare));
        EXPECT_EQ(second.Open(path, c.secondAccess, c.secondShare), c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(second.LastError(), FileError::SharingViolation);
        }
    }
}

TEST(NativeFile, CreateLeavesAHeldFileUntouched) {
    test::TempDir dir;
    const auto path = dir.File(u"tree.dvf");
    ASSERT_TRUE(test::WriteFileBytes(path, "keep"));
    NativeFile holder;
    ASSERT_TRUE(holder.Open(path, FileAccess::ReadWrite, FileShare::DenyWrite));
    NativeFile other;
    EXPECT_FALSE(other.Create(path));
    EXPECT_EQ(other.LastError(), FileError::SharingViolation);
    EXPECT_EQ(test::ReadFileBytes(path), "keep");
}

TEST(NativeFile, MissingFileIsErrorTwo) {
    test::TempDir dir;
    NativeFile f;
    EXPECT_FALSE(f.Open(dir.File(u"none"), FileAccess::Read, FileShare::DenyNone));
    EXPECT_EQ(f.LastError(), FileError::NotFound);
}

TEST(NativeFile, InjectedWriteFaults) {
    test::TempDir dir;
    NativeFile f;
    ASSERT_TRUE(f.Create(dir.File(u"x")));
    // As the three writes show, the plan's first field picks which coming write is hit, counting
    // from 1. With {2, true, false}, the writes return 4, then 2, then 4.
    SetWriteFaultPlan({2, true, false});
    EXPECT_EQ(f.Write("abcd", 4), 4);
    EXPECT_EQ(f.Write("abcd", 4), 2); // short write
    EXPECT_EQ(f.Write("abcd", 4), 4);
    SetWriteFaultPlan({1, false, true});
    EXPECT_EQ(f.Write("abcd", 4), -1);
    EXPECT_EQ(f.LastError(), FileError::DiskFull);
    EXPECT_EQ(f.Write("abcd", 4), -1); // a full disk stays full
    // Once the plan is cleared, a write returns its full count even after the disk-full failures.
    ClearWriteFaultPlan();
    EXPECT_EQ(f.Write("abcd", 4), 4);
}

// Writes and copies inside the system count under the file they reach, a
// file renamed over a path counts as itself, and nothing counts while off.
TEST(NativeFile, WriteTallyCountsBytesByFile) {
    test::TempDir dir;
    const auto book = dir.File(u"book.dvb");
    const auto copy = dir.File(u"book.$$$");
    const auto fresh = dir.File(u"book.~tmp");
    NativeFile a, b, c;
    ASSERT_TRUE(a.Create(book));
    ASSERT_TRUE(b.Create(copy));
    ASSERT_TRUE(c.Create(fresh));
    EXPECT_EQ(a.Write("before", 6), 6); // not counted: off
    StartCountingWrites();
    EXPECT_EQ(a.Write("abcdefgh", 8), 8);
    // The 14 bytes copied are "before" (6) plus "abcdefgh" (8). They count under the copy's path
    // only, so the book still reads 8.
    EXPECT_EQ(b.CopyRangeFrom(a, 0, 14), 14);
    EXPECT_EQ(c.Write("xyz", 3), 3);
    EXPECT_EQ(BytesWrittenTo(book), 8);
    EXPECT_EQ(BytesWrittenTo(copy), 14);
    c.Close();
    std::filesystem::rename(std::filesystem::path(fresh), std::filesystem::path(copy));
    // After the rename, the copy's path reports fresh's 3 bytes, replacing the 14 copied into the
    // old file.
    EXPECT_EQ(BytesWrittenTo(copy), 3);
    StopCountingWrites();
    EXPECT_EQ(a.Write("after", 5), 5);
    EXPECT_EQ(BytesWrittenTo(book), 8);
    StartCountingWrites();
    // Starting again resets the tally, so the book's earlier 8 bytes read as 0.
    EXPECT_EQ(BytesWrittenTo(book), 0);
    EXPECT_EQ(BytesWrittenTo(dir.File(u"none")), 0);
    StopCountingWrites();
}

} // namespace
} // namespace zl::platform
