#pragma once

#include "lib/PackedDate.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class MCanvas;

// What kind of line a report row is.
namespace ReportMarker {
constexpr int kText = 0;      // column 0's text at the left edge
constexpr int kEntry = 1;     // ruled cells
constexpr int kHeading = 10;  // the column headings, centred
constexpr int kBlockEnd = 20; // ruled cells, ruled underneath
} // namespace ReportMarker

struct ReportColumn {
    std::u16string_view heading;
    double share; // of the usable width
    int format;   // CellFormat alignment
};

struct ReportRow {
    int marker = ReportMarker::kText;
    std::vector<std::u16string> cells;
};

// The lines of a report, laid out before painting. Row 0 holds the column
// headings as a template and is never painted; page p (from 0) holds rows
// p * R + 1 to p * R + R, R being the rows per page. Rows are made as they
// are written to.
class ReportGrid {
public:
    explicit ReportGrid(std::span<const ReportColumn> columns);

    std::span<const ReportColumn> Columns() const { return columns_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const ReportRow& Row(int row) const;
    ReportRow& At(int row);
    void SetText(int row, int column, std::u16string text);
    // Column 0's text in a text line.
    void SetTextLine(int row, std::u16string text);
    // A copy of row 0.
    void SetHeadingLine(int row);
    std::u16string_view Text(int row, int column) const;

private:
    std::span<const ReportColumn> columns_;
    std::vector<ReportRow> rows_;
};

// The font and page geometry of a report on the canvas as it is set up.
struct ReportPageLayout {
    int points = 10;        // the font of the rows
    int counterPoints = 10; // the font of the page counter
    int rowHeight = 0;
    int rowsPerPage = 0;
    std::vector<int> columnWidths;
};

// Steps the font down from 10 points until a page holds 32 rows (at 2
// points whatever it holds, never fewer than 3); the canvas keeps the font
// chosen. The columns share the drawable width less 2 dots.
ReportPageLayout ChooseReportLayout(MCanvas& canvas, std::span<const ReportColumn> columns);

// The column sets of the two cash books.
std::span<const ReportColumn> DailyCashBookColumns();
std::span<const ReportColumn> AccountCashBookColumns();

// Fills the grid with the book's current day; the index of the last row.
int FillDailyCashBookGrid(dzCARGO& book, ReportGrid& grid, int rowsPerPage);
// Fills the grid with every account's entries of the accounting month that
// holds `shownMonth`; the index of the last row.
int FillAccountCashBookGrid(dzCARGO& book, PackedDate shownMonth, ReportGrid& grid,
                            int rowsPerPage);

// Paints page `page` (from 0) of the grid's rows up to `lastRow`.
void PaintCashBookPage(MCanvas& canvas, const ReportGrid& grid, const ReportPageLayout& layout,
                       int lastRow, int page);
int PageCountOf(int lastRow, int rowsPerPage);

// Paints a report of `pages` pages: while printing (the canvas holds a
// print layout) every page under its "%d/%dページ" counter, each but the
// first on a new printer page, the canvas's page progress told before each
// (it may stop the report there); in the preview the first page alone.
void RunPagedReport(MCanvas& canvas, int pages, int counterPoints,
                    const std::function<void(int page)>& paintPage);

// The reports on the canvas as the print job or the preview set it up:
// every page with its counter while printing (the canvas holds a print
// layout), the first page alone in the preview.
void PrintDailyCashBook(dzCARGO& book, MCanvas& canvas);
void PrintAccountCashBook(dzCARGO& book, PackedDate shownMonth, MCanvas& canvas);

} // namespace zl
