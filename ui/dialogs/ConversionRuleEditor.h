#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

struct BankData;
class M_TAG;
class TNode;
class dzCARGO;

// The editor of one item-conversion rule: the text (or amount) to look for,
// the directions it covers, the item to post under and whether a matching
// row settles a scheduled entry. Opened for a statement row, it can also set
// the item of that row alone.
class TXcngGoodsForm : public QDialog {
    Q_OBJECT
public:
    explicit TXcngGoodsForm(QWidget* parent = nullptr);
    ~TXcngGoodsForm() override;

    // Chooses an item (the current one given, may be null); null: cancelled.
    // Without one the item picker opens; tests put their own here.
    using ItemPicker = std::function<TNode*(QWidget* owner, TNode* current)>;
    static void SetItemPicker(ItemPicker picker);

    // The dialog's values (filled before showing, read after OK).
    std::uint32_t direction = 0; // 0 not given, else the mask 1..3
    std::uint32_t settle = 0;
    std::uint32_t amountMode = 0; // 1: a number rule
    std::int32_t amount = 0;
    std::uint32_t rowOnly = 0; // 1: the item is for the row alone
    bool forRow = false;       // opened for a statement row
    M_TAG* rule = nullptr;
    TNode* item = nullptr;
    std::u16string text;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QGroupBox* typeGroup_ = nullptr;
    QButtonGroup* radioTypeButtons_ = nullptr;
    QComboBox* modeCombo_ = nullptr;
    QLabel* wordLabel_ = nullptr;
    QLineEdit* goodsWordEdit_ = nullptr;
    QLineEdit* exchangeGoodsEdit_ = nullptr;
    QPushButton* goodsButton_ = nullptr;
    QCheckBox* mergeCheck_ = nullptr;
    QCheckBox* registerCheck_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* button2_ = nullptr;

    void BuildControls();
    void FormShow();
    void ModeComboChange();
    void CheckRegistClick();
    void GoodsBtnClick();
    void BtnOkClick();
    void ShowItem();
    void FitTextsToFont();
};

// Edits the rule, proposes one from the statement row, or (both null) makes
// a new one. The rule created or changed; null when cancelled, refused or
// when the item was set for the row alone.
M_TAG* ShowXcngGoodsDialog(QWidget* owner, dzCARGO& book, M_TAG* rule, BankData* row);

} // namespace zl
