/*
 * Checks dated backups of a book: the name each backup gets, how many backups stay as days go by,
 * and that pruning leaves other books' files alone. A fixed clock sets the day before each
 * `MakeDatedBackupOf`, and `ListDatedBackups` reports which backups remain, oldest first. Book
 * names holding `*`, `?` or brackets must still prune only their own backups.
 */
#include "platform/Clock.h"
#include "store/Backups.h"
#include "lib/FilePaths.h"
#include "store/FileMoves.h"
#include "tests/support/TestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace zl {
namespace {

TEST(DatedBackups, Name) {
    // The name is "~", the book's name without folder or extension, "~", then two-digit year,
    // month and day, then ".bak": 2024-05-01 gives 240501.
    EXPECT_EQ(DatedBackupName(u"/h/ユーザーの通帳.dvb", 2024, 5, 1), u"~ユーザーの通帳~240501.bak");
    // Backslashes also end the folder part, and only the year's last two digits are kept, so 2100
    // gives "00".
    EXPECT_EQ(DatedBackupName(u"C:\\x\\b.dvb", 2100, 12, 31), u"~b~001231.bak");
}

TEST(DatedBackups, NineDaysKeepEightAndOneADay) {
    test::TempDir dir;
    const std::u16string book = dir.File(u"b.dvb");
    const std::u16string folder = dir.File(u"tvBackup");
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    for (int day = 1; day <= 9; ++day) {
        clock.Set(platform::MakeLocalTime(2024, 5, day));
        ASSERT_TRUE(test::WriteFileBytes(book, "day " + std::to_string(day)));
        ASSERT_TRUE(MakeDatedBackupOf(book));
    }
    std::vector<std::u16string> names = ListDatedBackups(folder, book);
    ASSERT_EQ(names.size(), 8u);
    // Nine days made nine backups; the oldest, 240501, went, and eight remain.
    EXPECT_EQ(names.front(), u"~b~240502.bak");
    EXPECT_EQ(names.back(), u"~b~240509.bak");

    ASSERT_TRUE(test::WriteFileBytes(book, "day 9, later"));
    // A second backup on the same day replaces that day's file instead of adding one, so the count
    // stays eight and the file holds the later bytes.
    ASSERT_TRUE(MakeDatedBackupOf(book));
    EXPECT_EQ(ListDatedBackups(folder, book).size(), 8u);
    EXPECT_EQ(test::ReadFileBytes(folder + u"/~b~240509.bak"), "day 9, later");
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
    // Each name holds a wildcard character, so pruning has to match it literally and not as a
    // pattern.
    for (const char16_t* book : {u"a*.dvb", u"[a].dvb", u"a?.dvb"}) {
        platform::FixedClock clock(platform::MakeLocalTime(2024, 6, 1));
        ASSERT_TRUE(test::WriteFileBytes(dir.File(book), "book"));
        for (int day = 1; day <= 10; ++day) {
            clock.Set(platform::MakeLocalTime(2024, 6, day));
            ASSERT_TRUE(MakeDatedBackupOf(dir.File(book)));
        }
        // Ten daily backups per book leave eight.
        EXPECT_EQ(ListDatedBackups(folder, dir.File(book)).size(), 8u);
    }
    // None of the look-alike names may have been pruned along with a book's backups.
    for (const auto& name : others)
        EXPECT_TRUE(FileExistsMString(MString(folder + u"/" + name))) << test::Utf8(name);
}

} // namespace
} // namespace zl
