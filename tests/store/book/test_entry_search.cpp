/*
 * Checks FindEntries and SearchEntries against a book of seven entries whose matches were worked
 * out by hand. The fixture adds the entries in SetUp and keeps them in e, so that results can be
 * compared as entry numbers in date order. Table-driven tests go through memo, shop, account,
 * amount, category and date words in the New, Add and Narrow modes. Later tests change the book
 * between searches, through hidden flags, deletions, edits, memo changes and a save and reopen,
 * and check that each search sees the book as it is at that moment.
 */
#include "store/book/EntrySearch.h"

#include "lib/Tree.h"
#include "store/book/ListTbl.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;        // 食料品, under 食費
constexpr std::int32_t kEatingOut = 40001210;   // 外食, under 食費
constexpr std::int32_t kVegetables = 40001203;  // 野菜・果物, under 食費
constexpr std::int32_t kElectricity = 40001401; // 電気代
constexpr std::int32_t kSalary = 40001101;      // 給与
constexpr std::int32_t kTrain = 40001701;       // 電車・バス

// A book worked out by hand, today 2024-05-01, the calendar year its
// fiscal year and the month ends closing the months:
//   E1 2023-06-10 食料品      1,000  現金支払            "特売の卵"
//   E2 2023-12-24 外食        3,000  メインの金融機関    "クリスマス"
//   E3 2024-04-05 電気代      5,000  メインの金融機関
//   E4 2024-04-20 野菜・果物    800  現金支払  角の八百屋
//   E5 2024-05-01 食料品      1,000  現金支払            "特売"
//   E6 2024-05-02 給与      300,000  メインの金融機関
//   E7 2024-05-03 電車・バス  1,200  現金支払            "1000円チャージ"
class EntrySearchTest : public test::NewBookTest {
protected:
    // Slot 0 stays null after SetUp so a test can put an extra entry there; an entry not held in e
    // maps to 8 in Numbers.
    std::array<M_TAG*, 8> e{}; // e[1]..e[7]

    void SetUp() override {
        NewBookTest::SetUp();
        // With the fiscal year starting in January and closing day 0, each month and year word
        // covers a plain calendar month or year counted from the current date.
        book.GetViewSettings().fiscalStartMonth = 1;
        book.GetViewSettings().closingDay = 0;
        book.SetCurrentDate(PackDate(2024, 5, 1));
        // E4 gets this shop and no memo, so the 八百屋 query can only reach E4 through the shop's
        // name.
        M_TAG* shop = book.Shops().CreateShopOrTag(RecordKind::Shop, u"角の八百屋");
        ASSERT_NE(shop, nullptr);
        e[1] = Add(PackDate(2023, 6, 10), kFood, 1000, cash, u"特売の卵");
        e[2] = Add(PackDate(2023, 12, 24), kEatingOut, 3000, bank, u"クリスマス");
        e[3] = Add(PackDate(2024, 4, 5), kElectricity, 5000, bank);
        e[4] = Add(PackDate(2024, 4, 20), kVegetables, 800, cash, u"", shop);
        e[5] = Add(PackDate(2024, 5, 1), kFood, 1000, cash, u"特売");
        e[6] = Add(PackDate(2024, 5, 2), kSalary, 300000, bank);
        e[7] = Add(PackDate(2024, 5, 3), kTrain, 1200, cash, u"1000円チャージ");
        for (std::size_t i = 1; i < e.size(); ++i)
            ASSERT_NE(e[i], nullptr);
    }

