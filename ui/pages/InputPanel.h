#pragma once

#include "store/format/DvData.h"
#include "ui/widgets/ColorSchemes.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <string>

class QFont;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zl {

class M_TAG;
class TNode;
class dzCARGO;

// The entry page's input panel: item name (with its quick search), account,
// shop, amount, quantity, memo (with its history) and the input button.
// On the daily page the input button adds an entry on the book's current
// date.
class InputPanel : public QFrame {
    Q_OBJECT
public:
    // The value modes: what the two number fields hold.
    enum ValueMode : int { kAmountQuantity = 0, kPriceQuantity = 1, kAmountPrice = 2 };

    // The pop-ups (quick search, memo history) float over `popupHost`.
    InputPanel(QWidget* popupHost, QWidget* parent = nullptr);

    void SetBook(dzCARGO* book);
    // The input button adds to the day (daily page) or to the receipt.
    void SetDailyMode(bool daily);
    bool DailyMode() const;
    // Told the entry a daily add made, to show it.
    void SetDailyAddHook(std::function<void(M_TAG*)> hook) { onDailyAdd_ = std::move(hook); }
    // Told the pending receipt line an add on the receipt page made.
    void SetReceiptAddHook(std::function<void(M_TAG*)> hook) { onReceiptAdd_ = std::move(hook); }
    // Told the receipt page's account and shop (the ids of its header labels).
    void SetReceiptLabelsHook(std::function<void(std::int32_t, std::int32_t)> hook) {
        onReceiptLabels_ = std::move(hook);
    }
    void HidePopups();
    // The maker's notice line: shown with its text, the link as its hint;
    // a click tells the hook the link.
    void ShowNotice(const std::u16string& text, const std::u16string& link);
    void SetNoticeClickHook(std::function<void(const std::u16string&)> hook) {
        onNoticeClick_ = std::move(hook);
    }
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font);

    void ResetInputPanel();
    void SetInputItem(TNode* item);
    TNode* InputItem() const { return inputItem_; }
    void SetValueInputMode(int mode);
    int ValueMode() const;
    // Account below 0: none chosen, and the daily and receipt choices forgotten.
    void SetAccountShopCaptions(std::int32_t account, std::int32_t shop);
    void SetReceiptAccountShopLabels(std::int32_t account, std::int32_t shop);
    // The account and shop the daily page books on, shown again when it is entered.
    void ShowDailyAccountShop() { SetAccountShopCaptions(dailyAccount_, dailyShop_); }
    void ShowReceiptAccountShop() { SetAccountShopCaptions(receiptAccount_, receiptShop_); }
    std::int32_t ChosenAccount() const;
    std::int32_t ChosenShop() const;
    void SetInputTag(std::int32_t tag);
    void FocusAmount();
    void FocusGoods();
    // The amount started with the typed text, the focus on it.
    void StartAmount(const QString& typed);
    // Where the focus goes after an add (null: the item name).
    void SetFocusAfterAdd(QWidget* target) { focusAfterAdd_ = target; }

    // --- handlers ---
    // The amount and quantity the two number fields give, read once.
    struct TypedMoney {
        std::int32_t amount = 0;
        std::int32_t quantity = 0;
    };
    void InputBtnClick();
    // The two number fields with their refusals told; none when refused.
    std::optional<TypedMoney> ReadTypedMoney();
    bool PackInputEntry(DvData& body, std::u16string& memo, std::int32_t flags,
                        const TypedMoney& money);
    // False when the book had no room for the entry (told; nothing made).
    bool AddDailyEntry(const TypedMoney& money);
    void AddReceiptLine(const TypedMoney& money);
    void EditMoneySubLabelClick(QPushButton* sender);
    void FillGoodsQuickList(const QString& text);
    void PlaceGoodsListPopup();
    void PickGoodsFromList(int index);
    // Moves the focus into the item list with `row` chosen.
    void FocusGoodsList(int row);
    void BtnMemoClick();
    void PickMemo(int row);
    void BtnCalcClick();
    // The pickers (InputPanelPickers.cpp).
    void BtnSelectGoodsClick();
    void InputSearchBtnClick();
    void BtnAccountClick();
    void BtnShopClick();
    void BtnSetGroupClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildAccountMenu();
    void ConnectPickers();
    bool HandleGoodsKey(int key);
    // Enter in the amount (`amount`) or the quantity field: on to the
    // quantity, or the entry is added.
    void NumberFieldEnter(bool amount);
    void ShowCalculatorFor(QLineEdit* field);
    void NumberFieldFocusIn(QLineEdit* field);

    dzCARGO* book_ = nullptr;
    TNode* inputItem_ = nullptr;
    std::function<void(M_TAG*)> onDailyAdd_;
    std::function<void(M_TAG*)> onReceiptAdd_;
    std::function<void(std::int32_t, std::int32_t)> onReceiptLabels_;
    std::function<void(const std::u16string&)> onNoticeClick_;
    std::u16string noticeLink_;
    std::int32_t dailyAccount_ = 0;
    std::int32_t dailyShop_ = 0;
    std::int32_t receiptAccount_ = 0;
    std::int32_t receiptShop_ = 0;
    QWidget* popupHost_;
    QWidget* focusAfterAdd_ = nullptr;
    QFrame* fields_;
    QLineEdit* goodsEdit_;
    QPushButton* selectGoodsButton_;
    QPushButton* searchButton_;
    QLineEdit* moneyEdit_;
    QPushButton* moneyButton_;
    QLineEdit* valueEdit_;
    QPushButton* valueButton_;
    QToolButton* calcButton_;
    QLineEdit* memoEdit_;
    QPushButton* memoButton_;
    QToolButton* accountButton_;
    QToolButton* shopButton_;
    QPushButton* tagButton_;
    QPushButton* inputButton_;
    QLabel* noticeLabel_;
    QListWidget* memoHistory_;
    QFrame* goodsListPanel_;
    QListWidget* goodsList_;
    QLabel* goodsListNote_;
    bool focusIntoGoodsList_ = false;
};

} // namespace zl
