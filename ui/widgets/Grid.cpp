/*
 * Builds a table view whose first rows and columns stay put, from four views over one model. The
 * grid itself scrolls the body, and three panes that never scroll by themselves (corner, top,
 * left) are laid over the bands that its spacer headers reserve. ApplyFixedArea hides the fixed
 * rows and columns in the views that must not show them. LayOutPanes runs on every geometry pass
 * and places the panes; the grid's scroll bars then keep the top and left panes in step. One
 * delegate paints every cell through the grid's draw hook, and one line editor on the viewport
 * edits a scrolling cell through a commit hook that may refuse the text.
 */
#include "ui/widgets/Grid.h"

#include "ui/widgets/FittedText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

namespace zl {
namespace {
// The constructor applies these sizes to all four views through SetDefaultColWidth and
// SetDefaultRowHeight.
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;

// The grid's own headers stay hidden under the fixed panes; they only hold
// the room of the fixed rows and columns, so the scrolling cells start below
// and right of them.
class SpacerHeader : public QHeaderView {
public:
    SpacerHeader(Qt::Orientation orientation, std::function<int()> extent, QWidget* parent)
        : QHeaderView(orientation, parent), extent_(std::move(extent)) {}

    // The callback is read on each call, so the reserved band follows the current fixed height or
    // width: a horizontal header gives it as its height, a vertical one as its width.
    QSize sizeHint() const override {
        const int e = extent_();
        return orientation() == Qt::Horizontal ? QSize(0, e) : QSize(e, 0);
    }

protected:
    // Draws nothing, because the panes cover this band.
    void paintEvent(QPaintEvent*) override {}

private:
    std::function<int()> extent_;
};

// The grid and its three panes share this delegate. It builds a GridCell from the index and the
// view's style state, then hands it to Grid::PaintCell.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(const Grid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        GridCell cell;
        cell.col = index.column();
        cell.row = index.row();
        cell.rect = option.rect;
        cell.text = grid_.Text(cell.col, cell.row);
        // Fixed cells are never shown as selected or focused, whatever state the option carries.
        cell.fixed = cell.row < grid_.FixedRows() || cell.col < grid_.FixedCols();
        cell.selected = !cell.fixed && (option.state & QStyle::State_Selected);
        cell.focused = !cell.fixed && (option.state & QStyle::State_HasFocus);
        // The clip keeps a hook's drawing inside this cell. Save and restore undo the clip and any
        // pen, brush or font the hook sets.
        painter->save();
        painter->setClipRect(option.rect);
        grid_.PaintCell(*painter, cell);
        painter->restore();
    }

private:
    const Grid& grid_;
};
} // namespace

// A fixed part of the grid: the corner, the fixed rows or the fixed columns,
// a view over the same cells that never scrolls on its own.
class GridPane : public QTableView {
public:
    // Shows the grid's model through the shared delegate, with no headers, scroll bars, focus,
    // selection or editing. Only clicks and double-clicks get through, and they are sent on as the
    // grid's cell signals with (column, row).
    GridPane(Grid& grid, QAbstractItemDelegate* delegate) : QTableView(&grid), grid_(grid) {
        setModel(&grid.Model());
        setItemDelegate(delegate);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setCornerButtonEnabled(false);
        connect(this, &QAbstractItemView::clicked, &grid,
                [&grid](const QModelIndex& i) { emit grid.cellClicked(i.column(), i.row()); });
        connect(this, &QAbstractItemView::doubleClicked, &grid, [&grid](const QModelIndex& i) {
            emit grid.cellDoubleClicked(i.column(), i.row());
        });
    }

    // The scroll ranges anew from the columns and rows as they are now, so
    // that the pane can follow the grid's scrolling.
    void RefreshRanges() { updateGeometries(); }

protected:
    // Wheel events go to the grid's viewport, so scrolling over a pane scrolls the body. The
    // scroll bar connections then move the pane along with it.
    void wheelEvent(QWheelEvent* event) override {
        QCoreApplication::sendEvent(grid_.viewport(), event);
    }

private:
    Grid& grid_;
};

