/*
 * Builds the summary grid: category rows with the items of open categories, then a table over one
 * period, either the days of the current accounting month or the months of half or all of the
 * fiscal year. For each row it holds a value per period column, an actual total and a budget
 * total, and it answers text and number queries by grid column and row. Build runs its steps in a
 * fixed order. The period comes first because the columns span it, and the columns come before the
 * values are sized. The budget and actual sums then fill those values, and the shown columns come
 * last because they search the column dates. Grid row r maps to rows_[r-1], and row 0 is the
 * header that Text produces.
 */
#include "store/book/SummaryTable.h"

#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"

#include <algorithm>
#include <array>

namespace zl {
namespace {

// Nodes at this depth or deeper never toggle and never show an open mark.
constexpr int kOpenableDepthLimit = 5;
// Category rows whose node has this kind show running balances instead of monthly sums.
constexpr int kAssetKind = 2;
// Slot counts handed to the roll-ups: 31 for the daily table, 12 for the monthly ones.
constexpr int kDaySlots = 31;
constexpr int kMonthSlots = 12;

using SlotRow = std::array<double, TotalsBlock::kSlots>;

// clang-format off
constexpr std::u16string_view kTotalLabels[SummaryTable::kTotalRows] = {
    u"収入合計(A) ", u"支出合計(B) ", u"貯蓄増減額(A-B) "};
constexpr std::u16string_view kTotalRoots[SummaryTable::kTotalRows] = {
    u"収入の部", u"支出の部", u"資産の部"};
// clang-format on

int NextMonth(int month) {
    // Wraps December to January, so 12 gives 1 and 3 gives 4.
    return month % 12 + 1;
}

std::u16string Amount(double value, std::u16string_view pattern) {
    return FormatFloat(value, pattern);
}

// The account-balance category gets its fixed label whatever its node's text says.
SummaryRowNode CategoryRow(TNode* category) {
    if (category->id == SummaryTable::kAccountBalanceItemId)
        return {category, u"口座残高"};
    return {category, category->Text().Str()};
}

} // namespace

std::vector<SummaryRowNode> SummaryCategoryRows(dzCARGO& book, bool inUseOnly) {
    // The category array is rebuilt first so that Categories() reflects the current tree.
    book.ItemNames().BuildCategoryArray();
    Tree& tree = book.ItemTree();
    std::vector<SummaryRowNode> rows;
    for (TNode* category : book.ItemNames().Categories()) {
        rows.push_back(CategoryRow(category));
        if (!category->IsOpen())
            continue;
        // Under the account-balance category the rows are the book's accounts, not a tree walk,
        // and `inUseOnly` does not filter them.
        if (category->id == SummaryTable::kAccountBalanceItemId) {
            for (TNode* account : book.Accounts().AccountItemList())
                rows.push_back({account, account->Text().Str()});
            continue;
        }
        tree.BeginOpenWalk(category);
        for (TNode* item = tree.NextOpenNode(); item != nullptr; item = tree.NextOpenNode()) {
            if (!inUseOnly || item->IsInUse())
                rows.push_back({item, item->Text().Str()});
        }
    }
    return rows;
}

// Only the open bit changes. Unlike SummaryNodeCanOpen, no in-use test is made here.
bool ToggleSummaryNode(TNode* node) {
    if (node == nullptr || !node->HasChildren() || node->depth >= kOpenableDepthLimit)
        return false;
    node->flagsB ^= NodeFlagB::kOpen;
    return true;
}

bool SummaryNodeCanOpen(const TNode* node) {
    return node != nullptr && node->HasChildren() && node->depth < kOpenableDepthLimit &&
           node->IsInUse();
}

SummaryTable SummaryTable::Build(dzCARGO& book, Kind kind,
                                 const std::vector<SummaryRowNode>& rows) {
    SummaryTable table;
    table.kind_ = kind;
    Tree& tree = book.ItemTree();
    // The three total rows come first, each found by the text of its root. If no node has that
    // text, the row keeps a null node and stays blank.
    for (int i = 0; i < kTotalRows; ++i)
        table.AddRow({tree.FindByText(kTotalRoots[i]), std::u16string(kTotalLabels[i])});
    for (const SummaryRowNode& row : rows)
        table.AddRow(row);
    table.SetPeriod(book);
    table.SetColumns(book);
    for (Row& row : table.rows_)
        row.values.assign(table.dates_.size(), 0.0);
    table.SumBudgets(book);
    table.SumActuals(book);
    table.SetShownColumns(book.CurrentDate(), book.GetViewSettings().closingDay);
    return table;
}

void SummaryTable::AddRow(const SummaryRowNode& head) {
    Row row;
    row.head = head;
    rows_.push_back(std::move(row));
}

void SummaryTable::SetPeriod(dzCARGO& book) {
    const ViewSettings& settings = book.GetViewSettings();
    const PackedDate current = book.CurrentDate();
    last_ = current;
    if (kind_ == kDaily) {
        // For the daily table only first_ is taken from the accounting-month range of the current
        // date.
        first_ = GetAccountingMonthRange(last_, settings.closingDay);
    } else {
        first_ = GetFiscalYearRange(last_, settings.fiscalStartMonth, settings.closingDay);
        if (kind_ == kSixMonths) {
            // The month index within the fiscal year picks the half. Indices 0-5 end the table on
            // the day before the halfway date, and 6-11 start it at that date.
            const int index =
                FiscalMonthIndex(current, settings.fiscalStartMonth, settings.closingDay);
            prefix_ = HalfYearName(index, settings.halfYearNames);
            PackedDate halfway = first_;
            DateAddMonths(halfway, 6);
            if (index < 6) {
                DatePrevDay(halfway);
                last_ = halfway;
            } else {
                first_ = halfway;
            }
        } else {
            prefix_ = u"年";
        }
    }
    // This month number is used to index the month slots in both sum passes.
    firstMonth_ = AccountingMonthOf(first_, settings.closingDay);
    caption_ = u"  集計期間：" + FormatDate(first_, u"WL") + u"～" + FormatDate(last_, u"WL");
    if (kind_ != kDaily)
        caption_ += u" (※口座は月末残高を表示しています)";
}

void SummaryTable::SetColumns(dzCARGO& book) {
    if (kind_ == kDaily) {
        const std::int64_t days = DayCountInclusive(first_, last_);
        PackedDate day = first_;
        for (std::int64_t i = 0; i < days; ++i) {
            dates_.push_back(day);
            dayTypes_.push_back(book.Calendar().DayInfoOf(day).weekdayOrHoliday);
            DateNextDay(day);
        }
        return;
    }
    PackedDate month = AccountingMonthLabel(first_, book.GetViewSettings().closingDay);
    // The Kind values double as column counts, giving 6 or 12 columns, each named by the first day
    // of its accounting month.
    for (int j = 0; j < kind_; ++j) {
        dates_.push_back(month);
        DateNextMonth(month);
    }
}

void SummaryTable::SumBudgets(dzCARGO& book) {
    // Loads the book's budget totals for the period. Each row then rolls up its subtree into
    // twelve slots.
    book.Totals().SumMonthlyBudget(first_, last_);
    const int months = kind_ == kDaily ? 1 : kind_;
    for (Row& row : rows_) {
        if (row.head.node == nullptr)
            continue;
        SlotRow slots{};
        book.Totals().RollUpMonthTotals(row.head.node, slots, kMonthSlots);
        int month = firstMonth_;
        for (int i = 0; i < months; ++i, month = NextMonth(month))
            row.budget += slots[static_cast<std::size_t>(month + 2)];
    }
}

void SummaryTable::SumActuals(dzCARGO& book) {
    if (kind_ == kDaily) {
        book.Totals().SumDailyTotals(first_, last_);
        for (Row& row : rows_) {
            if (row.head.node == nullptr)
                continue;
            SlotRow slots{};
            book.Totals().RollUpMonthTotals(row.head.node, slots, kDaySlots);
            for (std::size_t i = 0; i < dates_.size(); ++i) {
                // Day d sits in slot d+2, so day 15 reads slot 17. The actual is the sum of the
                // shown days.
                row.values[i] = slots[static_cast<std::size_t>(DateDay(dates_[i]) + 2)];
                row.actual += row.values[i];
            }
        }
        return;
    }
    book.Totals().SumMonthlyTotals(first_, last_, true);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        Row& row = rows_[r];
        TNode* node = row.head.node;
        if (node == nullptr)
            continue;
        // An account's row shows balances: from the carry-over, month by month.
        const bool asset = r >= kTotalRows && node->Kind() == kAssetKind;
        SlotRow slots{};
        if (asset)
            book.Totals().RollUpTotalsWithCarry(node, slots, kMonthSlots, node->depth <= 4);
        else
            book.Totals().RollUpMonthTotals(node, slots, kMonthSlots);
        // Balances start from the carry-over and accumulate. For other rows the running sum is
        // just the period total, so `actual` is the final balance for accounts and the sum for the
        // rest.
        double running = asset ? slots[TotalsBlock::kCarrySlot] : 0.0;
        int month = firstMonth_;
        for (std::size_t j = 0; j < dates_.size(); ++j, month = NextMonth(month)) {
            const double own = slots[static_cast<std::size_t>(month + 2)];
            running += own;
            row.values[j] = asset ? running : own;
        }
        row.actual = running;
        row.balances = asset;
    }
}

