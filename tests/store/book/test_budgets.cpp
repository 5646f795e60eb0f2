// The book's budgets: one ledger record per item and month (day 0), set,
// copied, filled from the fixed charges and cleared; the budget table the
// budget page shows.
#include "lib/Tree.h"
#include "store/book/BudgetTable.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/BudgetRecords.h"
#include "tests/store/FixedChargeRecords.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace zl {
namespace {

// Item ids of the new book's tree. kFood and kBread sit under kFoodGroup, so in the table test
// their rows follow the group's row. kSalary's budget lands in the total of row 1.
constexpr std::int32_t kFoodGroup = 40001200; // 食費
constexpr std::int32_t kFood = 40001201;      // 食料品
constexpr std::int32_t kBread = 40001202;     // 米・パン
constexpr std::int32_t kSalary = 40001101;    // 給与
constexpr std::int32_t kTimeDeposit = 40002601;

using test::Budget;
using Stored = test::StoredBudget;
constexpr auto Month = test::BudgetMonth;

// BudgetsOf lists every budget record of the book. Each test compares the whole vector, so the
// order it returns is part of every expectation; in the copy test, for example, a month's kFood
// comes before its kBread and kSalary.
std::vector<Stored> Budgets(dzCARGO& book) {
    return test::BudgetsOf(book);
}

// Counts BookChanged calls, so a test can tell how many notices a series of edits sent.
class Listener : public BookListener {
public:
    void BookChanged(const BookChange&) override { ++notices; }
    int notices = 0;
};

class BudgetsTest : public test::NewBookTest {
protected:
    // Budget calls take the item's tree node, not its id; this looks the node up in the book's
    // item tree.
    TNode* Item(std::int32_t id) { return book.ItemTree().FindById(id); }
    // Twelve budget months from startMonth of year on. FiscalYear(2024) gives April 2024 through
    // March 2025, the range that the clear and fixed-charge tests pass.
    std::vector<PackedDate> FiscalYear(int year, int startMonth = 4) {
        std::vector<PackedDate> months;
        PackedDate m = PackDate(year, startMonth, 1);
        // m stays a day-1 date that DateNextMonth steps in place. Each month is turned into its
        // budget key only when pushed, so the year rolls over after December.
        for (int i = 0; i < 12; ++i, DateNextMonth(m))
            months.push_back(Month(DateYear(m), DateMonth(m)));
        return months;
    }
    // A budget record as an older book may hold it: made without the book's rules.
    void AddRawBudget(std::int32_t item, PackedDate month, std::int32_t amount) {
        // Goes straight to AddRecord, so nothing merges duplicates or rejects a negative amount;
        // the next test relies on both.
        DvData data;
        data.date = month;
        data.itemId = item;
        // Together with the month date, this flag is what lets the record be listed among Budgets,
        // as the next test's expectations show.
        data.entryFlags = DvData::kBudget;
        data.quantity = 1;
        data.amount = amount;
        book.AddRecord(MakeEntry(data));
    }
};

TEST_F(BudgetsTest, SetBudgetStoresOneRecordPerItemAndMonth) {
    // The listener hears the four SetBudget calls and is removed before the reopen.
    Listener listener;
    book.AddListener(&listener);
    book.Ledger().SetBudget(Item(kFood), Month(2024, 4), 30'000);
    book.Ledger().SetBudget(Item(kFood), Month(2024, 5), 0); // nothing to delete, nothing stored
    // 2,000,000,000 is stored as given; the adding test shows it is also the most an addition may
    // reach.
    book.Ledger().SetBudget(Item(kSalary), Month(2024, 4), 2'000'000'000);
    // A second value for April's kFood replaces the first rather than adding a record: the list
    // below holds one kFood entry, with 32,000.
    book.Ledger().SetBudget(Item(kFood), Month(2024, 4), 32'000);
    // Three, not four: the zero for May found nothing to delete and stored nothing, so it sent no
    // notice either.
    EXPECT_EQ(listener.notices, 3);
    book.RemoveListener(&listener);
    EXPECT_EQ(Budgets(book), (std::vector<Stored>{Budget(kFood, Month(2024, 4), 32'000),
                                                  Budget(kSalary, Month(2024, 4), 2'000'000'000)}));
    // Storing a budget marks the item's usage with the kBudget bit; the clear test shows the bit
    // going when the last budget goes.
    EXPECT_NE(Item(kFood)->usage & DvData::kBudget, 0u);

    dzCARGO reopened;
    // The budgets must survive a save: the reopened book lists the same two records.
    SaveAndReopen(reopened);
    EXPECT_EQ(Budgets(reopened),
              (std::vector<Stored>{Budget(kFood, Month(2024, 4), 32'000),
                                   Budget(kSalary, Month(2024, 4), 2'000'000'000)}));
    // Zero removes an existing budget record outright instead of storing 0.
    reopened.Ledger().SetBudget(reopened.ItemTree().FindById(kFood), Month(2024, 4), 0);
    EXPECT_EQ(Budgets(reopened),
              (std::vector<Stored>{Budget(kSalary, Month(2024, 4), 2'000'000'000)}));
    reopened.Close();
}

TEST_F(BudgetsTest, SetBudgetTakesEveryRecordOfTheMonthEvenBelowZero) {
    // Two records of one month (an older book) and a negative one: an edit
    // changes them all, so no third record appears beside them.
    AddRawBudget(kFood, Month(2024, 6), 1'000);
    AddRawBudget(kFood, Month(2024, 6), 2'000);
    AddRawBudget(kBread, Month(2024, 6), -500);
    // SetBudget writes 4,000 into each of the two existing kFood records of June, so both remain
    // with the new value.
    book.Ledger().SetBudget(Item(kFood), Month(2024, 6), 4'000);
    // The negative -500 counts as an existing record too. It is overwritten with 700, not left
    // beside a new one.
    book.Ledger().SetBudget(Item(kBread), Month(2024, 6), 700);
    EXPECT_EQ(Budgets(book), (std::vector<Stored>{Budget(kFood, Month(2024, 6), 4'000),
                                                  Budget(kFood, Month(2024, 6), 4'000),
                                                  Budget(kBread, Month(2024, 6), 700)}));
    // A zero deletes every record of the item and month, the duplicates included.
    book.Ledger().SetBudget(Item(kFood), Month(2024, 6), 0);
    EXPECT_EQ(Budgets(book), (std::vector<Stored>{Budget(kBread, Month(2024, 6), 700)}));
}

TEST_F(BudgetsTest, CopyOverwritesOrMakesTheBudgetsOfTheTargetMonths) {
    book.Ledger().SetBudget(Item(kFood), Month(2024, 4), 30'000);
    book.Ledger().SetBudget(Item(kSalary), Month(2024, 4), 250'000);
    // The copy overwrites June's 99 for kFood with April's 30,000. kSalary, absent in June, gets a
    // new record there.
    book.Ledger().SetBudget(Item(kFood), Month(2024, 6), 99);
    book.Ledger().SetBudget(Item(kBread), Month(2024, 6), 5'000); // not in April: stays
    const std::vector<PackedDate> year = FiscalYear(2024);
    // subspan(1, 2) picks May and June; April's two budgets go into each of them.
    EXPECT_EQ(book.Ledger().CopyBudgetMonth(year[0], std::span(year).subspan(1, 2)), 2);
    EXPECT_EQ(Budgets(book), (std::vector<Stored>{
                                 Budget(kFood, Month(2024, 4), 30'000),
                                 Budget(kSalary, Month(2024, 4), 250'000),
                                 Budget(kFood, Month(2024, 5), 30'000),
                                 Budget(kSalary, Month(2024, 5), 250'000),
                                 Budget(kFood, Month(2024, 6), 30'000),
                                 Budget(kBread, Month(2024, 6), 5'000),
                                 Budget(kSalary, Month(2024, 6), 250'000),
                             }));
}

TEST_F(BudgetsTest, AddingStaysWithinTheLimit) {
    // Additions go into the one record of the item and month. 1,500,000,000 twice would give
    // 3,000,000,000, more than an int32 holds, and the stored sum stops at 2,000,000,000.
    book.Ledger().AddToBudget(Item(kFood), Month(2024, 4), 1'500'000'000);
    book.Ledger().AddToBudget(Item(kFood), Month(2024, 4), 1'500'000'000);
    // Adding 0 to an item with no budget makes no record: kBread is absent from the result.
    book.Ledger().AddToBudget(Item(kBread), Month(2024, 4), 0);
    EXPECT_EQ(Budgets(book), (std::vector<Stored>{Budget(kFood, Month(2024, 4), 2'000'000'000)}));
}

TEST_F(BudgetsTest, ClearTakesTheYearsBudgetsOnly) {
    book.Ledger().SetBudget(Item(kFood), Month(2024, 3), 1); // the year before
    book.Ledger().SetBudget(Item(kFood), Month(2024, 4), 2);
    book.Ledger().SetBudget(Item(kSalary), Month(2025, 3), 3);
    book.Ledger().SetBudget(Item(kFood), Month(2025, 4), 4); // the year after
    // An ordinary entry dated inside the year, to show that clearing touches budget records only.
    DvData entry;
    entry.date = PackDate(2024, 4, 10);
    entry.itemId = kFood;
    entry.quantity = 1;
    entry.amount = 800;
    book.AddRecord(MakeEntry(entry));
    const std::vector<PackedDate> year = FiscalYear(2024);
    // Only the fiscal year's months count. The April 2024 kFood and the March 2025 kSalary go,
    // which is the 2 returned, while March 2024 and April 2025 stay.
    EXPECT_EQ(book.Ledger().ClearBudgets(year), 2);
    EXPECT_EQ(Budgets(book), (std::vector<Stored>{Budget(kFood, Month(2024, 3), 1),
                                                  Budget(kFood, Month(2025, 4), 4)}));
    EXPECT_NE(book.Records().FirstWithKey(AsSortKey(PackDate(2024, 4, 10))), nullptr);
    EXPECT_EQ(Item(kSalary)->usage & DvData::kBudget, 0u); // its only budget is gone
    // kFood keeps the bit because its March 2024 and April 2025 budgets remain.
    EXPECT_NE(Item(kFood)->usage & DvData::kBudget, 0u);
}

// Fixed charges of the 2024 fiscal year (April start); 30 November 2024 is
// a Saturday.
TEST_F(BudgetsTest, FixedChargesFillTheirAccountingMonths) {
    // One fixed charge per case; expected lists the budget months it should fill, each with the
    // charge's 700.
    struct Case {
        int closingDay;
        PackedDate cycle;
        std::uint8_t active;
        std::uint8_t shift;
        std::vector<std::pair<PackedDate, std::int32_t>> expected; // month, amount
    };
    const std::vector<Case> cases = {
        // every month on the 31st: in each month, the 30-day months too
        {0, PackDate(44, 0, 31), 1, 0, {}},
        // yearly on 14 February: the February of the fiscal year (2025)
        {0, PackDate(44, 2, 14), 1, 0, {{Month(2025, 2), 700}}},
        // switched off
        {0, PackDate(44, 0, 10), 0, 0, {}},
        // yearly on 30 November, to the next business day: 2 December
        {0, PackDate(44, 11, 30), 1, 1, {{Month(2024, 12), 700}}},
        // closing day 25, yearly on 28 September: the October accounting month
        {25, PackDate(44, 9, 28), 1, 0, {{Month(2024, 10), 700}}},
    };
    for (const Case& c : cases) {
        // The trace shows the cycle's month*100+day, e.g. 1130 for the 30 November case and 31 for
        // the monthly one.
        SCOPED_TRACE(DateMonth(c.cycle) * 100 + DateDay(c.cycle));
        // The closing day is a view setting read during the fill; every case but the 25th sets it
        // to 0.
        book.GetViewSettings().closingDay = static_cast<std::uint8_t>(c.closingDay);
        M_TAG* charge =
            book.AddRecord(test::MakeFixedCharge(c.cycle, kFood, bank->id, 700, c.active, c.shift));
        book.FixedCharges().AddFixedChargesToBudget(FiscalYear(2024));
        std::vector<Stored> expected;
        // A cycle month of 0 is a monthly charge. When it is active all twelve months get 700,
        // which is why its expected list is empty.
        if (DateMonth(c.cycle) == 0 && c.active != 0) {
            for (PackedDate m : FiscalYear(2024))
                expected.push_back(Budget(kFood, m, 700));
        }
        for (const auto& [month, amount] : c.expected)
            expected.push_back(Budget(kFood, month, amount));
        EXPECT_EQ(Budgets(book), expected);
        // Each case ends with no budgets and no charge, so the next case's expectations see only
        // its own record.
        book.Ledger().ClearBudgets(FiscalYear(2024));
        book.Ledger().ClearBudgets(FiscalYear(2025));
        book.DeleteRecord(charge);
    }
}

TEST_F(BudgetsTest, FixedChargesAddedTwiceDoubleAndReachTheNoticeOnce) {
    // A monthly charge of 1,000 on the 5th for kFood, and a yearly one of 12,000 in June for
    // kBread.
    book.AddRecord(test::MakeFixedCharge(PackDate(44, 0, 5), kFood, bank->id, 1'000));
    book.AddRecord(test::MakeFixedCharge(PackDate(44, 6, 5), kBread, bank->id, 12'000));
    Listener listener;
    book.AddListener(&listener);
    const std::vector<PackedDate> year = FiscalYear(2024);
    // Twelve monthly budgets and one yearly one give 13; the whole fill sends a single notice.
    EXPECT_EQ(book.FixedCharges().AddFixedChargesToBudget(year), 13);
    EXPECT_EQ(listener.notices, 1);
    // A second fill adds to the existing records instead of making new ones: still 13 records,
    // every amount doubled.
    book.FixedCharges().AddFixedChargesToBudget(year);
    book.RemoveListener(&listener);
    const std::vector<Stored> found = Budgets(book);
    ASSERT_EQ(found.size(), 13u);
    // April and May's kFood hold indexes 0 and 1, so June's kFood is found[2] and June's kBread
    // follows it at found[3].
    EXPECT_EQ(found[0], Budget(kFood, Month(2024, 4), 2'000));
    EXPECT_EQ(found[2], Budget(kFood, Month(2024, 6), 2'000));
    EXPECT_EQ(found[3], Budget(kBread, Month(2024, 6), 24'000));
}

// A hand-worked year: April 2024 to March 2025, the current date 1 May 2024.
TEST_F(BudgetsTest, TableOfAHandWorkedYear) {
    // Budgets of the 2024 fiscal year, plus one in March 2024 outside it; the totals below must
    // leave that 77 out.
    book.Ledger().SetBudget(Item(kSalary), Month(2024, 4), 300'000);
    book.Ledger().SetBudget(Item(kFood), Month(2024, 4), 30'000);
    book.Ledger().SetBudget(Item(kBread), Month(2024, 4), 5'000);
    book.Ledger().SetBudget(Item(kTimeDeposit), Month(2024, 4), 20'000);
    book.Ledger().SetBudget(Item(kFood), Month(2025, 3), 10'000);
    book.Ledger().SetBudget(Item(kFood), Month(2024, 3), 77); // the year before
    // A current date of 1 May puts the current column on May, column 3, since column 2 is April.
    book.SetCurrentDate(PackDate(2024, 5, 1));

    const std::vector<TNode*> rows = BudgetItemRows(book);
    ASSERT_FALSE(rows.empty());
    const auto food = std::find(rows.begin(), rows.end(), Item(kFoodGroup));
    ASSERT_NE(food, rows.end());
    // The group's row in the table: rows start at kFirstItemRow, in the order that BudgetItemRows
    // gives.
    const int foodRow = BudgetTable::kFirstItemRow + static_cast<int>(food - rows.begin());
    // Opening the group adds its items as the rows right after it, kFood at foodRow + 1 and kBread
    // at foodRow + 2. The flag is cleared again right after the build.
    Item(kFoodGroup)->flagsB |= NodeFlagB::kOpen;
    const BudgetTable table = BudgetTable::Build(book, BudgetItemRows(book));
    Item(kFoodGroup)->flagsB &= ~NodeFlagB::kOpen;

    // Column 1 is the year's total, and columns 2 to 13 are the twelve months.
    EXPECT_EQ(table.Text(1, 0), u"年間合計");
    EXPECT_EQ(table.Text(2, 0), u"'24年04月");
    EXPECT_EQ(table.Text(13, 0), u"'25年03月");
    EXPECT_EQ(table.MonthDate(2), Month(2024, 4));
    EXPECT_EQ(table.MonthDate(13), Month(2025, 3));
    EXPECT_EQ(table.CurrentColumn(), 3);
    // Row 2 in April: 30,000 + 5,000 = 35,000, and its year adds March's 10,000 for 45,000. Row 4
    // in April: 300,000 - 35,000 - 20,000 = 245,000. Its year: 300,000 - 45,000 - 20,000 =
    // 235,000. March's 0 - 10,000 shows as △10,000. Amounts end in a space.
    const std::vector<std::tuple<int, int, std::u16string>> texts = {
        {0, 1, u"■■■ 収入合計(A) "}, {2, 1, u"300,000 "},   {1, 1, u"300,000 "},
        {2, 2, u"35,000 "},          {1, 2, u"45,000 "},    {13, 2, u"10,000 "},
        {2, 3, u"20,000 "},          {3, 3, u""},           {2, 4, u"245,000 "},
        {13, 4, u"△10,000 "},        {3, 4, u" "},          {1, 4, u"235,000 "},
        {2, foodRow, u"35,000 "},    {0, foodRow, u"食費"}, {2, foodRow + 1, u"30,000 "},
        {2, foodRow + 2, u"5,000 "}, {3, foodRow + 1, u""},
    };
    for (const auto& [col, row, text] : texts)
        EXPECT_EQ(table.Text(col, row), text) << col << "," << row;
    // the category's own budget is none: its cell sums its items
    EXPECT_EQ(table.OwnAmount(2, foodRow), 0);
    // kFood's own cell is its own budget, 30,000, unlike the group's 0.
    EXPECT_EQ(table.OwnAmount(2, foodRow + 1), 30'000);
    EXPECT_EQ(table.NodeAt(foodRow + 1), Item(kFood));
}

} // namespace
} // namespace zl
