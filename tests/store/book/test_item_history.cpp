/*
 * Tests item purchase history. HistoryPeriodRange turns a period and today into a date range.
 * CollectItemHistory lists an item's entries in that range, newest first, from the book's item
 * index, and EntryBeforeRange finds the entry just before it. ComputePurchaseStats folds purchases
 * into count, total, average, bottom and top prices with their one-based rows, savings and an
 * optional per-day buying rate. PurchaseCaptions turns those into eight texts. The fixture's
 * entries are worked by hand, and the standalone tests feed Purchase arrays directly, newest
 * first.
 */
#include "store/book/ItemHistory.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;  // 食料品, an expense item
constexpr std::int32_t kBread = 40001202; // 米・パン

using Captions = std::array<std::u16string, 8>;

// An item bought over two years at different prices and quantities, one of
// them an estimate and one dated in the future; the fixture's today is
// 2024-05-01.
class ItemHistoryTest : public test::NewBookTest {
protected:
    // Adds a user entry paid from cash and publishes it at once, so later history reads include
    // it.
    M_TAG* Add(PackedDate date, std::int32_t item, std::int32_t amount, std::int32_t quantity) {
        DvData data;
        data.date = date;
        data.itemId = item;
        data.accountId = cash->id;
        data.entryFlags = DvData::kByUser;
        data.quantity = quantity;
        data.amount = amount;
        M_TAG* entry = book.AddRecord(MakeEntry(data));
        book.PublishChanges();
        return entry;
    }
    // Ten entries, nine of them food. Leaving out the day-0 budget, eight food rows remain for all
    // periods, the estimate included.
    void AddHandWorkedItem() {
        Add(PackDate(2022, 6, 10), kFood, 300, 3);
        Add(PackDate(2023, 2, 1), kFood, 240, 2);
        Add(PackDate(2023, 2, 1), kBread, 999, 1); // another item on the same day
        Add(PackDate(2023, 11, 20), kFood, 90, 1);
        Add(PackDate(2024, 1, 15), kFood, 500, 4);
        Add(PackDate(2024, 3, 0), kFood, 20'000, 1); // a budget, no entry
        Add(PackDate(2024, 3, 10), kFood, 220, 2);
        Add(PackDate(2024, 4, 20), kFood, 150, 1);
        Add(PackDate(2024, 4, 25), kFood, 260, -2); // an estimate
        Add(PackDate(2024, 6, 1), kFood, 100, 1);
    }
    // before, when given, receives the entry just older than the range, or nullopt when there is
    // none.
    std::vector<Purchase> History(std::uint32_t period, std::optional<Purchase>* before = nullptr) {
        const HistoryRange range = HistoryPeriodRange(period, Today());
        std::vector<Purchase> purchases;
        for (M_TAG* entry : CollectItemHistory(book.ItemEntries(), kFood, range))
            purchases.push_back(PurchaseOf(*entry));
        if (before != nullptr) {
            M_TAG* previous = EntryBeforeRange(book.ItemEntries(), kFood, range);
            *before = previous ? std::optional(PurchaseOf(*previous)) : std::nullopt;
        }
        return purchases;
    }
    // What a walk over the whole book finds, newest first.
    std::vector<M_TAG*> WalkedHistory(std::int32_t item) {
        std::vector<M_TAG*> found;
        // The reference the index is checked against: a walk back from the record before the tail,
        // newest first. It keeps dated entries whose kind equals the item id.
        for (M_TAG* node = book.GetTailRecord()->prev; node != nullptr; node = node->prev)
            if (IsDatedEntry(*node) && node->kind == item)
                found.push_back(node);
        return found;
    }
};

// Expected figures for one period and price mode. Rows are one-based, counted from the newest.
struct PeriodCase {
    const char* name;
    std::uint32_t period;
    bool unitMode;
    std::size_t rows;
    std::int64_t count;
    double total;
    std::int64_t average;
    std::int32_t bottom, top;
    int bottomRow, topRow;
    double bottomSaving, averageSaving;
    Captions captions;
};

TEST_F(ItemHistoryTest, EveryFigureOfAHandWorkedItemForThreePeriods) {
    AddHandWorkedItem();
    // Unit prices for all periods: quantities 3+2+1+4+2+1+2+1 = 16, with the estimate's -2 counted
    // as 2. The total is 1,860 and 1860/16 = 116.25 gives 116. Unit prices run from 90 (the sixth
    // row) to 150 (the third row). Bottom saving is 1860 − 90×16 = 420. Average saving sums (price
    // − 116) × quantity over prices above 116: 8+36+34+28 = 106.
    const PeriodCase cases[] = {
        {"all, unit prices",
         HistoryPeriod::kAll,
         true,
         8,
         16,
         1860,
         116,
         90,
         150,
         6,
         3,
         420,
         106,
         {u"平均単価：116円", u"購入数量：16", u"底値単価：90円  (クリックして表示)",
          u"購入金額：1,860円", u"高値単価：150円  (クリックして表示)",
          u"推定購入数：0.6 /月　7.6 /年間", u"平均以下で購入した場合 106円お得",
          u"底値で購入した場合 420円お得"}},
        {"all, amounts",
         HistoryPeriod::kAll,
         false,
         8,
         8,
         1860,
         233,
         90,
         500,
         6,
         5,
         1140,
         368,
         {u"平均金額：233円", u"購入回数：8", u"底値金額：90円  (クリックして表示)",
          u"購入金額：1,860円", u"高値金額：500円  (クリックして表示)", u"推定購入数：--",
          u"平均以下で購入した場合 368円お得", u"底値で購入した場合 1,140円お得"}},
        {"this year",
         HistoryPeriod::kThisYear,
         true,
         5,
         10,
         1230,
         123,
         100,
         150,
         1,
         3,
         230,
         49,
         {u"平均単価：123円", u"購入数量：10", u"底値単価：100円  (クリックして表示)",
          u"購入金額：1,230円", u"高値単価：150円  (クリックして表示)",
          u"推定購入数：2.0 /月　23.8 /年間", u"平均以下で購入した場合 49円お得",
          u"底値で購入した場合 230円お得"}},
        // The one entry before the year lies more than 12 months back: no estimate.
        {"last year",
         HistoryPeriod::kLastYear,
         true,
         2,
         3,
         330,
         110,
         90,
         120,
         1,
         2,
         60,
         20,
         {u"平均単価：110円", u"購入数量：3", u"底値単価：90円  (クリックして表示)",
          u"購入金額：330円", u"高値単価：120円  (クリックして表示)", u"推定購入数：--",
          u"平均以下で購入した場合 20円お得", u"底値で購入した場合 60円お得"}},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Purchase> before;
        const std::vector<Purchase> history = History(c.period, &before);
        ASSERT_EQ(history.size(), c.rows);
        const PurchaseStats stats = ComputePurchaseStats(history, c.unitMode, before);
        // In amount mode the count is the 8 rows, and 1860/8 = 232.5 rounds to 233. Bottom saving
        // is 1860 − 90×8 = 1,140. Amounts above 233 give 67+7+267+27 = 368.
        EXPECT_EQ(stats.count, c.count);
        EXPECT_EQ(stats.total, c.total);
        EXPECT_EQ(stats.average, c.average);
        EXPECT_EQ(stats.bottom, c.bottom);
        EXPECT_EQ(stats.top, c.top);
        EXPECT_EQ(stats.bottomRow, c.bottomRow);
        EXPECT_EQ(stats.topRow, c.topRow);
        EXPECT_EQ(stats.bottomSaving, c.bottomSaving);
        EXPECT_EQ(stats.averageSaving, c.averageSaving);
        // The third argument is the history kind also given to HistoryTitle; 0 is purchases. The
        // last argument false asks for the figured captions.
        EXPECT_EQ(PurchaseCaptions(stats, c.unitMode, 0, false), c.captions);
    }
}

TEST_F(ItemHistoryTest, HistoryIsNewestFirstWithinThePeriodAndLeavesBudgetsOut) {
    AddHandWorkedItem();
    const std::vector<Purchase> all = History(HistoryPeriod::kAll);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front().date, PackDate(2024, 6, 1));
    EXPECT_EQ(all.back().date, PackDate(2022, 6, 10));
    // Three years back from 2024-05-01 reaches 2021-05-01; one year back
    // would leave out everything before 2023-05-01.
    EXPECT_EQ(History(HistoryPeriod::kThreeYears).size(), 8u);
    // A period of 12 keeps 2023-11-20 and the five 2024 entries.
    EXPECT_EQ(History(12).size(), 6u);
    const HistoryRange lastYear =
        HistoryPeriodRange(HistoryPeriod::kLastYear, PackDate(2025, 3, 1));
    // Last year is the calendar year before the given day, not the twelve months before it.
    EXPECT_EQ(lastYear.first, PackDate(2024, 1, 1));
    EXPECT_EQ(lastYear.last, PackDate(2024, 12, 31));
    const HistoryRange threeYears =
        HistoryPeriodRange(HistoryPeriod::kThreeYears, PackDate(2025, 3, 1));
    EXPECT_EQ(threeYears.first, PackDate(2022, 3, 1));
    // Three years starts on the same day three years earlier. It has no near upper bound, so
    // future-dated entries stay in.
    EXPECT_EQ(threeYears.last, PackDate(4000, 12, 31));
}