// Takes five colours from the scheme; text keeps the struct's default.
GridColors GridColors::FromScheme(const ColorScheme& scheme) {
    GridColors c;
    c.fixed = ColorFromTColor(scheme[kSchemeFixed]);
    c.oddRow = ColorFromTColor(scheme[kSchemeOddRow]);
    c.evenRow = ColorFromTColor(scheme[kSchemeEvenRow]);
    c.selectedBack = ColorFromTColor(scheme[kSchemeSelectedBack]);
    c.selectedText = ColorFromTColor(scheme[kSchemeSelectedText]);
    return c;
}

// The spacer headers are installed while top_ and left_ are still null, so FixedHeight and
// FixedWidth report 0 until the panes exist.
Grid::Grid(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setHorizontalHeader(new SpacerHeader(
        Qt::Horizontal, [this] { return FixedHeight(); }, this));
    setVerticalHeader(new SpacerHeader(
        Qt::Vertical, [this] { return FixedWidth(); }, this));
    setModel(model_);
    auto* delegate = new GridDelegate(*this, this);
    setItemDelegate(delegate);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // The panes must exist before the default sizes are set, because those setters loop over all
    // four views.
    corner_ = new GridPane(*this, delegate);
    top_ = new GridPane(*this, delegate);
    left_ = new GridPane(*this, delegate);
    SetDefaultColWidth(kDefaultColWidth);
    SetDefaultRowHeight(kDefaultRowHeight);

    // Each pane follows the grid only on the axis it scrolls: the top pane horizontally, the left
    // pane vertically. The corner follows neither.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, top_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { emit cellClicked(i.column(), i.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit cellDoubleClicked(i.column(), i.row()); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { emit currentCellChanged(i.column(), i.row()); });
    // Whenever the model gains rows or columns, the fixed area is applied again so that the new
    // sections get the right hidden state.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::columnsInserted})
        connect(model_, signal, this, &Grid::ApplyFixedArea);
    // Even with no fixed rows or columns, this call sets header visibility and the pane layout.
    ApplyFixedArea();
}

// Detaches the open editor's filter from the grid before the grid's members go away.
Grid::~Grid() {
    if (editor_)
        editor_->removeEventFilter(this);
}

void Grid::SetRowCount(int rows) {
    model_->SetRowCount(rows);
}
void Grid::SetColCount(int cols) {
    model_->SetColCount(cols);
}

void Grid::SetFixedRows(int rows) {
    // Negative counts become 0.
    fixedRows_ = std::max(rows, 0);
    ApplyFixedArea();
}

void Grid::SetFixedCols(int cols) {
    fixedCols_ = std::max(cols, 0);
    ApplyFixedArea();
}

// Converts the UTF-16 code units to a QString and uses the QString overload.
void Grid::SetText(int col, int row, std::u16string_view text) {
    SetText(col, row, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

// The scrolling view hides the fixed rows and columns, the fixed-rows pane
// the fixed columns, the fixed-columns pane the fixed rows: each shows its
// part from its own top left.
void Grid::ApplyFixedArea() {
    // Rows hidden before are shown again when the fixed area shrinks.
    const int rows = std::min(RowCount(), std::max(fixedRows_, hiddenRows_));
    // When fixed rows go from 3 to 1 with 10 rows, rows = min(10, max(1, 3)) = 3. Rows 0 to 2 are
    // visited: row 0 stays hidden, and rows 1 and 2 are shown again.
    for (int r = 0; r < rows; ++r) {
        setRowHidden(r, r < fixedRows_);
        // The left pane hides the same rows as the grid, so equal vertical scroll values show the
        // same rows side by side. The top pane keeps every row.
        left_->setRowHidden(r, r < fixedRows_);
    }
    // Remembers how many rows are hidden now, which is the span to revisit on the next change.
    hiddenRows_ = fixedRows_;
    const int cols = std::min(ColCount(), std::max(fixedCols_, hiddenCols_));
    for (int c = 0; c < cols; ++c) {
        setColumnHidden(c, c < fixedCols_);
        top_->setColumnHidden(c, c < fixedCols_);
    }
    hiddenCols_ = fixedCols_;
    // A spacer header is shown only when there is a band to reserve; its size hint reads the new
    // extent.
    horizontalHeader()->setVisible(FixedHeight() > 0);
    verticalHeader()->setVisible(FixedWidth() > 0);
    // Recomputes the viewport margins for the headers, and through the override lays out the panes
    // again.
    updateGeometries();
}

// Sums the heights of the fixed rows that exist. It returns 0 while the panes are not yet built,
// which is when the spacer header asks during construction.
int Grid::FixedHeight() const {
    if (top_ == nullptr)
        return 0;
    int height = 0;
    for (int r = 0; r < std::min(fixedRows_, RowCount()); ++r)
        height += RowHeight(r);
    return height;
}

int Grid::FixedWidth() const {
    if (left_ == nullptr)
        return 0;
    int width = 0;
    for (int c = 0; c < std::min(fixedCols_, ColCount()); ++c)
        width += ColWidth(c);
    return width;
}

// Every geometry pass of the grid also repositions the panes, so their bands follow changes in
// sections and margins.
void Grid::updateGeometries() {
    QTableView::updateGeometries();
    LayOutPanes();
}

// After a resize the panes are laid out again and the editor is moved back over its cell.
void Grid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    LayOutPanes();
    PlaceEditor();
}

// The editor's rectangle is taken from its cell again after each scroll, so it stays over that
// cell.
void Grid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    PlaceEditor();
}

