#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class TNode;

// What the chart page draws, worked out from the totals a monthly pass left
// on the item nodes: the year's bars (one series per sub-node of the charted
// node) and one month's slices. Every figure keeps the id of the node it
// stands for, so that drilling down finds that node and no namesake.

// The months of the year chart's bars from the bottom (index 0, the month
// before the fiscal start month) to the top (the fiscal start month).
std::array<int, 12> BarMonths(int fiscalStartMonth);

// One series of the year chart: twelve bars in BarMonths order.
struct BarSeriesFigures {
    std::u16string title; // the node's text, "※" for its own entries, "*" without children
    std::int32_t nodeId = 0;
    bool ownEntries = false; // the charted node's own entries
    std::array<double, 12> values{};
    int colorIndex = 0; // ChartColor: no two figures of a chart alike
};

// The colour of a figure: the charted node's own entries 0, its sub-node
// `childIndex` (from 0, in tree order) the next ones, so that neighbours in
// the tree, side by side in the bars and the slices, take neighbouring
// palette colours, which stand far apart.
int ChartColorIndex(bool ownEntries, int childIndex);

struct YearChartFigures {
    std::u16string title;
    std::vector<BarSeriesFigures> series;
};

// The year chart of a node's sub-nodes from the monthly pass over the
// fiscal year: the node's own entries first when they add up to more than
// 0, then every child whose year does not add up to 0.
YearChartFigures YearFigures(dzCARGO& book, TNode& node, bool income, int fiscalStartMonth);

// One slice of the month chart.
struct SliceFigures {
    std::u16string label;
    std::int32_t nodeId = 0;
    bool ownEntries = false;
    double value = 0;
    int colorIndex = 0;
};

struct MonthChartFigures {
    std::u16string title;
    std::vector<SliceFigures> slices;
};

// The month chart of a node's sub-nodes for accounting month `month` from
// the monthly pass over that month: the children from the last to the first,
// then the node's own entries. A pie shows no share below nothing, so a
// month that adds up to 0 or less (refunds beyond purchases) gets no slice.
MonthChartFigures MonthFigures(dzCARGO& book, TNode& node, bool income, int month);

// The integer part of the node's roll-up for one accounting month.
double NodeMonthAmount(dzCARGO& book, TNode& node, int month);

// The hint over a bar: " 5月 " + the item + "(1,234円)", and the double-click
// note when the item has sub-nodes.
std::u16string BarHint(int month, const std::u16string& item, double amount, bool hasChildren);
// The hint over a slice: its label + "(1,234円)".
std::u16string SliceHint(const std::u16string& label, double amount);

} // namespace zl
