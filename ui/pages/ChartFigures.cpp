/*
 * Works out the chart page's figures from the totals a monthly pass left on the item nodes. Each
 * node is rolled up into a row whose slot m + 2 holds accounting month m, and the bars of a year
 * or the slices of one month are read from those rows. Every figure carries its title, colour
 * index and node id, so the page can label, colour and drill down by id. Amounts are cut to their
 * integer part before they are charted or put in a hint.
 */
#include "ui/pages/ChartFigures.h"

#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"

#include <cmath>

namespace zl {
namespace {

constexpr int kMonths = 12;

using Row = std::array<double, TotalsBlock::kSlots>;

Row RollUp(dzCARGO& book, TNode& node) {
    Row row{};
    // Fills the row with the node's totals over the twelve months; the row starts zeroed, so slots
    // the call leaves alone read 0.
    book.Totals().RollUpMonthTotals(&node, row, kMonths);
    return row;
}

double MonthSlot(const Row& row, int month) {
    // Month m sits at slot m + 2, so month 5 reads slot 7; the fraction is dropped, so 1234.9
    // charts as 1234.
    return std::trunc(row[static_cast<std::size_t>(month + 2)]);
}

// A sub-node's title: "*" marks an item with nothing below it.
std::u16string ChildTitle(const TNode& child) {
    std::u16string title = child.Text().Str();
    if (!child.HasChildren())
        title += u'*';
    return title;
}

std::u16string OwnTitle(const TNode& node) {
    return node.Text().Str() + u"※";
}

} // namespace

int ChartColorIndex(bool ownEntries, int childIndex) {
    return ownEntries ? 0 : childIndex + 1;
}

std::array<int, 12> BarMonths(int fiscalStartMonth) {
    std::array<int, 12> months{};
    int month = fiscalStartMonth - 1;
    for (int& bar : months) {
        // Counts back from the month before the fiscal start and wraps 0 and below up by 12. A
        // start month of 4 gives 3, 2, 1, 12, 11 … 4, and a start month of 1 gives 12 down to 1.
        bar = month <= 0 ? month + 12 : month;
        --month;
    }
    return months;
}

YearChartFigures YearFigures(dzCARGO& book, TNode& node, bool income, int fiscalStartMonth) {
    YearChartFigures figures;
    figures.title = std::u16string(income ? u"月別収入内訳グラフ(" : u"月別支出内訳グラフ(") +
                    node.Text().Str() + u")";
    const std::array<int, 12> months = BarMonths(fiscalStartMonth);
    if (TotalsBlock::HasBlock(node)) {
        RollUp(book, node); // leaves the node's own year in its slot 0
        if (TotalsBlock::SlotOf(node, TotalsBlock::kYearSlot) > 0) {
            BarSeriesFigures own{OwnTitle(node), node.id, true, {}, ChartColorIndex(true, 0)};
            for (std::size_t bar = 0; bar < months.size(); ++bar)
                own.values[bar] =
                    std::trunc(TotalsBlock::SlotOf(node, months[bar] + 2)); // the node's own months
            figures.series.push_back(std::move(own));
        }
    }
    const std::vector<TNode*> children = Tree::ChildArray(&node);
    for (std::size_t k = 0; k < children.size(); ++k) {
        TNode* child = children[k];
        const Row row = RollUp(book, *child);
        // Only a year of exactly 0 is skipped, so a child whose refunds outweigh its purchases
        // still gets a series.
        if (row[TotalsBlock::kYearSlot] == 0)
            continue;
        BarSeriesFigures series{
            ChildTitle(*child), child->id, false, {}, ChartColorIndex(false, static_cast<int>(k))};
        for (std::size_t bar = 0; bar < months.size(); ++bar)
            series.values[bar] = MonthSlot(row, months[bar]);
        figures.series.push_back(std::move(series));
    }
    return figures;
}

MonthChartFigures MonthFigures(dzCARGO& book, TNode& node, bool income, int month) {
    MonthChartFigures figures;
    figures.title = FormatFloat(month, u"0") +
                    std::u16string(income ? u"月の収入内訳グラフ(" : u"月の支出内訳グラフ(") +
                    node.Text().Str() + u")";
    const bool ownBlock = TotalsBlock::HasBlock(node);
    const std::vector<TNode*> children = Tree::ChildArray(&node);
    const int n = static_cast<int>(children.size());
    // Walks the children from the last to the first but colours each by its tree index k - 1, so a
    // child's slice takes the colour of its year bars.
    for (int k = n; k >= 1; --k) {
        TNode& child = *children[static_cast<std::size_t>(k - 1)];
        const double value = MonthSlot(RollUp(book, child), month);
        if (value > 0)
            figures.slices.push_back(
                {ChildTitle(child), child.id, false, value, ChartColorIndex(false, k - 1)});
    }
    if (ownBlock) {
        // The returned row is dropped. The own slice is read from the node's own block, which this
        // roll-up leaves filled, and it needs both the year and the month above 0.
        RollUp(book, node);
        const double own = std::trunc(TotalsBlock::SlotOf(node, month + 2));
        if (TotalsBlock::SlotOf(node, TotalsBlock::kYearSlot) > 0 && own > 0)
            figures.slices.push_back(
                {OwnTitle(node), node.id, true, own, ChartColorIndex(true, 0)});
    }
    return figures;
}

double NodeMonthAmount(dzCARGO& book, TNode& node, int month) {
    return MonthSlot(RollUp(book, node), month);
}

std::u16string BarHint(int month, const std::u16string& item, double amount, bool hasChildren) {
    std::u16string hint =
        FormatFloat(month, u" ##月 ") + item + FormatFloat(amount, u"'('#,##0円')'");
    if (hasChildren)
        hint += u"\n*ダブルクリックで内訳を表示します。";
    return hint;
}

std::u16string SliceHint(const std::u16string& label, double amount) {
    return label + FormatFloat(amount, u"'('#,##0円')'");
}

} // namespace zl
