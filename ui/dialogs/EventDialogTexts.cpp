/*
 * Fills, watches and checks the controls that the event, plan and diary dialogs share. A date rule
 * lives in a RuleControls set: ShowRuleMode enables the lists for the chosen mode and then
 * rewrites the rule text, and RuleChosen checks the same lists before a dialog accepts.
 * WatchInputMethod attaches a filter object that the field owns.
 */
#include "ui/dialogs/EventDialogTexts.h"

#include "lib/AppUtils.h"
#include "lib/PackedDate.h"
#include "platform/gui/Desktop.h"
#include "ui/widgets/Controls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QRadioButton>

namespace zl {
namespace {
// Opens the input method on focus in and closes it on focus out.
class InputMethodWatch : public QObject {
public:
    // Parented to the field, so it is deleted together with it.
    explicit InputMethodWatch(QWidget& field) : QObject(&field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* field = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn)
            platform::ImeOn(field);
        else if (event->type() == QEvent::FocusOut)
            platform::ImeOff(field);
        return false;
    }
};
} // namespace

void FillMonthList(QComboBox& box) {
    // Index 0 is every month, so month m sits at index m.
    box.addItem(QText(u"毎月"));
    for (int m = 1; m <= 12; ++m)
        box.addItem(QString::number(m) + QText(u"月"));
}

void FillWeekdayList(QComboBox& box) {
    for (int d = 0; d < 7; ++d)
        box.addItem(QText(WeekdayNameByIndex(d, 0)) + QText(u"曜日"));
}

void WatchInputMethod(QWidget& field) {
    field.installEventFilter(new InputMethodWatch(field));
}

void ShowRuleMode(const RuleControls& rule) {
    const bool byWeekday = rule.weekdayMode->isChecked();
    rule.week->setEnabled(byWeekday);
    rule.weekday->setEnabled(byWeekday);
    rule.day->setEnabled(!byWeekday);
    ShowRuleText(rule);
}

void ShowRuleText(const RuleControls& rule) {
    // With no month chosen the text stays empty, whatever the other lists show.
    if (rule.month->currentIndex() < 0) {
        rule.text->clear();
        return;
    }
    if (rule.weekdayMode->isChecked())
        rule.text->setText(QText(u"　") + rule.month->currentText() + QText(u"の") +
                           rule.week->currentText() + rule.weekday->currentText());
    else
        rule.text->setText(QText(u"　") + rule.month->currentText() + QStringLiteral(" ") +
                           rule.day->currentText());
}

bool RuleChosen(const RuleControls& rule) {
    // Shows the message, moves the focus to the list at fault and returns false, so each check
    // below ends in a single return.
    auto refuse = [](std::u16string_view message, QWidget* field) {
        ShowMessageBox(message, u"Zemlark", kMessageInfo);
        field->setFocus();
        return false;
    };
    if (rule.month->currentIndex() < 0)
        return refuse(u"日付の[月]が選択されていません。", rule.month);
    const bool byWeekday = rule.weekdayMode->isChecked();
    // When both are missing, the focus goes to the week list first.
    if (byWeekday && (rule.week->currentIndex() < 0 || rule.weekday->currentIndex() < 0))
        return refuse(u"週または曜日が選択されていません。",
                      rule.week->currentIndex() < 0 ? rule.week : rule.weekday);
    if (!byWeekday && rule.day->currentIndex() < 0)
        return refuse(u"日付の[日]が選択されていません。", rule.day);
    return true;
}

void KeepApart(QRadioButton* one, QRadioButton* other) {
    // The group is owned by the first button's parent; QButtonGroup is exclusive by default.
    auto* group = new QButtonGroup(one->parent());
    group->addButton(one);
    group->addButton(other);
}

} // namespace zl