// Puts the panes in the bands that the spacer headers leave around the viewport. With the viewport
// at (50,30), 400×300, w=50 and h=30: the corner goes to (0,0,50,30), top to (50,0,400,30) and
// left to (0,30,50,300).
void Grid::LayOutPanes() {
    if (left_ == nullptr)
        return; // still being built
    const QRect body = viewport()->geometry();
    const int w = FixedWidth();
    const int h = FixedHeight();
    corner_->setGeometry(body.left() - w, body.top() - h, w, h);
    top_->setGeometry(body.left(), body.top() - h, body.width(), h);
    left_->setGeometry(body.left() - w, body.top(), w, body.height());
    // A pane with no extent is hidden; the corner needs both a fixed width and a fixed height.
    corner_->setVisible(w > 0 && h > 0);
    top_->setVisible(h > 0);
    left_->setVisible(w > 0);
    // Raised above the grid's headers and viewport so they cover the spacer bands.
    for (GridPane* pane : {corner_, top_, left_})
        pane->raise();
    // Widths or heights changed since a pane last laid itself out would cut
    // its range short of the grid's.
    top_->RefreshRanges();
    left_->RefreshRanges();
    // The top pane stays at its first row and the left pane at its first column. Their other axis
    // copies the grid's bar, because they hide the same fixed sections as the grid on that axis.
    top_->verticalScrollBar()->setValue(0);
    top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    left_->horizontalScrollBar()->setValue(0);
    left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// Read from the grid's own headers; the setters keep all four views equal.
int Grid::DefaultColWidth() const {
    return horizontalHeader()->defaultSectionSize();
}
int Grid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

// Sets the same default in all four views so cells line up across the panes. The minimum of 0 lets
// sizes below the style's minimum take effect.
void Grid::SetDefaultColWidth(int width) {
    for (QTableView* view : std::initializer_list<QTableView*>{this, corner_, top_, left_}) {
        view->horizontalHeader()->setMinimumSectionSize(0);
        view->horizontalHeader()->setDefaultSectionSize(width);
    }
    updateGeometries();
}

void Grid::SetDefaultRowHeight(int height) {
    for (QTableView* view : std::initializer_list<QTableView*>{this, corner_, top_, left_}) {
        view->verticalHeader()->setMinimumSectionSize(0);
        view->verticalHeader()->setDefaultSectionSize(height);
    }
    updateGeometries();
}

int Grid::ColWidth(int col) const {
    // Hidden (fixed) columns report no size in the scrolling view; the pane has it.
    return col < fixedCols_ ? left_->horizontalHeader()->sectionSize(col)
                            : horizontalHeader()->sectionSize(col);
}

int Grid::RowHeight(int row) const {
    // Hidden (fixed) rows report no size in the scrolling view; the pane has it.
    return row < fixedRows_ ? top_->verticalHeader()->sectionSize(row)
                            : verticalHeader()->sectionSize(row);
}

// Resizes the section in all four views, fixed or not. The geometry pass then moves the panes to
// the new fixed extent.
void Grid::SetColWidth(int col, int width) {
    for (QTableView* view : std::initializer_list<QTableView*>{this, corner_, top_, left_})
        view->horizontalHeader()->resizeSection(col, width);
    updateGeometries();
}

void Grid::SetRowHeight(int row, int height) {
    for (QTableView* view : std::initializer_list<QTableView*>{this, corner_, top_, left_})
        view->verticalHeader()->resizeSection(row, height);
    updateGeometries();
}

// rowAt(0) gives the row at the viewport's top edge. When no row is there, the first scrolling
// index is reported instead.
int Grid::TopRow() const {
    const int row = rowAt(0);
    return row < 0 ? fixedRows_ : row;
}

int Grid::LeftCol() const {
    const int col = columnAt(0);
    return col < 0 ? fixedCols_ : col;
}

// Ignored for fixed or out-of-range rows, and when there is no scrolling column to build an index
// with. PositionAtTop puts the row at the viewport's top.
void Grid::SetTopRow(int row) {
    if (row < fixedRows_ || row >= RowCount() || ColCount() <= fixedCols_)
        return;
    scrollTo(model_->index(row, LeftCol()), QAbstractItemView::PositionAtTop);
}

void Grid::SetLeftCol(int col) {
    if (col < fixedCols_ || col >= ColCount() || RowCount() <= fixedRows_)
        return;
    // In pixel mode the bar value is the column's x in the content: its viewport x plus the
    // current offset.
    const int target = columnViewportPosition(col) + horizontalOffset();
    if (horizontalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        horizontalScrollBar()->setValue(target);
        return;
    }
    // Scrolling by column: the bar counts the scrolling columns shown.
    int value = 0;
    // With 2 fixed columns, col 5 and column 3 hidden, only columns 2 and 4 count, so the value is
    // 2.
    for (int c = fixedCols_; c < col; ++c)
        value += isColumnHidden(c) ? 0 : 1;
    horizontalScrollBar()->setValue(value);
}

// Counts from the top scrolling row and skips hidden rows. It stops at the first row whose bottom
// passes the viewport, so a partly shown row is not counted. With a viewport 100 high and rows 24
// high from y 0, four rows fit (the last ends at 96) and the fifth would end at 120.
int Grid::VisibleRowCount() const {
    const int height = viewport()->height();
    int count = 0;
    for (int r = TopRow(); r < RowCount(); ++r) {
        if (isRowHidden(r))
            continue;
        if (rowViewportPosition(r) + rowHeight(r) > height)
            break;
        ++count;
    }
    return count;
}

int Grid::Row() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}
int Grid::Col() const {
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

// Cells out of range are ignored; the index is built as (row, column) from the (column, row)
// arguments.
void Grid::SetCurrentCell(int col, int row) {
    const QModelIndex at = model_->index(row, col);
    if (at.isValid())
        setCurrentIndex(at);
}

void Grid::SetRowSelect(bool rowSelect) {
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows
                                   : QAbstractItemView::SelectItems);
}

