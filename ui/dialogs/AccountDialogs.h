#pragma once

#include "store/format/AccountBody.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/PageCommands.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

class Grid;
class M_TAG;
class dzCARGO;
struct GridCell;

// The remark of an account in the account list: a card's debit account and
// terms, a single space for other kinds.
std::u16string AccountRemark(dzCARGO& book, const M_TAG& account);

// The balance pop-up: every account's balance today and its change in the
// current accounting month, the groups and the total assets.
class TShowAccountForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowAccountForm(dzCARGO& book, QWidget* parent = nullptr);

    // --- handlers ---
    void FormShow();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PaintCell(QPainter& painter, const GridCell& cell) const;

    dzCARGO& book_;
    std::vector<bool> negative_; // per cell of columns 2 and 3, row by row
    Grid* grid_;                 // Grid
    QPushButton* closeButton_;   // SpeedButton1
};

// One account: its kind, name, initial balance and a card's terms. On OK
// the account (a new one, or the one that took an edited account's data)
// is in Account().
class TEditAccountForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditAccountForm(dzCARGO& book, QWidget* parent = nullptr);

    void SetAccount(M_TAG* account) { account_ = account; }
    M_TAG* Account() const { return account_; }

    // --- handlers ---
    void FormShow();
    void CmbTypeChange();
    void CmbKindChange();
    void BtnSetClick();
    void FillKindList(int kindIndex);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The item the name asks for: 0 none, -1 refused (told), else the id of
    // a transfer item that is no account's; the account's own item gives 0
    // with `own` set.
    std::int32_t ItemForName(const std::u16string& name, bool& own);
    M_TAG* CreateNewAccount(const std::u16string& name, std::int32_t itemId);
    void StoreCardTerms(M_TAG* card);

    dzCARGO& book_;
    M_TAG* account_ = nullptr;
    bool nameTyped_ = false;
    QComboBox* typeCombo_;      // CmbType
    QLabel* kindLabel_;         // LblKind
    QComboBox* kindCombo_;      // CmbKind
    QLineEdit* nameEdit_;       // EditName
    QLineEdit* balanceEdit_;    // EditBalance
    QGroupBox* creditGroup_;    // GrpCredit
    QComboBox* debitCombo_;     // CmbAccount
    QComboBox* closeCombo_;     // CmbClose
    QComboBox* monthCombo_;     // CmbMonth
    QComboBox* dayCombo_;       // CmbDay
    QComboBox* moveCombo_;      // CmbMove
    QPushButton* okButton_;     // BtnSet
    QPushButton* cancelButton_; // BtnCancel
};

// Chooses the source and the destination of moving all data of an account.
class TConvAccountForm : public QDialog {
    Q_OBJECT
public:
    explicit TConvAccountForm(dzCARGO& book, M_TAG* source, QWidget* parent = nullptr);

    M_TAG* Source() const { return source_; }
    M_TAG* Destination() const { return destination_; }

    // --- handlers ---
    void CmbDestChange();
    void BtnOkClick();

private:
    M_TAG* source_;
    M_TAG* destination_ = nullptr;
    QComboBox* sourceCombo_;  // CmbSrc
    QComboBox* destCombo_;    // CmbDest
    QPushButton* okButton_;   // BtnOk
    QPushButton* stopButton_; // Button2
};

// The account list: the accounts in their order, shown or hidden, created,
// edited, moved, deleted, and their data moved to another account.
class TAccountListForm : public QDialog, public PageCommands {
    Q_OBJECT
public:
    static constexpr int kShownColumn = 1;

    explicit TAccountListForm(dzCARGO& book, QWidget* parent = nullptr);

    // The accounts as listed, top to bottom.
    const std::vector<M_TAG*>& Rows() const { return rows_; }

    // --- handlers ---
    void FillGrid();
    void GridMouseDown(int col, int row);
    void SortUpBtnClick();
    void SortDownBtnClick();
    void BtnInitListClick();
    void BtnCreateNewClick(int tag);
    void BtnRemoveClick();
    void Button2Click();
    void BtnCloseClick();
    void LblHelpClick();

    // --- the window's edit commands on the list ---
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void EditCommand() override { BtnCreateNewClick(1); }
    void RemoveCommand() override { BtnRemoveClick(); }
    void MoveUpCommand() override { SortUpBtnClick(); }
    void MoveDownCommand() override { SortDownBtnClick(); }

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyOrder();
    void FillRow(int row);
    std::array<ColumnFit, 5> ColumnFits() const;
    void FitColumns();
    void WidenForRemarks();
    void Swap(int row, int other);
    M_TAG* SelectedAccount() const;
    void PaintCell(QPainter& painter, const GridCell& cell) const;

    dzCARGO& book_;
    std::vector<M_TAG*> rows_;
    bool changed_ = false;
    Grid* grid_;                  // Grid
    QPushButton* upButton_;       // SortUpBtn
    QPushButton* downButton_;     // SortDownBtn
    QPushButton* initButton_;     // BtnInitList
    QPushButton* newButton_;      // BtnCreateNew
    QPushButton* editButton_;     // BtnEdit
    QPushButton* removeButton_;   // BtnRemove
    QPushButton* moveDataButton_; // Button2
    QPushButton* closeButton_;    // BtnClose
    QLabel* helpLabel_;           // LblHelp
    QLabel* commentPanel_;        // PnlCmnt
};

// The dialogs over the open book, modal.
void ShowAccountBalances(QWidget* owner);
void ShowAccountList(QWidget* owner);

} // namespace zl
