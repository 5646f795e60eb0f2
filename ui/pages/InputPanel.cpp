#include "ui/pages/InputPanel.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Styling.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zl {

InputPanel::InputPanel(QWidget* popupHost, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("sInputPanel"));
    setAutoFillBackground(true);
    setFixedHeight(118);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 2);
    fields_ = MakePanel(this, "InputPanel");
    auto* grid = new QGridLayout(fields_);
    grid->setContentsMargins(2, 2, 2, 2);
    selectGoodsButton_ = MakeButton(fields_, "BtnSelectGoods", u"品名");
    goodsEdit_ = Named(new QLineEdit(fields_), "EditGoods");
    goodsEdit_->setMaxLength(128);
    goodsEdit_->setPlaceholderText(QText(u"名称の一部を入力して検索"));
    goodsEdit_->setToolTip(QText(u"ここに語句の一部を入力して品名を検索できます。\n※新たな語句を"
                                 u"入力するか↓キーで候補を表示します。\n[ESC]キーで候補表示を閉じ"
                                 u"ます。"));
    searchButton_ = MakeButton(fields_, "InputSearchBtn", u"検索と登録");
    moneyButton_ = MakeButton(fields_, "BtnMoney", u"金額");
    moneyEdit_ = Named(new QLineEdit(QText(u"0"), fields_), "EditMoney");
    valueButton_ = MakeButton(fields_, "BtnValue", u"数量");
    valueEdit_ = Named(new QLineEdit(QText(u"1"), fields_), "EditValue");
    calcButton_ = MakeSpeedButton(fields_, "BtnCalc", u"電卓");
    memoButton_ = MakeButton(fields_, "BtnMemo", u"メモ");
    memoEdit_ = Named(new QLineEdit(fields_), "EditMemo");
    accountButton_ = MakeButton(fields_, "BtnAccount", u"口座");
    shopButton_ = MakeButton(fields_, "BtnShop", u"お店");
    tagButton_ = MakeButton(fields_, "BtnSetGroup", u"タグ");
    inputButton_ = MakeButton(fields_, "InputBtn", u"入力");
    // The fields take input once the entry commands exist.
    for (QLineEdit* edit : {goodsEdit_, moneyEdit_, valueEdit_, memoEdit_})
        edit->setEnabled(false);
    grid->addWidget(selectGoodsButton_, 0, 0);
    grid->addWidget(goodsEdit_, 0, 1, 1, 3);
    grid->addWidget(searchButton_, 0, 4);
    grid->addWidget(accountButton_, 0, 5);
    grid->addWidget(shopButton_, 0, 6);
    grid->addWidget(moneyButton_, 1, 0);
    grid->addWidget(moneyEdit_, 1, 1);
    grid->addWidget(valueButton_, 1, 2);
    grid->addWidget(valueEdit_, 1, 3);
    grid->addWidget(calcButton_, 1, 4);
    grid->addWidget(tagButton_, 1, 5);
    grid->addWidget(memoButton_, 2, 0);
    grid->addWidget(memoEdit_, 2, 1, 1, 4);
    grid->addWidget(inputButton_, 1, 6, 2, 1);
    outer->addWidget(fields_, 1);
    noticeLabel_ = Named(new QLabel(this), "LblMes0");
    outer->addWidget(noticeLabel_);
    memoHistory_ = Named(new QListWidget(popupHost), "LstMemoHistory");
    memoHistory_->hide();
    goodsListPanel_ = Named(new QFrame(popupHost), "PnlGoodsList");
    goodsListPanel_->hide();
}

void InputPanel::SetDailyMode(bool daily) {
    SetTagOf(inputButton_, daily ? 10 : 0);
}

void InputPanel::HidePopups() {
    memoHistory_->hide();
    goodsListPanel_->hide();
}

void InputPanel::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    SetBackground(fields_, c[10]);
    SetBackground(this, c[10]);
    fields_->setFont(WithSize(f, 11));
    QFont notice = WithSize(f, 10);
    notice.setUnderline(true);
    noticeLabel_->setFont(notice);
    SetTextColor(noticeLabel_, 0xFF0000);
    for (QLineEdit* edit : {goodsEdit_, moneyEdit_, valueEdit_})
        SetControlFont(edit, fields_->font());
    SetControlFont(memoEdit_, f);
    searchButton_->setFixedHeight(goodsEdit_->sizeHint().height() + 2);
}

} // namespace zl
