#pragma once

#include <string_view>

class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace zl {

// What the event, plan and diary dialogs share: the note under the subject
// and memo, the month and weekday lists and the input method of a text field.
inline constexpr std::u16string_view kTextLimitsNote = u"※件名は20文字、メモは100文字以内";

// "毎月", "1月" .. "12月".
void FillMonthList(QComboBox& box);
// "月曜日" .. "日曜日".
void FillWeekdayList(QComboBox& box);
// The input method opened when the field takes the focus and closed when it
// leaves it.
void WatchInputMethod(QWidget& field);
// The date-rule controls of the event and series dialogs.
struct RuleControls {
    QComboBox* month;
    QRadioButton* weekdayMode;
    QComboBox* week;
    QComboBox* weekday;
    QComboBox* day;
    QLabel* text;
};
// The week and weekday lists on in weekday mode, the day list otherwise;
// then the rule in words.
void ShowRuleMode(const RuleControls& rule);
// The rule in words once a month is chosen: "　5月の第2日曜日", "　毎月 15日".
void ShowRuleText(const RuleControls& rule);
// False, with the message told and the list focused, when the month, the
// week or weekday, or the day is not chosen.
bool RuleChosen(const RuleControls& rule);

// Two radio buttons that exclude each other, apart from the others of their parent.
void KeepApart(QRadioButton* one, QRadioButton* other);

} // namespace zl
