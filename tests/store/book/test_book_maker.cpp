/*
 * Runs the book-making tool as a separate process and checks what it writes. One test opens the
 * book and counts its accounts, shops, entries, card payments, fixed charges and diary records. A
 * second loads only the file's records by kind, opens and saves the book, then compares the counts
 * again. A third makes two books for one fixed day and compares their bytes. The last checks that
 * bad argument lists fail.
 */
#include "lib/MString.h"
#include "store/book/dzCargo.h"
#include "store/file/Cargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace zl {
namespace {

// The shell runs the command named by ZL_MAKE_BOOK with stderr discarded, so the failures
// RefusesBadArguments expects print nothing; std::system's status is returned, and zero counts as
// success.
int RunMakeBook(const std::string& arguments) {
    return std::system((std::string(ZL_MAKE_BOOK) + " " + arguments + " 2>/dev/null").c_str());
}

TEST(MakeBook, WritesABookThatOpensWithItsParts) {
    test::TempDir dir;
    const std::filesystem::path book = std::filesystem::path(dir.File(u"made/book.dvb"));
    // The output path is wrapped in single quotes so the shell keeps it as one argument.
    ASSERT_EQ(RunMakeBook("--entries 3000 --out '" + book.string() + "'"), 0);
    // Besides the book, the tool must write an item-name file in the same folder.
    ASSERT_TRUE(std::filesystem::exists(book.parent_path() / u"dv品名ファイル.dvf"));

    dzCARGO opened;
    ASSERT_EQ(opened.Open(MString(book.u16string())), 1);
    ASSERT_TRUE(opened.LoadBook());
    EXPECT_EQ(opened.Accounts().AccountCount(), 5);
    EXPECT_GE(opened.Shops().ShopArray().size(), 12u);

    int entries = 0, withMemo = 0, onCards = 0, payments = 0, estimates = 0, fixed = 0, diary = 0;
    PackedDate first = 0, last = 0;
    const std::int32_t card = opened.Accounts().Accounts()[2]->id;
    const std::int32_t secondCard = opened.Accounts().Accounts()[4]->id;
    // A card account's value is its item, and records of that kind are counted apart from ordinary
    // entries.
    const std::int32_t cardItems[] = {opened.Accounts().Accounts()[2]->value,
                                      opened.Accounts().Accounts()[4]->value};
    for (M_TAG* node = opened.Records().Head()->next;
         node != nullptr && node != opened.GetTailRecord(); node = node->next) {
        // Freed records stay in the chain and are skipped.
        if (node->IsFree())
            continue;
        // Fixed charges and diary records are counted before the ledger filter below, which drops
        // them.
        if (node->kind == RecordKind::FixedCharge)
            ++fixed;
        if (node->kind == RecordKind::Diary)
            ++diary;
        if (!IsLedgerKind(node->kind))
            continue;
        const DvData body = DvData::FromBytes(std::span<const std::uint8_t, DvData::kSize>(
            ReadRecordBody(node).data(), DvData::kSize));
        if (node->kind == cardItems[0] || node->kind == cardItems[1]) {
            // Card-item records are split by the sign of their quantity: negative ones count as
            // estimates, the rest as payments.
            ++(body.quantity < 0 ? estimates : payments);
            continue;
        }
        ++entries;
        withMemo += body.memoId != 0 && !opened.GetString(body.memoId).empty();
        onCards += body.accountId == card || body.accountId == secondCard;
        // first keeps the date of the first entry in chain order; last is overwritten each time,
        // so it ends on the last one.
        if (first == 0)
            first = body.date;
        last = body.date;
    }
    EXPECT_EQ(entries, 3000);
    EXPECT_EQ(withMemo, 1000);
    EXPECT_GT(onCards, 500);
    EXPECT_GE(DateYear(last) - DateYear(first), 10);
    // Two cards, twelve months, twenty years: more than 480 payment records.
    EXPECT_GT(payments, 2 * 12 * 20); // two cards paid each month
    EXPECT_EQ(estimates, 2);          // the last month's, by the book's own rule
    EXPECT_EQ(fixed, 4);
    EXPECT_GT(diary, 300); // Sundays with entries (one day in three here)
    opened.Close();
}

// Counts of the live records by kind, as the file holds them.
std::map<std::int32_t, int> RecordKinds(const std::filesystem::path& book) {
    // A plain CARGO loads only the records, without the book built on them; on failure the map
    // comes back empty, which the second test's ASSERT_FALSE catches.
    CARGO file;
    std::map<std::int32_t, int> kinds;
    if (file.Open(MString(book.u16string())) != 1 || !file.LoadRecords())
        return kinds;
    // Unlike the walk above, this one runs to nullptr without stopping at a tail record.
    for (M_TAG* node = file.Records().Head()->next; node != nullptr; node = node->next)
        if (!node->IsFree())
            ++kinds[node->kind];
    file.Close();
    return kinds;
}

TEST(MakeBook, WritesWhatTheProgramWouldAfterOpeningAndSaving) {
    test::TempDir dir;
    test::Responder responder;
    const std::filesystem::path book = std::filesystem::path(dir.File(u"book.dvb"));
    ASSERT_EQ(RunMakeBook("--entries 300 --out '" + book.string() + "'"), 0);
    const std::map<std::int32_t, int> made = RecordKinds(book);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.count(RecordKind::Anchor) ? made.at(RecordKind::Anchor) : 0, 1);

    {
        dzCARGO opened;
        ASSERT_EQ(opened.Open(MString(book.u16string())), 1);
        ASSERT_TRUE(opened.LoadBook());
        ASSERT_TRUE(opened.SaveBook(false));
        opened.Close();
    }
    EXPECT_EQ(RecordKinds(book), made);
}

// With the day given, two runs write the same bytes: what makes the books of
// two builds comparable.
TEST(MakeBook, WritesTheSameBytesOnTheSameDay) {
    test::TempDir dir;
    std::string books[2];
    for (int run = 0; run < 2; ++run) {
        const std::filesystem::path book =
            std::filesystem::path(dir.File(run == 0 ? u"first/book.dvb" : u"second/book.dvb"));
        // --at fixes the day, and each run writes into its own folder.
        ASSERT_EQ(RunMakeBook("--entries 500 --at 20240601 --out '" + book.string() + "'"), 0);
        books[run] = test::ReadFileBytes(book.u16string());
    }
    ASSERT_FALSE(books[0].empty());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both files.
    EXPECT_TRUE(books[0] == books[1]);
}

TEST(MakeBook, RefusesBadArguments) {
    // Lists with a missing value, a non-number, a missing --out or --entries, a negative count, an
    // unknown option, month 13 and a seven-digit date must all fail.
    for (const char* arguments :
         {"", "--entries", "--entries x --out b.dvb", "--entries 10", "--out b.dvb",
          "--entries -5 --out b.dvb", "--size 10 --out b.dvb",
          "--entries 10 --at 20241301 --out b.dvb", "--entries 10 --at 2024061 --out b.dvb"})
        EXPECT_NE(RunMakeBook(arguments), 0) << arguments;
}

} // namespace
} // namespace zl
