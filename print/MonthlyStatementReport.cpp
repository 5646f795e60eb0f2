/*
 * Prints a table of categories and items by month, with their actual totals, budget totals and the
 * difference, over six or twelve months. FillMonthlyStatementGrid turns the book's sums into rows
 * of cell texts in a MonthlyStatementGrid, repeating the title and heading at the top of each
 * page. ChooseMonthlyStatementLayout picks the font size, row height and column widths, and its
 * rows per page decide where those page tops fall, so it runs before the grid is filled.
 * PaintMonthlyStatementPage then draws one page's slice of rows as ruled cells, and
 * PrintMonthlyStatement runs the three in that order.
 */
#include "print/MonthlyStatementReport.h"

#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "print/MCanvas.h"
#include "store/book/SummaryTable.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace zl {

namespace {

using namespace CellFormat;

constexpr int kLargestPoints = 9;
constexpr int kSmallestPoints = 2;
constexpr int kFewestRows = 3;
constexpr int kTitleRow = 1;
constexpr int kHeadingRow = 2;
constexpr int kFirstTotalRow = 3;
constexpr int kFirstLineRow = 6;
constexpr int kCategoryDepth = 3;
constexpr int kItemDepth = 4;
constexpr int kAssetKind = 2;
constexpr int kMonthSlots = 12;
// Pen width 2 (bits 4-7) with only the left and top edges ruled, so neighbouring cells never draw
// one rule twice; the last column adds the right edge and block-end rows add the bottom edge.
constexpr int kCellStyle = 0x20 | CellStyle::kLeftEdge | CellStyle::kTopEdge; // 35
// The widest figure a month column must hold, with a space on either side; whether its width fits
// decides the font size.
constexpr char16_t kWidestFigure[] = u" 00,000,000 ";
const QColor kShade(240, 240, 250);

using SlotRow = std::array<double, TotalsBlock::kSlots>;

bool IsAsset(const TNode* node) {
    return node->Kind() == kAssetKind;
}

// A category (depth kCategoryDepth) gets a total suffix, or a balance-total suffix for the asset
// kind; an item gets a balance suffix when of the asset kind, and is otherwise indented by a
// full-width space and a plain space.
std::u16string LineLabel(const TNode& node) {
    const std::u16string text = node.Text().Str();
    if (node.depth == kCategoryDepth)
        return text + (IsAsset(&node) ? u"(残高計)" : u" (計)");
    return IsAsset(&node) ? text + u"(残高)" : u"　 " + text;
}

// Whether the node's twelve months add up to something in the last pass.
bool HasFigures(dzCARGO& book, TNode* node) {
    SlotRow row{};
    book.Totals().RollUpMonthTotals(node, row, kMonthSlots);
    // The row holds whatever the last SumMonthlyTotals or SumMonthlyBudget pass left, and only its
    // year slot is tested.
    return row[TotalsBlock::kYearSlot] != 0;
}

// The lines of the table: every category, and below it every item with an
// actual figure or a budget in the period, in the tree's order. (The item
// tree's found marks are left alone: they belong to the search and the
// item-name file.)
std::vector<TNode*> StatementLines(dzCARGO& book, PackedDate first, PackedDate last) {
    book.ItemNames().BuildCategoryArray();
    const std::vector<TNode*>& categories = book.ItemNames().Categories();
    std::vector<std::vector<char>> chosen(categories.size());
    // Actuals are summed and tested first and the result is kept in `chosen`, because the budget
    // pass below replaces the sums HasFigures reads. An item is then listed when either pass gives
    // it a figure.
    book.Totals().SumMonthlyTotals(first, last, false);
    for (std::size_t c = 0; c < categories.size(); ++c)
        for (TNode* item = categories[c]->FirstChild(); item != nullptr; item = item->NextSibling())
            chosen[c].push_back(HasFigures(book, item) ? 1 : 0);
    book.Totals().SumMonthlyBudget(first, last);
    std::vector<TNode*> lines;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        lines.push_back(categories[c]);
        std::size_t i = 0;
        for (TNode* item = categories[c]->FirstChild(); item != nullptr;
             item = item->NextSibling(), ++i)
            if (chosen[c][i] != 0 || HasFigures(book, item))
                lines.push_back(item);
    }
    return lines;
}

