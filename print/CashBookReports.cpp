/*
 * Builds the daily and account cash book reports and paints them page by page. Each Print function
 * first chooses a font and page geometry from the canvas, then fills a ReportGrid through a
 * RowWriter that breaks pages at the same rows-per-page figure. The fill returns the last row, and
 * RunPagedReport then paints each page with PaintCashBookPage. RowWriter, PageCountOf and the
 * painting each raise rows per page to at least 3, so the rows written for a page are the rows
 * painted on it.
 */
#include "print/CashBookReports.h"

#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "print/CashBookRows.h"
#include "print/MCanvas.h"
#include "store/book/dzCargo.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdio>

namespace zl {

namespace {

using namespace CellFormat;

// clang-format off
constexpr std::array<ReportColumn, 8> kDailyColumns{{
    {u"番号", 0.04, kCenter},
    {u"費目", 0.08, kCenter},
    {u"品名", 0.2, kLeft},
    {u"入金", 0.1, kRight},
    {u"出金", 0.1, kRight},
    {u"口座", 0.14, kLeft},
    {u"お店", 0.14, kLeft},
    {u"メモ", 0.2, kLeft},
}};
// Like the daily set, these shares add up to 1.0, so the column widths fill the usable width less
// what truncation drops.
constexpr std::array<ReportColumn, 9> kAccountColumns{{
    {u"番号", 0.04, kCenter},
    {u"日付", 0.07, kCenter},
    {u"費目", 0.08, kCenter},
    {u"品名", 0.22, kLeft},
    {u"入金", 0.08, kRight},
    {u"出金", 0.08, kRight},
    {u"残高", 0.1, kRight},
    {u"お店", 0.15, kLeft},
    {u"メモ", 0.18, kLeft},
}};
// clang-format on

constexpr int kLargestPoints = 10;
// The font search runs from 10 down to 2 points.
constexpr int kSmallestPoints = 2;
constexpr int kWantedRows = 32;
// A page must hold a block's line, the headings and one entry.
constexpr int kFewestRows = 3;
// A cell draws only its left and top edges; the painting adds the last column's right edge and the
// rule under a block's end.
constexpr int kCellStyle = 0x20 | CellStyle::kLeftEdge | CellStyle::kTopEdge; // 35
constexpr int kRulePen = 2;
constexpr char16_t kNoData[] = u"該当データなし";

std::u16string Number(int n) {
    return GroupedDigits(n);
}

// Writes entry rows in page order: an entry that would open a page first
// closes the page before, and the block's line and the headings come again.
class RowWriter {
public:
    // The same floor of 3 as in PageCountOf and PaintCashBookPage keeps the writer's page breaks
    // on the painted page boundaries.
    RowWriter(ReportGrid& grid, int rowsPerPage, int firstRow)
        : grid_(grid), rowsPerPage_(std::max(rowsPerPage, kFewestRows)), row_(firstRow) {}

    int Row() const { return row_; }
    void Skip(int rows) { row_ += rows; }

