/*
 * Tests the book's totals: monthly, daily, budget and period sums that fill a slot array per
 * item-tree node, account balances before a moment, unit prices, and lowest and latest purchase
 * prices. The fixture adds a savings account to the new-book fixture and has helpers for entries
 * and budgets. AddHandBook builds a small book whose sums are worked out by hand. Each Sum pass
 * writes slots that GetNodeTotals reads back, and a later pass drops the blocks of the one before.
 * Balance tests call GetAccountBalance directly, after edits too, and check it against a plain sum
 * on a random book.
 */
#include "lib/ByteOrder.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace zl {
namespace {

constexpr std::int32_t kFoodGroup = 40001200;   // 食費
constexpr std::int32_t kFood = 40001201;        // 食料品, an expense item
constexpr std::int32_t kBread = 40001202;       // 米・パン
constexpr std::int32_t kVegetables = 40001203;  // 野菜・果物
constexpr std::int32_t kSalary = 40001101;      // 給与, an income item
constexpr std::int32_t kTimeDeposit = 40002601; // 定期預金, below the savings group

PackedDate Day(int year, int month, int day) {
    return PackDate(year, month, day);
}
// A moment of a day: time code 100 + hour * 12.
PackedDate At(int year, int month, int day, int hour) {
    return PackDate(year, month, day) | static_cast<PackedDate>(100 + hour * 12);
}

// A new book with a time-deposit savings account besides its three.
class TotalsTest : public test::NewBookTest {
protected:
    // Created in SetUp; entries made with kTimeDeposit as their item land in this account.
    M_TAG* savings = nullptr;

    void SetUp() override {
        NewBookTest::SetUp();
        savings = book.Accounts().CreateAccount(u"定期", RecordKind::SavingsAccount, kTimeDeposit,
                                                nullptr, nullptr);
        ASSERT_NE(savings, nullptr);
        // Four lists means the fixture's cash, bank and card accounts plus the new savings
        // account.
        ASSERT_EQ(book.Accounts().BuildAccountLists(), 4);
    }

