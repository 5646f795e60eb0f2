/*
 * Builds the budget page's grid for the fiscal year that holds the book's current date. It fills
 * twelve budget dates, one per month and each on day 0. It adds three total rows found by root
 * name, a remainder row and the given item rows, then runs the book's budget pass. SumRows rolls
 * each row's subtree into a fresh slot row and copies the year and the calendar-month slots into
 * the fiscal columns. The read methods shift grid rows by one for the header and give 0 or empty
 * text outside the grid.
 */
#include "store/book/BudgetTable.h"

#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/SummaryTable.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"

#include <cmath>

namespace zl {
namespace {

constexpr int kTotalRows = 3;
// clang-format off
constexpr std::u16string_view kTotalLabels[kTotalRows] = {
    u"■■■ 収入合計(A) ", u"■■■ 支出合計(B) ", u"■■ 貯蓄投資計(C) "};
constexpr std::u16string_view kTotalRoots[kTotalRows] = {
    u"収入の部", u"支出の部", u"資産の部"};
// clang-format on
constexpr std::u16string_view kRemainderLabel = u"■ 予算残り(A-B-C) ";
constexpr std::u16string_view kYearHeader = u"年間合計";
constexpr std::u16string_view kAmountPattern = u"#,### ";
constexpr std::u16string_view kRemainderPattern = u"#,### ;'△'#,### ;#,### ";

using SlotRow = std::array<double, TotalsBlock::kSlots>;

// Budgets of 0 or less show as blank cells.
std::u16string PlannedText(double value) {
    return value > 0 ? FormatFloat(value, kAmountPattern) : std::u16string();
}

} // namespace

std::vector<TNode*> BudgetItemRows(dzCARGO& book) {
    std::vector<TNode*> nodes;
    // The `false` argument is passed as it stands, and only the nodes of the summary rows are
    // kept.
    for (const SummaryRowNode& row : SummaryCategoryRows(book, false))
        nodes.push_back(row.node);
    return nodes;
}

BudgetTable BudgetTable::Build(dzCARGO& book, const std::vector<TNode*>& itemRows) {
    BudgetTable table;
    const ViewSettings& settings = book.GetViewSettings();
    const PackedDate current = book.CurrentDate();
    const int startMonth = settings.fiscalStartMonth;
    const int year = FiscalYearOf(current, startMonth, settings.closingDay);
    // Day 1 of the fiscal start month is where the twelve dates begin, each stored as day 0 of its
    // month.
    PackedDate month = PackDate(year, startMonth, 1);
    for (PackedDate& date : table.months_) {
        date = PackDate(DateYear(month), DateMonth(month), 0);
        DateNextMonth(month);
    }
    const int index = FiscalMonthIndex(current, startMonth, settings.closingDay);
    // An index outside 0..11 leaves the current column at its default, the first month column.
    if (index >= 0 && index < kMonths)
        table.currentColumn_ = kFirstMonthColumn + index;

    Tree& tree = book.ItemTree();
    for (int i = 0; i < kTotalRows; ++i)
        table.rows_.push_back({tree.FindByText(kTotalRoots[i]), std::u16string(kTotalLabels[i])});
    table.rows_.push_back({nullptr, std::u16string(kRemainderLabel)});
    for (TNode* node : itemRows)
        if (node != nullptr)
            table.rows_.push_back({node, node->Text().Str()});
    table.SumRows(book);
    return table;
}

void BudgetTable::SumRows(dzCARGO& book) {
    PackedDate last = months_.back();
    DateSetDay(last, 0);
    // The range runs from day 1 of the first month to the last budget date.
    book.Totals().SumMonthlyBudget(
        PackDate(DateYear(months_.front()), DateMonth(months_.front()), 1), last);
    for (Row& row : rows_) {
        if (row.node == nullptr)
            continue;
        // Each row starts from zeros, because the roll-up adds into the row instead of overwriting
        // it.
        SlotRow slots{};
        book.Totals().RollUpMonthTotals(row.node, slots, kMonths);
        const TotalsBlock own = book.Totals().GetNodeTotals(row.node->id);
        row.values[1] = slots[TotalsBlock::kYearSlot];
        for (int c = kFirstMonthColumn; c <= kLastMonthColumn; ++c) {
            // The budget pass keys slots by calendar month, while the columns run in fiscal order.
            // With an April start, column 2 is April and reads slot 6.
            const int slot = DateMonth(MonthDate(c)) + 2;
            row.values[static_cast<std::size_t>(c)] = slots[static_cast<std::size_t>(slot)];
            // The node's own budget is kept only when the shown sum is positive, and its fraction
            // is truncated away.
            if (row.values[static_cast<std::size_t>(c)] > 0)
                row.own[static_cast<std::size_t>(c)] =
                    static_cast<std::int32_t>(std::trunc(own[slot]));
        }
    }
    // rows_ is shifted by one, so grid row 4 is rows_[3]. Its columns 1..13 become A-B-C, with a
    // missing root counting as 0.
    Row& remainder = rows_[kRemainderRow - 1];
    for (std::size_t c = 1; c < kColumns; ++c)
        remainder.values[c] = rows_[0].values[c] - rows_[1].values[c] - rows_[2].values[c];
}

PackedDate BudgetTable::MonthDate(int col) const {
    if (col < kFirstMonthColumn || col > kLastMonthColumn)
        return 0;
    return months_[static_cast<std::size_t>(col - kFirstMonthColumn)];
}

const BudgetTable::Row* BudgetTable::RowAt(int row) const {
    // Row 0 is the header and has no Row, so it gives null like any row out of range.
    if (row < 1 || row > static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<std::size_t>(row - 1)];
}

TNode* BudgetTable::NodeAt(int row) const {
    const Row* r = RowAt(row);
    return r != nullptr ? r->node : nullptr;
}

double BudgetTable::Value(int col, int row) const {
    const Row* r = RowAt(row);
    if (r == nullptr || col < 1 || col >= kColumns)
        return 0;
    return r->values[static_cast<std::size_t>(col)];
}

std::int32_t BudgetTable::OwnAmount(int col, int row) const {
    const Row* r = RowAt(row);
    // The total and remainder rows, and columns that are not months, have no own amount.
    if (r == nullptr || row < kFirstItemRow || MonthDate(col) == 0)
        return 0;
    return r->own[static_cast<std::size_t>(col)];
}

std::u16string BudgetTable::Text(int col, int row) const {
    if (row == 0) {
        if (col == 1)
            return std::u16string(kYearHeader);
        const PackedDate date = MonthDate(col);
        return date != 0 ? FormatDate(date, u"M") : std::u16string();
    }
    const Row* r = RowAt(row);
    if (r == nullptr || col < 0 || col >= kColumns)
        return {};
    if (col == 0)
        return r->label;
    const double value = r->values[static_cast<std::size_t>(col)];
    if (row == kRemainderRow)
        return FormatFloat(value, kRemainderPattern);
    return r->node != nullptr ? PlannedText(value) : std::u16string();
}

} // namespace zl
