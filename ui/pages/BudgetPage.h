#pragma once

#include "store/book/BudgetTable.h"
#include "store/records/BookChanges.h"
#include "ui/pages/Page.h"
#include "ui/widgets/Grid.h"

#include <vector>

class QFrame;
class QLabel;
class QToolBar;
class QToolButton;

namespace zl {

class TNode;

// The budget page: the budget of one fiscal year (the one holding the book's
// current date) by item and month, typed into the cells of the budget grid;
// tool buttons copy months, add the fixed charges and clear the year. Every
// change goes through the book, and the page follows the book's change notice.
class BudgetPage : public Page, public BookListener {
    Q_OBJECT
public:
    explicit BudgetPage(QWidget* parent = nullptr);
    ~BudgetPage() override;

    void SetBook(dzCARGO* book) override;
    void BookGone() override { SetBook(nullptr); }
    int CaptionMode() const override;
    void Enter() override;
    void Leave() override;
    void CurrentDateChanged() override;
    Grid* ActiveGrid() const override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;

    void BookChanged(const BookChange& change) override;

    // Closes every item, lists the categories again and fills the values.
    void RefreshBudgetPage();
    // The values of the fiscal year of the book's current date.
    void FillBudgetValues();
    // The cell editor over the current cell (a month of an item row).
    void ShowBudgetCellEditor();

    const BudgetTable& Table() const { return table_; }

private:
    void MakeToolBar();
    void SpeedButton16Click();    // close every open item
    void SpeedButton12Click();    // copy the start month to every month
    void FixedBtnCopyNextClick(); // copy the selected month to the next
    void SpeedButton17Click();    // add the fixed charges
    void SpeedButton25Click();    // clear the year
    bool Ask(std::u16string_view question);
    void ToggleRow(int row);
    void CellClicked(int col, int row);
    // Stores the typed text, or refuses it with the reader's message.
    Grid::Commit CommitBudgetEdit(int col, int row, const QString& text, bool modified);
    // Commits the editor and opens it on the cell at the offset, when allowed.
    void MoveEditor(int dcol, int drow);
    bool EditorKey(QKeyEvent* event);
    bool GridKey(QKeyEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void TabSheetBudgetResize();
    void BgtGridDrawCell(QPainter& painter, const GridCell& cell);

    QToolBar* toolBar_;
    QToolButton* closeAllButton_ = nullptr;
    QToolButton* copyStartButton_ = nullptr;
    QToolButton* copyNextButton_ = nullptr;
    QToolButton* addFixedButton_ = nullptr;
    QToolButton* clearYearButton_ = nullptr;
    QToolButton* fixedChargesButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QFrame* budgetPanel_;
    QLabel* budgetLabel_;
    Grid* budgetGrid_;
    ColorScheme scheme_{};
    std::vector<TNode*> itemRows_;
    BudgetTable table_;
    bool built_ = false;
    bool editorModified_ = false;
};

} // namespace zl
