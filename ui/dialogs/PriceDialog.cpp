/*
 * Edits how an entry's amount splits into price, tax and quantity. PriceSplitOf reads a split out
 * of a body, and WithPriceSplit writes one back after checking the sum. The dialog starts from the
 * first, and its Ok handler ends with the second, keeping the result in body_. ShowEditPriceDialog
 * reads the entry's body, runs the dialog modally and stores an accepted body either through the
 * book's ledger or straight into the entry.
 */
#include "ui/dialogs/PriceDialog.h"

#include "lib/AppUtils.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace zl {
namespace {
constexpr std::int64_t kAmountLimit = 2'000'000'000;

QLineEdit* NumberEdit(QWidget* parent, const char* name, std::int32_t value) {
    auto* edit = Named(new QLineEdit(QString::number(value), parent), name);
    edit->setInputMethodHints(Qt::ImhPreferNumbers);
    edit->setAlignment(Qt::AlignRight);
    FilterAmountInput(edit);
    return edit;
}
} // namespace

PriceSplit PriceSplitOf(const DvData& body) {
    // The stored amount already includes the tax, so the price is what remains: an amount of 1,100
    // with 100 tax gives price 1,000 and tax 100.
    return {body.amount - body.includedTax, body.includedTax, body.quantity};
}

std::optional<DvData> WithPriceSplit(const DvData& body, const PriceSplit& split) {
    // Summed in 64 bits so that two large 32-bit inputs cannot wrap; 1,500,000,000 plus
    // 600,000,000 gives 2,100,000,000, which is over the limit, so the result is nullopt.
    const std::int64_t amount = std::int64_t{split.price} + split.tax;
    if (std::llabs(amount) > kAmountLimit)
        return std::nullopt;
    DvData changed = body;
    changed.amount = static_cast<std::int32_t>(amount);
    changed.includedTax = split.tax;
    changed.quantity = split.quantity;
    return changed;
}

TEditPriceForm::TEditPriceForm(const DvData& body, QWidget* parent) : QDialog(parent), body_(body) {
    setObjectName(QStringLiteral("TEditPriceForm"));
    setWindowTitle(QText(u"価格の編集"));
    const PriceSplit split = PriceSplitOf(body);
    auto* column = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    // With tax in the body, the price field holds the price without it. With zero tax the tax row
    // is hidden below and the price is the whole amount, so the label says tax-included.
    priceLabel_ = new QLabel(QText(split.tax != 0 ? u"税抜価格" : u"税込価格"), this);
    priceLabel_->setObjectName(QStringLiteral("LblPrice"));
    priceEdit_ = NumberEdit(this, "EditPrice", split.price);
    fields->addRow(priceLabel_, priceEdit_);
    column->addLayout(fields);
    taxPanel_ = MakePanel(this, "PnlTax");
    auto* taxRow = new QFormLayout(taxPanel_);
    taxRow->setContentsMargins(0, 0, 0, 0);
    taxEdit_ = NumberEdit(taxPanel_, "EditTax", split.tax);
    taxRow->addRow(new QLabel(QText(u"消費税額"), taxPanel_), taxEdit_);
    column->addWidget(taxPanel_);
    taxPanel_->setVisible(split.tax != 0);
    auto* quantity = new QFormLayout;
    valueEdit_ = NumberEdit(this, "EditValue", split.quantity);
    quantity->addRow(new QLabel(QText(u"数量"), this), valueEdit_);
    column->addLayout(quantity);
    auto* buttons = new QHBoxLayout;
    okButton_ = MakeButton(this, "BtnOK", u"Ok", true);
    okButton_->setDefault(true);
    button2_ = MakeButton(this, "Button2", u"Cancel", true);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(button2_);
    column->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, &TEditPriceForm::BtnOKClick);
    connect(button2_, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditPriceForm::BtnOKClick() {
    PriceSplit split;
    // Price and quantity are read with one rule and tax with another; a negative result stops at
    // the first bad field and leaves the dialog open with body_ unchanged.
    split.price = ReadNumberEdit(priceEdit_, kNumberPositive);
    if (split.price < 0)
        return;
    split.tax = ReadNumberEdit(taxEdit_, kNumberNotNegative);
    if (split.tax < 0)
        return;
    split.quantity = ReadNumberEdit(valueEdit_, kNumberPositive);
    if (split.quantity < 0)
        return;
    const std::optional<DvData> changed = WithPriceSplit(body_, split);
    if (!changed) {
        // On overflow body_ is left as it was and focus returns to the price for another try.
        ShowMessageBox(u"±20億を超える金額となる数値は入力できません。", nullptr, kMessageInfo);
        priceEdit_->setFocus();
        return;
    }
    body_ = *changed;
    accept();
}

bool ShowEditPriceDialog(QWidget* owner, M_TAG* entry) {
    const std::optional<DvData> body = entry != nullptr ? ReadEntryBody(entry) : std::nullopt;
    if (!body)
        return false;
    TEditPriceForm form(*body, owner);
    if (owner != nullptr)
        form.setFont(owner->window()->font());
    if (form.exec() != QDialog::Accepted)
        return false;
    dzCARGO* book = CurrentBook();
    // Only an entry linked into an open book and not detached goes through the ledger, whose
    // result decides the return. Otherwise, including when no book is open, the body is written in
    // place and the entry is marked dirty.
    if (book != nullptr && entry->IsLinked() && !entry->IsDetached())
        return book->Ledger().UpdateEntry(entry, form.Body()) != nullptr;
    WriteEntryBody(*entry, form.Body());
    entry->MarkDirty();
    return true;
}

} // namespace zl