// A cell fixed on both axes is shown by the corner, a fixed row alone by the top pane, a fixed
// column alone by the left pane, and any other cell by the grid.
QTableView* Grid::ViewOf(int col, int row) const {
    const bool fixedRow = row < fixedRows_;
    const bool fixedCol = col < fixedCols_;
    if (fixedRow && fixedCol)
        return corner_;
    if (fixedRow)
        return top_;
    if (fixedCol)
        return left_;
    return const_cast<Grid*>(this);
}

// Clips the cell to its view's viewport, so a cell partly scrolled out gives only its visible part
// and one fully out gives an empty rectangle. The result is then mapped into grid coordinates.
QRect Grid::CellRect(int col, int row) const {
    const QModelIndex at = model_->index(row, col);
    if (!at.isValid())
        return {};
    const QTableView* view = ViewOf(col, row);
    const QRect inView = view->visualRect(at) & view->viewport()->rect();
    if (inView.isEmpty())
        return {};
    return QRect(view->viewport()->mapTo(this, inView.topLeft()), inView.size());
}

// The panes are tried before the grid because they lie over it; hidden panes are skipped, but the
// grid never is. The first view whose viewport holds the point answers, even when no cell is
// there, for example past the last row.
QPoint Grid::MouseToCell(const QPoint& at) const {
    for (const QTableView* view :
         std::initializer_list<const QTableView*>{corner_, top_, left_, this}) {
        if (!view->isVisible() && view != this)
            continue;
        const QPoint local = view->viewport()->mapFrom(this, at);
        if (!view->viewport()->rect().contains(local))
            continue;
        const QModelIndex i = view->indexAt(local);
        return i.isValid() ? QPoint(i.column(), i.row()) : QPoint(-1, -1);
    }
    return {-1, -1};
}

