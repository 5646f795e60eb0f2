#pragma once

#include "lib/PackedDate.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class TNode;

// The budget page's table: the budgets of one fiscal year by item and month.
// Grid row 0 is the header; rows 1-3 the planned income (A), expense (B) and
// savings (C); row 4 what is left (A-B-C); rows 5 on the categories, each
// open one followed by its shown items. Column 0 is the label, column 1 the
// year's sum, columns 2-13 the months of the fiscal year.
class BudgetTable {
public:
    static constexpr int kColumns = 14;
    static constexpr int kFirstMonthColumn = 2;
    static constexpr int kLastMonthColumn = 13;
    static constexpr int kMonths = 12;
    static constexpr int kRemainderRow = 4;
    static constexpr int kFirstItemRow = 5;

    BudgetTable() = default;

    // The fiscal year of the book's current date, rows 5 on from the nodes
    // given. Runs the book's budget pass.
    static BudgetTable Build(dzCARGO& book, const std::vector<TNode*>& itemRows);

    int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
    // The budget date (day 0) of a month column; 0 for other columns.
    PackedDate MonthDate(int col) const;
    // The twelve budget dates of the year.
    std::span<const PackedDate> Months() const { return months_; }
    // The month column of the book's current date.
    int CurrentColumn() const { return currentColumn_; }

    TNode* NodeAt(int row) const;
    std::u16string Text(int col, int row) const;
    // The sum shown: the year (column 1) or a month of the row's subtree.
    double Value(int col, int row) const;
    // The row's node's own budget of a month column (the fraction cut off);
    // 0 when it has none or the shown sum is 0 or less.
    std::int32_t OwnAmount(int col, int row) const;

private:
    struct Row {
        TNode* node = nullptr;
        std::u16string label;
        std::array<double, kColumns> values{};
        std::array<std::int32_t, kColumns> own{};
    };
    const Row* RowAt(int row) const;
    void SumRows(dzCARGO& book);

    std::array<PackedDate, kMonths> months_{};
    std::vector<Row> rows_; // grid rows 1..
    int currentColumn_ = kFirstMonthColumn;
};

// The rows 5 on of the budget table: each category of the book, and below an
// open one every item its open walk shows.
std::vector<TNode*> BudgetItemRows(dzCARGO& book);

} // namespace zl