    M_TAG* Add(PackedDate date, std::int32_t item, const M_TAG* account, std::int32_t amount,
               std::int32_t quantity = 1, std::int32_t shop = 0) {
        DvData data;
        data.date = date;
        data.itemId = item;
        // A null account gives id 0, which is how AddBudget makes records that belong to no
        // account.
        data.accountId = account != nullptr ? account->id : 0;
        data.shopId = shop;
        data.entryFlags = DvData::kByUser;
        data.quantity = quantity;
        data.amount = amount;
        return book.AddRecord(MakeEntry(data));
    }
    M_TAG* AddBudget(int year, int month, std::int32_t item, std::int32_t amount) {
        // Day 0 of the month dates the record as that month's budget rather than as an entry on a
        // day.
        M_TAG* budget = Add(PackDate(year, month, 0), item, nullptr, amount);
        return budget;
    }
    // The small book worked out by hand (closing day 0, April year start).
    void AddHandBook() {
        // Worked sums, month slot = month + 2: food in May is 1,000 + 200 + 300 + 3,000 − 500 =
        // 4,000; bank is +300,000 in April, −1,500 in May and −2,500 in June, on top of the
        // 100,000 carry; card is −3,000 + 500 = −2,500 in May and +2,500 in June.
        book.Accounts().SetInitialBalance(bank, 100'000);
        Add(Day(2024, 4, 25), kSalary, bank, 300'000);
        Add(Day(2024, 5, 10), kFood, bank, 1'000);
        Add(Day(2024, 5, 12), kTimeDeposit, cash, 5'000); // cash into savings
        Add(At(2024, 5, 15, 10), kFood, bank, 200);
        Add(At(2024, 5, 15, 14), kFood, bank, 300);
        Add(Day(2024, 5, 20), kFood, card, 3'000);
        Add(Day(2024, 5, 28), kFood, card, -500);       // a refund to the card
        // Using the card account's node as the item makes this a transfer: the bank loses 2,500
        // and the card gains it.
        Add(Day(2024, 6, 5), card->value, bank, 2'500); // the card paid from the bank
        AddBudget(2024, 6, kFood, 20'000);
        AddBudget(2024, 6, kFood, 25'000);
        // A fixed charge from the bank (kind 71, year 44) is no entry.
        DvData data;
        data.date = PackDate(44, 4, 10);
        data.itemId = kFood;
        data.accountId = bank->id;
        data.entryFlags = DvData::kFixedCharge;
        data.amount = 7'000;
        auto charge = MakeEntry(data);
        charge->SetKind(RecordKind::FixedCharge);
        charge->SetValue(kFood);
        book.AddRecord(std::move(charge));
    }
    // Dereferences the node's block without a check, so call it only after a Sum pass has given
    // that node a block.
    double Slot(std::int32_t item, int slot) { return book.Totals().GetNodeTotals(item)[slot]; }
    double Balance(const M_TAG* account, PackedDate before) {
        return book.Totals().GetAccountBalance(account->value, before);
    }
};

// Month m is kept in slot m + 2; day d in a daily pass uses slot d + 2 in the same way.
constexpr int kMay = 5 + 2;
constexpr int kJune = 6 + 2;

TEST_F(TotalsTest, MonthlyTotalsOfAHandWorkedBook) {
    AddHandBook();
    // The last argument brings the initial balance into the carry slot, which the bank's 100,000
    // checks below.
    book.Totals().SumMonthlyTotals(Day(2024, 4, 1), Day(2025, 3, 31), true);
    EXPECT_EQ(Slot(kFood, kMay), 4'000);
    EXPECT_EQ(Slot(kSalary, 4 + 2), 300'000);
    EXPECT_EQ(Slot(bank->value, 4 + 2), 300'000);
    EXPECT_EQ(Slot(bank->value, kMay), -1'500);
    EXPECT_EQ(Slot(bank->value, kJune), -2'500);
    EXPECT_EQ(Slot(bank->value, TotalsBlock::kCarrySlot), 100'000); // the initial balance
    EXPECT_EQ(Slot(cash->value, kMay), -5'000);
    EXPECT_EQ(Slot(kTimeDeposit, kMay), 5'000);
    EXPECT_EQ(Slot(card->value, kMay), -2'500);
    EXPECT_EQ(Slot(card->value, kJune), 2'500);
    EXPECT_EQ(Slot(kFood, kJune), 0); // budgets are no entries
    EXPECT_EQ(Slot(kFood, TotalsBlock::kCarrySlot), 0);

    std::array<double, TotalsBlock::kSlots> row{};
    // The group has no entries of its own; its May and year slots come only from kFood below it.
    book.Totals().RollUpMonthTotals(book.ItemTree().FindById(kFoodGroup), row, 12);
    EXPECT_EQ(row[kMay], 4'000);
    EXPECT_EQ(row[TotalsBlock::kYearSlot], 4'000);

    std::array<double, TotalsBlock::kSlots> bankRow{};
    book.Totals().RollUpTotalsWithCarry(book.ItemTree().FindById(bank->value), bankRow, 12, true);
    EXPECT_EQ(bankRow[TotalsBlock::kCarrySlot], 100'000);
    EXPECT_EQ(bankRow[TotalsBlock::kYearSlot], 300'000 - 1'500 - 2'500);
    EXPECT_EQ(Slot(bank->value, TotalsBlock::kYearSlot), 300'000 - 1'500 - 2'500);
}

TEST_F(TotalsTest, MonthlyTotalsWithoutCarryAndByClosingDay) {
    AddHandBook();
    book.GetViewSettings().closingDay = 25;
    // With closing day 25, the May accounting month runs from 26 April to 25 May, so food is 1,000
    // + 200 + 300 + 3,000 = 4,500.
    book.Totals().SumMonthlyTotals(Day(2024, 4, 26), Day(2025, 4, 25), false);
    EXPECT_EQ(Slot(kFood, kMay), 4'500);
    EXPECT_EQ(Slot(kFood, kJune), -500); // 28 May lies in the June accounting month
    EXPECT_EQ(Slot(kSalary, 4 + 2), 0);  // 25 April is before the range
    EXPECT_EQ(Slot(bank->value, TotalsBlock::kCarrySlot), 0);
}

// Whole months come from the month sums; a closing day splits them, and
// either part may be the one walked. Amounts in powers of ten show where
// each entry went.
TEST_F(TotalsTest, MonthlyTotalsSplitMonthsAtTheClosingDay) {
    struct Case {
        int closingDay;
        double may;
        double june;
    };
    // Closing day 0 puts all of May's days (11,111) in May. Day 5 keeps only 5 May (1) and moves 6
    // May onward into June. Day 25 keeps 5, 6 and 25 May (111).
    const Case cases[] = {{0, 11'111, 100'000}, {5, 1, 111'110}, {25, 111, 111'000}};
    Add(Day(2024, 5, 5), kFood, bank, 1);
    Add(Day(2024, 5, 6), kFood, bank, 10);
    Add(Day(2024, 5, 25), kFood, bank, 100);
    Add(Day(2024, 5, 26), kFood, bank, 1'000);
    Add(Day(2024, 5, 31), kFood, bank, 10'000);
    Add(Day(2024, 6, 3), kFood, bank, 100'000);
    for (const Case& c : cases) {
        book.GetViewSettings().closingDay = static_cast<std::uint8_t>(c.closingDay);
        PackedDate last = Day(2024, 5, 15);
        // last is not const and starts at 15 May. The June sums expected below therefore need this
        // call to move it on toward the year's end.
        const PackedDate first = GetFiscalYearRange(last, 4, c.closingDay);
        book.Totals().SumMonthlyTotals(first, last, false);
        EXPECT_EQ(Slot(kFood, kMay), c.may) << "closing day " << c.closingDay;
        EXPECT_EQ(Slot(kFood, kJune), c.june) << "closing day " << c.closingDay;
        EXPECT_EQ(Slot(bank->value, kMay), -c.may) << "closing day " << c.closingDay;
    }
    // An entry added after a pass counts in the next one.
    Add(Day(2024, 5, 28), kFood, bank, 7);
    // The closing day is still 25 from the last case, so the new 28 May entry joins June: 111,000
    // + 7 = 111,007.
    book.Totals().SumMonthlyTotals(Day(2024, 4, 26), Day(2025, 4, 25), false);
    EXPECT_EQ(Slot(kFood, kJune), 111'007);
    // A range that ends inside a month leaves out the rest of it.
    book.GetViewSettings().closingDay = 0;
    // Only 6 May (10) and 25 May (100) fall inside; 5, 26 and 31 May are left out, giving 110.
    book.Totals().SumMonthlyTotals(Day(2024, 5, 6), Day(2024, 5, 25), false);
    EXPECT_EQ(Slot(kFood, kMay), 110);
}

TEST_F(TotalsTest, DailyTotals) {
    AddHandBook();
    book.Totals().SumDailyTotals(Day(2024, 5, 1), Day(2024, 5, 31));
    EXPECT_EQ(Slot(kFood, 10 + 2), 1'000);
    // Both timed entries on 15 May (200 + 300) go into the one day slot.
    EXPECT_EQ(Slot(kFood, 15 + 2), 500);
    EXPECT_EQ(Slot(kFood, 28 + 2), -500);
    EXPECT_EQ(Slot(bank->value, 10 + 2), -1'000);
    EXPECT_EQ(Slot(cash->value, 12 + 2), -5'000);
    EXPECT_EQ(Slot(kTimeDeposit, 12 + 2), 5'000);
    // The card's only entry on 28 May is the −500 refund, which raises its balance by 500.
    EXPECT_EQ(Slot(card->value, 28 + 2), 500);
    EXPECT_EQ(Slot(bank->value, 5 + 2), 0); // 5 June is outside
}

TEST_F(TotalsTest, BudgetIsSetByTheLaterRecord) {
    AddHandBook();
    book.Totals().SumMonthlyBudget(Day(2024, 6, 1), Day(2024, 6, 30));
    // The 25,000 budget was added after the 20,000 one for the same month and item, so it replaces
    // it rather than adding to it.
    EXPECT_EQ(Slot(kFood, kJune), 25'000);
    EXPECT_EQ(Slot(kFood, kMay), 0); // the entries of the walk leave the budget slots alone
    book.Totals().SumMonthlyBudget(Day(2024, 6, 2), Day(2024, 6, 30));
    // The budget is dated 1 June with day 0, so a range that starts on 2 June leaves it out.
    EXPECT_EQ(Slot(kFood, kJune), 0); // from the 2nd, June's budget lies before the range
}

TEST_F(TotalsTest, PeriodTotalsWithRunningBalance) {
    AddHandBook();
    book.Totals().SumPeriodTotals(Day(2024, 5, 1), Day(2024, 5, 31), false);
    EXPECT_EQ(Slot(bank->value, TotalsBlock::kPeriodSlot), -1'500);
    // 100,000 initial + 300,000 April salary − 1,500 in May = 398,500, so the balance counts
    // everything before the period as well.
    EXPECT_EQ(Slot(bank->value, TotalsBlock::kBalanceSlot), 398'500);
    EXPECT_EQ(Slot(kFood, TotalsBlock::kBalanceSlot), 4'000);
    EXPECT_EQ(Slot(kSalary, TotalsBlock::kBalanceSlot), 0); // not below 貯蓄・投資
    const TNode* foodGroup = book.ItemTree().FindById(kFoodGroup);
    // The three calls show how the flag pair picks which of the group's two values, each 4,000
    // here, are returned and which come back as zero.
    EXPECT_EQ(book.Totals().GetTotalPair(foodGroup, true, true),
              (std::array<double, 2>{4'000, 4'000}));
    EXPECT_EQ(book.Totals().GetTotalPair(foodGroup, true, false),
              (std::array<double, 2>{0, 4'000}));
    EXPECT_EQ(book.Totals().GetTotalPair(foodGroup, false, true), (std::array<double, 2>{0, 0}));

    book.Totals().SumPeriodTotals(Day(2024, 5, 1), Day(2024, 5, 31), true);
    // With the last argument true, the balance slot holds only the period's −1,500, with no
    // earlier balance.
    EXPECT_EQ(Slot(bank->value, TotalsBlock::kBalanceSlot), -1'500);
}

TEST_F(TotalsTest, EveryPassReleasesTheLastOnesBlocks) {
    AddHandBook();
    book.Totals().SumPeriodTotals(Day(2024, 5, 1), Day(2024, 5, 31), false);
    TNode* food = book.ItemTree().FindById(kFood);
    ASSERT_TRUE(TotalsBlock::HasBlock(*food));
    // A January budget pass touches no food entry, yet food's block from the previous pass is
    // gone.
    book.Totals().SumMonthlyBudget(Day(2024, 1, 1), Day(2024, 1, 31));
    EXPECT_FALSE(TotalsBlock::HasBlock(*food));
    // An id that is not in the tree gives a null result rather than a block.
    EXPECT_FALSE(book.Totals().GetNodeTotals(12345)); // no such item
}

TEST_F(TotalsTest, AccountBalances) {
    AddHandBook();
    // 100,000 + 300,000 − 1,000 − 200 − 300 − 2,500 = 396,000; the fixed charge in year 44 does
    // not count.
    EXPECT_EQ(Balance(bank, Day(2024, 7, 1)), 396'000);
    EXPECT_EQ(Balance(card, Day(2024, 7, 1)), 0);
    EXPECT_EQ(Balance(card, Day(2024, 6, 1)), -2'500);
    EXPECT_EQ(Balance(cash, Day(2024, 7, 1)), -5'000);
    EXPECT_EQ(Balance(savings, Day(2024, 7, 1)), 5'000);
    EXPECT_EQ(Balance(bank, Day(2024, 1, 1)), 100'000);
    // At 12:00 the morning's entry counts, the afternoon's not.
    EXPECT_EQ(Balance(bank, At(2024, 5, 15, 12)), 398'800);
    // 399,000 keeps out both timed entries of 15 May, so a date with no time comes before every
    // timed moment of that day.
    EXPECT_EQ(Balance(bank, Day(2024, 5, 15)), 399'000);
    EXPECT_EQ(book.Totals().GetAccountBalance(kFood, Day(2024, 7, 1)),
              0); // no account on that item
}

TEST_F(TotalsTest, BalanceFollowsChangesToTheBook) {
    AddHandBook();
    EXPECT_EQ(Balance(bank, Day(2024, 7, 1)), 396'000);
    M_TAG* early = Add(Day(2024, 2, 3), kFood, bank, 4'000);
    EXPECT_EQ(Balance(bank, Day(2024, 7, 1)), 392'000);
    // The value and the body are both rewritten before MarkDirty, after which the cached balance
    // must show 1,000 instead of 4,000.
    early->SetValue(1'000);
    PutI32(ReadRecordBody(early).data() + 60, 1'000);
    early->MarkDirty();
    EXPECT_EQ(Balance(bank, Day(2024, 7, 1)), 395'000);
    book.DropRecord(early);
    EXPECT_EQ(Balance(bank, Day(2024, 7, 1)), 396'000);
}

// The balance of a random book against a plain sum over every entry.
TEST_F(TotalsTest, BalanceMatchesAPlainSumOnARandomBook) {
    // A fixed seed makes every run build the same 600 entries and the same 40 queries.
    std::mt19937 random(7);
    const std::array<const M_TAG*, 3> accounts{cash, bank, card};
    struct Made {
        PackedDate date;
        std::int32_t item, account, amount;
        bool income;
    };
    std::vector<Made> made;
    for (int i = 0; i < 600; ++i) {
        // Days stop at 28 so every month gives a valid date; query dates reach 2025, past every
        // entry.
        const PackedDate date = At(2022 + int(random() % 3), 1 + int(random() % 12),
                                   1 + int(random() % 28), int(random() % 24));
        const M_TAG* account = accounts[random() % 3];
        const std::int32_t item =
            std::array{kFood, kSalary, std::int32_t{bank->value}}[random() % 3];
        // Amounts run from −2,000 to 17,999, so negative entries are tested too.
        const std::int32_t amount = int(random() % 20'000) - 2'000;
        const M_TAG* entry = Add(date, item, account, amount);
        // Whether an entry counts as income is read from the flags the book set on it, not chosen
        // by the test.
        made.push_back({date, item, account->id, amount, (entry->flags2 & kTagIncome) != 0});
    }
    for (int i = 0; i < 40; ++i) {
        const PackedDate before = At(2022 + int(random() % 4), 1 + int(random() % 12),
                                     1 + int(random() % 28), int(random() % 24));
        double expected = 0;
        for (const Made& m : made) {
            if (AsSortKey(m.date) >= AsSortKey(before))
                continue;
            // An entry on the bank account adds its amount if it is income and subtracts it
            // otherwise. An entry whose item is the bank's node adds its amount as a transfer in.
            // There is no initial balance here.
            if (m.account == bank->id)
                expected += m.income ? m.amount : -m.amount;
            if (m.item == bank->value)
                expected += m.amount;
        }
        EXPECT_EQ(Balance(bank, before), expected) << i;
    }
}

TEST(CalcUnitPriceTest, Table) {
    struct Case {
        std::int32_t amount, quantity, price;
    };
    // The rows fix: 100/3 → 33 and 5/2 → 3; 1/3 and 0/3 give 1; −300/3 gives 100 but −80/1 keeps
    // its sign; quantity 0 gives 0; 2,000,000,000/2 gives 1,000,000,000 without overflow.
    const Case cases[] = {{100, 3, 33},  {1, 3, 1},     {-300, 3, 100},
                          {5, 2, 3},     {300, 1, 300}, {0, 3, 1},
                          {-80, 1, -80}, {0, 0, 0},     {2'000'000'000, 2, 1'000'000'000}};
    for (const Case& c : cases)
        EXPECT_EQ(CalcUnitPrice(c.amount, c.quantity), c.price) << c.amount << "/" << c.quantity;
}

TEST_F(TotalsTest, BottomPrice) {
    Add(Day(2021, 1, 1), kBread, cash, 50);       // more than three years ago
    Add(Day(2024, 3, 1), kBread, cash, 180, 2);   // 90
    Add(Day(2024, 4, 10), kBread, cash, 300, 3);  // 100
    Add(Day(2024, 4, 20), kBread, cash, 250);     // 250
    Add(Day(2024, 4, 25), kBread, cash, 240, -3); // an estimate: 80
    Add(Day(2024, 4, 26), kBread, cash, -20);     // negative amounts are no purchases
    Add(Day(2024, 6, 1), kBread, cash, 10);       // after today
    AddBudget(2024, 4, kBread, 1);
    // With zeros, the 2021 entry is too old, the 6 June one is later than the window, the negative
    // one and the budget are skipped, and the −3 quantity entry gives 240/3 = 80, the lowest.
    EXPECT_EQ(book.Totals().GetBottomPrice(kBread, 0, 0), 80);
    // The second argument ends the window and the third begins it: 10 April (100) and 20 April
    // (250) fall inside, giving 100.
    EXPECT_EQ(book.Totals().GetBottomPrice(kBread, Day(2024, 4, 20), Day(2024, 4, 1)), 100);
    EXPECT_EQ(book.Totals().GetBottomPrice(kBread, Day(2024, 6, 1), Day(2024, 4, 26)), 10);
    EXPECT_EQ(book.Totals().GetBottomPrice(kBread, Day(2021, 12, 31), Day(2020, 1, 1)), 50);
    EXPECT_EQ(book.Totals().GetBottomPrice(kVegetables, 0, 0), 0);
}

TEST_F(TotalsTest, LastPrice) {
    const TNode* vegetables = book.ItemTree().FindById(kVegetables);
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, 0, 0), 0);
    Add(Day(2019, 4, 1), kVegetables, cash, 999); // more than five years ago
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, 0, 0), 0);
    Add(Day(2024, 4, 10), kVegetables, cash, 300, 3, 7);
    Add(Day(2024, 4, 25), kVegetables, cash, 240, -3); // an estimate of 3 pieces
    Add(Day(2024, 4, 26), kVegetables, cash, -50);     // skipped
    Add(Day(2024, 4, 27), kFood, cash, 1);             // another item
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, 0, 0), 240);
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, 1, 0), 80);
    // Shop 7 narrows the search to the 10 April purchase, 300/3 = 100; shop 8 has none, so it
    // gives 0.
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, 1, 7), 100);
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, 0, 8), 0);
    book.GetViewSettings().inputStyle = 0x11; // unit price times quantity, with the calculator
    // With −1 the view's input style decides: 0x11 gives the unit price 80, 0x10 the amount 240.
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, -1, 0), 80);
    book.GetViewSettings().inputStyle = 0x10;
    EXPECT_EQ(book.Totals().GetLastPrice(vegetables, -1, 0), 240);
    EXPECT_EQ(book.Totals().GetLastPrice(nullptr, 0, 0), 0);
}

} // namespace
} // namespace zl
