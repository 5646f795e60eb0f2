/*
 * Shows a SummaryTable built from the book in a grid whose cell texts are never stored but read
 * from table_ each time a cell is painted, so rebuilding table_ and clearing the model's cells is
 * all a refresh needs. Call SetBook first, then ResetRows to list the category rows into rows_,
 * then ShowTable to build and lay out; Refresh rebuilds later while keeping the scroll and current
 * cell. Clicks and Enter on rows below the fixed rows open or close category nodes, which rebuilds
 * rows_ and the table. pressedNode_ links a click to the next hover hint, and dayReported_ links
 * the two double-click paths so a day is reported once.
 */
#include "ui/pages/SummaryGrid.h"

#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/ImageCollection.h"
#include "ui/widgets/Styling.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zl {
namespace {

// Rows above the table's first category row are header rows: clicks and Enter on them do nothing,
// and ShowTable and Refresh keep the current row at or below this index.
constexpr int kFixedRows = SummaryTable::kFirstCategoryRow;
constexpr int kCategoryBackground = 3; // a node above depth 4
constexpr int kItemBackground = 2;
constexpr int kLabelBackground = 1;
constexpr int kCurrentRowBackground = 14;
constexpr int kOpenImage = 2;
constexpr int kClosedImage = 1;
constexpr int kDeepestIndent = 5;
constexpr int kBreakdownHintMs = 13000;
// Every fitted text in the grid is drawn on one vertically centred line, combined with the
// alignment each caller picks.
constexpr unsigned kSingleLine = kDtVCenter | kDtSingleLine | kDtNoPrefix;

} // namespace

SummaryGrid::SummaryGrid(QWidget* parent) : Grid(parent) {
    setObjectName(QStringLiteral("ViewGrid"));
    scheme_ = CurrentColorScheme();
    SetFixedRows(kFixedRows);
    SetFixedCols(1);
    SetHint(this,
            u"クリックまたはEnterキーで内訳を表示|※ "
            u"残高調整をしている月の貯蓄増減額は、「収入合計－支出合計±残高調整額」になります。");
    // The text source and the draw hook capture this, so each paint reads whatever table_ holds at
    // that moment.
    Model().SetTextSource([this](int col, int row) { return QText(table_.Text(col, row)); });
    SetDrawCellHook([this](QPainter& painter, const GridCell& cell) { DrawCell(painter, cell); });
    connect(this, &Grid::cellClicked, this, &SummaryGrid::CellClicked);
    SetCellHints(this, [this](const QPoint& at) { return BreakdownAt(at); });
    // Double-clicks reported by the grid go to CellDoubleClicked, which sets dayReported_ so
    // mouseDoubleClickEvent does not report the same one again.
    connect(this, &Grid::cellDoubleClicked, this, [this](int col, int) { CellDoubleClicked(col); });
}

// The breakdown of the last pressed row for the column under the mouse,
// once per press; below the middle of the cell, for 13 seconds.
std::optional<CellHint> SummaryGrid::BreakdownAt(const QPoint& at) {
    // A point outside every cell gives no hint at all.
    const QPoint cell = MouseToCell(at);
    if (cell.x() < 0 || cell.y() < 0)
        return std::nullopt;
    const QRect rect = CellRect(cell.x(), cell.y());
    CellHint hint;
    // The hint sits at the middle of the cell's bottom edge and stays while the mouse remains
    // inside the cell's rectangle.
    hint.at = {rect.center().x(), rect.bottom() + 1};
    hint.stays = rect;
    hint.hideAfterMs = kBreakdownHintMs;
    // With no row pressed since the last hint, the widget's tool tip text is shown instead, and
    // nothing when that text is empty.
    if (pressedNode_ == nullptr) {
        if (toolTip().isEmpty())
            return std::nullopt;
        hint.text = toolTip();
        return hint;
    }
    const PackedDate date = table_.ColumnDate(cell.x());
    // A column with no date gets a fixed message rather than a breakdown.
    if (date == 0) {
        hint.text = QStringLiteral("この列の内訳は表示できません。");
    } else {
        // The daily table asks for the breakdown of a day of the month, the month tables for a
        // month number; a column dated in March of a month table passes 3.
        const int period =
            table_.TableKind() == SummaryTable::kDaily ? DateDay(date) : DateMonth(date);
        hint.text = QText(BreakdownHint(*pressedNode_, period));
    }
    // Clearing the node makes the breakdown show once per press; the next hint falls back to the
    // tool tip.
    pressedNode_ = nullptr;
    return hint;
}

// Everything tied to the old book is dropped; with shown_ false, Refresh and resizes do nothing
// until ShowTable runs again.
void SummaryGrid::SetBook(dzCARGO* book) {
    book_ = book;
    pressedNode_ = nullptr;
    rows_.clear();
    table_ = SummaryTable();
    shown_ = false;
}

