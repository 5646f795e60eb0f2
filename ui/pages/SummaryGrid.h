#pragma once

#include "store/book/SummaryTable.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Hints.h"

#include <optional>

namespace zl {

class dzCARGO;
class TNode;

// The summary grid of the tables page: the daily, six-month or twelve-month
// table of the book's current date, its cells read from the table when
// painted. A click or Enter on a category row opens or closes it.
class SummaryGrid : public Grid {
    Q_OBJECT
public:
    explicit SummaryGrid(QWidget* parent = nullptr);

    void SetBook(dzCARGO* book);
    // Closes every item node and lists the categories again.
    void ResetRows();
    // Builds and shows the table of the kind; the current row is kept.
    void ShowTable(SummaryTable::Kind kind);
    // Builds the shown table again (after the book changed).
    void Refresh();
    // Opens or closes the node's row, or points at a node that cannot open.
    void ToggleCategoryRow(TNode* node);
    // Column widths and row heights for the table's kind and the font.
    void LayOut();
    void SetScheme(const ColorScheme& scheme) { scheme_ = scheme; }

    const SummaryTable& Table() const { return table_; }
    bool Shown() const { return shown_; }

signals:
    // The category node last clicked (the category ledger opens on it).
    void categoryChosen(TNode* node);
    // A node without rows below it was clicked.
    void nodePointed(TNode* node);
    // A day of the daily table was double-clicked.
    void dayChosen(PackedDate day);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawCell(QPainter& painter, const GridCell& cell);
    void DrawTreeCell(QPainter& painter, const GridCell& cell, const TNode* node);
    QColor SchemeColor(int index) const;
    void ToggleRow(int row);
    void CellClicked(int col, int row);
    void CellDoubleClicked(int col);
    std::optional<CellHint> BreakdownAt(const QPoint& at);

    dzCARGO* book_ = nullptr;
    ColorScheme scheme_{};
    std::vector<SummaryRowNode> rows_;
    SummaryTable table_;
    SummaryTable::Kind kind_ = SummaryTable::kTwelveMonths;
    bool shown_ = false;
    bool dayReported_ = false;
    TNode* pressedNode_ = nullptr; // the row last pressed: its breakdown is the next hint
};

} // namespace zl
