#pragma once

#include "ui/pages/Page.h"

class QPlainTextEdit;
class QToolButton;

namespace zl {

// The calendar page: a month or six months of days with their events and
// the diary. Shown disabled until the calendar is built.
class CalendarPage : public Page {
    Q_OBJECT
public:
    explicit CalendarPage(QWidget* parent = nullptr);

    int CaptionMode() const override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

private:
    QToolButton* oneMonthButton_;
    QToolButton* sixMonthsButton_;
    Grid* calendarGrid_;
    QPlainTextEdit* dayMemo_;
};

} // namespace zl