    // Every entry is made by the user with quantity 1; shopId 0 stands for no shop.
    M_TAG* Add(PackedDate date, std::int32_t item, std::int32_t amount, const M_TAG* account,
               std::u16string_view memo = u"", const M_TAG* shop = nullptr) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = account->id;
        body.shopId = shop != nullptr ? shop->id : 0;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        return book.Ledger().AddEntry(nullptr, body, memo, true);
    }

    // The numbers of the entries found, in order.
    std::vector<int> Numbers(const std::vector<M_TAG*>& entries) const {
        std::vector<int> numbers;
        for (const M_TAG* entry : entries)
            numbers.push_back(static_cast<int>(std::find(e.begin(), e.end(), entry) - e.begin()));
        return numbers;
    }
    // The list is read from position 1 to Count(), so positions start at 1 here.
    std::vector<int> Numbers(const ListTbl& list) const {
        std::vector<M_TAG*> entries;
        for (int i = 1; i <= list.Count(); ++i)
            entries.push_back(list.Get(i));
        return Numbers(entries);
    }
    // Each number must be an index of e from 0 to 7.
    ListTbl ListOf(std::initializer_list<int> numbers) const {
        ListTbl list;
        for (const int n : numbers)
            list.Add(e[static_cast<std::size_t>(n)]);
        return list;
    }
};

// shown is built into the current list for every mode; label is the title the result is expected
// to carry.
struct Query {
    std::u16string text;
    SearchMode mode;
    std::vector<int> shown; // the list the add and narrow modes work on
    std::u16string label;
    std::vector<int> found;
};

TEST_F(EntrySearchTest, EachQueryFindsTheEntriesWorkedOutByHand) {
    // Results come in date order. 1000 in New mode matches E1 and E5 by amount and E7 by its memo.
    // 食 matches 食料品 and 外食 but not 野菜・果物, because only an item's own name is searched. A number in
    // Add or Narrow mode ignores the shown list: Add takes every amount of at least 1000, and
    // Narrow takes amounts of at most 1000 plus E7 by its memo. 99999999999 is larger than any
    // int32 amount, so it matches nothing. A blank query finds nothing in New mode and returns the
    // shown list unchanged in Add mode.
    const std::vector<Query> queries{
        {u"特売", SearchMode::New, {}, u"特売", {1, 5}},            // memo word
        {u"八百屋", SearchMode::New, {}, u"八百屋", {4}},           // shop
        {u"金融機関", SearchMode::New, {}, u"金融機関", {2, 3, 6}}, // account
        {u"1000", SearchMode::New, {}, u"1000", {1, 5, 7}},         // amount, or in a memo
        {u"今月", SearchMode::New, {}, u"今月", {5, 6, 7}},
        {u"前年", SearchMode::New, {}, u"前年", {1, 2}},
        {u"去年 特売", SearchMode::New, {}, u"去年 特売", {1}},
        {u"食費", SearchMode::New, {}, u"食費", {1, 2, 4, 5}}, // a whole category
        {u"食", SearchMode::New, {}, u"食", {1, 2, 5}},        // own texts only
        {u"今月　食費", SearchMode::New, {}, u"今月　食費", {5}},
        {u"電気 クリスマス", SearchMode::New, {}, u"電気 クリスマス", {2, 3}}, // two words
        {u"電気", SearchMode::Add, {1, 5}, u"電気", {1, 3, 5}},
        {u"特売", SearchMode::Narrow, {1, 2, 4, 5}, u"特売", {1, 5}},
        {u"特売", SearchMode::Add, {1, 5}, u"特売", {1, 5}},          // added once
        {u"1000", SearchMode::Add, {4}, u"1000", {1, 2, 3, 5, 6, 7}}, // at least, whole book
        {u"1000", SearchMode::Narrow, {2}, u"1000", {1, 4, 5, 7}},    // at most, whole book
        {u"前月", SearchMode::Narrow, {1, 3, 5}, u"前月", {3}},
        {u"今月", SearchMode::Add, {1, 3}, u"今月", {1, 3, 5, 6, 7}}, // the shown list kept whole
        {u"99999999999", SearchMode::New, {}, u"99999999999", {}},    // no amount, no overflow
        {u"　 ", SearchMode::New, {}, u"　 ", {}},
        {u"　 ", SearchMode::Add, {2, 4}, u"　 ", {2, 4}},
        {u"見つからない", SearchMode::New, {}, u"見つからない", {}},
    };
    for (const Query& q : queries) {
        // Each query gets a fresh current list, so no result carries over into the next query.
        ListTbl current;
        for (const int n : q.shown)
            current.Add(e[static_cast<std::size_t>(n)]);
        const std::optional<EntrySearchResult> result = FindEntries(book, q.text, q.mode, &current);
        ASSERT_TRUE(result.has_value()) << static_cast<int>(q.mode);
        EXPECT_EQ(result->label, q.label) << static_cast<int>(q.mode);
        // The query's position in the table is found by subtracting the address of the table's
        // first element.
        EXPECT_EQ(Numbers(result->entries), q.found)
            << "mode " << static_cast<int>(q.mode) << " query #" << (&q - queries.data());
    }
}

