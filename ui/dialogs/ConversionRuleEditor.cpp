/*
 * Edits one item-conversion rule in a modal dialog whose public fields serve as both its input and
 * its output. ShowXcngGoodsDialog fills those fields from a stored rule or a statement row, runs
 * the dialog, and passes the accepted values to SaveConversionRule as a RuleChoice. Inside the
 * dialog, FormShow copies the fields into the controls on each show. The mode combo, the item
 * button and the register check adjust controls and some fields as they change. BtnOkClick checks
 * the entries and writes them back before accepting. The item picker is a replaceable function
 * held in one static slot shared by every instance.
 */
#include "ui/dialogs/ConversionRuleEditor.h"

#include "import/BankData.h"
#include "import/ConversionRules.h"
#include "lib/AppUtils.h"
#include "lib/MString.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/widgets/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zl {
namespace {

constexpr char16_t kCaption[] = u"Zemlark";
constexpr std::u16string_view kTextLabel = u"「内容・摘要」に以下の語句・文字を含む時";
constexpr std::u16string_view kNumberLabel = u"入出金額が以下の金額の時";
constexpr std::u16string_view kNoItemPrompt = u"(右のボタンで品名を選択してください)";
const QColor kPromptColor(192, 192, 192);
constexpr int kTransferClass = 2;
constexpr double kLargestRuleAmount = 2'000'000'000;

// One slot for the whole run, empty until SetItemPicker fills it; while it is empty, GoodsBtnClick
// opens the standard item selection dialog instead.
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
    typeGroup_ = Named(new QGroupBox(QStringLiteral(" データ種別 "), this), "RadioType");
    auto* types = new QHBoxLayout(typeGroup_);
    radioTypeButtons_ = new QButtonGroup(this);
    const char16_t* names[] = {u"出金", u"入金", u"入出金"};
    // The button ids 0..2 are the direction mask minus one, so FormShow and BtnOkClick convert
    // with -1 and +1, and item kinds 0..2 check the same ids.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QText(names[i]), typeGroup_);
        button->setObjectName(QStringLiteral("RadioType%1").arg(i));
        radioTypeButtons_->addButton(button, i);
        types->addWidget(button);
    }
    // Stays disabled unless GoodsBtnClick, for a new rule with no direction, picks an item of the
    // transfer kind.
    typeGroup_->setEnabled(false);
    layout->addWidget(typeGroup_);

    // The mode and its label, and the item and its button, each on a row of
    // their own, so that neither pair takes the other's widths.
    auto* mode = new QHBoxLayout;
    modeCombo_ = Named(new QComboBox(this), "ModeCombo");
    modeCombo_->addItems({QStringLiteral("内容"), QStringLiteral("金額")});
    wordLabel_ = Named(new QLabel(QText(kTextLabel), this), "LblWord");
    mode->addWidget(modeCombo_);
    mode->addWidget(wordLabel_, 1);
    layout->addLayout(mode);
    goodsWordEdit_ = Named(new QLineEdit(this), "GoodsWord");
    layout->addWidget(goodsWordEdit_);
    layout->addWidget(new QLabel(QStringLiteral("以下の品名(費目)で記帳する"), this));
    auto* goods = new QHBoxLayout;
    exchangeGoodsEdit_ = Named(new QLineEdit(this), "XcngGoods");
    exchangeGoodsEdit_->setReadOnly(true);
    goodsButton_ = Named(new QPushButton(QStringLiteral("品名の選択"), this), "GoodsBtn");
    goods->addWidget(exchangeGoodsEdit_, 1);
    goods->addWidget(goodsButton_);
    layout->addLayout(goods);

    mergeCheck_ =
        Named(new QCheckBox(QStringLiteral("同一品名の自動入力データと結合"), this), "CheckMerge");
    registerCheck_ = Named(
        new QCheckBox(QStringLiteral("変換条件を品名変換リストに登録する"), this), "CheckRegist");
    // Checked means the rule is registered. FormShow shows this check only for a statement row,
    // and while it is hidden BtnOkClick leaves rowOnly untouched.
    registerCheck_->setChecked(true);
    registerCheck_->hide();
    layout->addWidget(mergeCheck_);
    layout->addWidget(registerCheck_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton_ = Named(new QPushButton(QStringLiteral("OK"), this), "BtnOk");
    okButton_->setDefault(true);
    button2_ = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    buttons->addWidget(okButton_);
    buttons->addWidget(button2_);
    layout->addLayout(buttons);

    connect(modeCombo_, &QComboBox::activated, this, [this] { ModeComboChange(); });
    connect(registerCheck_, &QCheckBox::clicked, this, [this] { CheckRegistClick(); });
    connect(goodsButton_, &QPushButton::clicked, this, [this] { GoodsBtnClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(button2_, &QPushButton::clicked, this, &QDialog::reject);
}

void TXcngGoodsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TXcngGoodsForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitTextsToFont();
}

// The label keeps the room of its longer text and a character more, so that
// the dialog does not change its width with the mode and no text ends at its
// edge, and the item field shows the whole prompt.
void TXcngGoodsForm::FitTextsToFont() {
    // A font change can arrive before BuildControls has made the controls, while these pointers
    // are still null.
    if (wordLabel_ == nullptr)
        return;
    const QFontMetrics metrics(font());
    wordLabel_->setMinimumWidth(std::max(metrics.horizontalAdvance(QText(kTextLabel)),
                                         metrics.horizontalAdvance(QText(kNumberLabel))) +
                                metrics.horizontalAdvance(QChar(u'\u3000')));
    // What the edit adds around its text: its frame and margins.
    const int around = exchangeGoodsEdit_->sizeHint().width() -
                       exchangeGoodsEdit_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 17;
    // Qt's line edit size hint is 17 'x' widths plus the frame, so the difference is the frame
    // alone; for a hint of 140 with 7-pixel x's it is 140 - 119 = 21, which is added to the
    // prompt's width.
    exchangeGoodsEdit_->setMinimumWidth(metrics.horizontalAdvance(QText(kNoItemPrompt)) + around);
}

void TXcngGoodsForm::FormShow() {
    FitTextsToFont();
    // The stored text goes in first; ModeComboChange below replaces it with the amount when this
    // is a number rule with a nonzero amount.
    goodsWordEdit_->setText(QText(text));
    ShowItem();
    modeCombo_->setCurrentIndex(amountMode == 1 ? 1 : 0);
    ModeComboChange();
    // Mask 1..3 checks radio id 0..2; a direction of 0 leaves no button checked.
    if (direction >= 1 && direction <= 3)
        radioTypeButtons_->button(static_cast<int>(direction) - 1)->setChecked(true);
    registerCheck_->setVisible(forRow);
    // Applies the current check state to the word, mode and merge controls; when the check is
    // hidden these controls are never disabled.
    if (forRow)
        CheckRegistClick();
    mergeCheck_->setChecked(settle != 0);
}

void TXcngGoodsForm::ShowItem() {
    QPalette palette = exchangeGoodsEdit_->palette();
    if (item != nullptr) {
        exchangeGoodsEdit_->setText(QText(item->Text().View()));
        palette.setColor(QPalette::Text, Qt::black);
    } else {
        // Without an item the read-only field shows the prompt in grey; BtnOkClick refuses based
        // on item, not on this text.
        exchangeGoodsEdit_->setText(QText(kNoItemPrompt));
        palette.setColor(QPalette::Text, kPromptColor);
    }
    exchangeGoodsEdit_->setPalette(palette);
    exchangeGoodsEdit_->setCursorPosition(0); // a long name shows its beginning
}

void TXcngGoodsForm::ModeComboChange() {
    // Sets amountMode as soon as the mode changes, but text and amount are read back only on OK.
    // Switching to amount mode shows 5000 for a stored amount of 5000. Switching back restores the
    // stored text and drops what was typed. A zero amount or empty text leaves the edit as it is.
    if (modeCombo_->currentIndex() == 1) {
        amountMode = 1;
        wordLabel_->setText(QText(kNumberLabel));
        if (amount != 0)
            goodsWordEdit_->setText(QString::number(amount));
    } else {
        amountMode = 0;
        wordLabel_->setText(QText(kTextLabel));
        if (!text.empty())
            goodsWordEdit_->setText(QText(text));
    }
}

void TXcngGoodsForm::CheckRegistClick() {
    // Unchecked means the chosen item applies to the row alone, so the rule's word, mode and merge
    // controls no longer matter and are disabled.
    const bool registered = registerCheck_->isChecked();
    goodsWordEdit_->setEnabled(registered);
    modeCombo_->setEnabled(registered);
    mergeCheck_->setEnabled(registered);
}

void TXcngGoodsForm::GoodsBtnClick() {
    TNode* chosen = nullptr;
    if (Picker()) {
        chosen = Picker()(this, item);
    } else {
        const QString caption = QStringLiteral("変換する品名を入力");
        const QPoint at = goodsButton_->mapToGlobal(QPoint(goodsButton_->width(), 0));
        chosen = ShowSelGoodsDialog(&caption, item, at.x(), at.y(), nullptr, true);
    }
    // A cancelled choice leaves the item and the radio buttons as they were.
    if (chosen == nullptr)
        return;
    const int itemClass = chosen->Kind();
    // For a new rule with no direction yet, the item's kind chooses the direction: kind 2 enables
    // all three buttons, while kinds 0 and 1 check their own button and keep the group disabled.
    if (direction == 0 && rule == nullptr) {
        typeGroup_->setEnabled(itemClass == kTransferClass);
        if (itemClass >= 0 && itemClass <= 2)
            radioTypeButtons_->button(itemClass)->setChecked(true);
    } else if (direction != 0 && itemClass != kTransferClass &&
               itemClass != static_cast<int>(direction) - 1) {
        // With a fixed direction the item must be of the transfer kind or match that direction;
        // direction 1, for example, accepts only kinds 0 and 2. Otherwise the old item stays.
        ShowMessageBox(u"入金データを支出品目にしたり、または出金データを収入品目に変換することはで"
                       u"きません。",
                       kCaption, kMessageInfo);
        return;
    }
    item = chosen;
    ShowItem();
}

void TXcngGoodsForm::BtnOkClick() {
    text = goodsWordEdit_->text().toStdU16String();
    // For number rules, 1500.7 becomes 1500 and unreadable text becomes 0. Anything over the
    // largest rule amount is forced to 0 before the cast, so it cannot overflow the int32. Each
    // zero or negative result is refused.
    if (amountMode == 1) {
        const double typed = ReadAmountText(text).value_or(0.0);
        amount = typed <= kLargestRuleAmount ? static_cast<std::int32_t>(std::trunc(typed)) : 0;
        if (amount <= 0) {
            ShowMessageBox(u"金額が正しく入力されていません。\n※金額は半角文字で入力してください。",
                           kCaption, kMessageInfo);
            goodsWordEdit_->setFocus();
            return;
        }
    } else if (text.empty()) {
        ShowMessageBox(u"検索語句が空白です。", kCaption, kMessageInfo);
        goodsWordEdit_->setFocus();
        return;
    }
    if (item == nullptr) {
        ShowMessageBox(u"登録品名が設定されていません。", kCaption, kMessageInfo);
        goodsButton_->setFocus();
        return;
    }
    // With no button checked, checkedId is -1, which max turns into 0, so the direction falls back
    // to mask 1.
    direction = static_cast<std::uint32_t>(std::max(0, radioTypeButtons_->checkedId()) + 1);
    // Only a statement row shows the check; otherwise rowOnly keeps the value it was given before
    // showing.
    if (registerCheck_->isVisible())
        rowOnly = registerCheck_->isChecked() ? 0 : 1;
    if (amountMode == 0)
        amount = 0;
    settle = mergeCheck_->isChecked() ? 1 : 0;
    accept();
}

// Runs the form modally on the stack; a stored rule that ReadConversionRule cannot read returns
// null without opening the dialog.
M_TAG* ShowXcngGoodsDialog(QWidget* owner, dzCARGO& book, M_TAG* rule, BankData* row) {
    TXcngGoodsForm form(owner);
    if (owner != nullptr)
        form.setFont(owner->font());
    if (rule != nullptr) {
        const std::optional<ConversionRule> body = ReadConversionRule(rule);
        if (!body)
            return nullptr;
        form.rule = rule;
        form.item = book.ItemTree().FindById(body->itemId);
        form.direction = body->mask;
        form.settle = body->settle ? 1 : 0;
        form.amountMode = body->isNumber ? 1 : 0;
        form.amount = body->amount;
        // A number rule's text comes from RuleWordText, so the edit shows the amount in the form
        // the rule uses.
        form.text = body->isNumber ? RuleWordText(*body) : body->text;
    } else if (row != nullptr) {
        form.forRow = true;
        form.direction = row->Direction;
        form.item = row->Item;
        form.amount = row->Amount;
        form.text = row->Description.Str();
        form.settle = row->ReconcileItemId != 0 ? 1 : 0;
    }
    // Kept before exec because the item button may replace form.item; SaveConversionRule receives
    // both the old and the chosen item.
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
    // A refusal is shown here, and result.rule is returned regardless.
    if (!result.refusal.empty())
        ShowMessageBox(result.refusal, kCaption, kMessageInfo);
    return result.rule;
}

} // namespace zl