void SummaryTable::SetShownColumns(PackedDate current, int closingDay) {
    // A month column is named by the first day of its accounting month.
    const PackedDate shown = kind_ == kDaily ? current : AccountingMonthLabel(current, closingDay);
    // Stays at column 1 when the current date matches no column.
    currentColumn_ = 1;
    for (std::size_t i = 0; i < dates_.size(); ++i) {
        if (DateEqual(dates_[i], shown)) {
            currentColumn_ = static_cast<int>(i) + 1;
            break;
        }
    }
    // Steps back from today's column by its weekday, clamped at 1. Example: column 10 with weekday
    // 3 gives 7; column 2 with weekday 5 gives 1.
    firstShownColumn_ = kind_ == kDaily ? std::max(1, currentColumn_ - DayOfWeek(current)) : 1;
}

PackedDate SummaryTable::ColumnDate(int col) const {
    // Any column outside 1..PeriodColumns() gives date 0. DayType gives -1, and RowAt gives null
    // for row 0 or rows past the end.
    return col >= 1 && col <= PeriodColumns() ? dates_[static_cast<std::size_t>(col - 1)] : 0;
}

int SummaryTable::DayType(int col) const {
    return col >= 1 && col <= static_cast<int>(dayTypes_.size())
               ? dayTypes_[static_cast<std::size_t>(col - 1)]
               : -1;
}

