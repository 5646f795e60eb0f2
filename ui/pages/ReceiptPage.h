#pragma once

#include "store/records/BookChanges.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Hints.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;

namespace zl {

class Grid;
class InputPanel;
class M_TAG;
class TNode;
class dzCARGO;
struct DvData;
struct GridCell;

// The texts of a receipt line's marks by the tax class of its item:
// 0 tax included, 1 standard rate, 2 reduced rate, 3 the second reduced rate.
QString TaxClassMark(int taxClass);

// One line of the receipt grid: the pending line and its texts.
struct ReceiptLineRow {
    M_TAG* line = nullptr;
    std::array<QString, 6> texts;
    bool income = false;
};

// What a line brings to the outside-tax split: its amount with the tax
// already given to it, that tax and the rate of its item's class.
struct TaxSplitLine {
    std::int32_t amount = 0;
    std::int32_t assignedTax = 0;
    double rate = 0;
};

// The rounding offset that brings the lines' taxes nearest to the total
// `tax`: 0.5, moved once to 0.4 when the taxes come out above it or to 0.6
// when they fall short.
double TaxRoundingOffset(const std::vector<TaxSplitLine>& lines, std::int32_t tax);
// Each line's new tax: with a total of 0 every assigned tax is taken back;
// otherwise a line that already carries a tax keeps it and every other one
// gets its amount times its rate plus the offset, the fraction cut.
std::vector<std::int32_t> SplitOutsideTax(const std::vector<TaxSplitLine>& lines, std::int32_t tax);

// Writes the book's pending receipt lines as entries of the current date
// with one account, one shop and one receipt serial (0 for a single line),
// then updates the account's card payment once. Nothing is saved here. The
// serial given, or nullopt when there was nothing to write.
std::optional<std::int32_t> WriteReceiptLines(dzCARGO& book, std::int32_t account,
                                              std::int32_t shop);

// The receipt sub-page of the entry page: the item pickers, the receipt's
// pending lines with their total, the tax classes and the outside-tax split,
// and the write of the whole receipt into the book. The line grid is a view
// over the rows of the book's pending lines and follows its change notice.
class ReceiptPage : public QWidget, public BookListener {
    Q_OBJECT
public:
    ReceiptPage(InputPanel& panel, QWidget* parent = nullptr);
    ~ReceiptPage() override;

    void SetBook(dzCARGO* book);
    void BookChanged(const BookChange& change) override;
    void BookGone() override { SetBook(nullptr); }
    // The page is shown: its grids filled for the book.
    void Enter();

    Grid* LineGrid() const { return lineGrid_; }
    void SetTaxRateShown(bool shown);
    // The header's account and shop; the labels' tags keep the ids (shop 0: none).
    void SetAccountShopLabels(std::int32_t account, const QString& accountName, std::int32_t shop,
                              const QString& shopName);
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font);

    // The pending line of the line grid's current row; null when none.
    M_TAG* CurrentLine() const;
    // Removes the current row's line with its memo (not undone: the line
    // was never in the book). False when there is none.
    bool RemoveCurrentLine();
    // Told the line an add on the receipt page made.
    void LineAdded(M_TAG* line);

    // --- handlers ---
    void FillReceiptLines(int row);
    void BtnWriteReciptClick();
    void ChkTaxRateClick();
    void BtnSetTaxClick();
    void BtnCalcTaxClick();
    void BtnCancelTaxClick();
    void CommitReceiptMemoEdit(int row, const QString& text);

signals:
    // A receipt was written: the watch panel's balances.
    void watchPanelChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillCategoryGrid();
    // The child and goods pickers emptied; with `categories` the category
    // grid too (its items belong to a book that is gone).
    void ClearPickers(bool categories);
    void RefillPickers();
    void ItemGridClick(int col, int row);
    void ShowChildrenOf(TNode* category);
    void AccountGridClick(int row);
    void ShowItemsBelow(TNode* node);
    void rGoodsGridMouseDown(int row, QPoint at);
    void SetInputItemFromGrid(Grid* grid);
    void RememberPress(Grid* grid, QPoint at);
    bool PickerKey(Grid* grid, int key, const QString& text);
    void rInputGridMouseDown(int col, int row, Qt::MouseButton button, bool shift);
    void ShowTaxClassList(int row);
    void ApplyTaxClassRow(int listRow);
    void PickItemOf(int row);
    void EditPriceOf(int row);
    void EditMemoOf(int row);
    void PickTagOf(int row);
    // A line's body changed through the book, the grid refilled at its row.
    void ChangeLine(M_TAG* line, const DvData& body, int row);
    void TabSheetReceiptResize();
    // The line grid's columns fitted to the lines shown.
    void FitLineColumns();
    void RefreshRows();
    void ShowTotal();
    void rInputGridDrawCell(QPainter& painter, const GridCell& cell);
    void PickerDrawCell(Grid* grid, QPainter& painter, const GridCell& cell);
    // Where an item list row's name is drawn, and the text drawn there (the
    // open or closed mark before the name of a node with shown children).
    QRect GoodsNameRect(int row, const QRect& cell, QString& shown) const;
    std::optional<CellHint> rGoodsGridHint(const QPoint& at);

    dzCARGO* book_ = nullptr;
    InputPanel& panel_;
    std::vector<ReceiptLineRow> rows_;
    std::optional<QPoint> pressPoint_;
    std::int32_t shownCategoryId_ = 0;
    std::int32_t shownChildId_ = 0;
    bool highlight_ = false;
    bool shiftPressed_ = false;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    QLabel* accountLabel_;
    QLabel* shopLabel_;
    QFrame* topPanel_;
    QSplitter* splitter_;
    QFrame* selectPanel_;
    Grid* categoryGrid_;
    Grid* childGrid_;
    Grid* goodsGrid_;
    Grid* lineGrid_;
    QFrame* bottomPanel_;
    QFrame* sumPanel_;
    QLabel* totalLabel_;
    QLineEdit* totalEdit_;
    QPushButton* writeButton_;
    QCheckBox* taxRateCheck_;
    QPushButton* outerTaxButton_;
    QListWidget* taxClassList_;
    QFrame* taxPanel_;
    QLabel* reducedBaseLabel_;
    QLabel* standardBaseLabel_;
    QLineEdit* taxEdit_;
    QPushButton* calcTaxButton_;
    QPushButton* cancelTaxButton_;
};

} // namespace zl
