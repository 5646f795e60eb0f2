#pragma once

#include "ui/pages/Page.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zl {

// The item-name tree page: the tree of item names and the chosen name's
// properties. Shown disabled until the tree page is built.
class ItemTreePage : public Page {
    Q_OBJECT
public:
    explicit ItemTreePage(QWidget* parent = nullptr);

    void Leave() override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

private:
    QFrame* treePanel_;
    QTreeWidget* itemTree_;
    QLineEdit* nodeNameEdit_;
    QPushButton* registerNameButton_;
    QLabel* userNamesLegend_;
    QLabel* hiddenNamesLegend_;
    QLabel* usedNamesLegend_;
};

} // namespace zl
