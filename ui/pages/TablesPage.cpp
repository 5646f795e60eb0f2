#include "ui/pages/TablesPage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Styling.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {

TablesPage::TablesPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetView"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* modes = new QGridLayout;
    dailyButton_ = MakeSpeedButton(this, "SpBtn11", u"日別");
    sixMonthsButton_ = MakeSpeedButton(this, "SpBtn12", u"6ヶ月");
    twelveMonthsButton_ = MakeSpeedButton(this, "SpBtn13", u"12ヶ月");
    ledgerButton_ = MakeSpeedButton(this, "BtnList", u"口座別");
    findButton_ = MakeSpeedButton(this, "BtnFind", u"検索");
    groupButton_ = MakeSpeedButton(this, "BtnGroup", u"分類別");
    yearButton_ = MakeSpeedButton(this, "BtnViewYear", u"年");
    monthButton_ = MakeSpeedButton(this, "BtnViewMonth", u"月");
    int at = 0;
    for (QToolButton* b : {dailyButton_, sixMonthsButton_, twelveMonthsButton_, ledgerButton_,
                           findButton_, groupButton_, yearButton_, monthButton_}) {
        modes->addWidget(b, at / 2, at % 2);
        ++at;
    }
    left->addLayout(modes);
    auto* find = new QHBoxLayout;
    findEdit_ = Named(new QLineEdit(this), "EditFind");
    findEdit_->setEnabled(false);
    newFindButton_ = MakeButton(this, "BtnNewFind", u"検索");
    find->addWidget(findEdit_, 1);
    find->addWidget(newFindButton_);
    left->addLayout(find);
    findLink_ = Named(new QLabel(this), "LinkFind");
    left->addWidget(findLink_);
    selectionBox_ = Named(new QListWidget(this), "ListSelBox");
    left->addWidget(selectionBox_, 1);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    listTitle_ = Named(new QLabel(this), "PnlListTitle");
    viewGrid_ = MakeGrid(this, "ViewGrid", 14, 6, 4, 1);
    listGrid_ = MakeGrid(this, "ListGrid", 9, 2, 1, 1);
    listGrid_->hide();
    right->addWidget(listTitle_);
    right->addWidget(viewGrid_, 1);
    right->addWidget(listGrid_, 1);
    row->addLayout(right, 4);
}

int TablesPage::CaptionMode() const {
    return kDateModeYear;
}

void TablesPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    for (QWidget* w : {static_cast<QWidget*>(viewGrid_), static_cast<QWidget*>(selectionBox_)})
        SetBackground(w, c[2]);
    viewGrid_->setFont(f);
    listGrid_->setFont(f);
    for (QWidget* w : {dailyButton_, sixMonthsButton_, twelveMonthsButton_, ledgerButton_,
                       findButton_, groupButton_})
        w->setFont(f);
    listTitle_->setFont(WithSize(f, f.pointSize() + 4));
    QFont find = newFindButton_->font();
    find.setPixelSize(
        std::max(1, findEdit_->sizeHint().height() - CurrentLayoutUnits().rowPadding));
    findEdit_->setFont(find);
    findLink_->setFont(WithSize(f, 9));
    const int itemHeight = SelectionItemHeight(f);
    for (int i = 0; i < selectionBox_->count(); ++i)
        selectionBox_->item(i)->setSizeHint(QSize(0, itemHeight));
    selectionBox_->setProperty("itemHeight", itemHeight);
}

} // namespace zl