// Repaints at once so the cells change with the hook.
void Grid::SetDrawCellHook(DrawCellHook hook) {
    drawHook_ = std::move(hook);
    viewport()->update();
}

// From here on the colour scheme is no longer consulted.
void Grid::SetColors(const GridColors& colors) {
    colors_ = colors;
    ownColors_ = true;
    viewport()->update();
}

// Until SetColors is called, the colours follow the current scheme on each call.
GridColors Grid::Colors() const {
    return ownColors_ ? colors_ : GridColors::FromScheme(CurrentColorScheme());
}

// Fixed wins over selected, and selected over parity: unselected row 3 takes oddRow, row 4 takes
// evenRow.
QColor Grid::CellBackground(const GridCell& cell) const {
    const GridColors c = Colors();
    if (cell.fixed)
        return c.fixed;
    if (cell.selected)
        return c.selectedBack;
    return cell.row % 2 == 1 ? c.oddRow : c.evenRow;
}

// Sets the background as the brush and the text colour as the pen; selected cells take
// selectedText, all others text.
void Grid::PaintCellDefault(QPainter& painter, const GridCell& cell) const {
    const GridColors c = Colors();
    painter.setBrush(CellBackground(cell));
    painter.setPen(cell.selected ? c.selectedText : c.text);
    DrawFittedText(painter, cell.text.toStdU16String(), cell.rect, kDtVCenter | kDtSingleLine,
                   kFitToWidth);
}

// The font is set first, so the hook and the default painting both start from the grid's font.
void Grid::PaintCell(QPainter& painter, const GridCell& cell) const {
    painter.setFont(font());
    if (drawHook_)
        drawHook_(painter, cell);
    else
        PaintCellDefault(painter, cell);
}

QLineEdit* Grid::ShowEditor(int col, int row, const QString& text, CommitHook onCommit) {
    // An open editor is committed first; if its text is refused, it stays and no new editor opens.
    if (editor_ && !CloseEditor(true))
        return nullptr;
    // Only scrolling cells can be edited, because the editor lives on the grid's viewport.
    if (ViewOf(col, row) != this || !model_->index(row, col).isValid())
        return nullptr;
    editCol_ = col;
    editRow_ = row;
    onCommit_ = std::move(onCommit);
    // A new edit starts with no refused text.
    refusedText_.reset();
    auto* editor = new QLineEdit(viewport());
    editor->setFrame(false);
    editor->setFont(font());
    editor->setText(text);
    // The grid watches the editor's key presses and focus loss to commit or cancel.
    editor->installEventFilter(this);
    editor_ = editor;
    PlaceEditor();
    editor->show();
    editor->setFocus();
    editor->selectAll();
    return editor;
}

bool Grid::EditorShown() const {
    return editor_ != nullptr;
}
QLineEdit* Grid::Editor() const {
    return editor_;
}
bool Grid::CommitEditor() {
    return CloseEditor(true);
}
void Grid::CancelEditor() {
    CloseEditor(false);
}

bool Grid::CommitEditorOnce() {
    if (closingEditor_)
        return false; // the commit under way decides, and may refuse
    if (!editor_)
        return true;
    // A text that was refused and has not changed since is not offered to the hook again.
    return !EditorTextRefused() && CloseEditor(true);
}

