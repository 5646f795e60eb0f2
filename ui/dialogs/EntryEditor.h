#pragma once

#include "lib/PackedDate.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace zl {

class M_TAG;
class TNode;
class dzCARGO;

// The entry editor: one record of the entry layout in full, an ordinary
// entry, a fixed charge, a usual-goods record or a pending receipt line.
// On OK the old state goes to the undo buffer (ordinary entries) and the
// complete body to the book.
class TEditGoodsForm : public QDialog {
    Q_OBJECT
public:
    // The modes; a value above kItemIdBase is an item id (a new entry of
    // that item, mode kEntry).
    static constexpr int kEntry = 0;
    static constexpr int kFixedCharge = 71;
    static constexpr int kUsualGoods = 72;
    static constexpr int kReceiptLine = 200;
    static constexpr int kItemIdBase = 40'000'000;
    // The input modes of the number fields (EditValue's tag).
    enum InputMode : int { kAmountQuantity = 0, kPriceQuantity = 1, kAmountPrice = 2 };
    static constexpr int kCalculatorOn = 16;

    TEditGoodsForm(dzCARGO& book, QWidget* parent = nullptr);

    // --- set by the caller before the form is shown ---
    void SetRecord(M_TAG* record) { record_ = record; }
    void SetMode(int mode) { mode_ = mode; }
    void SetPresetAmount(const QString& text) { presetAmount_ = text; }
    void SetPresetQuantity(const QString& text) { presetQuantity_ = text; }

    // --- read by the caller after OK ---
    M_TAG* Record() const { return record_; }
    int Mode() const { return mode_; }
    TNode* Item() const { return item_; }
    PackedDate Date() const { return date_; }
    std::int32_t Amount() const { return amount_; }
    std::int32_t Quantity() const { return quantity_; }
    std::int32_t Tax() const { return tax_; }
    int InputMode() const { return inputMode_; }
    int CalculatorMode() const { return calculatorMode_; }

    // --- handlers ---
    void FormShow();
    void BtnOkClick();
    void BtnCancelClick();
    void EditModeClick(QPushButton* sender);
    void BtnGoodsClick();
    void BtnSelectGoodsClick();
    void BtnShopClick();
    void BtnAccountClick();
    void BtnGroupClick();
    void BtnMemoClick();
    void BtnCalcClick();
    void BtnDateClick(PackedDate picked);
    void BtnTodayClick();
    void BtnLastDayClick();
    void LinkHelpLinkClick();

    // --- the form's own routines ---
    void ShowFixedChargeFields();
    void StoreFixedChargeFields(M_TAG& saved);
    void UpdateInputCaptions();
    void SetShopAndAccount();
    void PopUpCalculator(QLineEdit* field);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ChooseItem(TNode* chosen);
    void FocusAmountField();
    void ShowDate();
    void NumberFieldEnter(QLineEdit* field);
    void NumberFieldExit(QLineEdit* field);
    void CalculatorSent(QLineEdit* field);
    QWidget* FieldAfter(QLineEdit* field) const;
    QFrame* PanelOf(QLineEdit* field) const;
    void PickMemo(int row);
    std::optional<std::int32_t> ReadTax(std::int32_t amount);

    dzCARGO& book_;
    M_TAG* record_ = nullptr;
    int mode_ = kEntry;
    TNode* item_ = nullptr;
    PackedDate date_ = 0;
    std::optional<QString> presetAmount_;
    std::optional<QString> presetQuantity_;
    int calculatorMode_ = 0;
    QLineEdit* activeField_ = nullptr;
    std::int32_t amount_ = 0;
    std::int32_t quantity_ = 0;
    std::int32_t tax_ = 0;
    int inputMode_ = kAmountQuantity;
    bool taxShown_ = false;
    bool estimated_ = false;
    bool shown_ = false;

    QLabel* titlePanel_;           // PnlTitle
    QFrame* datePanel_;            // PnlIptDate
    QPushButton* dateButton_;      // BtnDate
    QToolButton* todayButton_;     // BtnToday
    QToolButton* yesterdayButton_; // BtnLastDay
    QToolButton* otherDayButton_;  // BtnDummy
    QButtonGroup* dayButtons_;
    QPushButton* selectGoodsButton_; // BtnSelectGoods
    QLineEdit* goodsEdit_;           // EditGoods
    QPushButton* goodsButton_;       // BtnGoods
    QFrame* moneyPanel_;             // PnlMoney
    QPushButton* moneyButton_;       // BtnMoney
    QLineEdit* moneyEdit_;           // EditMoney
    QFrame* taxPanel_;               // PnlTax
    QLineEdit* taxEdit_;             // EditTax
    QFrame* valuePanel_;             // PnlValue
    QPushButton* valueButton_;       // BtnValue
    QLineEdit* valueEdit_;           // EditValue
    QToolButton* calcButton_;        // BtnCalc
    QPushButton* shopButton_;        // BtnShop
    QPushButton* accountButton_;     // BtnAccount
    QPushButton* tagButton_;         // BtnGroup
    QPushButton* memoButton_;        // BtnMemo
    QLineEdit* memoEdit_;            // EditMemo
    QListWidget* memoHistory_;       // LstMemoHistory
    QFrame* fixDataPanel_;           // PnlFixData
    QComboBox* monthCombo_;          // MonthComboBox
    QComboBox* dayCombo_;            // DayComboBox
    QComboBox* moveCombo_;           // MoveComboBox
    QFrame* fixPanel_;               // PnlFix
    QRadioButton* fixedRadio_;       // RadioFixed
    QRadioButton* roughRadio_;       // RadioRough
    QCheckBox* autoCheck_;           // CheckAuto
    QCheckBox* fixCheck_;            // CheckFix
    QLabel* helpLink_;               // LinkHelp
    QPushButton* okButton_;          // BtnOk
    QPushButton* cancelButton_;      // BtnCancel
};

// Edits the record (null: a new one) in the mode, with the form's top-left
// corner at the screen point when one is given. The edited or created
// record after OK; null after Cancel or when the book refused the body.
M_TAG* ShowEditGoodsDialog(M_TAG* record, int mode, const QPoint* at = nullptr);

} // namespace zl
