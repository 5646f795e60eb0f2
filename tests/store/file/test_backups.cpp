/*
 * Tests dated backups of a book file: the backup name built from a path and a date, which backups
 * the tvBackup folder beside the book keeps, progress reports during the copy, and what stays on
 * disk when writes fail. Each test moves a fixed clock so that MakeDatedBackupOf stamps a known
 * day. It then checks the folder through ListDatedBackups and the file bytes. The write-fault plan
 * is global, so each test clears it right after the one call it aims at.
 */
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "store/file/Backups.h"
#include "store/file/FileMoves.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zl {
namespace {

// A backup each day from May 1st, the book holding "day <n>" on day n.
void BackUpDaily(const std::u16string& book, platform::FixedClock& clock, int days) {
    // Setting the clock before each write gives each backup that day's name, and rewriting the
    // book first lets a test tell backups apart by content: the day 3 backup holds "day 3".
    for (int day = 1; day <= days; ++day) {
        clock.Set(platform::MakeLocalTime(2024, 5, day));
        ASSERT_TRUE(test::WriteFileBytes(book, "day " + std::to_string(day)));
        ASSERT_TRUE(MakeDatedBackupOf(book));
    }
}

TEST(DatedBackups, Name) {
    // The name keeps only the file stem without folder or extension, wrapped in tildes, plus a
    // two-digit year, month and day: 2024-05-01 gives 240501.
    EXPECT_EQ(DatedBackupName(u"/h/ユーザーの通帳.dvb", 2024, 5, 1), u"~ユーザーの通帳~240501.bak");
    // Backslash folders are stripped too, and 2100 shows as 00, so only the last two digits of the
    // year are kept.
    EXPECT_EQ(DatedBackupName(u"C:\\x\\b.dvb", 2100, 12, 31), u"~b~001231.bak");
}

TEST(DatedBackups, NineDaysKeepEightAndOneADay) {
    test::TempDir dir;
    const std::u16string book = dir.File(u"b.dvb");
    const std::u16string folder = dir.File(u"tvBackup");
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    BackUpDaily(book, clock, 9);
    std::vector<std::u16string> names = ListDatedBackups(folder, book);
    // Nine daily backups leave eight: the day 1 file is the one removed, and the list runs in
    // ascending order from 240502 to 240509.
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names.front(), u"~b~240502.bak");
    EXPECT_EQ(names.back(), u"~b~240509.bak");

    ASSERT_TRUE(test::WriteFileBytes(book, "day 9, later"));
    // A second backup on the same day replaces that day's file instead of adding a ninth, so the
    // count stays eight and the newest content wins.
    ASSERT_TRUE(MakeDatedBackupOf(book));
    EXPECT_EQ(ListDatedBackups(folder, book).size(), 8u);
    EXPECT_EQ(test::ReadFileBytes(folder + u"/~b~240509.bak"), "day 9, later");
}

// A book of more than one copied part tells each part, the last one whole;
// a progress that asks to stop does not cut the backup short.
TEST(DatedBackups, ProgressIsToldEveryPartAndCannotCutTheCopy) {
    test::TempDir dir;
    const std::u16string book = dir.File(u"b.dvb");
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    // 16 MiB plus 5 bytes, so the copy is one full 16 MiB part and a 5-byte tail.
    const std::string bytes((std::size_t{16} << 20) + 5, 'x');
    ASSERT_TRUE(test::WriteFileBytes(book, bytes));
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    ASSERT_TRUE(MakeDatedBackupOf(book, [&](std::int64_t done, std::int64_t total) {
        told.emplace_back(done, total);
        // Returning false on every call does not stop the backup; it still completes and returns
        // true.
        return false;
    }));
    const auto size = static_cast<std::int64_t>(bytes.size());
    // One report per part: 16777216 of 16777221 bytes, then 16777221 of 16777221.
    EXPECT_EQ(told, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                        {std::int64_t{16} << 20, size}, {size, size}}));
    EXPECT_EQ(test::ReadFileBytes(dir.File(u"tvBackup/~b~240501.bak")), bytes);
}

