#include "lib/PackedDate.h"
#include "platform/Clock.h"
#include "store/book/EntrySearch.h"
#include "store/book/ListTbl.h"
#include "store/book/MonthSums.h"
#include "store/book/dzCargo.h"
#include "tests/support/TestSupport.h"
#include "tools/BookMaker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zl {
namespace {

// What the first page and a search see of an opened book.
struct Seen {
    std::vector<std::map<std::int32_t, double>> byItem;
    std::vector<std::map<std::int32_t, double>> byAccount;
    std::vector<double> balances;
    int memoHits = 0;
    bool operator==(const Seen&) const = default;
};

Seen OpenAndLook(const std::u16string& path, std::size_t parts) {
    Seen seen;
    dzCARGO book;
    EXPECT_EQ(book.Open(MString(path)), 1);
    book.Records().SetPartsOfAPass(parts);
    EXPECT_TRUE(book.LoadBook());
    MonthSums& sums = book.Totals().Sums();
    EXPECT_TRUE(sums.Refresh(book.Records()));
    for (int year = 2000; year <= 2025; year += 3) {
        const LedgerSums before =
            sums.BeforeMonth(MonthSums::MonthKeyOf(AsSortKey(PackDate(year, 5, 1))));
        seen.byItem.emplace_back(before.byItem.begin(), before.byItem.end());
        seen.byAccount.emplace_back(before.byAccount.begin(), before.byAccount.end());
        for (M_TAG* account : book.Accounts().Accounts())
            seen.balances.push_back(
                book.Totals().GetAccountBalance(account->value, PackDate(year, 5, 17)));
    }
    if (const ListTbl* found = SearchEntries(book, u"特売", SearchMode::New, nullptr))
        seen.memoHits = found->Count();
    book.Close();
    return seen;
}

// The load reads the index and the bodies in parts side by side on a large
// book: what it builds is what a reading in one part builds.
TEST(LoadInParts, AGeneratedBookLoadsAlikeInOneAndInSeveralParts) {
    test::TempDir dir;
    const std::u16string path = dir.File(u"家計簿.dvb");
    ASSERT_EQ(BookMaker::MakeBookFile(path, 20000), "");
    const Seen whole = OpenAndLook(path, 1);
    EXPECT_GT(whole.memoHits, 0);
    EXPECT_FALSE(whole.byItem.back().empty());
    for (const std::size_t parts : {3u, 4u}) {
        SCOPED_TRACE(parts);
        EXPECT_TRUE(OpenAndLook(path, parts) == whole);
    }
}

// Opening and closing a book writes nothing it did not hold: the file keeps
// its size and its records over opens on the day it was made and later days,
// read in one part or in several.
TEST(LoadInParts, OpensAndClosesLeaveTheBookAsItWas) {
    test::TempDir dir;
    const std::u16string path = dir.File(u"家計簿.dvb");
    {
        platform::FixedClock clock(platform::MakeLocalTime(2026, 12, 15, 23, 54));
        ASSERT_EQ(BookMaker::MakeBookFile(path, 3000), "");
    }
    const std::uintmax_t size = std::filesystem::file_size(test::Utf8(path));
    auto openAndClose = [&](std::size_t parts) {
        dzCARGO book;
        EXPECT_EQ(book.Open(MString(path)), 1);
        book.Records().SetPartsOfAPass(parts);
        EXPECT_TRUE(book.LoadBook());
        const std::int32_t slots = book.Records().SlotCount();
        book.Close();
        return slots;
    };
    const struct {
        int day;
        std::size_t parts;
    } opens[] = {{15, 1}, {15, 3}, {16, 3}, {16, 1}, {31, 4}};
    std::int32_t slots = -1;
    for (const auto& open : opens) {
        SCOPED_TRACE(open.day);
        SCOPED_TRACE(open.parts);
        platform::FixedClock clock(platform::MakeLocalTime(2026, 12, open.day, 23, 58));
        const std::int32_t now = openAndClose(open.parts);
        EXPECT_TRUE(slots < 0 || now == slots);
        slots = now;
        EXPECT_EQ(std::filesystem::file_size(test::Utf8(path)), size);
    }
}

} // namespace
} // namespace zl
