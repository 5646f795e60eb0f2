#pragma once

#include "store/book/ItemHistory.h"
#include "store/records/BookChanges.h"
#include "ui/widgets/PageCommands.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace zl {

class dzCARGO;
class Grid;
class M_TAG;
class TNode;

// An item's entries of the chosen period, newest first: number, date,
// amount, unit price × quantity, shop (an account's transfers: the account)
// and tag with memo, each text made when the view asks for it. Without
// entries one row reads "履歴無".
class PurchaseHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    explicit PurchaseHistoryModel(QObject* parent = nullptr);

    void Show(dzCARGO* book, std::vector<M_TAG*> entries, int itemKind);
    void SetColors(const QColor& oddRow, const QColor& evenRow);
    M_TAG* EntryAt(int row) const;
    int RowOf(const M_TAG* entry) const;
    int EntryCount() const { return static_cast<int>(entries_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Text(int row, int column) const;

    dzCARGO* book_ = nullptr;
    std::vector<M_TAG*> entries_;
    int itemKind_ = 0;
    QColor oddRow_;
    QColor evenRow_;
};

// "履歴と分析": the history of one item in a period with its price
// statistics; the category's items on the left move from item to item, and
// an entry opens in the entry editor. The history follows the book's
// change notice.
class THistoryForm : public QDialog, public PageCommands, public BookListener {
    Q_OBJECT
public:
    explicit THistoryForm(dzCARGO& book, QWidget* parent = nullptr);
    ~THistoryForm() override;

    // The item shown first (null: the first category's first item).
    void SetItem(TNode* item);
    TNode* Item() const { return item_; }

    // The history grid's edit command: the selected entry in the editor.
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void EditCommand() override;

    void BookChanged(const BookChange& change) override;
    void BookGone() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildLeftSide();
    QWidget* BuildStatistics();
    void ApplyScheme();
    void LayOutHistory();
    void SelectCategoryOf(TNode* item);
    void ExpenceComboBoxChange();
    void FillGoodsGrid();
    TNode* GoodsNode(int row) const;
    void GoodsGridMouseDown(int row);
    bool ToggleNode(TNode* node);
    void GoodsGridClick();
    void ShowHistory();
    void ShowStatistics(const std::vector<M_TAG*>& entries, HistoryRange range);
    void PeriodClick(std::uint32_t period);
    void UnitModeClick(bool unitMode);
    void SelectHistoryRow(int row);
    void EditSelectedEntry();

    dzCARGO* book_;
    TNode* category_ = nullptr;
    TNode* item_ = nullptr;
    std::vector<TNode*> items_; // the item list's nodes, row 1 on
    std::uint32_t period_ = HistoryPeriod::kAll;
    bool unitMode_ = true;
    int bottomRow_ = 1;
    int topRow_ = 1;
    bool shown_ = false;

    QComboBox* categoryCombo_;                  // ExpenceComboBox
    Grid* goodsGrid_;                           // GoodsGrid
    QLabel* titlePanel_;                        // PnlTitle
    std::array<QToolButton*, 5> periodButtons_; // BtnTerm_0 .. BtnTerm60
    QToolButton* topButton_;                    // TBtnTop
    QToolButton* bottomButton_;                 // TBtnBottom
    QToolButton* editButton_;                   // TBtnEdit
    QToolButton* helpButton_;                   // ToolButton1
    QTableView* historyView_;                   // Grid
    PurchaseHistoryModel* historyModel_;
    QWidget* statisticsPanel_; // BtnGroup
    QButtonGroup* statisticsGroup_;
    std::array<QPushButton*, 8> statisticsButtons_;
    QLabel* estimateNote_;      // Panel3
    QToolButton* unitButton_;   // BtnTanka
    QToolButton* amountButton_; // BtnKingaku
    QPushButton* closeButton_;  // BtnClose
};

// Shows the history of the item (null: the first category's) over the
// owner, modally; the item tree's open nodes are as before afterwards.
void ShowHistoryDialog(TNode* item, QWidget* owner = nullptr);

} // namespace zl
