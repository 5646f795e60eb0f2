#pragma once

#include "lib/PackedDate.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zl {

class dzCARGO;
struct RuleControls;
struct M_TAG;

// "予定・休日の編集": a plan or personal holiday over one day or a span,
// with times and the count-down flag; or, on the second tab, a series of
// plans by a monthly rule over this fiscal year or a span of at most 1,097
// days, each carrying the series id.
class TCreatePlanForm : public QDialog {
    Q_OBJECT
public:
    // `plan`: the plan or personal holiday to edit; null for a new plan on `date`.
    TCreatePlanForm(dzCARGO& book, M_TAG* plan, PackedDate date, QWidget* parent = nullptr);

    M_TAG* Record() const { return plan_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class DateField { Start, End, TermStart, TermEnd };

    void BuildControls();
    QWidget* BuildSingleTab();
    QWidget* BuildRegularTab();
    void FormShow();
    void ShowRecord();
    void BtnOKClick();
    void BtnRemoveClick();
    bool SaveSinglePlan();
    bool CreateRegularPlans();
    // A new plan on `date`; `seriesId` 0 none, -1 the record's own id.
    // The record, or null when the store made none.
    M_TAG* CreatePlanRecord(PackedDate date, std::int32_t seriesId);
    int StartTimeCode() const;
    int EndTimeCode() const;
    std::int32_t ChosenKind() const;
    void CheckPluralDaysClick();
    void CheckSetTimeClick();
    void HourChange(QComboBox* hour, QComboBox* minute);
    void TermButtonsClick();
    void DayWeekRadioBtnClick();
    void MonthComboBoxChange();
    RuleControls RuleOf() const;
    void PickDate(QPushButton* button, DateField field);
    PackedDate& DateOf(DateField field);
    void KeepEndAfterStart(DateField picked);
    void ShowDates();
    void ShowRuleOfStartDate();

    dzCARGO& book_;
    M_TAG* plan_;
    PackedDate start_;
    PackedDate end_ = 0;
    PackedDate termStart_ = 0;
    PackedDate termEnd_ = 0;
    std::u16string subject_;
    std::u16string memo_;
    bool shown_ = false;

    QGroupBox* frame_;             // MainBox
    QLineEdit* subjectField_;      // EditPlan
    QLineEdit* memoField_;         // EditMemo
    QTabWidget* tabs_;             // Page
    QWidget* singleTab_;           // TabSheet1
    QWidget* regularTab_;          // TabSheet2
    QPushButton* startDate_;       // BtnStDate
    QCheckBox* pluralDays_;        // CheckPluralDays
    QLabel* fromLabel_;            // "から"
    QPushButton* endDate_;         // BtnEnDate
    QLabel* toLabel_;              // "まで"
    QCheckBox* countDown_;         // CheckCountDown
    QCheckBox* holiday_;           // CheckHoliday
    QCheckBox* setTime_;           // CheckSetTime
    QComboBox* startHour_;         // ComboStartHour
    QComboBox* startMinute_;       // ComboStartMinute
    QComboBox* endHour_;           // ComboEndHour
    QComboBox* endMinute_;         // ComboEndMinute
    QComboBox* month_;             // MonthComboBox
    QRadioButton* weekdayMode_;    // DayWeekRadioBtn
    QComboBox* week_;              // WeekComboBox
    QComboBox* weekday_;           // DayWeekComboBox
    QRadioButton* dayMode_;        // DayRadioBtn
    QComboBox* day_;               // DayComboBox
    QLabel* ruleText_;             // RegularPanel
    QRadioButton* thisTerm_;       // ThisTermBtn
    QRadioButton* optionalTerm_;   // OptionalTermBtn
    QPushButton* termStartButton_; // BtnStTerm
    QPushButton* termEndButton_;   // BtnEnTerm
    QPushButton* ok_;              // BtnOK
    QPushButton* cancel_;          // Button2
    QPushButton* remove_;          // BtnRemove
};

} // namespace zl
