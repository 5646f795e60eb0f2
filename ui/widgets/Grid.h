#pragma once

#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/GridModel.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>
#include <string_view>

class QLineEdit;

namespace zl {

class GridPane;

// One cell as the draw hook sees it.
struct GridCell {
    int col = 0;
    int row = 0;
    QRect rect; // in the painter's coordinates
    QString text;
    bool fixed = false; // a fixed row or column
    bool selected = false;
    bool focused = false;
};

// The colours a grid paints with, by default from the current colour scheme.
struct GridColors {
    QColor fixed;
    QColor oddRow;
    QColor evenRow;
    QColor selectedBack;
    QColor selectedText;
    QColor text = Qt::black;

    static GridColors FromScheme(const ColorScheme& scheme);
};

// The program's grid: columns and rows with fixed rows at the top and fixed
// columns at the left that stay put while the rest scrolls, a text and an
// object per cell, cells painted through one draw hook, an editor laid over
// a cell, and cell hints. Cells are addressed (column, row), rows and
// columns counted from the first fixed one. Nothing is created per row, so
// long lists scroll at once.
class Grid : public QTableView {
    Q_OBJECT
public:
    using DrawCellHook = std::function<void(QPainter& painter, const GridCell& cell)>;
    // What a commit made of the editor's text: taken (stored, or nothing to
    // store, the cell showing what is stored), or refused with a word to the
    // user, the text left to mend.
    enum class Commit { Taken, Refused };
    using CommitHook = std::function<Commit(int col, int row, const QString& text)>;

    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    GridModel& Model() { return *model_; }
    const GridModel& Model() const { return *model_; }

    int RowCount() const { return model_->RowCount(); }
    int ColCount() const { return model_->ColCount(); }
    void SetRowCount(int rows);
    void SetColCount(int cols);
    int FixedRows() const { return fixedRows_; }
    int FixedCols() const { return fixedCols_; }
    void SetFixedRows(int rows);
    void SetFixedCols(int cols);

    QString Text(int col, int row) const { return model_->Text(col, row); }
    void SetText(int col, int row, const QString& text) { model_->SetText(col, row, text); }
    void SetText(int col, int row, std::u16string_view text);
    CellObject Object(int col, int row) const { return model_->Object(col, row); }
    void SetObject(int col, int row, CellObject object) { model_->SetObject(col, row, object); }
    template <typename T> void SetObjectPointer(int col, int row, T* object) {
        SetObject(col, row, reinterpret_cast<CellObject>(object));
    }
    template <typename T> T* ObjectPointer(int col, int row) const {
        return reinterpret_cast<T*>(Object(col, row));
    }

    // A value the owner keeps with the grid (the node or mode it shows).
    std::intptr_t Tag() const { return tag_; }
    void SetTag(std::intptr_t tag) { tag_ = tag; }

    int DefaultColWidth() const;
    int DefaultRowHeight() const;
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);

    // The first scrolling row and column shown.
    int TopRow() const;
    int LeftCol() const;
    void SetTopRow(int row);
    void SetLeftCol(int col);
    // Scrolling rows shown in full.
    int VisibleRowCount() const;

    // The current cell; -1 when there is none.
    int Row() const;
    int Col() const;
    void SetCurrentCell(int col, int row);
    // Whole rows are selected and painted as selected.
    void SetRowSelect(bool rowSelect);

    // The cell's rectangle in the grid's own coordinates (empty when not shown).
    QRect CellRect(int col, int row) const;
    // The cell under a point of the grid's own coordinates: {-1, -1} for none.
    QPoint MouseToCell(const QPoint& at) const;

    void SetDrawCellHook(DrawCellHook hook);
    void SetColors(const GridColors& colors);
    GridColors Colors() const;
    // The default painting: background by fixed, parity and selection, then
    // the text fitted and centred vertically.
    void PaintCellDefault(QPainter& painter, const GridCell& cell) const;
    QColor CellBackground(const GridCell& cell) const;
    void PaintCell(QPainter& painter, const GridCell& cell) const;

    // The in-place editor over a scrolling cell, holding `text`. Enter or
    // leaving the editor commits (the hook gets the text), Escape cancels.
    // A commit on leaving runs from the event loop once the focus has moved,
    // never inside the focus change; a menu that takes the keyboard for a
    // while does not end the edit. A refused text stays in its editor on its
    // cell, selected, while the grid is shown; a grid not shown drops it.
    // Null when no editor opened: over a fixed cell, or while an editor
    // whose text was just refused stays.
    QLineEdit* ShowEditor(int col, int row, const QString& text, CommitHook onCommit);
    bool EditorShown() const;
    QLineEdit* Editor() const;
    // True when the editor is closed; false when its text was refused and
    // stays.
    bool CommitEditor();
    // The same, but a text refused already is not offered again: it stays,
    // and the answer is false, as it is while a commit is being decided.
    bool CommitEditorOnce();
    // True while the open editor holds the text its commit refused.
    bool EditorTextRefused() const;
    void CancelEditor();
    // Ends the edit before the grid is left or what it shows moves on: the
    // text is committed unless it was refused already, and the editor goes
    // even when it is refused now, the cell showing what is stored.
    void FinishEditor();

signals:
    void cellClicked(int col, int row);
    void cellDoubleClicked(int col, int row);
    void currentCellChanged(int col, int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFixedArea();
    void LayOutPanes();
    int FixedHeight() const;
    int FixedWidth() const;
    void PlaceEditor();
    bool CloseEditor(bool commit);
    void KeepRefusedEditor(QLineEdit* editor, int col, int row, CommitHook hook);
    void CommitAfterFocusChange(Qt::FocusReason reason);
    QTableView* ViewOf(int col, int row) const;

    GridModel* model_;
    GridPane* corner_ = nullptr;
    GridPane* top_ = nullptr;
    GridPane* left_ = nullptr;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    int hiddenRows_ = 0;
    int hiddenCols_ = 0;
    std::intptr_t tag_ = 0;
    DrawCellHook drawHook_;
    bool ownColors_ = false;
    GridColors colors_;
    QPointer<QLineEdit> editor_;
    int editCol_ = -1;
    int editRow_ = -1;
    CommitHook onCommit_;
    // The text the open editor's last commit refused (null: none was).
    std::optional<QString> refusedText_;
    bool closingEditor_ = false;
};

} // namespace zl