    // Starts a block: its text line and the headings.
    void StartBlock(std::u16string line) {
        blockLine_ = std::move(line);
        grid_.SetTextLine(row_, blockLine_);
        grid_.SetHeadingLine(row_ + 1);
        row_ += 2;
    }
    // Moves to the next page when fewer than `rows` rows are left on this one.
    void KeepTogether(int rows) {
        // The last row of the current page, with pages numbered from row 1. With 32 rows per page
        // and row_ 40, pageEnd is 64 and 25 rows are left. At row_ 64 only 1 is left, so a request
        // for 3 moves row_ to 65.
        const int pageEnd = ((row_ - 1) / rowsPerPage_ + 1) * rowsPerPage_;
        if (pageEnd - row_ + 1 < rows)
            row_ = pageEnd + 1;
    }
    // The entry row to write into; true when a page break came before it.
    bool NextEntry() {
        bool broke = false;
        // Row 1, R + 1, 2R + 1 and so on open a page; row 1 is skipped because the first page
        // holds the title lines.
        if (row_ % rowsPerPage_ == 1 && row_ > 1) {
            // Headings left alone at a page's foot stay headings.
            if (ReportRow& before = grid_.At(row_ - 1); before.marker == ReportMarker::kEntry)
                before.marker = ReportMarker::kBlockEnd;
            // The new page repeats the block's line and headings. With 32 rows per page, an entry
            // due at row 33 lands in row 35.
            grid_.SetTextLine(row_, blockLine_);
            grid_.SetHeadingLine(row_ + 1);
            row_ += 2;
            broke = true;
        }
        // Marked as an entry so it is ruled as cells even when every cell stays empty.
        grid_.At(row_).marker = ReportMarker::kEntry;
        current_ = row_++;
        return broke;
    }
    int Current() const { return current_; }
    // Closes the block: its last row is ruled underneath; the index of that row.
    int EndBlock() {
        // The row above the next free row: the last entry, which WriteNoData guarantees exists
        // when a block has no lines.
        const int last = row_ - 1;
        grid_.At(last).marker = ReportMarker::kBlockEnd;
        return last;
    }

private:
    ReportGrid& grid_;
    int rowsPerPage_;
    int row_;
    int current_ = 0;
    std::u16string blockLine_;
};

// Gives an empty block one entry row, so EndBlock has an entry row to rule underneath.
void WriteNoData(RowWriter& writer, ReportGrid& grid, int itemColumn) {
    writer.NextEntry();
    grid.SetText(writer.Current(), itemColumn, kNoData);
}

std::u16string DailyTitle(dzCARGO& book) {
    const int closingDay = book.GetViewSettings().closingDay;
    std::u16string title(u"■日別出納簿(");
    // The label of the accounting month that holds the current date; a nonzero closing day adds 度
    // to the title.
    title.append(FormatDate(AccountingMonthLabel(book.CurrentDate(), closingDay), u"ML"));
    title.append(closingDay != 0 ? u"度)" : u")");
    return title;
}

std::u16string DayLine(PackedDate day) {
    std::u16string line(u"　");
    line.append(FormatDate(day, u"WL"));
    line.append(u"(");
    line.append(WeekdayName(day, 0));
    line.append(u")");
    return line;
}

std::u16string AccountLine(const AccountLedger& ledger, PackedDate first, PackedDate last) {
    std::u16string line = ledger.accountName;
    line.append(u"(期間:");
    line.append(FormatDate(first, u"/"));
    line.append(u"～");
    line.append(FormatDate(last, u"/"));
    line.append(u")");
    return line;
}

void RunReport(MCanvas& canvas, const ReportGrid& grid, const ReportPageLayout& layout,
               int lastRow) {
    // Pages follow from the last row. With 70 rows and 32 per page, (70 - 1) / 32 + 1 gives 3
    // pages.
    RunPagedReport(canvas, PageCountOf(lastRow, layout.rowsPerPage), layout.counterPoints,
                   [&](int page) { PaintCashBookPage(canvas, grid, layout, lastRow, page); });
}

} // namespace

// ---------------------------------------------------------------- grid

ReportGrid::ReportGrid(std::span<const ReportColumn> columns) : columns_(columns) {
    // Row 0 is the headings template that SetHeadingLine copies; pages start at row 1, so it is
    // never painted.
    ReportRow headings;
    headings.marker = ReportMarker::kHeading;
    for (const ReportColumn& column : columns)
        headings.cells.emplace_back(column.heading);
    rows_.push_back(std::move(headings));
}

const ReportRow& ReportGrid::Row(int row) const {
    static const ReportRow empty;
    // An out-of-range row gives a shared empty row: a text marker with no cells, whose Text is an
    // empty view.
    return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)] : empty;
}

ReportRow& ReportGrid::At(int row) {
    // Rows skipped on the way are default text rows. The row returned always has one cell per
    // column.
    if (row >= RowCount())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    ReportRow& at = rows_[static_cast<std::size_t>(row)];
    at.cells.resize(columns_.size());
    return at;
}

void ReportGrid::SetText(int row, int column, std::u16string text) {
    At(row).cells[static_cast<std::size_t>(column)] = std::move(text);
}

void ReportGrid::SetTextLine(int row, std::u16string text) {
    ReportRow& line = At(row);
    line.marker = ReportMarker::kText;
    // Drops any cells the row held before; only column 0 is painted for a text line.
    line.cells.assign(columns_.size(), {});
    line.cells[0] = std::move(text);
}

void ReportGrid::SetHeadingLine(int row) {
    ReportRow headings = rows_[0]; // taken before the rows may grow
    At(row) = std::move(headings);
}

std::u16string_view ReportGrid::Text(int row, int column) const {
    const ReportRow& line = Row(row);
    return column >= 0 && column < static_cast<int>(line.cells.size())
               ? std::u16string_view(line.cells[static_cast<std::size_t>(column)])
               : std::u16string_view();
}

// ---------------------------------------------------------------- layout

