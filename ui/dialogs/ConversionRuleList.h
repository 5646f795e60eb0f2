#pragma once

#include <QDialog>

class QPushButton;

namespace zl {

class Grid;
class M_TAG;
class dzCARGO;

// The list of the book's item-conversion rules, in the order they apply:
// new, edit, delete, move up and down, and the settle flag flipped by a click.
class TConvGoodsForm : public QDialog {
    Q_OBJECT
public:
    TConvGoodsForm(dzCARGO& book, QWidget* parent = nullptr);
    ~TConvGoodsForm() override;

    // The rule of a grid row (1-based); null outside the list.
    M_TAG* RuleAt(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    Grid* grid_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* createNewButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* sortUpButton_ = nullptr;
    QPushButton* sortDownButton_ = nullptr;

    void BuildControls();
    // Refills the grid, selecting the rule (null: row 1).
    void FillList(M_TAG* select);
    void ShowRule(int row, M_TAG* rule);
    void GridClick(int col, int row);
    void BtnCreateNewClick();
    void BtnEditClick();
    void BtnRemoveClick();
    void SortUpBtnClick();
    void SortDownBtnClick();

    dzCARGO& book_;
};

} // namespace zl
