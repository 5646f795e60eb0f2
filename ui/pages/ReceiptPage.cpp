#include "ui/pages/ReceiptPage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Styling.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {

ReceiptPage::ReceiptPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheetReceipt"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    accountLabel_ = Named(new QLabel(this), "AccountName");
    shopLabel_ = Named(new QLabel(this), "ShopName");
    header->addWidget(accountLabel_);
    header->addWidget(shopLabel_);
    header->addStretch();
    column->addLayout(header);
    SetAccountShopLabels(0, QString(), 0, QString());
    topPanel_ = MakePanel(this, "PnlrTop");
    auto* top = new QHBoxLayout(topPanel_);
    categoryGrid_ = MakeGrid(topPanel_, "ItemGrid", 4, 1, 0, 0);
    itemGrid_ = MakeGrid(topPanel_, "rGoodsGrid", 1, 10, 0, 0);
    top->addWidget(categoryGrid_, 2);
    top->addWidget(itemGrid_, 1);
    column->addWidget(topPanel_, 2);
    lineGrid_ = MakeGrid(this, "rInputGrid", 6, 2, 1, 0);
    lineGrid_->setToolTip(
        QText(u"入力済データの修正は、該当データをダブルクリックするか、\nツールバー"
              u"の編集ボタンをクリックしてください。\nShiftキーを押しながら該当箇所"
              u"をクリックするとその箇所のみ編集できます。"));
    const char16_t* const headers[] = {u"番号", u"費目", u"品名", u"金額", u"メモ", u"タグ"};
    for (int c = 0; c < 6; ++c)
        lineGrid_->SetText(c, 0, QText(headers[c]));
    column->addWidget(lineGrid_, 3);
    bottomPanel_ = MakePanel(this, "PnlrBtm");
    auto* bottom = new QHBoxLayout(bottomPanel_);
    taxRateCheck_ = Named(new QCheckBox(QText(u"税率"), bottomPanel_), "ChkTaxRate");
    taxRateCheck_->setEnabled(false);
    taxRateCheck_->setToolTip(QText(
        u"品目ごとに税率を設定できます。\n税率を変更するには[税率]列をクリックしてください。"));
    outerTaxButton_ = MakeButton(bottomPanel_, "BtnSetTax", u"外税");
    outerTaxButton_->setToolTip(QText(u"外税を各品目に振分け加算します。\n加算した外税を消去する場"
                                      u"合は、税額に0を入力してください。"));
    sumPanel_ = MakePanel(bottomPanel_, "PnlSetSum");
    totalEdit_ = Named(new QLineEdit(QText(u"0 "), bottomPanel_), "EditRTotal");
    totalEdit_->setReadOnly(true);
    totalEdit_->setAlignment(Qt::AlignRight);
    writeButton_ = MakeButton(bottomPanel_, "BtnWriteRecipt", u"レシート書込");
    bottom->addWidget(taxRateCheck_);
    bottom->addWidget(outerTaxButton_);
    bottom->addWidget(sumPanel_, 1);
    bottom->addWidget(new QLabel(QText(u"合計"), bottomPanel_));
    bottom->addWidget(totalEdit_);
    bottom->addWidget(writeButton_);
    column->addWidget(bottomPanel_);
}

void ReceiptPage::SetTaxRateShown(bool shown) {
    taxRateCheck_->setChecked(shown);
}

void ReceiptPage::SetAccountShopLabels(std::int32_t account, const QString& accountName,
                                       std::int32_t shop, const QString& shopName) {
    accountLabel_->setText(QText(u"支払方法：") + accountName);
    shopLabel_->setText(shop != 0 ? QText(u"お店：") + shopName : QText(u"お店：指定しない"));
    SetTagOf(accountLabel_, account);
    SetTagOf(shopLabel_, shop);
}

void ReceiptPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    SetBackground(topPanel_, c[10]);
    SetBackground(bottomPanel_, c[1]);
    SetBackground(sumPanel_, c[12]);
    SetBackground(categoryGrid_, c[12]);
    SetBackground(itemGrid_, c[13]);
    for (Grid* grid : {categoryGrid_, itemGrid_, lineGrid_})
        grid->setFont(f);
}

} // namespace zl
