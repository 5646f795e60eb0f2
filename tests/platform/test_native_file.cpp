#include "platform/NativeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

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
    SetWriteFaultPlan({2, true, false});
    EXPECT_EQ(f.Write("abcd", 4), 4);
    EXPECT_EQ(f.Write("abcd", 4), 2); // short write
    EXPECT_EQ(f.Write("abcd", 4), 4);
    SetWriteFaultPlan({1, false, true});
    EXPECT_EQ(f.Write("abcd", 4), -1);
    EXPECT_EQ(f.LastError(), FileError::DiskFull);
    EXPECT_EQ(f.Write("abcd", 4), -1); // a full disk stays full
    ClearWriteFaultPlan();
    EXPECT_EQ(f.Write("abcd", 4), 4);
}

} // namespace
} // namespace zl::platform
