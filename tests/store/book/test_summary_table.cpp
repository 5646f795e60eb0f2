#include "lib/DateText.h"
#include "lib/Tree.h"
#include "store/book/SummaryTable.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kFoodGroup = 40001200; // 食費, a category
constexpr std::int32_t kFood = 40001201;      // 食料品
constexpr std::int32_t kSalary = 40001101;    // 給与, below the income category
constexpr std::int32_t kAccounts = SummaryTable::kAccountBalanceItemId;

PackedDate Day(int year, int month, int day) {
    return PackDate(year, month, day);
}

// A new book, fiscal year from April, calendar months, today 2024-05-15.
// Worked out by hand:
//   2024-03-10 給与 50,000 into the bank (before the year: the bank's carry-over)
//   2024-04-25 給与 300,000 into the bank
//   2024-05-10 食料品 1,000 from the bank
//   2024-05-20 食料品 2,000 from cash
//   2024-06-05 食料品 500 from cash
//   2024-06-30 a balance adjustment of +700 on cash (no income, no expense)
//   budgets of May: 食料品 2,500, 給与 250,000
class SummaryTableTest : public test::NewBookTest {
protected:
    void SetUp() override {
        NewBookTest::SetUp();
        book.GetViewSettings().fiscalStartMonth = 4;
        book.GetViewSettings().closingDay = 0;
        book.SetCurrentDate(Day(2024, 5, 15));
        ASSERT_NE(book.ItemNames().EnsureBalanceAdjustItem(), nullptr);
        Add(Day(2024, 3, 10), kSalary, bank, 50'000);
        Add(Day(2024, 4, 25), kSalary, bank, 300'000);
        Add(Day(2024, 5, 10), kFood, bank, 1'000);
        Add(Day(2024, 5, 20), kFood, cash, 2'000);
        Add(Day(2024, 6, 5), kFood, cash, 500);
        Add(Day(2024, 6, 30), BookAccounts::kBalanceAdjustItemId, cash, 700);
        Add(Day(2024, 5, 0), kFood, nullptr, 2'500);
        Add(Day(2024, 5, 0), kSalary, nullptr, 250'000);
        for (std::int32_t item : {kFood, kSalary})
            book.ItemNames().UpdateItemUsage(Node(item), true);
    }

    void Add(PackedDate date, std::int32_t item, const M_TAG* account, std::int32_t amount) {
        DvData data;
        data.date = date;
        data.itemId = item;
        data.accountId = account != nullptr ? account->id : 0;
        data.entryFlags = DvData::kByUser;
        data.quantity = 1;
        data.amount = amount;
        ASSERT_NE(book.AddRecord(MakeEntry(data)), nullptr);
    }

    TNode* Node(std::int32_t id) { return book.ItemTree().FindById(id); }
    SummaryTable Build(SummaryTable::Kind kind) {
        return SummaryTable::Build(book, kind, SummaryCategoryRows(book));
    }
    int RowOf(const SummaryTable& table, std::int32_t id) {
        for (int r = 1; r < table.RowCount(); ++r)
            if (table.NodeAt(r) != nullptr && table.NodeAt(r)->id == id)
                return r;
        return -1;
    }
    // The texts of a row from column 1 on.
    std::vector<std::u16string> Cells(const SummaryTable& table, int row) {
        std::vector<std::u16string> cells;
        for (int c = 1; c < table.ColumnCount(); ++c)
            cells.push_back(table.Text(c, row));
        return cells;
    }
};

using Texts = std::vector<std::u16string>;

TEST_F(SummaryTableTest, TwelveMonthTableSumsMonthsAndShowsAccountBalances) {
    const SummaryTable table = Build(SummaryTable::kTwelveMonths);
    EXPECT_EQ(table.Caption(), u"  集計期間：" + FormatDate(Day(2024, 4, 1), u"WL") + u"～" +
                                   FormatDate(Day(2025, 3, 31), u"WL") +
                                   u" (※口座は月末残高を表示しています)");
    ASSERT_EQ(table.ColumnCount(), 16);
    EXPECT_EQ(table.Text(1, 0), FormatDate(Day(2024, 4, 1), u"M"));
    EXPECT_EQ(table.Text(12, 0), FormatDate(Day(2025, 3, 1), u"M"));
    EXPECT_EQ(table.Text(13, 0), u"年実績計");
    EXPECT_EQ(table.Text(14, 0), u"年予算計");
    EXPECT_EQ(table.Text(15, 0), u"予算-実績");
    EXPECT_EQ(table.Text(0, 1), u"収入合計(A) ");
    EXPECT_EQ(table.Text(0, 2), u"支出合計(B) ");
    EXPECT_EQ(table.Text(0, 3), u"貯蓄増減額(A-B) ");
    const std::u16string e = u" "; // a zero sum prints only the pattern's blank
    // Totals rows are sums of the months, never balances; the adjustment
    // moves the savings row only.
    EXPECT_EQ(Cells(table, 1), (Texts{u"300,000 ", e, e, e, e, e, e, e, e, e, e, e, u"300,000 ",
                                      u"250,000 ", u"50,000 "}));
    EXPECT_EQ(Cells(table, 2), (Texts{e, u"3,000 ", u"500 ", e, e, e, e, e, e, e, e, e, u"3,500 ",
                                      u"2,500 ", u"△1,000 "}));
    EXPECT_EQ(Cells(table, 3), (Texts{u"300,000 ", u"-3,000 ", u"200 ", e, e, e, e, e, e, e, e, e,
                                      u"297,200 ", e, u"--  "}));
    // The accounts' category: each month's closing balance from the carry-over.
    const int accounts = RowOf(table, kAccounts);
    ASSERT_GE(accounts, SummaryTable::kFirstCategoryRow);
    EXPECT_EQ(table.Text(0, accounts), u"口座残高");
    const std::u16string june = u"347,200 ";
    EXPECT_EQ(Cells(table, accounts), (Texts{u"350,000 ", u"347,000 ", june, june, june, june, june,
                                             june, june, june, june, june, june, e, u"--  "}));
    const int food = RowOf(table, kFoodGroup);
    EXPECT_EQ(table.Text(13, food), u"3,500 ");
    EXPECT_EQ(table.Text(15, food), u"△1,000 ");
    const int income = RowOf(table, Node(kSalary)->Ancestor(3)->id);
    EXPECT_EQ(table.Text(15, income), u"50,000 "); // income above its budget: plain
    EXPECT_EQ(table.CurrentColumn(), 2);
}

TEST_F(SummaryTableTest, SixMonthTableShowsTheHalfOfTheCurrentDate) {
    SummaryTable first = Build(SummaryTable::kSixMonths);
    ASSERT_EQ(first.ColumnCount(), 10);
    EXPECT_EQ(first.First(), Day(2024, 4, 1));
    EXPECT_EQ(first.Last(), Day(2024, 9, 30));
    EXPECT_EQ(first.Text(7, 0), u"前期実績計");
    EXPECT_EQ(first.Text(8, 0), u"前期予算計");
    EXPECT_EQ(first.Text(7, 2), u"3,500 ");

    book.GetViewSettings().halfYearNames = 0;
    book.SetCurrentDate(Day(2025, 1, 10));
    SummaryTable second = Build(SummaryTable::kSixMonths);
    EXPECT_EQ(second.First(), Day(2024, 10, 1)); // six months after the year's first day
    EXPECT_EQ(second.Last(), Day(2025, 3, 31));
    EXPECT_EQ(second.Text(7, 0), u"下期実績計");
    // The balance carried into the second half.
    const int accounts = RowOf(second, kAccounts);
    EXPECT_EQ(second.Text(1, accounts), u"347,200 ");
    EXPECT_EQ(second.Text(2, 2), u" "); // nothing spent: blank, not 0
    EXPECT_EQ(second.CurrentColumn(), 4);
}

TEST_F(SummaryTableTest, DailyTableRunsTheAccountingMonth) {
    const SummaryTable table = Build(SummaryTable::kDaily);
    ASSERT_EQ(table.ColumnCount(), 31 + 4);
    EXPECT_EQ(table.Text(1, 0), FormatDate(Day(2024, 5, 1), u"DJ"));
    EXPECT_EQ(table.Text(32, 0), u"月実績計");
    EXPECT_EQ(table.Text(33, 0), u"月予算計");
    EXPECT_EQ(table.Text(10, 2), u"1,000 ");
    EXPECT_EQ(table.Text(20, 2), u"2,000 ");
    EXPECT_EQ(table.Text(32, 2), u"3,000 ");
    EXPECT_EQ(table.Text(33, 2), u"2,500 ");
    EXPECT_EQ(table.Text(34, 2), u"△500 ");
    EXPECT_EQ(table.Text(34, 1), u"△250,000 "); // nothing earned against a budget
    EXPECT_EQ(table.Text(20, 3), u"-2,000 ");
    // 2024-05-15 is a Wednesday: the week from Monday the 13th is shown first.
    EXPECT_EQ(table.CurrentColumn(), 15);
    EXPECT_EQ(table.FirstShownColumn(), 13);
    EXPECT_EQ(table.DayType(13), 0);
}

// Each table shows a negative figure in one form, a balance as any other
// sum: a leading minus; only the remainder column writes "△".
TEST_F(SummaryTableTest, NegativeFiguresReadAlikeInEachTable) {
    Add(Day(2024, 7, 1), kFood, cash, 400'000);
    book.ItemNames().UpdateItemUsage(Node(kFood), true);
    book.SetCurrentDate(Day(2024, 7, 15));
    struct Case {
        SummaryTable::Kind kind;
        std::int32_t rowId; // 0: the savings row
        int col;
        const char16_t* expected;
    };
    // clang-format off
    const Case cases[] = {
        {SummaryTable::kTwelveMonths, 0,         4,  u"-400,000 "},  // July
        {SummaryTable::kTwelveMonths, kAccounts, 4,  u"-52,800 "},   // July's closing balance
        {SummaryTable::kTwelveMonths, kAccounts, 13, u"-52,800 "},   // the year's closing balance
        {SummaryTable::kTwelveMonths, kFoodGroup, 15, u"△401,000 "}, // over the budget
        {SummaryTable::kSixMonths,    0,         4,  u"-400,000 "},
        {SummaryTable::kSixMonths,    kAccounts, 4,  u"-52,800 "},
        {SummaryTable::kSixMonths,    kAccounts, 7,  u"-52,800 "},
        {SummaryTable::kDaily,        0,         1,  u"-400,000 "},  // July 1st
        {SummaryTable::kDaily,        kAccounts, 1,  u"-400,000 "},
        {SummaryTable::kDaily,        kAccounts, 32, u"-400,000 "},
    };
    // clang-format on
    for (const Case& c : cases) {
        const SummaryTable table = Build(c.kind);
        const int row = c.rowId == 0 ? SummaryTable::kFirstCategoryRow - 1 : RowOf(table, c.rowId);
        SCOPED_TRACE(testing::Message()
                     << "table " << c.kind << " row " << row << " col " << c.col);
        ASSERT_GE(row, 1);
        EXPECT_EQ(table.Text(c.col, row), c.expected);
    }
}

TEST_F(SummaryTableTest, ClosingDayMovesTheDailyPeriod) {
    book.GetViewSettings().closingDay = 25;
    const SummaryTable table = Build(SummaryTable::kDaily);
    EXPECT_EQ(table.First(), Day(2024, 4, 26));
    EXPECT_EQ(table.Last(), Day(2024, 5, 25));
    EXPECT_EQ(table.ColumnCount(), 30 + 4);
    EXPECT_EQ(table.Text(1, 0), FormatDate(Day(2024, 4, 26), u"DJ"));
}

TEST_F(SummaryTableTest, OpenCategoriesListTheirItemsInUse) {
    TNode* food = Node(kFoodGroup);
    ASSERT_TRUE(ToggleSummaryNode(food));
    ASSERT_TRUE(ToggleSummaryNode(Node(kAccounts)));
    const std::vector<SummaryRowNode> rows = SummaryCategoryRows(book);
    std::vector<std::int32_t> belowFood;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].node != food)
            continue;
        for (std::size_t j = i + 1; j < rows.size() && rows[j].node->depth > 3; ++j)
            belowFood.push_back(rows[j].node->id);
    }
    EXPECT_EQ(belowFood, std::vector<std::int32_t>{kFood}); // unused items add no rows
    std::vector<TNode*> accounts;
    bool inAccounts = false;
    for (const SummaryRowNode& row : rows) {
        if (row.node->depth == 3)
            inAccounts = row.node->id == kAccounts;
        else if (inAccounts)
            accounts.push_back(row.node);
    }
    EXPECT_EQ(accounts, book.Accounts().AccountItemList());

    const SummaryTable table = SummaryTable::Build(book, SummaryTable::kTwelveMonths, rows);
    const int foodItem = RowOf(table, kFood);
    EXPECT_EQ(table.Text(2, foodItem), u"3,000 ");
    EXPECT_EQ(table.Text(14, foodItem), u"2,500 ");
    // A leaf cannot be opened; closing gives the rows back.
    EXPECT_FALSE(ToggleSummaryNode(Node(kFood)));
    EXPECT_TRUE(ToggleSummaryNode(food));
    EXPECT_FALSE(food->IsOpen());
}

} // namespace
} // namespace zl
