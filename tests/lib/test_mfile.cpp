/*
 * Tests MFILE's file access: open and create results, the error it keeps, read, seek and skip
 * positions, write failures, and sharing between processes. BookHeldByAnotherProcess starts this
 * same test binary again, filtered to ChildHoldsBook. It passes the book path and a ready-file
 * path through the environment. The child opens the book refusing other writers and then writes
 * the ready file, while the parent polls for that file with WaitForFile before trying its own
 * opens. Write failures are forced through the platform write-fault plan, which is cleared before
 * the test ends.
 */
#include "lib/MFile.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace zl {
namespace {
using platform::FileError::AccessDenied;
using platform::FileError::NotFound;
using platform::FileError::SharingViolation;

// Read-write access that refuses other writers; the child holds the book this way, and a second
// open in this mode must fail while it does.
constexpr int kBookMode = MFILE::kReadWrite | MFILE::kShareDenyWrite;
// Read-only access that shares with everyone, so it succeeds even while another handle refuses
// writers.
constexpr int kReadAnyway = MFILE::kRead | MFILE::kShareDenyNone;

// The environment values that make the child test hold a book.
constexpr const char* kHoldBookEnv = "ZL_TEST_HOLD_BOOK";
// Unset in a normal run, which makes ChildHoldsBook skip itself.
constexpr const char* kReadyFileEnv = "ZL_TEST_READY_FILE";

TEST(MFILE, FailureValuesAndKeptError) {
    test::TempDir dir;
    const std::u16string path = dir.File(u"book.dvb");
    MFILE f;
    // A failed open records the cause in LastError and leaves the path empty, unlike CloseHandle
    // below, which keeps it.
    EXPECT_FALSE(f.Open(path, kReadAnyway));
    EXPECT_EQ(f.LastError(), NotFound);
    EXPECT_TRUE(f.Path().IsEmpty());

    ASSERT_TRUE(f.Create(path));
    EXPECT_FALSE(f.ReadOnly());
    EXPECT_TRUE(f.WriteAll("abcdef", 6));
    // Seek returns the new position; from 2 in six bytes, a read of 8 yields the 4 bytes left.
    EXPECT_EQ(f.Seek(2), 2);
    char buffer[8] = {};
    EXPECT_EQ(f.Read(buffer, 8), 4);
    EXPECT_EQ(f.Read(buffer, 8), 0); // the end is not a failure
    // A negative position fails with -1; its error code is saved to show it survives the next call
    // that succeeds.
    EXPECT_EQ(f.Seek(-1), -1);
    const std::uint32_t seekError = f.LastError();
    EXPECT_NE(seekError, 0u);
    // Skip is relative to the current position, still 6 after the failed seek: 6 - 2 = 4.
    EXPECT_EQ(f.Skip(-2), 4);
    EXPECT_EQ(f.LastError(), seekError); // kept until the next failure
    f.CloseHandle();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Path().Str(), path);
    // Reading through a closed handle fails with -1.
    EXPECT_EQ(f.Read(buffer, 1), -1);

    MFILE reader;
    ASSERT_TRUE(reader.Open(path, kReadAnyway));
    EXPECT_TRUE(reader.ReadOnly());
    // Writing through a read-only handle fails with AccessDenied and leaves the file's bytes
    // unchanged.
    EXPECT_EQ(reader.Write("x", 1), -1);
    EXPECT_EQ(reader.LastError(), AccessDenied);
    EXPECT_FALSE(reader.WriteAll("x", 1));
    EXPECT_EQ(test::ReadFileBytes(path), "abcdef");

    MFILE writer;
    ASSERT_TRUE(writer.Open(path, MFILE::kWrite | MFILE::kShareDenyNone));
    // Write-only access does not count as read-only.
    EXPECT_FALSE(writer.ReadOnly());
}

