#pragma once

#include "lib/MString.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

class Grid;
class TNode;
class dzCARGO;

// Finds item names by parts of their text and, when none has the name
// typed, registers it at a chosen place of the tree.
class TSearchResultForm : public QDialog {
    Q_OBJECT
public:
    // `registering`: the dialog serves a new entry (the balance setting may
    // be chosen).
    TSearchResultForm(dzCARGO& book, const MString& query, TNode* current, bool registering,
                      QWidget* parent = nullptr);

    TNode* Result() const { return result_; }
    TNode* Current() const { return current_; }
    const std::vector<TNode*>& Results() const { return results_; }

    // --- handlers ---
    // Searches the text of NewGoods; the number of marks the words made.
    int RunSearch(bool typed);
    void GridClick(int row);
    void GridDblClick(int row);
    void BtnSelectGoodsClick();
    void BtnCngPosClick();
    void BtnSelectClick();
    void BtnAddNewClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Grid* resultGrid_ = nullptr;
    QLineEdit* newGoodsEdit_ = nullptr;
    QPushButton* selectGoodsButton_ = nullptr;
    QLabel* posLabel_ = nullptr;
    QPushButton* changePositionButton_ = nullptr;
    QLabel* resultLabel_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* addNewButton_ = nullptr;

    void FillResults();
    void UpdateButtons(TNode* exact);
    void ShowPlace(TNode* node);
    void TakeRow(int row);
    TNode* RowNode(int row) const;
    bool Typed() const;
    void FitColumns();

    dzCARGO& book_;
    bool registering_;
    TNode* current_;
    TNode* place_ = nullptr;
    TNode* result_ = nullptr;
    MString query_;
    std::vector<TNode*> results_;
    bool filled_ = false;
};

// The item chosen on Ok, else null.
TNode* ShowSearchResultDialog(const MString& query, TNode* current, bool registering);

} // namespace zl