TEST_F(ItemHistoryTest, TheIndexFollowsAddsEditsMovesAndDeletes) {
    AddHandWorkedItem();
    ASSERT_EQ(History(HistoryPeriod::kAll).size(), 8u); // the index is made
    // A second food entry on a date that already has one.
    M_TAG* added = Add(PackDate(2024, 3, 10), kFood, 330, 3);
    M_TAG* moved = book.EditBuffers().AddEntry(
        nullptr,
        [&] {
            DvData body;
            body.date = PackDate(2023, 7, 7);
            body.itemId = kBread;
            body.accountId = cash->id;
            body.entryFlags = DvData::kByUser;
            body.quantity = 1;
            body.amount = 120;
            return body;
        }(),
        u"");
    ASSERT_NE(moved, nullptr);
    book.PublishChanges();
    // The bread entry becomes a food entry on another day.
    DvData body = *ReadEntryBody(moved);
    body.itemId = kFood;
    body.date = PackDate(2024, 2, 2);
    // The edit may hand back a different record, so moved takes the returned one.
    moved = book.EditBuffers().EditEntry(moved, body, nullptr);
    ASSERT_NE(moved, nullptr);
    book.PublishChanges();
    ASSERT_TRUE(book.EditBuffers().DeleteEntry(added));
    book.PublishChanges();
    const HistoryRange all = HistoryPeriodRange(HistoryPeriod::kAll, Today());
    // After an add, a move to another item and date, and a delete, the index lists must match a
    // full walk for both items.
    EXPECT_EQ(CollectItemHistory(book.ItemEntries(), kFood, all), WalkedHistory(kFood));
    EXPECT_EQ(CollectItemHistory(book.ItemEntries(), kBread, all), WalkedHistory(kBread));
    // Eight food rows plus the moved entry; the added one was deleted.
    EXPECT_EQ(CollectItemHistory(book.ItemEntries(), kFood, all).size(), 9u);
}