std::u16string DifferenceText(const SummaryTable& table, int tableRow) {
    const double budget = table.Budget(tableRow);
    // A line without a positive budget shows dashes instead of a difference.
    if (budget <= 0)
        return u"--  ";
    double difference = budget - table.Actual(tableRow);
    // For a node of a nonzero kind the sign is turned over. With a budget of 50,000 and an actual
    // of 42,000, kind 0 shows "8,000 " and any other kind gets -8,000, written by the format's
    // second section as "△ 8,000 ".
    if (table.NodeAt(tableRow)->Kind() != 0)
        difference = -difference;
    return FormatFloat(difference, u"#,### ;'△ '#,### ");
}

std::vector<std::u16string> Headings(const SummaryTable& table, std::u16string_view prefix) {
    // Column 0, the labels, has an empty heading. A six-month statement puts the half-year name
    // before both totals.
    std::vector<std::u16string> headings(1);
    for (int col = 1; col <= table.PeriodColumns(); ++col)
        headings.push_back(FormatDate(table.ColumnDate(col), u"M"));
    headings.push_back(std::u16string(prefix) + u"実績計");
    headings.push_back(std::u16string(prefix) + u"予算計");
    headings.push_back(u"予算-実績");
    return headings;
}

void WriteFigures(MonthlyStatementRow& row, const SummaryTable& table, int tableRow) {
    const int months = table.PeriodColumns();
    // Columns 1 to months+2 are the month figures and the two totals, taken from the table as they
    // are; the next column holds the difference. With 12 months, columns 1-12 are the months, 13
    // and 14 the totals and 15 the difference.
    for (int col = 1; col <= months + 2; ++col)
        row.cells[static_cast<std::size_t>(col)] = table.Text(col, tableRow);
    row.cells[static_cast<std::size_t>(months + 3)] = DifferenceText(table, tableRow);
}

} // namespace

// ---------------------------------------------------------------- grid

int StatementMonths(int months) {
    // Six months or fewer become a half year; anything longer becomes a full year.
    return months <= 6 ? 6 : 12;
}

MonthlyStatementGrid::MonthlyStatementGrid(int months, int rowsPerPage)
    : months_(StatementMonths(months)), rowsPerPage_(std::max(rowsPerPage, kFewestRows)) {
    // Creates row 0 so LastRow is never below 0; the report's rows count from 1, and row 0 is
    // never painted.
    At(0);
}

const MonthlyStatementRow& MonthlyStatementGrid::Row(int row) const {
    // Any row outside the grid reads as one shared empty row, so callers may ask past the end.
    static const MonthlyStatementRow empty;
    return row >= 0 && row <= LastRow() ? rows_[static_cast<std::size_t>(row)] : empty;
}

std::u16string_view MonthlyStatementGrid::Text(int row, int column) const {
    const MonthlyStatementRow& line = Row(row);
    return column >= 0 && column < static_cast<int>(line.cells.size())
               ? std::u16string_view(line.cells[static_cast<std::size_t>(column)])
               : std::u16string_view();
}

MonthlyStatementRow& MonthlyStatementGrid::At(int row) {
    // Rows are added as needed, and every row handed out is sized to the column count, so Text and
    // painting can index each column.
    if (row > LastRow())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    MonthlyStatementRow& at = rows_[static_cast<std::size_t>(row)];
    at.cells.resize(static_cast<std::size_t>(ColumnCount()));
    return at;
}

// ---------------------------------------------------------------- fill