ReportPageLayout ChooseReportLayout(MCanvas& canvas, std::span<const ReportColumn> columns) {
    ReportPageLayout layout;
    // Stops at the largest size that yields 32 rows. If none does, the loop ends with the 2-point
    // figures.
    for (int points = kLargestPoints; points >= kSmallestPoints; --points) {
        const int lineHeight = canvas.GetLineHeight(points);
        layout.points = layout.counterPoints = points;
        // The line height divided by 0.7, rounded, plus 2 dots. A 14-dot line gives 14 / 0.7 + 0.5
        // + 2 = 22.5, truncated to 22.
        layout.rowHeight = static_cast<int>(lineHeight / 0.7 + 0.5 + 2);
        layout.rowsPerPage = canvas.DrawableHeight() / layout.rowHeight;
        if (layout.rowsPerPage >= kWantedRows)
            break;
    }
    // When even 2 points gives fewer than 32 rows, the page counter drops to 1 point.
    if (layout.rowsPerPage < kWantedRows)
        layout.counterPoints = 1;
    layout.rowsPerPage = std::max(layout.rowsPerPage, kFewestRows);
    // Each width is truncated, so the columns can fall a few dots short of the usable width.
    const int usable = canvas.DrawableWidth() - 2;
    for (const ReportColumn& column : columns)
        layout.columnWidths.push_back(static_cast<int>(usable * column.share));
    return layout;
}

int PageCountOf(int lastRow, int rowsPerPage) {
    return (lastRow - 1) / std::max(rowsPerPage, kFewestRows) + 1;
}

std::span<const ReportColumn> DailyCashBookColumns() {
    return kDailyColumns;
}

std::span<const ReportColumn> AccountCashBookColumns() {
    return kAccountColumns;
}

// ---------------------------------------------------------------- fills

int FillDailyCashBookGrid(dzCARGO& book, ReportGrid& grid, int rowsPerPage) {
    const PackedDate day = book.CurrentDate();
    // Row 1 holds the title and rows 2 and 3 stay blank; the day's block starts at row 4.
    grid.SetTextLine(1, DailyTitle(book));
    grid.SetTextLine(2, {});
    grid.SetTextLine(3, {});
    RowWriter writer(grid, rowsPerPage, 4);
    writer.StartBlock(DayLine(day));
    const std::vector<CashBookLine> lines = DailyCashBookLines(book, day);
    int number = 0;
    for (const CashBookLine& line : lines) {
        writer.NextEntry();
        const int row = writer.Current();
        grid.SetText(row, 0, Number(++number));
        grid.SetText(row, 1, line.category);
        grid.SetText(row, 2, line.item);
        // The amount goes in the income or the outgoing column; the other stays empty.
        grid.SetText(row, line.income ? 3 : 4, FormatAmountBlank(line.amount));
        grid.SetText(row, 5, line.account);
        grid.SetText(row, 6, line.shop);
        grid.SetText(row, 7, line.memo);
    }
    if (lines.empty())
        WriteNoData(writer, grid, 2);
    return writer.EndBlock();
}

int FillAccountCashBookGrid(dzCARGO& book, PackedDate shownMonth, ReportGrid& grid,
                            int rowsPerPage) {
    PackedDate last = shownMonth;
    const PackedDate first = GetAccountingMonthRange(last, book.GetViewSettings().closingDay);
    std::u16string title(u"■口座別出納簿(");
    title.append(FormatDate(last, u"ML"));
    title.append(u")");
    grid.SetTextLine(1, std::move(title));
    // With no accounts only the title row exists. The painting clamps to the grid's last row, so
    // page 1 shows just the title.
    if (book.Accounts().Accounts().empty())
        return 2;

    RowWriter writer(grid, rowsPerPage, 4);
    // Stays 2 when every account pointer is null.
    int lastRow = 2;
    for (const M_TAG* account : book.Accounts().Accounts()) {
        if (account == nullptr)
            continue;
        const AccountLedger ledger = AccountLedgerOf(book, *account, first, last);
        // Keeps the account's line, its headings and at least one entry on one page.
        writer.KeepTogether(kFewestRows);
        writer.StartBlock(AccountLine(ledger, first, last));
        int number = 0;
        PackedDate previous = 0;
        for (const CashBookLine& line : ledger.lines) {
            // After a page break the first entry shows its full date instead of a ditto mark.
            if (writer.NextEntry())
                previous = 0;
            const int row = writer.Current();
            grid.SetText(row, 0, Number(++number));
            // 〃 stands for the same day as the entry above on the same page.
            grid.SetText(row, 1,
                         previous != 0 && DateEqual(previous, line.date)
                             ? u"〃"
                             : FormatDate(line.date, u"DJ"));
            previous = line.date;
            grid.SetText(row, 2, line.category);
            grid.SetText(row, 3, line.item);
            grid.SetText(row, line.income ? 4 : 5, FormatAmountBlank(line.amount));
            grid.SetText(row, 6, FormatBalance(line.balance));
            grid.SetText(row, 7, line.shop);
            grid.SetText(row, 8, line.memo);
        }
        if (ledger.lines.empty())
            WriteNoData(writer, grid, 3);
        lastRow = writer.EndBlock();
        // One blank row between account blocks.
        writer.Skip(1);
    }
    return lastRow;
}