TEST(PurchaseStatsTest, AnItemWithNoEntriesShowsThePlainCaptions) {
    const PurchaseStats stats = ComputePurchaseStats({}, true, std::nullopt);
    EXPECT_EQ(stats.count, 0);
    const Captions plain = {u"平均価格", u"購入数量",   u"底値価格", u"購入金額",
                            u"高値価格", u"推定購入数", u"--",       u"--"};
    // With the last argument true, the captions are the plain labels and the savings show "--".
    EXPECT_EQ(PurchaseCaptions(stats, true, 0, true), plain);
}

TEST(PurchaseStatsTest, OnePurchaseHasNoSavingsAndNoEstimate) {
    const Purchase one[] = {{PackDate(2024, 3, 10), 220, 2}};
    // 220 for 2 gives a unit price of 110, which is average, bottom and top at once. With one day
    // and no earlier entry there is no rate.
    const PurchaseStats stats = ComputePurchaseStats(one, true, std::nullopt);
    EXPECT_EQ(stats.count, 2);
    EXPECT_EQ(stats.average, 110);
    EXPECT_EQ(stats.bottom, 110);
    EXPECT_EQ(stats.top, 110);
    EXPECT_EQ(stats.bottomSaving, 0);
    EXPECT_FALSE(stats.perDay);
    const Captions captions = PurchaseCaptions(stats, true, 0, false);
    EXPECT_EQ(captions[5], u"推定購入数：--");
    EXPECT_EQ(captions[6], u"--");
    EXPECT_EQ(captions[7], u"--");
}