void SummaryGrid::ResetRows() {
    pressedNode_ = nullptr;
    if (book_ == nullptr)
        return;
    // Closing every node of the item tree first makes the listed category rows start collapsed.
    book_->ItemTree().CloseAll();
    rows_ = SummaryCategoryRows(*book_);
}

void SummaryGrid::ShowTable(SummaryTable::Kind kind) {
    if (book_ == nullptr)
        return;
    // The current row is read before the rebuild and kept at or below the header rows, so the user
    // stays on a category row.
    const int row = std::max(Row(), kFixedRows);
    kind_ = kind;
    shown_ = true;
    SetTag(kind);
    table_ = SummaryTable::Build(*book_, kind, rows_);
    SetColCount(table_.ColumnCount());
    // At least one row below the headers is kept even for an empty table, so the current row
    // computed below is never a header row.
    SetRowCount(std::max(table_.RowCount(), kFixedRows + 1));
    Model().ClearCells(); // the texts come from the table; repaint them all
    LayOut();
    // If the user was on row 12 and the rebuilt table has 8 rows, the current row becomes 7.
    const int current = std::min(row, RowCount() - 1);
    SetCurrentCell(table_.CurrentColumn(), current);
    SetLeftCol(table_.FirstShownColumn());
    viewport()->update();
}

void SummaryGrid::Refresh() {
    if (!shown_ || book_ == nullptr)
        return;
    const int left = LeftCol();
    const int col = Col();
    const int row = Row();
    rows_ = SummaryCategoryRows(*book_); // items may have come into use or gone
    table_ = SummaryTable::Build(*book_, kind_, rows_);
    SetColCount(table_.ColumnCount());
    SetRowCount(std::max(table_.RowCount(), kFixedRows + 1));
    Model().ClearCells();
    // Unlike ShowTable, the column and horizontal scroll are kept; the column is clamped to at
    // least 1 so the label column never becomes current, and the row to the range below the
    // headers.
    SetCurrentCell(std::clamp(col, 1, ColCount() - 1), std::clamp(row, kFixedRows, RowCount() - 1));
    SetLeftCol(left);
    viewport()->update();
}

void SummaryGrid::ToggleCategoryRow(TNode* node) {
    if (node == nullptr || book_ == nullptr)
        return;
    // categoryChosen goes out for every toggled node; ToggleSummaryNode returning false leaves the
    // rows unchanged, so only nodePointed follows and no rebuild happens.
    emit categoryChosen(node);
    if (!ToggleSummaryNode(node)) {
        emit nodePointed(node);
        return;
    }
    // ShowTable scrolls to the table's first shown column, so the scroll position is read before
    // and put back after.
    const int left = LeftCol();
    rows_ = SummaryCategoryRows(*book_);
    ShowTable(kind_);
    SetLeftCol(left);
}

void SummaryGrid::ToggleRow(int row) {
    if (row >= kFixedRows)
        ToggleCategoryRow(table_.NodeAt(row));
}

void SummaryGrid::resizeEvent(QResizeEvent* event) {
    Grid::resizeEvent(event);
    // Month tables stretch their columns to the viewport width, so a resize lays them out again.
    if (shown_)
        LayOut();
}

void SummaryGrid::CellClicked(int col, int row) {
    if (row < kFixedRows)
        return;
    // The pressed node is recorded before the toggle so the next hint shows its breakdown, and the
    // current cell is kept off the label column.
    pressedNode_ = table_.NodeAt(row);
    SetCurrentCell(std::max(1, col), row);
    ToggleRow(row);
}

// A click opens or closes a row and so rebuilds the table, after which the
// view may not report the double-click itself: it is taken from the event.
void SummaryGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Cleared before the base handler so that only a double-click the grid itself reports through
    // cellDoubleClicked sets it.
    dayReported_ = false;
    Grid::mouseDoubleClickEvent(event);
    if (!dayReported_ && event->button() == Qt::LeftButton)
        CellDoubleClicked(MouseToCell(viewport()->mapTo(this, event->position().toPoint())).x());
}

void SummaryGrid::CellDoubleClicked(int col) {
    dayReported_ = true;
    // Only a dated column of the daily table reports a day; double-clicks in the month tables do
    // nothing.
    const PackedDate day = kind_ == SummaryTable::kDaily ? table_.ColumnDate(col) : 0;
    if (day != 0)
        emit dayChosen(day);
}

void SummaryGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter opens or closes the current row like a click and is not passed to the base grid.
        ToggleRow(Row());
        return;
    }
    Grid::keyPressEvent(event);
}

