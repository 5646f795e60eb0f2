/*
 * Edits one item-conversion rule: when a row's description contains a word, or its amount equals a
 * number, the row is posted under a chosen item. ShowXcngGoodsDialog fills the form's public
 * fields from an existing rule or from a statement row, runs the dialog, and passes the result to
 * SaveConversionRule. FormShow copies the fields into the controls; GoodsBtnClick picks the item
 * and checks it against the direction; BtnOkClick validates and writes the controls back into the
 * fields. Items come from the picker set by SetItemPicker, or from ShowSelGoodsDialog when none is
 * set.
 */
#include "ui/dialogs/dzSelectXcngGoods.h"

#include "import/BankData.h"
#include "import/ConversionRules.h"
#include "lib/AppUtils.h"
#include "lib/MString.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/dZSelectGoods.h"
#include "ui/widgets/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zl {
namespace {

// This caption is used for every message box this dialog shows.
constexpr char16_t kCaption[] = u"Zemlark";
constexpr std::u16string_view kTextLabel = u"「内容・摘要」に以下の語句・文字を含む時";
constexpr std::u16string_view kNumberLabel = u"入出金額が以下の金額の時";
constexpr std::u16string_view kNoItemPrompt = u"(右のボタンで品名を選択してください)";
const QColor kPromptColor(192, 192, 192);
// Item kinds 0 to 2 map onto the three direction buttons; kind 2 is the one allowed with either
// direction.
constexpr int kTransferClass = 2;

// A function-local static shared by every form; it stays empty until SetItemPicker sets it.
TXcngGoodsForm::ItemPicker& Picker() {
    static TXcngGoodsForm::ItemPicker picker;
    return picker;
}

} // namespace

void TXcngGoodsForm::SetItemPicker(ItemPicker picker) {
    Picker() = std::move(picker);
}

TXcngGoodsForm::TXcngGoodsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("XcngGoodsForm"));
    setWindowTitle(QStringLiteral("品名変換条件の設定"));
    BuildControls();
}

TXcngGoodsForm::~TXcngGoodsForm() = default;

void TXcngGoodsForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    RadioType = Named(new QGroupBox(QStringLiteral(" データ種別 "), this), "RadioType");
    auto* types = new QHBoxLayout(RadioType);
    radioTypeButtons = new QButtonGroup(this);
    const char16_t* names[] = {u"出金", u"入金", u"入出金"};
    // Button id i stands for direction i+1: 1 is 出金, 2 is 入金, 3 is both.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QText(names[i]), RadioType);
        button->setObjectName(QStringLiteral("RadioType%1").arg(i));
        radioTypeButtons->addButton(button, i);
        types->addWidget(button);
    }
    // The direction group starts disabled; only GoodsBtnClick enables it, for a new rule given a
    // kind-2 item.
    RadioType->setEnabled(false);
    layout->addWidget(RadioType);

    auto* word = new QGridLayout;
    ModeCombo = Named(new QComboBox(this), "ModeCombo");
    ModeCombo->addItems({QStringLiteral("内容"), QStringLiteral("金額")});
    LblWord = Named(new QLabel(QText(kTextLabel), this), "LblWord");
    GoodsWord = Named(new QLineEdit(this), "GoodsWord");
    word->addWidget(ModeCombo, 0, 0);
    word->addWidget(LblWord, 0, 1);
    word->addWidget(GoodsWord, 1, 0, 1, 2);
    word->addWidget(new QLabel(QStringLiteral("以下の品名(費目)で記帳する"), this), 2, 0, 1, 2);
    XcngGoods = Named(new QLineEdit(this), "XcngGoods");
    XcngGoods->setReadOnly(true);
    GoodsBtn = Named(new QPushButton(QStringLiteral("品名の選択"), this), "GoodsBtn");
    word->addWidget(XcngGoods, 3, 0);
    word->addWidget(GoodsBtn, 3, 1);
    layout->addLayout(word);

    CheckMerge =
        Named(new QCheckBox(QStringLiteral("同一品名の自動入力データと結合"), this), "CheckMerge");
    CheckRegist = Named(new QCheckBox(QStringLiteral("変換条件を品名変換リストに登録する"), this),
                        "CheckRegist");
    CheckRegist->setChecked(true);
    // It stays hidden unless the form was opened for a row; FormShow shows it then.
    CheckRegist->hide();
    layout->addWidget(CheckMerge);
    layout->addWidget(CheckRegist);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = Named(new QPushButton(QStringLiteral("OK"), this), "BtnOk");
    BtnOk->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    buttons->addWidget(BtnOk);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    // activated fires only on a user's choice, which is why FormShow calls ModeComboChange itself
    // after setting the index.
    connect(ModeCombo, &QComboBox::activated, this, [this] { ModeComboChange(); });
    connect(CheckRegist, &QCheckBox::clicked, this, [this] { CheckRegistClick(); });
    connect(GoodsBtn, &QPushButton::clicked, this, [this] { GoodsBtnClick(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TXcngGoodsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TXcngGoodsForm::FormShow() {
    // The word is set first; ModeComboChange may then replace it with the amount.
    GoodsWord->setText(QText(text));
    ShowItem();
    // Any amountMode other than 1 shows the text mode.
    ModeCombo->setCurrentIndex(amountMode == 1 ? 1 : 0);
    ModeComboChange();
    // A direction outside 1..3, such as 0 for a new rule, leaves no button checked.
    if (direction >= 1 && direction <= 3)
        radioTypeButtons->button(static_cast<int>(direction) - 1)->setChecked(true);
    CheckRegist->setVisible(forRow);
    // The condition controls' enabled state is applied from the checkbox, which starts checked.
    if (forRow)
        CheckRegistClick();
    CheckMerge->setChecked(settle != 0);
}

void TXcngGoodsForm::ShowItem() {
    QPalette palette = XcngGoods->palette();
    if (item != nullptr) {
        XcngGoods->setText(QText(item->Text().View()));
        palette.setColor(QPalette::Text, Qt::black);
    } else {
        XcngGoods->setText(QText(kNoItemPrompt));
        palette.setColor(QPalette::Text, kPromptColor);
    }
    XcngGoods->setPalette(palette);
}

// Switching mode refills the word box from the stored amount or text only when there is one. For
// example, amount 1500 shows "1500" in amount mode; with amount 0, whatever was typed stays.
void TXcngGoodsForm::ModeComboChange() {
    if (ModeCombo->currentIndex() == 1) {
        amountMode = 1;
        LblWord->setText(QText(kNumberLabel));
        if (amount != 0)
            GoodsWord->setText(QString::number(amount));
    } else {
        amountMode = 0;
        LblWord->setText(QText(kTextLabel));
        if (!text.empty())
            GoodsWord->setText(QText(text));
    }
}

void TXcngGoodsForm::CheckRegistClick() {
    // When the box is unchecked, only the item can be chosen, and BtnOkClick records the choice as
    // for this row only.
    const bool registered = CheckRegist->isChecked();
    GoodsWord->setEnabled(registered);
    ModeCombo->setEnabled(registered);
    CheckMerge->setEnabled(registered);
}

void TXcngGoodsForm::GoodsBtnClick() {
    TNode* chosen = nullptr;
    if (Picker()) {
        chosen = Picker()(this, item);
    } else {
        const QPoint at = GoodsBtn->mapToGlobal(QPoint(GoodsBtn->width(), 0));
        // Without a picker, the item list opens at the top-right corner of the button, in screen
        // coordinates.
        chosen = ShowSelGoodsDialog(nullptr, item, at.x(), at.y(), nullptr, true);
    }
    if (chosen == nullptr)
        return;
    const int itemClass = chosen->Kind();
    // For a new rule without a direction, the item's kind checks the matching button, and the
    // group stays editable only for kind 2; kind 1, for example, checks 入金 and keeps the group
    // locked.
    if (direction == 0 && rule == nullptr) {
        RadioType->setEnabled(itemClass == kTransferClass);
        if (itemClass >= 0 && itemClass <= 2)
            radioTypeButtons->button(itemClass)->setChecked(true);
    } else if (direction != 0 && itemClass != kTransferClass &&
               itemClass != static_cast<int>(direction) - 1) {
        ShowMessageBox(u"入金データを支出品目にしたり、または出金データを収入品目に変換することはで"
                       u"きません。",
                       kCaption, kMessageInfo);
        return;
    }
    item = chosen;
    ShowItem();
}

void TXcngGoodsForm::BtnOkClick() {
    // The word is stored as typed even in amount mode, and is then parsed from there.
    text = GoodsWord->text().toStdU16String();
    if (amountMode == 1) {
        // A parsed amount of zero or less is refused and focus returns to the word box.
        amount = static_cast<std::int32_t>(ParseIntText(text));
        if (amount <= 0) {
            ShowMessageBox(u"金額が正しく入力されていません。\n※金額は半角文字で入力してください。",
                           kCaption, kMessageInfo);
            GoodsWord->setFocus();
            return;
        }
    } else if (text.empty()) {
        ShowMessageBox(u"検索語句が空白です。", kCaption, kMessageInfo);
        GoodsWord->setFocus();
        return;
    }
    if (item == nullptr) {
        ShowMessageBox(u"登録品名が設定されていません。", kCaption, kMessageInfo);
        GoodsBtn->setFocus();
        return;
    }
    // checkedId is -1 when no button is checked; clamping to 0 makes the direction 1. Button 2
    // gives direction 3.
    direction = static_cast<std::uint32_t>(std::max(0, radioTypeButtons->checkedId()) + 1);
    // rowOnly is only set when the registration box is shown: checked gives 0, unchecked gives 1.
    if (CheckRegist->isVisible())
        rowOnly = CheckRegist->isChecked() ? 0 : 1;
    // Text-mode rules drop the amount, so an amount taken from a row is not saved with them.
    if (amountMode == 0)
        amount = 0;
    settle = CheckMerge->isChecked() ? 1 : 0;
    accept();
}

// Returns the saved rule, or nullptr when the rule cannot be read or the dialog is cancelled.
M_TAG* ShowXcngGoodsDialog(QWidget* owner, dzCARGO& book, M_TAG* rule, BankData* row) {
    TXcngGoodsForm form(owner);
    if (owner != nullptr)
        form.setFont(owner->font());
    if (rule != nullptr) {
        const std::optional<ConversionRule> body = ReadConversionRule(rule);
        // An unreadable rule returns without opening the dialog.
        if (!body)
            return nullptr;
        form.rule = rule;
        form.item = book.ItemTree().FindById(body->itemId);
        form.direction = body->mask;
        form.settle = body->settle ? 1 : 0;
        form.amountMode = body->isNumber ? 1 : 0;
        form.amount = body->amount;
        // For an amount rule, the word box starts from RuleWordText rather than the stored text.
        form.text = body->isNumber ? RuleWordText(*body) : body->text;
    } else if (row != nullptr) {
        form.forRow = true;
        form.direction = row->Direction;
        form.item = row->Item;
        form.amount = row->Amount;
        form.text = row->Description.Str();
        // A row that has a reconcile item opens with the merge box checked.
        form.settle = row->ReconcileItemId != 0 ? 1 : 0;
    }
    // The item from before editing is kept and passed to SaveConversionRule together with the
    // final choice.
    TNode* heldItem = form.item;
    if (form.exec() != QDialog::Accepted)
        return nullptr;
    RuleChoice choice;
    choice.isNumber = form.amountMode == 1;
    choice.text = form.text;
    choice.amount = form.amount;
    choice.direction = static_cast<std::uint16_t>(form.direction);
    choice.settle = form.settle != 0;
    choice.item = form.item;
    choice.rowOnly = form.rowOnly != 0;
    const RuleSaveResult result =
        SaveConversionRule(book, rule, rule == nullptr ? row : nullptr, choice, heldItem);
    // The refusal is shown, and whatever rule the save returned is still handed back.
    if (!result.refusal.empty())
        ShowMessageBox(result.refusal, kCaption, kMessageInfo);
    return result.rule;
}

} // namespace zl
