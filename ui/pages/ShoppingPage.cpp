#include "ui/pages/ShoppingPage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {

ShoppingPage::ShoppingPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetShoping"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    choiceGrid_ = MakeGrid(this, "SelectShopingGrid", 4, 2, 1, 0);
    addToListButton_ = MakeButton(this, "AddListSpBtn", u"リストに追加");
    left->addWidget(choiceGrid_, 1);
    left->addWidget(addToListButton_);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QText(u"メールで送信するリスト"), this));
    listGrid_ = MakeGrid(this, "ShopingListGrid", 5, 2, 1, 0);
    newListButton_ = MakeButton(this, "SpBtnNewList", u"新規リスト");
    right->addWidget(listGrid_, 1);
    right->addWidget(newListButton_);
    row->addLayout(left, 1);
    row->addLayout(right, 1);
}

void ShoppingPage::ApplyAppearance(const ColorScheme&, const QFont& f) {
    choiceGrid_->setFont(f);
    listGrid_->setFont(f);
    addToListButton_->setFont(WithSize(f, 10));
    newListButton_->setFont(WithSize(f, 10));
}

} // namespace zl