// ---------------------------------------------------------------- painting

void PaintCashBookPage(MCanvas& canvas, const ReportGrid& grid, const ReportPageLayout& layout,
                       int lastRow, int page) {
    QPainter* painter = canvas.Canvas();
    if (painter == nullptr)
        return;
    const int rowsPerPage = std::max(layout.rowsPerPage, kFewestRows);
    // Page p covers rows p * R + 1 to p * R + R. With 32 rows per page, page 1 covers rows 33 to
    // 64, cut short at lastRow or the grid's end.
    const int firstRow = page * rowsPerPage + 1;
    const int endRow = std::min(firstRow + rowsPerPage - 1, std::min(lastRow, grid.RowCount() - 1));
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    int y = 0;
    for (int row = firstRow; row <= endRow; ++row, y += layout.rowHeight) {
        const ReportRow& line = grid.Row(row);
        // Text lines are written at the left edge with no cells or rules; y still advances by one
        // row.
        if (line.marker == ReportMarker::kText) {
            const std::u16string text(grid.Text(row, 0));
            canvas.TextOutAtSize(0, y, text.c_str(), 0);
            continue;
        }
        int x = 0;
        const int bottom = y + layout.rowHeight - 1;
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            const int width = layout.columnWidths[static_cast<std::size_t>(column)];
            // Headings are always centred; other rows use their column's alignment.
            const int align = line.marker == ReportMarker::kHeading
                                  ? kCenter
                                  : grid.Columns()[static_cast<std::size_t>(column)].format;
            const std::u16string text(grid.Text(row, column));
            canvas.DrawCellText(text.c_str(), GRect(x, y, x + width - 1, bottom),
                                kSingleLine | kVCenter | align, kCellStyle);
            // A block's end gets a thick rule under every cell.
            if (line.marker == ReportMarker::kBlockEnd) {
                painter->setPen(QPen(Qt::black, kRulePen));
                canvas.MoveTo(x, bottom);
                canvas.LineTo(x + width - 1, bottom);
            }
            // Closes the row with the last column's right edge.
            if (column + 1 == grid.ColumnCount()) {
                painter->setPen(QPen(Qt::black, kRulePen));
                canvas.MoveTo(x + width - 1, y);
                canvas.LineTo(x + width - 1, bottom);
            }
            x += width;
        }
    }
}

// ---------------------------------------------------------------- reports

namespace {
void DrawPageCounter(MCanvas& canvas, int counterPoints, int page, int pages) {
    char counter[32];
    // Pages are counted from 1 in the counter.
    std::snprintf(counter, sizeof counter, "%d/%dページ", page + 1, pages);
    const std::u16string text = QString::fromUtf8(counter).toStdU16String();
    canvas.DrawHeaderText(text.c_str(), counterPoints);
}
} // namespace

void RunPagedReport(MCanvas& canvas, int pages, int counterPoints,
                    const std::function<void(int page)>& paintPage) {
    // A canvas without a print layout is the preview.
    if (canvas.Layout() == nullptr) {
        // The preview: the first page, counted as the print counts it.
        DrawPageCounter(canvas, counterPoints, 0, pages);
        paintPage(0);
        return;
    }
    for (int page = 0; page < pages; ++page) {
        // The canvas's page progress can stop the report before this page is painted.
        if (!canvas.PageStarting(page, pages))
            return;
        DrawPageCounter(canvas, counterPoints, page, pages);
        paintPage(page);
        // Opens a new printer page only between pages, never after the last one.
        if (page + 1 < pages && !canvas.NewPage())
            return;
    }
}

void PrintDailyCashBook(dzCARGO& book, MCanvas& canvas) {
    // The layout comes first because the fill needs rows per page, and the canvas keeps the chosen
    // font for the painting.
    const ReportPageLayout layout = ChooseReportLayout(canvas, DailyCashBookColumns());
    ReportGrid grid(DailyCashBookColumns());
    const int lastRow = FillDailyCashBookGrid(book, grid, layout.rowsPerPage);
    RunReport(canvas, grid, layout, lastRow);
}

void PrintAccountCashBook(dzCARGO& book, PackedDate shownMonth, MCanvas& canvas) {
    const ReportPageLayout layout = ChooseReportLayout(canvas, AccountCashBookColumns());
    ReportGrid grid(AccountCashBookColumns());
    const int lastRow = FillAccountCashBookGrid(book, shownMonth, grid, layout.rowsPerPage);
    RunReport(canvas, grid, layout, lastRow);
}

} // namespace zl