// Row height from the font; the period columns as wide as the largest sum
// they show, widened in the month tables to fill the grid.
void SummaryGrid::LayOut() {
    const LayoutUnits& units = CurrentLayoutUnits();
    // Half the layout's row padding is added to the font's pixel height.
    SetDefaultRowHeight(FontPixelHeight(this) + units.rowPadding / 2);
    const int labelWidth = DigitsWidth(this, 20);
    const bool sixMonths = kind_ == SummaryTable::kSixMonths;
    int width = TextWidthOn(this, sixMonths ? u"10,000,000" : u"100,000,000");
    int first = labelWidth;
    if (kind_ != SummaryTable::kDaily) {
        const int shown = sixMonths ? 9 : 15;
        const int client = viewport()->width();
        // Example: a viewport 1000 wide with a label column 200 wide, six-month table: fill is 800
        // / 9 - 1 = 87; if the sample sum is narrower, the period columns get 87 and the label
        // column 1000 - (9 × 87 + 9) = 208, absorbing the rounding.
        const int fill = (client - labelWidth) / shown - 1;
        if (fill > width) {
            width = fill;
            first = client - (shown * fill + shown);
        }
    }
    SetDefaultColWidth(width);
    for (int c = 1; c < ColCount(); ++c)
        SetColWidth(c, width);
    SetColWidth(0, first);
}

QColor SummaryGrid::SchemeColor(int index) const {
    // scheme_ comes from the current scheme at construction and from SetScheme afterwards; the
    // index is the position of a colour in it.
    return ColorFromTColor(scheme_[static_cast<std::size_t>(index)]);
}

void SummaryGrid::DrawCell(QPainter& painter, const GridCell& cell) {
    painter.setPen(Qt::black);
    if (cell.row < kFixedRows) {
        painter.setBrush(SchemeColor(kLabelBackground));
        // Only the top header row colours day-type columns, with a text colour from the book's
        // settings; a negative day type keeps black text.
        const int dayType = cell.row == 0 ? table_.DayType(cell.col) : -1;
        if (dayType >= 0 && book_ != nullptr)
            painter.setPen(DayTypeText(book_->GetBookSettings(), dayType));
        // The top header row is centred, the other header rows right-aligned.
        const unsigned align = cell.row == 0 ? kDtCenter : kDtRight;
        DrawFittedText(painter, cell.text.toStdU16String(), cell.rect, align | kSingleLine,
                       kFitToWidth);
        return;
    }
    const TNode* node = table_.NodeAt(cell.row);
    // Rows without a node are white, nodes shallower than depth 4 take the category colour and
    // deeper ones the item colour; the label column and then the current row override this.
    QColor back = node == nullptr   ? QColor(Qt::white)
                  : node->depth < 4 ? SchemeColor(kCategoryBackground)
                                    : SchemeColor(kItemBackground);
    if (cell.col == 0)
        back = SchemeColor(kLabelBackground);
    if (cell.row == Row())
        back = SchemeColor(kCurrentRowBackground);
    painter.setBrush(back);
    if (cell.col == 0 && node != nullptr) {
        DrawTreeCell(painter, cell, node);
        return;
    }
    DrawFittedText(painter, cell.text.toStdU16String(), cell.rect, kDtRight | kSingleLine,
                   kFitToWidth);
}

// The label column draws the tree: indented by depth, with the open or
// closed mark of a node that can open.
void SummaryGrid::DrawTreeCell(QPainter& painter, const GridCell& cell, const TNode* node) {
    const int glyph = CurrentLayoutUnits().glyphSize;
    const TNode* top = table_.NodeAt(kFixedRows);
    const int topDepth = top != nullptr ? top->depth : 3;
    // Indent is relative to the first category row's depth (3 if there is none) and stops growing
    // past depth 5; with a glyph of 16 and top depth 3, depth 4 gives 18 and depth 7 gives 34.
    const int indent = (std::min(node->depth, kDeepestIndent) - topDepth) * glyph + 2;
    painter.fillRect(cell.rect, painter.brush());
    QRect text = cell.rect;
    // The text always leaves room for the mark, even on nodes that cannot open, so labels of equal
    // depth line up.
    text.setLeft(cell.rect.left() + indent + glyph + 7);
    // The cell was filled just above, so the text is drawn keeping that background.
    DrawFittedText(painter, cell.text.toStdU16String(), text, kDtLeft | kSingleLine,
                   kKeepBackground);
    if (!SummaryNodeCanOpen(node))
        return;
    const ImageList& images = TImageForm::Instance().List(ImageListId::MainImgListCtrl);
    const QPixmap mark = images.Pixmap(node->IsOpen() ? kOpenImage : kClosedImage)
                             .scaled(glyph, glyph, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The mark is scaled to the glyph size and centred vertically in the cell.
    const int y = cell.rect.top() + (cell.rect.height() - glyph) / 2;
    painter.drawPixmap(cell.rect.left() + indent, y, mark);
}

} // namespace zl
