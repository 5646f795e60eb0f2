#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

namespace zl {

class Grid;
struct GridCell;
class TNode;
class dzCARGO;

// The item picker: a category list and an expandable list of the category's
// items. The choice shows in a target edit while the user moves through the
// lists; Cancel gives the edit back its text.
class TSelGoodsForm : public QDialog {
    Q_OBJECT
public:
    // Highlight indices of the selected item row: the scheme's selection
    // colour while the list is in use, the list's own colour otherwise.
    static constexpr int kHighlightInUse = 7;
    static constexpr int kHighlightIdle = 12;

    // A target edit whose tag is -1 also offers the balance setting.
    TSelGoodsForm(dzCARGO& book, TNode* current, QLineEdit* target, QWidget* parent = nullptr);

    TNode* Result() const { return result_; }
    TNode* Chosen() const { return chosen_; }
    int Highlight() const { return highlight_; }

    // --- handlers ---
    void ItemsComboBoxChange(int index);
    void GridSelectRow(int row);
    void GridMouseDown(int row);
    void InputBtnClick();
    void CancelBtnClick();
    void BtnSearchClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Grid* itemGrid_ = nullptr;
    QComboBox* itemsCombo_ = nullptr;
    QFrame* goodsPanel_ = nullptr;
    QLineEdit* goodsEdit_ = nullptr;
    QPushButton* inputButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QLabel* helpLabel_ = nullptr;

    void FormShow(TNode* current);
    void FillItems(TNode* category, TNode* select);
    void SelectNode(TNode* node);
    TNode* RowNode(int row) const;
    int RowOf(const TNode* node) const;
    bool GridKey(int key, Qt::KeyboardModifiers modifiers);
    void ShowChoice(TNode* node);
    void Take(TNode* node);
    void DrawItemCell(QPainter& painter, const GridCell& cell) const;

    dzCARGO& book_;
    QPointer<QLineEdit> target_;
    QString previousText_;
    TNode* category_ = nullptr;
    TNode* chosen_ = nullptr;
    TNode* result_ = nullptr;
    bool balanceItem_ = false;
    int highlight_ = kHighlightIdle;
    bool filling_ = false;
};

// Opens the picker at the screen point (its bottom there with `above`) and
// returns the item chosen, or null. The target edit shows the choice. When
// the current item was a provisional one, its data move to the chosen item.
// The tree's open nodes are as before afterwards.
TNode* ShowSelGoodsDialog(const QString* caption, TNode* current, int x, int y, QLineEdit* target,
                          bool above);

} // namespace zl
