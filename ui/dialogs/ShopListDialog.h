#pragma once

#include "store/book/ShopManagement.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace zl {

class Grid;
class M_TAG;
class dzCARGO;

// The shop list: every shop group and shop with what it was used for over a
// chosen period; sorted by use or moved by hand, the order is kept with Ok.
class TSetShopForm : public QDialog {
    Q_OBJECT
public:
    TSetShopForm(dzCARGO& book, QWidget* parent = nullptr);

    // One listed group or shop and its figures for the period.
    struct Row {
        M_TAG* record = nullptr;
        ShopUsage usage;
    };
    const std::vector<Row>& Rows() const { return rows_; }

    // --- handlers ---
    void BuildShopList();
    void FillGrid();
    void TermComboBoxChange();
    // 0 by count, 1 by amount.
    void SortBtnClick(int by);
    void SortUpBtnClick();
    void SortDownBtnClick();
    void OkBtnClick();
    void CreateNewShopBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Grid* shopGrid_ = nullptr;
    QComboBox* termCombo_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QPushButton* sortCountButton_ = nullptr;
    QPushButton* sortValueButton_ = nullptr;
    QPushButton* sortUpButton_ = nullptr;
    QPushButton* sortDownButton_ = nullptr;
    QPushButton* createNewShopButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    void ShowRows();
    void FitColumns();
    void SwapWithNext(int index);

    dzCARGO& book_;
    std::vector<Row> rows_;
};

// The shop list over the open book, modal.
void ShowSetShopDialog(QWidget* owner);

} // namespace zl
