#include "ui/pages/ItemTreePage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/Styling.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zl {

ItemTreePage::ItemTreePage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetItem"));
    auto* row = new QHBoxLayout(this);
    treePanel_ = MakePanel(this, "tvPanel");
    auto* tree = new QVBoxLayout(treePanel_);
    itemTree_ = Named(new QTreeWidget(treePanel_), "ItemTreeView");
    itemTree_->setHeaderHidden(true);
    itemTree_->setIndentation(20);
    tree->addWidget(itemTree_);
    row->addWidget(treePanel_, 2);
    auto* props = new QVBoxLayout;
    props->addWidget(new QLabel(QText(u" 選択品名のプロパティ "), this));
    props->addWidget(new QLabel(QText(u"品名"), this));
    nodeNameEdit_ = Named(new QLineEdit(this), "EditNodeName");
    nodeNameEdit_->setMaxLength(250);
    nodeNameEdit_->setEnabled(false);
    props->addWidget(nodeNameEdit_);
    props->addWidget(new QLabel(QText(u"半角40文字(漢字等で20文字)以内"), this));
    registerNameButton_ = MakeButton(this, "ItemNameCngBtn", u"品名登録");
    props->addWidget(registerNameButton_);
    userNamesLegend_ = Named(new QLabel(QText(u"■ ユーザー登録品名"), this), "Label6");
    hiddenNamesLegend_ = Named(new QLabel(QText(u"■ 非表示の品名"), this), "Label15");
    usedNamesLegend_ = Named(new QLabel(QText(u"■ 使用中の品名"), this), "Label12");
    props->addWidget(userNamesLegend_);
    props->addWidget(hiddenNamesLegend_);
    props->addWidget(usedNamesLegend_);
    props->addStretch();
    row->addLayout(props, 1);
}

void ItemTreePage::Leave() {
    itemTree_->clear();
}

void ItemTreePage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    SetBackground(treePanel_, c[10]);
    registerNameButton_->setFixedHeight(nodeNameEdit_->sizeHint().height() + 2);
    const std::pair<QLabel*, TColor> legends[] = {
        {userNamesLegend_, 0xFF00FF}, {hiddenNamesLegend_, 0xFF0000}, {usedNamesLegend_, 0x008000}};
    for (const auto& [label, color] : legends) {
        label->setFont(f);
        SetTextColor(label, color);
    }
}

} // namespace zl
