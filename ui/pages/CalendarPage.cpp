#include "ui/pages/CalendarPage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Styling.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zl {

CalendarPage::CalendarPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetCalendar"));
    auto* column = new QVBoxLayout(this);
    auto* views = new QHBoxLayout;
    oneMonthButton_ = MakeSpeedButton(this, "SpBtnViewMonth1", u"1ヶ月");
    sixMonthsButton_ = MakeSpeedButton(this, "SpBtnViewMonth6", u"6ヶ月");
    views->addWidget(oneMonthButton_);
    views->addWidget(sixMonthsButton_);
    views->addStretch();
    column->addLayout(views);
    auto* row = new QHBoxLayout;
    calendarGrid_ = MakeGrid(this, "CalGrid", 7, 33, 1, 0);
    dayMemo_ = Named(new QPlainTextEdit(this), "CalMemo");
    dayMemo_->setReadOnly(true);
    dayMemo_->setEnabled(false);
    row->addWidget(calendarGrid_, 4);
    row->addWidget(dayMemo_, 1);
    column->addLayout(row, 1);
}

int CalendarPage::CaptionMode() const {
    return kDateModeMonth;
}

void CalendarPage::ApplyAppearance(const ColorScheme&, const QFont& f) {
    calendarGrid_->setFont(f);
    SetBackground(dayMemo_, 0xF7F7F7);
}

} // namespace zl