TEST(PurchaseStatsTest, ARefundLowersTheCountAndNeverSetsAPriceOrASaving) {
    // 300 × 3, a refund of 400 for 2, 200 × 2.
    const Purchase history[] = {{PackDate(2024, 4, 1), 200, 2},
                                {PackDate(2024, 3, 1), -400, 2},
                                {PackDate(2024, 2, 1), 300, 3}};
    const PurchaseStats units = ComputePurchaseStats(history, true, std::nullopt);
    // Count 2 − 2 + 3 = 3 and total 200 − 400 + 300 = 100, so the average is 33. The bottom and
    // top are both 100, from 200/2 and 300/3.
    EXPECT_EQ(units.count, 3);
    EXPECT_EQ(units.total, 100);
    EXPECT_EQ(units.average, 33);
    EXPECT_EQ(units.bottom, 100);
    EXPECT_EQ(units.top, 100);
    EXPECT_EQ(units.averageSaving, (100 - 33) * 5); // the refund's 200 a unit is no purchase
    const PurchaseStats amounts = ComputePurchaseStats(history, false, std::nullopt);
    // By amounts, two purchases less one refund count as one, averaging 100.
    EXPECT_EQ(amounts.count, 1);
    EXPECT_EQ(amounts.average, 100);
    // Refunds above the purchases: nothing is left to average.
    const Purchase refunded[] = {{PackDate(2024, 3, 1), -300, 1}, {PackDate(2024, 2, 1), 100, 1}};
    const PurchaseStats none = ComputePurchaseStats(refunded, true, std::nullopt);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.average, 0);
    EXPECT_EQ(none.bottomSaving, 0);
}

TEST(PurchaseStatsTest, AShortHistoryLooksBackAYearForTheEstimate) {
    // Two purchases this year; the one before lies within 12 months of the newest.
    const Purchase history[] = {{PackDate(2024, 4, 1), 100, 1}, {PackDate(2024, 2, 1), 100, 2}};
    const Purchase before{PackDate(2023, 10, 1), 100, 1};
    const PurchaseStats stats = ComputePurchaseStats(history, true, before);
    ASSERT_TRUE(stats.perDay);
    // 2 (the newest day left out) + 1 before, over 2023-10-01..2024-04-01 (183 days).
    EXPECT_DOUBLE_EQ(*stats.perDay, 3.0 / 183);
    // More than 12 months before the newest purchase, so it can't extend the span.
    const Purchase tooOld{PackDate(2023, 3, 31), 100, 1};
    EXPECT_FALSE(ComputePurchaseStats(history, true, tooOld).perDay);
    // Four days over 90 days: the newest day's quantity is left out.
    const Purchase four[] = {{PackDate(2024, 3, 31), 100, 5},
                             {PackDate(2024, 3, 1), 100, 1},
                             {PackDate(2024, 2, 1), 100, 1},
                             {PackDate(2024, 1, 1), 100, 1}};
    const PurchaseStats rate = ComputePurchaseStats(four, true, std::nullopt);
    ASSERT_TRUE(rate.perDay);
    EXPECT_DOUBLE_EQ(*rate.perDay, 3.0 / 90);
    // At 3/90 a day, a year gives 3/90 × 365 = 12.17, shown as 12.2.
    EXPECT_EQ(PurchaseCaptions(rate, true, 0, false)[5], u"推定購入数：1.0 /月　12.2 /年間");
}

TEST(PurchaseStatsTest, RowTextsAndTitles) {
    EXPECT_EQ(HistoryAmountText({0, 1234, 1}), u"1,234  ");
    // An estimate, with negative quantity, shows its amount in parentheses and no unit price.
    EXPECT_EQ(HistoryAmountText({0, 1234, -2}), u"(1,234)");
    EXPECT_EQ(HistoryUnitText({0, 1234, -2}), u"-- ");
    // A quantity above 1 shows the unit price with the quantity; a quantity of 1 shows the amount
    // alone.
    EXPECT_EQ(HistoryUnitText({0, 300, 3}), u"100 ×3");
    EXPECT_EQ(HistoryUnitText({0, 1500, 1}), u"1,500");
    EXPECT_EQ(HistoryTitle(u"牛乳", 0), u" 牛乳の購入履歴");
    EXPECT_EQ(HistoryTitle(u"給与", 1), u" 給与の入金履歴");
    EXPECT_EQ(HistoryTitle(u"普通預金", 2), u" 普通預金への振替履歴");
    const PurchaseStats income = ComputePurchaseStats(
        std::vector<Purchase>{{PackDate(2024, 4, 25), 300'000, 1}}, true, std::nullopt);
    // For kind 1 the fourth caption shows the total amount.
    EXPECT_EQ(PurchaseCaptions(income, true, 1, false)[3], u"合計金額：300,000円");
}

} // namespace
} // namespace zl
