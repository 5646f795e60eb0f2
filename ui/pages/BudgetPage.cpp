#include "ui/pages/BudgetPage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Styling.h"

#include <QFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {

BudgetPage::BudgetPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetBudget"));
    auto* column = new QVBoxLayout(this);
    budgetPanel_ = MakePanel(this, "BudgetPanel");
    budgetPanel_->setMinimumHeight(40);
    budgetGrid_ = MakeGrid(this, "BgtGrid", 14, 2, 1, 1);
    column->addWidget(budgetPanel_);
    column->addWidget(budgetGrid_, 1);
}

int BudgetPage::CaptionMode() const {
    return kDateModeYear;
}

void BudgetPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    SetBackground(budgetPanel_, c[10]);
    SetBackground(budgetGrid_, c[2]);
    budgetGrid_->setFont(f);
    budgetPanel_->setFont(WithSize(f, std::min(f.pointSize(), 10)));
}

} // namespace zl