TEST(DatedBackups, CleanUpTouchesOnlyThisBooksBackups) {
    test::TempDir dir;
    const std::u16string folder = dir.File(u"tvBackup");
    // Names a wildcard form of the books below would match.
    const std::u16string others[] = {u"~a~240101.bak", u"~ab~240101.bak", u"~a-x~240101.bak",
                                     u"~ab~2401011.bak", u"~a?~24010x.bak"};
    std::filesystem::create_directories(std::filesystem::path(folder));
    for (const auto& name : others)
        ASSERT_TRUE(test::WriteFileBytes(folder + u"/" + name, "other"));
    // Book names holding *, [ ] and ?, so a pattern built from the name would also reach the other
    // files above.
    for (const char16_t* book : {u"a*.dvb", u"[a].dvb", u"a?.dvb"}) {
        platform::FixedClock clock(platform::MakeLocalTime(2024, 6, 1));
        ASSERT_TRUE(test::WriteFileBytes(dir.File(book), "book"));
        for (int day = 1; day <= 10; ++day) {
            clock.Set(platform::MakeLocalTime(2024, 6, day));
            ASSERT_TRUE(MakeDatedBackupOf(dir.File(book)));
        }
        // Ten daily backups per book trim to eight, counting only that book's own backups.
        EXPECT_EQ(ListDatedBackups(folder, dir.File(book)).size(), 8u);
    }
    for (const auto& name : others)
        EXPECT_TRUE(FileExistsMString(MString(folder + u"/" + name))) << test::Utf8(name);
}

// A book of more than one copy chunk, so a backup takes several writes.
TEST(DatedBackups, AFailingDiskKeepsEveryBackupAsItWas) {
    test::TempDir dir;
    const std::u16string book = dir.File(u"b.dvb");
    const std::u16string folder = dir.File(u"tvBackup");
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    BackUpDaily(book, clock, 8);
    // Eight backups, days 1 to 8, already exist, so a successful day 9 backup would remove day 1;
    // each failure below must leave it.
    clock.Set(platform::MakeLocalTime(2024, 5, 9));
    const std::string big((3 << 20) / 2, 'b');
    ASSERT_TRUE(test::WriteFileBytes(book, big));
    const auto names = ListDatedBackups(folder, book);
    // Fails each write number in turn, once outright and once as a short write, until a plan whose
    // write is never reached shows the backup needs fewer writes; the bound of 10 ends the loop if
    // that never happens.
    for (int failAt = 1;; ++failAt) {
        ASSERT_LT(failAt, 10);
        for (bool shortWrite : {false, true}) {
            platform::SetWriteFaultPlan({.failAtWrite = failAt, .shortWrite = shortWrite});
            const bool made = MakeDatedBackupOf(book);
            // A plan still pending means the backup finished before it reached write failAt.
            const bool reached = !platform::WriteFaultPending();
            platform::ClearWriteFaultPlan();
            if (!reached) {
                ASSERT_TRUE(made);
                EXPECT_EQ(test::ReadFileBytes(folder + u"/~b~240509.bak"), big);
                return;
            }
            EXPECT_FALSE(made) << "write " << failAt;
            // After any failure the list matches the one taken before the attempts, and day 1
            // keeps its bytes.
            EXPECT_EQ(ListDatedBackups(folder, book), names)
                << "nothing cleaned up, nothing half made";
            EXPECT_EQ(test::ReadFileBytes(folder + u"/~b~240501.bak"), "day 1");
            EXPECT_EQ(
                std::distance(std::filesystem::directory_iterator(std::filesystem::path(folder)),
                              std::filesystem::directory_iterator()),
                8)
                << "no temporary file stays";
        }
    }
}

} // namespace
} // namespace zl
