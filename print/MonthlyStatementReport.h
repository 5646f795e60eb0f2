#pragma once

#include "print/CashBookReports.h"

#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class MCanvas;
class TNode;

// The table's month columns for a month count: 6 up to six, else 12.
int StatementMonths(int months);

// One line of the monthly income and expense table.
struct MonthlyStatementRow {
    int marker = ReportMarker::kText;
    const TNode* node = nullptr;
    bool shaded = false; // heading lines and category lines
    std::vector<std::u16string> cells;
};

// The monthly income and expense table ("月別収支一覧表") of the fiscal
// half-year (6 months) or fiscal year (12) of the book's current date:
// row 1 the title, row 2 the headings, rows 3-5 the income, expense and
// savings totals, then every category and every item of a category with
// an actual or a budget figure in the period. Columns: the label, the
// months, the actual total, the budget total and budget minus actual.
// Row 0 is not painted; page p holds rows p * R + 1 to p * R + R.
class MonthlyStatementGrid {
public:
    MonthlyStatementGrid(int months, int rowsPerPage);

    int Months() const { return months_; }
    int ColumnCount() const { return months_ + 4; }
    int RowsPerPage() const { return rowsPerPage_; }
    // The last row written.
    int LastRow() const { return static_cast<int>(rows_.size()) - 1; }
    const MonthlyStatementRow& Row(int row) const;
    std::u16string_view Text(int row, int column) const;
    MonthlyStatementRow& At(int row);

private:
    int months_;
    int rowsPerPage_;
    std::vector<MonthlyStatementRow> rows_;
};

// Fills the table from the book's sums; the grid's last row.
int FillMonthlyStatementGrid(dzCARGO& book, MonthlyStatementGrid& grid);

// The column widths and fonts of the table on the canvas as it is set up:
// the month columns share 86% of the usable width and must hold
// " 00,000,000 "; the font steps down from 9 points (1 point when even 2
// is too large). The canvas keeps the font chosen.
ReportPageLayout ChooseMonthlyStatementLayout(MCanvas& canvas, int months);

void PaintMonthlyStatementPage(MCanvas& canvas, const MonthlyStatementGrid& grid,
                               const ReportPageLayout& layout, int page);

// The table on the canvas: every page with its counter while printing,
// the first page alone in the preview.
void PrintMonthlyStatement(dzCARGO& book, int months, MCanvas& canvas);

} // namespace zl