TEST_F(EntrySearchTest, AHiddenEntryOfTheShownListIsNotInIt) {
    ListTbl shown = ListOf({1, 5});
    // A hidden entry is dropped even though it is in the shown list; the flag is cleared again
    // after the check.
    e[5]->SetFlag(kTagHidden, true);
    const auto result = FindEntries(book, u"特売", SearchMode::Narrow, &shown);
    EXPECT_EQ(Numbers(result->entries), (std::vector<int>{1}));
    e[5]->SetFlag(kTagHidden, false);
}

struct DatedQuery {
    PackedDate current;
    std::u16string text;
    std::u16string label;
    std::vector<int> found;
};

// The date words follow the book's current date; the label names the
// period once that date is not today.
TEST_F(EntrySearchTest, DateWordsFollowTheCurrentDate) {
    // Traces with current date 2024-04-15: 今月 is April, labelled 4月, and finds E3 and E4. 先月 食費 is
    // March, and no entry falls in it. On 2023-12-31 the label carries the year, because that year
    // is not the year of today. 昨年 on 2025-02-01 means the year 2024, and within it 電気 finds only
    // E3.
    const std::vector<DatedQuery> queries{
        {PackDate(2024, 5, 1), u"今月", u"今月", {5, 6, 7}},
        {PackDate(2024, 4, 15), u"今月", u"4月", {3, 4}},
        {PackDate(2024, 4, 15), u"先月 食費", u"3月", {}},
        {PackDate(2023, 12, 31), u"今月", u"'23年12月", {2}},
        {PackDate(2024, 5, 1), u"前月", u"前月", {3, 4}},
        {PackDate(2024, 5, 1), u"今年", u"今年", {3, 4, 5, 6, 7}},
        {PackDate(2023, 7, 1), u"今年", u"2023年", {1, 2}},
        {PackDate(2025, 2, 1), u"昨年 電気", u"2024年", {3}},
    };
    for (const DatedQuery& q : queries) {
        book.SetCurrentDate(q.current);
        const auto result = FindEntries(book, q.text, SearchMode::New, nullptr);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->label, q.label) << "query #" << (&q - queries.data());
        EXPECT_EQ(Numbers(result->entries), q.found) << "query #" << (&q - queries.data());
    }
}

