// The input panel's pickers: the item picker and search, and the account,
// shop and tag pickers.
#include "ui/pages/InputPanel.h"

#include "lib/MString.h"
#include "lib/Tree.h"
#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/dialogs/ItemSearchDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/widgets/FormHelpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zl {

// Enables the five picker buttons and connects each one's click to its handler in this file.
void InputPanel::ConnectPickers() {
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             selectGoodsButton_, searchButton_, accountButton_, shopButton_, tagButton_})
        b->setEnabled(true);
    connect(selectGoodsButton_, &QPushButton::clicked, this, &InputPanel::BtnSelectGoodsClick);
    connect(searchButton_, &QPushButton::clicked, this, &InputPanel::InputSearchBtnClick);
    connect(accountButton_, &QToolButton::clicked, this, &InputPanel::BtnAccountClick);
    connect(shopButton_, &QToolButton::clicked, this, &InputPanel::BtnShopClick);
    connect(tagButton_, &QPushButton::clicked, this, &InputPanel::BtnSetGroupClick);
}

// Does nothing without a book. The item dialog opens at the button's top-right corner in screen
// coordinates and starts from the current input item. A picked item becomes the input item and the
// focus moves to the amount. Cancelling leaves both unchanged.
void InputPanel::BtnSelectGoodsClick() {
    if (book_ == nullptr)
        return;
    HidePopups();
    const QPoint at = selectGoodsButton_->mapToGlobal(QPoint(selectGoodsButton_->width(), 0));
    if (TNode* item = ShowSelGoodsDialog(nullptr, inputItem_, at.x(), at.y(), goodsEdit_, true)) {
        SetInputItem(item);
        FocusAmount();
    }
}

// Searches with the item name field's current text, scoped by the daily mode. On a hit, the item
// is set and the focus moves to the amount. With no result, the focus goes back to the item name
// field so the text can be edited.
void InputPanel::InputSearchBtnClick() {
    if (book_ == nullptr)
        return;
    HidePopups();
    const MString query(goodsEdit_->text().toStdU16String());
    if (TNode* item = ShowSearchResultDialog(query, inputItem_, DailyMode())) {
        SetInputItem(item);
        FocusAmount();
        platform::ImeOff(moneyEdit_);
    } else {
        goodsEdit_->setFocus();
    }
}

// The dialog opens on the current account, taken from the account button's tag. A result of 0
// means nothing was chosen, so the captions stay as they were; otherwise the current shop is kept.
void InputPanel::BtnAccountClick() {
    if (book_ == nullptr)
        return;
    const std::int32_t chosen =
        ShowSelectNoteDialog(TagOf(accountButton_), TSelectNoteForm::kAccounts, this, false);
    if (chosen != 0)
        SetAccountShopCaptions(chosen, TagOf(shopButton_));
}

// Unlike the account picker, a result of 0 is applied and clears the shop. Example: shop 5 is
// picked and the book's last account at shop 5 is 12, giving captions (12, 5). If that last
// account is 0, the current account is kept.
void InputPanel::BtnShopClick() {
    if (book_ == nullptr)
        return;
    const std::int32_t shop =
        ShowSelectNoteDialog(TagOf(shopButton_), RecordKind::Shop, this, false);
    const std::int32_t last = shop != 0 ? book_->Shops().GetLastAccountAtShop(shop) : 0;
    SetAccountShopCaptions(last != 0 ? last : TagOf(accountButton_), shop);
}

// The tag dialog's result goes straight to SetInputTag, including 0.
void InputPanel::BtnSetGroupClick() {
    if (book_ == nullptr)
        return;
    SetInputTag(ShowSelectNoteDialog(TagOf(tagButton_), RecordKind::Tag, this, false));
}

} // namespace zl