TEST(MFILE, ShortWriteIsNotSuccess) {
    test::TempDir dir;
    MFILE f;
    ASSERT_TRUE(f.Create(dir.File(u"x")));
    // Under this fault plan WriteAll must report failure rather than treat a partial write as
    // done.
    platform::SetWriteFaultPlan({1, true, false});
    EXPECT_FALSE(f.WriteAll("abcd", 4));
    // Under this plan Write itself returns -1, and LastError reports DiskFull.
    platform::SetWriteFaultPlan({1, false, true});
    EXPECT_EQ(f.Write("abcd", 4), -1);
    EXPECT_EQ(f.LastError(), platform::FileError::DiskFull);
    // Clearing the plan keeps it from reaching later tests; once the plan is set only EXPECT
    // checks follow, which do not return early, so this line is reached.
    platform::ClearWriteFaultPlan();
}

// Run only as the child of BookHeldByAnotherProcess: holds the book open for
// writing until it is killed (or a minute has passed, should the parent die).
TEST(MFILE, ChildHoldsBook) {
    const char* book = std::getenv(kHoldBookEnv);
    const char* ready = std::getenv(kReadyFileEnv);
    // Without both variables set by the parent this is an ordinary run, so the test skips.
    if (book == nullptr || ready == nullptr)
        GTEST_SKIP() << "runs as a child process only";
    MFILE f;
    ASSERT_TRUE(f.Open(test::U16(book), kBookMode));
    // The ready file is written only after the open succeeds, so once the parent sees it the book
    // is already held.
    ASSERT_TRUE(test::WriteFileBytes(test::U16(ready), "ready"));
    // The sleep keeps the handle open until the parent kills this process.
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

bool WaitForFile(const std::u16string& path) {
    // Polls up to 200 times at 50 ms intervals, about ten seconds, until the ready file reads back
    // non-empty.
    for (int i = 0; i < 200; ++i) {
        if (!test::ReadFileBytes(path).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(MFILE, BookHeldByAnotherProcess) {
    test::TempDir dir;
    // A non-ASCII book name, so the path must pass intact through the environment into the child.
    const std::u16string book = dir.File(u"ユーザーの通帳.dvb");
    const std::u16string ready = dir.File(u"ready");
    ASSERT_TRUE(test::WriteFileBytes(book, "book"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHoldBookEnv), QString::fromStdU16String(book));
    env.insert(QString::fromLatin1(kReadyFileEnv), QString::fromStdU16String(ready));
    // The child's own temporary home goes with our folder when it is killed.
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdU16String(dir.Path()));
    child.setProcessEnvironment(env);
    // ZL_TEST_BINARY is started with a filter, so the child runs only ChildHoldsBook.
    child.start(QStringLiteral(ZL_TEST_BINARY),
                {QStringLiteral("--gtest_filter=MFILE.ChildHoldsBook")});
    ASSERT_TRUE(child.waitForStarted());
    // On timeout, the child's output is printed with the failure.
    ASSERT_TRUE(WaitForFile(ready)) << child.readAllStandardOutput().toStdString();

    MFILE writer;
    // While the child holds the book and refuses writers, both opening for writing and creating
    // fail with SharingViolation.
    EXPECT_FALSE(writer.Open(book, kBookMode));
    EXPECT_EQ(writer.LastError(), SharingViolation);
    EXPECT_FALSE(writer.Create(book));
    EXPECT_EQ(writer.LastError(), SharingViolation);
    MFILE reader;
    // A shared read-only open is still allowed.
    EXPECT_TRUE(reader.Open(book, kReadAnyway));
    EXPECT_TRUE(reader.ReadOnly());
    reader.CloseHandle();

    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // After the child dies its handle is gone, so the same open succeeds; the unchanged content
    // shows the refused Create did not truncate the book.
    EXPECT_TRUE(writer.Open(book, kBookMode)) << writer.LastError();
    EXPECT_EQ(test::ReadFileBytes(book), "book");
}

} // namespace
} // namespace zl