const SummaryTable::Row* SummaryTable::RowAt(int row) const {
    return row >= 1 && row < RowCount() ? &rows_[static_cast<std::size_t>(row - 1)] : nullptr;
}

TNode* SummaryTable::NodeAt(int row) const {
    const Row* r = RowAt(row);
    return r != nullptr ? r->head.node : nullptr;
}

double SummaryTable::Value(int col, int row) const {
    const Row* r = RowAt(row);
    if (r == nullptr || col < 1 || col > PeriodColumns())
        return 0;
    return r->values[static_cast<std::size_t>(col - 1)];
}

double SummaryTable::Actual(int row) const {
    const Row* r = RowAt(row);
    return r != nullptr ? r->actual : 0;
}

double SummaryTable::Budget(int row) const {
    const Row* r = RowAt(row);
    return r != nullptr ? r->budget : 0;
}

std::u16string SummaryTable::HeaderText(int col) const {
    const int n = PeriodColumns();
    if (col >= 1 && col <= n)
        return FormatDate(ColumnDate(col), kind_ == kDaily ? u"DJ" : u"M");
    // The two total headers take "月" in the daily table and the half-year or year prefix
    // otherwise.
    const std::u16string prefix = kind_ == kDaily ? u"月" : prefix_;
    if (col == n + 1)
        return prefix + u"実績計";
    if (col == n + 2)
        return prefix + u"予算計";
    if (col == n + 3)
        return u"予算-実績";
    return {};
}

std::u16string SummaryTable::RemainderText(const Row& row) const {
    // With no positive budget the remainder is "--". For node kinds other than 0 the sign flips.
    // Example: budget 5000 and actual 3000 give 2000 for kind 0, but -2000 (shown with △) for
    // other kinds.
    if (row.budget <= 0)
        return u"--  ";
    double left = row.budget - row.actual;
    if (row.head.node->Kind() != 0)
        left = -left;
    return Amount(left, u"#,### ;'△'#,### ");
}

std::u16string SummaryTable::Text(int col, int row) const {
    if (row == 0)
        return HeaderText(col);
    const Row* r = RowAt(row);
    if (r == nullptr)
        return {};
    if (col == 0)
        return r->head.label;
    // Rows without a node show only their label. This is also what keeps RemainderText's node
    // access non-null.
    if (r->head.node == nullptr)
        return {};
    const int n = PeriodColumns();
    // Balance rows format their period values and actual total as balances. Their budget and
    // remainder columns read like any other row's.
    if (r->balances && col <= n + 1)
        return FormatBalance(col <= n ? r->values[static_cast<std::size_t>(col - 1)] : r->actual);
    if (col <= n)
        return Amount(r->values[static_cast<std::size_t>(col - 1)],
                      kind_ == kDaily ? u"#,### " : u"#,###,### ");
    if (col == n + 1)
        return Amount(r->actual, u"#,### ");
    if (col == n + 2)
        return Amount(r->budget, u"#,### ");
    if (col == n + 3)
        return RemainderText(*r);
    return {};
}

} // namespace zl