TEST_F(EntrySearchTest, AFiscalYearFromAprilIsTheYearOfTheDateWords) {
    // Today, 2024-05-01, falls in the year from 2024-04 to 2025-03. That puts E3, dated
    // 2024-04-05, in 今年, while E1 and E2 fall in 前年.
    book.GetViewSettings().fiscalStartMonth = 4;
    // 2023-04 .. 2024-03, then 2024-04 .. 2025-03.
    EXPECT_EQ(Numbers(FindEntries(book, u"前年", SearchMode::New, nullptr)->entries),
              (std::vector<int>{1, 2}));
    EXPECT_EQ(Numbers(FindEntries(book, u"今年", SearchMode::New, nullptr)->entries),
              (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST_F(EntrySearchTest, DeletedEntriesAreNotFound) {
    ASSERT_TRUE(book.Ledger().DeleteEntry(e[1], false));
    ASSERT_TRUE(book.Ledger().DeleteEntry(e[5], false));
    // Both entries that held 特売 are gone, so nothing is found; 1000 then still finds E7 through
    // its memo.
    EXPECT_TRUE(FindEntries(book, u"特売", SearchMode::New, nullptr)->entries.empty());
    EXPECT_EQ(Numbers(FindEntries(book, u"1000", SearchMode::New, nullptr)->entries),
              (std::vector<int>{7}));
}

// The entries kept for the searches follow every edit made between them.
TEST_F(EntrySearchTest, EditsBetweenSearchesAreSeenByTheNext) {
    const auto found = [&](std::u16string_view text) {
        return Numbers(FindEntries(book, text, SearchMode::New, nullptr)->entries);
    };
    ASSERT_EQ(found(u"1000"), (std::vector<int>{1, 5, 7}));
    // The new entry, dated 2024-01-15, sorts between E1 and E5.
    e[0] = Add(PackDate(2024, 1, 15), kTrain, 1000, cash);
    EXPECT_EQ(found(u"1000"), (std::vector<int>{1, 0, 5, 7}));
    ASSERT_TRUE(book.Ledger().DeleteEntry(e[5], false));
    // Cleared so the deleted entry's pointer no longer maps to number 5.
    e[5] = nullptr;
    EXPECT_EQ(found(u"1000"), (std::vector<int>{1, 0, 7}));
    // A new amount, a new item and a new date.
    DvData body = *ReadEntryBody(e[3]);
    body.amount = 1000;
    // E3's new amount of 1000 brings it into the 1000 results at its old date.
    ASSERT_NE(book.Ledger().ApplyEntryEdit(e[3], body, nullptr), nullptr);
    EXPECT_EQ(found(u"1000"), (std::vector<int>{1, 0, 3, 7}));
    body.itemId = kFood;
    ASSERT_NE(book.Ledger().ApplyEntryEdit(e[3], body, nullptr), nullptr);
    EXPECT_EQ(found(u"食料品"), (std::vector<int>{1, 3}));
    // Moving E3 to 2023-01-02 puts it ahead of E1 and brings it into 前年, which is the year 2023.
    body.date = PackDate(2023, 1, 2);
    ASSERT_NE(book.Ledger().ApplyEntryEdit(e[3], body, nullptr), nullptr);
    EXPECT_EQ(found(u"食料品"), (std::vector<int>{3, 1}));
    EXPECT_EQ(found(u"前年"), (std::vector<int>{3, 1, 2}));
}

TEST_F(EntrySearchTest, AMemoChangedSinceIsSearchedByItsNewText) {
    ASSERT_EQ(Numbers(FindEntries(book, u"特売", SearchMode::New, nullptr)->entries),
              (std::vector<int>{1, 5}));
    // E3 gains 特売 and E1 loses it; the next search must use both new texts.
    ASSERT_NE(book.Ledger().SetEntryMemo(e[3], u"夏の特売"), nullptr);
    ASSERT_NE(book.Ledger().SetEntryMemo(e[1], u"卵"), nullptr);
    EXPECT_EQ(Numbers(FindEntries(book, u"特売", SearchMode::New, nullptr)->entries),
              (std::vector<int>{3, 5}));
    // An entry made after the searches is found by its memo too.
    e[0] = Add(PackDate(2024, 5, 5), kFood, 300, cash, u"週末特売");
    EXPECT_EQ(Numbers(FindEntries(book, u"特売", SearchMode::New, nullptr)->entries),
              (std::vector<int>{3, 5, 0}));
}

TEST_F(EntrySearchTest, TheSameSearchesAfterAReopen) {
    dzCARGO reopened;
    // The reopened book does not hold the fixture's pointers, so entries are checked by their sort
    // key, which holds the date. The current date is set again on the reopened book.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen(reopened));
    reopened.SetCurrentDate(PackDate(2024, 5, 1));
    const auto memo = FindEntries(reopened, u"特売", SearchMode::New, nullptr);
    const auto account = FindEntries(reopened, u"金融機関", SearchMode::New, nullptr);
    ASSERT_EQ(memo->entries.size(), 2u);
    EXPECT_EQ(static_cast<PackedDate>(memo->entries[0]->sortKey), PackDate(2023, 6, 10));
    EXPECT_EQ(static_cast<PackedDate>(memo->entries[1]->sortKey), PackDate(2024, 5, 1));
    EXPECT_EQ(account->entries.size(), 3u);
    reopened.Close();
}

// After a reopen the memo texts come from one pass over the bodies and the
// entries left on disk are taken at the index's word; an entry whose memo
// or body was changed since is found by what it holds now.
TEST_F(EntrySearchTest, MemoChangesAfterAReopenAreSearchedByTheirNewText) {
    // A memo longer than one record holds, its word in the record after.
    ASSERT_NE(Add(PackDate(2024, 5, 6), kFood, 100, cash, std::u16string(40, u'あ') + u"特売"),
              nullptr);
    dzCARGO reopened;
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen(reopened));
    reopened.SetCurrentDate(PackDate(2024, 5, 1));
    auto dates = [&](std::u16string_view text) {
        const std::optional<EntrySearchResult> result =
            FindEntries(reopened, text, SearchMode::New, nullptr);
        std::vector<PackedDate> found;
        for (const M_TAG* entry : result->entries)
            found.push_back(static_cast<PackedDate>(entry->sortKey));
        return found;
    };
    // Starts from the record that FirstWithKey returns for the date and follows next to the first
    // dated entry. Each date in this book has only one entry.
    auto entryOf = [&](PackedDate date) {
        for (M_TAG* node = reopened.Records().FirstWithKey(AsSortKey(date)); node != nullptr;
             node = node->next)
            if (IsDatedEntry(*node))
                return node;
        return static_cast<M_TAG*>(nullptr);
    };
    M_TAG* june = entryOf(PackDate(2023, 6, 10));
    M_TAG* may = entryOf(PackDate(2024, 5, 1));
    ASSERT_NE(june, nullptr);
    ASSERT_NE(may, nullptr);
    // E1's memo on disk still holds 特売, but its new text 卵 must win.
    ASSERT_NE(reopened.Ledger().SetEntryMemo(june, u"卵"), nullptr);
    DvData body = ReadEntryBody(may).value();
    body.date = PackDate(2024, 5, 4); // a body write that keeps the memo
    ASSERT_NE(reopened.Ledger().ApplyEntryEdit(may, body, nullptr), nullptr);
    // E5 is found at its new date, and the long memo is found by the word stored in its second
    // record.
    EXPECT_EQ(dates(u"特売"),
              (std::vector<PackedDate>{PackDate(2024, 5, 4), PackDate(2024, 5, 6)}));
    EXPECT_EQ(dates(u"卵"), (std::vector<PackedDate>{PackDate(2023, 6, 10)}));
    EXPECT_EQ(dates(u"クリスマス"), (std::vector<PackedDate>{PackDate(2023, 12, 24)}));
    reopened.Close();
}

TEST_F(EntrySearchTest, SearchEntriesKeepsTheResultInTheBookUnderItsLabel) {
    // An empty text gives no list, and nothing is stored in the book.
    EXPECT_EQ(SearchEntries(book, u"", SearchMode::New, nullptr), nullptr);
    EXPECT_EQ(book.Ledger().SearchListCount(), 0u);
    book.SetCurrentDate(PackDate(2024, 4, 15));
    ListTbl* list = SearchEntries(book, u"今月", SearchMode::New, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(book.Ledger().SearchListCount(), 1u);
    EXPECT_EQ(book.Ledger().SearchList(0), list);
    EXPECT_EQ(book.Ledger().SearchTitle(0), u"4月");
    EXPECT_EQ(Numbers(*list), (std::vector<int>{3, 4}));
    // The sum covers E3 and E4, 5000 + 800.
    EXPECT_EQ(list->ExpenseSum(), 5800);
    // Nothing of the search reaches the record index.
    for (std::size_t i = 1; i < e.size(); ++i)
        EXPECT_EQ(e[i]->flags & kTagSearchHit, 0);
}

} // namespace
} // namespace zl