int FillMonthlyStatementGrid(dzCARGO& book, MonthlyStatementGrid& grid) {
    const bool half = grid.Months() <= 6;
    const auto kind = half ? SummaryTable::kSixMonths : SummaryTable::kTwelveMonths;
    // This first table, built with no rows, is used only for the period's first and last dates,
    // which choose the lines; the second table is then built over those lines.
    const SummaryTable period = SummaryTable::Build(book, kind, {});
    const std::vector<TNode*> lines = StatementLines(book, period.First(), period.Last());
    std::vector<SummaryRowNode> lineRows;
    for (TNode* node : lines)
        lineRows.push_back({node, LineLabel(*node)});
    const SummaryTable table = SummaryTable::Build(book, kind, lineRows);

    std::u16string prefix;
    if (half) {
        const ViewSettings& view = book.GetViewSettings();
        prefix = HalfYearName(
            FiscalMonthIndex(book.CurrentDate(), view.fiscalStartMonth, view.closingDay),
            view.halfYearNames);
    }
    const std::u16string title =
        u"月別収支一覧表(" + book.Calendar().FormatFiscalYear(true, half) + u")";
    grid.At(kTitleRow).cells[0] = title;
    const std::vector<std::u16string> headings = Headings(table, prefix);
    MonthlyStatementRow heading;
    heading.marker = ReportMarker::kHeading;
    heading.shaded = true;
    heading.cells = headings;
    grid.At(kHeadingRow) = heading;

    for (int t = 1; t <= SummaryTable::kTotalRows; ++t) {
        MonthlyStatementRow& row = grid.At(kFirstTotalRow + t - 1);
        row.marker = ReportMarker::kEntry;
        row.node = table.NodeAt(t);
        row.cells[0] = table.Text(0, t);
        if (row.node != nullptr)
            WriteFigures(row, table, t);
    }

    const int rowsPerPage = grid.RowsPerPage();
    int at = kFirstLineRow;
    for (std::size_t i = 0; i < lines.size(); ++i, ++at) {
        // Page p holds rows p*rowsPerPage+1 to (p+1)*rowsPerPage, as PaintMonthlyStatementPage
        // reads them. A line landing on a page's first row instead closes the previous page with a
        // block end, repeats the title and heading there and moves two rows down. With 40 rows a
        // page, row 40 ends page 0, rows 41 and 42 take the title and heading, and the line goes
        // to 43.
        if (at % rowsPerPage == 1) {
            grid.At(at - 1).marker = ReportMarker::kBlockEnd;
            grid.At(at).cells[0] = title;
            grid.At(at + 1) = heading;
            at += 2;
        }
        // The table's rows follow `lines` one for one from kFirstCategoryRow.
        const int tableRow = SummaryTable::kFirstCategoryRow + static_cast<int>(i);
        MonthlyStatementRow& row = grid.At(at);
        row.marker = ReportMarker::kEntry;
        row.node = lines[i];
        row.shaded = lines[i]->depth == kCategoryDepth;
        row.cells[0] = table.Text(0, tableRow);
        WriteFigures(row, table, tableRow);
    }
    // The last row is a block end, so the table's bottom edge is ruled.
    grid.At(grid.LastRow()).marker = ReportMarker::kBlockEnd;
    return grid.LastRow();
}

// ---------------------------------------------------------------- layout

