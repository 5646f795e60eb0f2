#include "ui/pages/DailyPage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {

DailyPage::DailyPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheetSingleInpt"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    categoryGrid_ = MakeGrid(this, "ItmGrid", 1, 12, 0, 0);
    categoryGrid_->setToolTip(QText(u"費目をクリックして記帳できます。"));
    categoryTotalsGrid_ = MakeGrid(this, "GoodsGrid", 1, 12, 0, 0);
    accountGrid_ = MakeGrid(this, "AccountGrid", 1, 6, 0, 0);
    left->addWidget(categoryGrid_, 2);
    left->addWidget(categoryTotalsGrid_, 2);
    left->addWidget(accountGrid_, 1);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    dayGrid_ = MakeGrid(this, "sInputGrid", 7, 2, 1, 0);
    dayGrid_->setToolTip(QText(
        u"入力済データの修正は、該当データをダブルクリックするか、\nツールバーの編集ボタンをクリ"
        u"ックしてください。\nShiftキーを押しながら該当箇所をクリックするとその箇所のみ編集できま"
        u"す。\n※このポップアップヘルプは、\n[設定]-[家計簿ファイルごとの設定]-[全般の設定]"
        u"で非表示にできます。"));
    const char16_t* const headers[] = {u"日付", u"費目", u"品名", u"金額",
                                       u"口座", u"お店", u"メモ"};
    for (int c = 0; c < 7; ++c)
        dayGrid_->SetText(c, 0, QText(headers[c]));
    totalsGrid_ = MakeGrid(this, "TotalGrid", 3, 4, 1, 0);
    totalsGrid_->setToolTip(
        QText(u"「月収支残高」は、その月の収入から支出及び貯蓄分を引いた金額です。"));
    totalsGrid_->setMaximumHeight(120);
    auto* sums = new QHBoxLayout;
    speedPanel_ = Named(new QLabel(this), "PnlSpeed");
    sumButton_ = MakeButton(this, "BtnSum", u"集計");
    sums->addWidget(speedPanel_, 1);
    sums->addWidget(sumButton_);
    right->addWidget(dayGrid_, 3);
    right->addLayout(sums);
    right->addWidget(totalsGrid_, 1);
    row->addLayout(right, 3);
    cellEditor_ = Named(new QLineEdit(this), "EditText");
    cellEditor_->hide();
}

void DailyPage::Enter() {
    dayGrid_->SetTopRow(1);
}

void DailyPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    for (Grid* grid : {accountGrid_, categoryGrid_, categoryTotalsGrid_})
        SetBackground(grid, c[13]);
    for (Grid* grid : {dayGrid_, categoryGrid_, categoryTotalsGrid_, totalsGrid_, accountGrid_})
        grid->setFont(f);
    speedPanel_->setFont(WithSize(f, 9));
    sumButton_->setFont(WithSize(f, std::min(f.pointSize(), 10)));
    SetBackground(cellEditor_, 0xF8F8F8);
}

} // namespace zl
