#pragma once

#include "lib/PackedDate.h"

#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class TNode;

// One row of a summary table: an item node and its label. Rows without a
// node stay empty.
struct SummaryRowNode {
    TNode* node = nullptr;
    std::u16string label;
};

// The summary tables of the tables page: categories against the days of the
// accounting month or the months of half or the whole fiscal year, each row
// with its actual total, its budget total and what is left of the budget.
// Grid row 0 is the header; rows 1-3 the income, expense and savings totals;
// rows 4 and on the categories (opened ones followed by their items).
// Column 0 is the label; then the days or months; then the three totals.
class SummaryTable {
public:
    enum Kind : int { kDaily = 1, kSixMonths = 6, kTwelveMonths = 12 };
    static constexpr int kTotalRows = 3;
    static constexpr int kFirstCategoryRow = 4;
    // The account-balance category, labelled "口座残高".
    static constexpr std::int32_t kAccountBalanceItemId = 40'000'032;

    SummaryTable() = default;

    // The table of the book's current date: rows from the category rows
    // given (row 4 on). Runs the book's sum passes.
    static SummaryTable Build(dzCARGO& book, Kind kind, const std::vector<SummaryRowNode>& rows);

    Kind TableKind() const { return kind_; }
    PackedDate First() const { return first_; }
    PackedDate Last() const { return last_; }
    // "  集計期間：" and the period.
    const std::u16string& Caption() const { return caption_; }
    int ColumnCount() const { return static_cast<int>(dates_.size()) + 4; }
    int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
    // Day or month columns: 1..PeriodColumns().
    int PeriodColumns() const { return static_cast<int>(dates_.size()); }
    // The day, or the month's first day, of a period column; 0 for others.
    PackedDate ColumnDate(int col) const;
    // The daily table's day type of a day column (0-6 the weekday from
    // Monday, 7 a holiday); -1 for other columns.
    int DayType(int col) const;
    // The column of the book's current date and the first column to show
    // (the Monday of its week in the daily table); 1 when not in the table.
    int CurrentColumn() const { return currentColumn_; }
    int FirstShownColumn() const { return firstShownColumn_; }

    TNode* NodeAt(int row) const;
    std::u16string Text(int col, int row) const;
    // The numbers behind a row: per period column, the actual, the budget.
    double Value(int col, int row) const;
    double Actual(int row) const;
    double Budget(int row) const;

private:
    struct Row {
        SummaryRowNode head;
        std::vector<double> values;
        double actual = 0;
        double budget = 0;
        bool balances = false; // an account's row: the figures are balances
    };
    void AddRow(const SummaryRowNode& head);
    void SetPeriod(dzCARGO& book);
    void SetColumns(dzCARGO& book);
    void SumBudgets(dzCARGO& book);
    void SumActuals(dzCARGO& book);
    void SetShownColumns(PackedDate current, int closingDay);
    const Row* RowAt(int row) const;
    std::u16string HeaderText(int col) const;
    std::u16string RemainderText(const Row& row) const;

    Kind kind_ = kDaily;
    PackedDate first_ = 0;
    PackedDate last_ = 0;
    int firstMonth_ = 1; // the accounting month of the first day
    std::u16string prefix_;
    std::u16string caption_;
    std::vector<PackedDate> dates_;
    std::vector<int> dayTypes_;
    std::vector<Row> rows_; // grid rows 1..
    int currentColumn_ = 1;
    int firstShownColumn_ = 1;
};

// The category rows of the summary tables: each category of the book's
// category array, and below an open one its items in use as its open walk
// shows them (the account-balance category: the book's account item list);
// without `inUseOnly` also the items nothing uses yet.
std::vector<SummaryRowNode> SummaryCategoryRows(dzCARGO& book, bool inUseOnly = true);

// Opens or closes the node's row: true when it could (it has children and
// lies above depth 5), false for a leaf or a deeper node.
bool ToggleSummaryNode(TNode* node);

// Whether a row's node shows an open or closed mark: it has children, lies
// above depth 5 and is in use.
bool SummaryNodeCanOpen(const TNode* node);

} // namespace zl