ReportPageLayout ChooseMonthlyStatementLayout(MCanvas& canvas, int months) {
    ReportPageLayout layout;
    const int usable = canvas.DrawableWidth() - 2;
    // The month and total columns share 86% of the usable width, and the label column takes what
    // is left. With 1000 dots and 12 months, each of the 15 columns gets 860/15 = 57 and the label
    // column 1000 − 855 = 145.
    const int monthWidth = static_cast<int>(usable * 0.86 / (months + 3));
    int lineHeight = 0;
    bool fits = false;
    // GetLineHeight sets the canvas font to each size and TextWidthFor with 0 measures in it, so
    // the loop stops at the first size from 9 down where the widest figure plus 2 dots fits a
    // month column. The canvas font is left at layout.points.
    for (int points = kLargestPoints; points >= kSmallestPoints && !fits; --points) {
        lineHeight = canvas.GetLineHeight(points);
        layout.points = layout.counterPoints = points;
        fits = monthWidth - 2 > canvas.TextWidthFor(kWidestFigure, 0);
    }
    if (!fits) {
        lineHeight = canvas.GetLineHeight(1);
        layout.points = layout.counterPoints = 1;
    }
    // A font of less than a dot still takes a row of one.
    layout.rowHeight = std::max(1, static_cast<int>(lineHeight / 0.8));
    layout.rowsPerPage = std::max(kFewestRows, canvas.DrawableHeight() / layout.rowHeight);
    layout.columnWidths.push_back(usable - (months + 3) * monthWidth);
    layout.columnWidths.insert(layout.columnWidths.end(), static_cast<std::size_t>(months + 3),
                               monthWidth);
    return layout;
}

// ---------------------------------------------------------------- painting

void PaintMonthlyStatementPage(MCanvas& canvas, const MonthlyStatementGrid& grid,
                               const ReportPageLayout& layout, int page) {
    QPainter* painter = canvas.Canvas();
    if (painter == nullptr)
        return;
    // The same floor of three rows as the grid, so these page slices match the page tops
    // FillMonthlyStatementGrid wrote.
    const int rowsPerPage = std::max(layout.rowsPerPage, kFewestRows);
    const int firstRow = page * rowsPerPage + 1;
    const int endRow = std::min(firstRow + rowsPerPage - 1, grid.LastRow());
    const int columns = grid.ColumnCount();
    int y = 0;
    for (int r = firstRow; r <= endRow; ++r, y += layout.rowHeight) {
        const MonthlyStatementRow& row = grid.Row(r);
        // A kText row is written from the left margin on white, in the current font, with no cells
        // or rules.
        if (row.marker == ReportMarker::kText) {
            painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
            const std::u16string text(grid.Text(r, 0));
            canvas.TextOutAtSize(0, y, text.c_str(), 0);
            continue;
        }
        painter->setBrush(QBrush(row.shaded ? kShade : QColor(Qt::white), Qt::SolidPattern));
        const bool heading = row.marker == ReportMarker::kHeading;
        int x = 0;
        for (int column = 0; column < columns; ++column) {
            const int width = layout.columnWidths[static_cast<std::size_t>(column)];
            int style = kCellStyle;
            if (column + 1 == columns)
                style |= CellStyle::kRightEdge;
            if (row.marker == ReportMarker::kBlockEnd)
                style |= CellStyle::kBottomEdge;
            const int align = heading ? kCenter : column == 0 ? kLeft : kRight;
            const std::u16string text(grid.Text(r, column));
            // GRect corners are inclusive, hence the width less 1.
            canvas.DrawCellText(text.c_str(), GRect(x, y, x + width - 1, y + layout.rowHeight - 1),
                                kSingleLine | kVCenter | align, style);
            x += width;
        }
    }
}

// ---------------------------------------------------------------- report

void PrintMonthlyStatement(dzCARGO& book, int months, MCanvas& canvas) {
    const ReportPageLayout layout = ChooseMonthlyStatementLayout(canvas, StatementMonths(months));
    // The grid gets the layout's rows per page, so the titles it repeats fall on the first rows
    // PaintMonthlyStatementPage gives each page.
    MonthlyStatementGrid grid(months, layout.rowsPerPage);
    const int lastRow = FillMonthlyStatementGrid(book, grid);
    RunPagedReport(canvas, PageCountOf(lastRow, layout.rowsPerPage), layout.counterPoints,
                   [&](int page) { PaintMonthlyStatementPage(canvas, grid, layout, page); });
}

} // namespace zl