bool Grid::EditorTextRefused() const {
    // Compares against the live text, so any change made after the refusal makes this false.
    return editor_ && refusedText_ && *refusedText_ == editor_->text();
}

void Grid::FinishEditor() {
    // When the commit leaves an editor open, it is closed without committing.
    if (!CommitEditorOnce())
        CloseEditor(false);
}

void Grid::PlaceEditor() {
    if (!editor_)
        return;
    // visualRect is in viewport coordinates, which are the editor parent's coordinates.
    editor_->setGeometry(visualRect(model_->index(editRow_, editCol_)));
}

// The editor is out of the way while the hook runs: a message box the hook
// shows, or a refill of the grid, meets no editor. True when it is closed.
bool Grid::CloseEditor(bool commit) {
    // With no editor this reports true. A nested call while the hook runs does nothing and reports
    // whether an editor is open.
    if (!editor_ || closingEditor_)
        return !editor_;
    closingEditor_ = true;
    // A guarded pointer that becomes null if the hook destroys the editor; it is checked once the
    // hook returns.
    QPointer<QLineEdit> editor = editor_;
    const int col = editCol_;
    const int row = editRow_;
    const QString text = editor->text();
    // The hook and the edit state are taken out before the call, so the hook sees no open editor
    // and may open a new one.
    CommitHook hook = std::move(onCommit_);
    onCommit_ = nullptr;
    refusedText_.reset();
    editor_ = nullptr;
    editor->hide();
    setFocus();
    // Only a commit that has a hook can be refused; a cancel never calls the hook.
    const bool refused = commit && hook && hook(col, row, text) == Commit::Refused;
    closingEditor_ = false;
    // The hook destroyed the editor, so there is nothing to keep or delete.
    if (!editor)
        return true;
    // A refused editor is kept only when the hook opened no other editor and the grid is shown.
    // Otherwise it is deleted just like a taken one.
    if (refused && !editor_ && isVisible()) {
        KeepRefusedEditor(editor, col, row, std::move(hook));
        return false;
    }
    editor->removeEventFilter(this);
    // Deletion is deferred because this can run inside the editor's own key press, through the
    // event filter.
    editor->deleteLater();
    return true;
}

// The refused text back in its editor on its cell, selected for mending.
void Grid::KeepRefusedEditor(QLineEdit* editor, int col, int row, CommitHook hook) {
    // Restores the state that CloseEditor cleared and records the refused text, which
    // EditorTextRefused and CommitEditorOnce compare against.
    editor_ = editor;
    editCol_ = col;
    editRow_ = row;
    onCommit_ = std::move(hook);
    refusedText_ = editor->text();
    // Makes the cell current again, so the selection returns to the cell being mended.
    SetCurrentCell(col, row);
    PlaceEditor();
    editor->show();
    editor->setFocus();
    editor->selectAll();
}

// A commit can refuse the text with a message box, whose loop must not run
// inside the focus change: a menu being opened, a window being activated or
// a widget being clicked would go on under it after whatever the box's loop
// did to them. So the commit waits for the event loop, and is dropped when
// the editor has the focus again by then. A menu or the menu bar only
// borrows the keyboard and gives it back to the editor: no commit.
void Grid::CommitAfterFocusChange(Qt::FocusReason reason) {
    if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
        return;
    // Captures the editor as a guarded pointer. It commits only if that same editor is still open
    // and unfocused; if it was closed, replaced or focused again, nothing happens.
    QTimer::singleShot(0, this, [this, editor = editor_] {
        if (editor && editor == editor_ && !editor->hasFocus())
            CloseEditor(true);
    });
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Return commit and Escape cancels, and these keys are consumed so neither the line
    // edit nor the grid acts on them as well. Focus loss only schedules a commit. Every other
    // event goes to the base filter.
    if (editor_ && watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CloseEditor(true);
                return true;
            }
            if (key == Qt::Key_Escape) {
                CloseEditor(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            CommitAfterFocusChange(static_cast<QFocusEvent*>(event)->reason());
        }
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace zl
