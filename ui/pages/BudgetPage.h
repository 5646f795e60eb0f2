#pragma once

#include "ui/pages/Page.h"

class QFrame;

namespace zl {

// The budget page: the year's budget by category and month. Shown disabled
// until the budget is built.
class BudgetPage : public Page {
    Q_OBJECT
public:
    explicit BudgetPage(QWidget* parent = nullptr);

    int CaptionMode() const override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

private:
    QFrame* budgetPanel_;
    Grid* budgetGrid_;
};

} // namespace zl
