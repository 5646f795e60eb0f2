#pragma once

#include "ui/pages/Page.h"

class QPushButton;

namespace zl {

// The shopping list page: items picked for the list and the list to send.
// Shown disabled until the shopping list is built.
class ShoppingPage : public Page {
    Q_OBJECT
public:
    explicit ShoppingPage(QWidget* parent = nullptr);

    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

private:
    Grid* choiceGrid_;
    Grid* listGrid_;
    QPushButton* addToListButton_;
    QPushButton* newListButton_;
};

} // namespace zl
