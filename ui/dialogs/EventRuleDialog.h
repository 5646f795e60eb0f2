#pragma once

#include "store/book/EventRules.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zl {

class dzCARGO;
struct RuleControls;
struct M_TAG;

// "行事・記念日の編集": one anniversary or observance with its subject, memo
// and date rule (a day of a month or of every month, or the n-th weekday of
// a month) over a span of years, the start year only, or always.
class TCreateEventForm : public QDialog {
    Q_OBJECT
public:
    // `event`: the anniversary to edit, or null for a new one.
    TCreateEventForm(dzCARGO& book, M_TAG* event = nullptr, QWidget* parent = nullptr);

    // The record edited or, after OK on a new event, the one created.
    M_TAG* Record() const { return event_; }
    // The rule's two words as the controls give them.
    EventRuleWords PackEventRule() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void Button1Click();
    // False with its message told and the control focused.
    bool Validate();
    // Stores the anniversary; false, with nothing changed, when the book
    // has no room for it.
    bool StoreRule();
    void DayWeekRadioBtnClick();
    void MonthComboBoxChange();
    RuleControls RuleOf() const;
    void CheckSYearClick();
    void CheckEYearClick();
    void ChooseTermBtnClick();
    void ThisTermBtnClick();
    static void ShowYear(QSpinBox* field, bool on, int year);

    dzCARGO& book_;
    M_TAG* event_;
    EventRuleWords words_;
    bool shown_ = false;

    QGroupBox* frame_;            // GroupBox1
    QComboBox* month_;            // MonthComboBox
    QRadioButton* dayMode_;       // DayRadioBtn
    QRadioButton* weekdayMode_;   // DayWeekRadioBtn
    QComboBox* day_;              // DayComboBox
    QComboBox* week_;             // WeekComboBox
    QComboBox* weekday_;          // DayWeekComboBox
    QLabel* ruleText_;            // RegularPanel
    QRadioButton* spanOfYears_;   // ChooseTermBtn
    QRadioButton* startYearOnly_; // ThisTermBtn
    QCheckBox* hasStartYear_;     // CheckSYear
    QSpinBox* startYear_;         // EditStartYear
    QCheckBox* hasEndYear_;       // CheckEYear
    QSpinBox* endYear_;           // EditEndYear
    QCheckBox* countYears_;       // CheckProgress
    QLineEdit* subject_;          // EditPlan
    QLineEdit* memo_;             // EditMemo
    QPushButton* ok_;             // Button1
    QPushButton* cancel_;         // Button2
};

} // namespace zl
