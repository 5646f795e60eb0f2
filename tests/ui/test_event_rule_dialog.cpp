// The anniversary dialog on a real book through its controls: a rule made,
// stored in its two words, shown by the calendar's days and shown again
// after a save and reopen; its refusals; an edit of the date alone.
#include "ui/dialogs/EventRuleDialog.h"

#include "lib/DateText.h"
#include "tests/ui/EventBookWindow.h"
#include "tests/ui/EventDialogDriving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::Choose;
using test::Click;
using test::Control;
using test::Q;
using test::Type;

// Opens the anniversary dialog on the fixture's book and reads back, day by day, where the
// calendar shows the rule it made.
class EventRuleDialogTest : public test::EventDialogTest {
protected:
    // With no event the dialog makes a new one; with an event it edits it, and its group title
    // reads 行事・記念日の編集. The wait is an EXPECT, so a dialog that never shows is still returned.
    std::unique_ptr<TCreateEventForm> Open(M_TAG* event = nullptr) {
        auto dialog = std::make_unique<TCreateEventForm>(*book, event);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    // The days of the year the calendar shows the event on.
    std::vector<std::u16string> DaysIn(int year, M_TAG* event) {
        std::vector<std::u16string> days;
        // Walks every day from January 1 with DateNextDay. A day counts when the event is the
        // day's first anniversary or among its first itemCount items, and it is written as, for
        // example, 2024/05/12.
        for (PackedDate day = PackDate(year, 1, 1); DateYear(day) == year; DateNextDay(day)) {
            const DayInfo info = book->Calendar().DayInfoOf(day);
            const auto end = info.items.begin() + info.itemCount;
            if (info.firstAnniversary == event || std::find(info.items.begin(), end, event) != end)
                days.push_back(FormatDate(day, u"/L"));
            // Stops on December 31 without stepping past it.
            if (DateMonth(day) == 12 && DateDay(day) == 31)
                break;
        }
        return days;
    }
};

TEST_F(EventRuleDialogTest, SecondSundayOfMayOverReversedYearsAcrossAReopen) {
    auto dialog = Open();
    // The month combo's index is the month number, 5 for May; index 0 stands for every month, as
    // the rule stored in the next test shows.
    Choose(*dialog, "MonthComboBox", 5);
    Click(*dialog, "DayWeekRadioBtn");
    // Choosing by weekday disables the day of the month.
    EXPECT_FALSE(Control<QComboBox>(*dialog, "DayComboBox")->isEnabled());
    Choose(*dialog, "WeekComboBox", 1);
    Choose(*dialog, "DayWeekComboBox", 6);
    EXPECT_EQ(Control<QLabel>(*dialog, "RegularPanel")->text(), Q(u"　5月の第2日曜日"));
    Click(*dialog, "CheckSYear");
    // The start year of 2030 is later than the end year of 2020. The stored rule holds them in
    // order: 2020 in the body's date and 2030 in the second word.
    test::TypeYear(*dialog, "EditStartYear", 2030);
    Click(*dialog, "CheckEYear");
    test::TypeYear(*dialog, "EditEndYear", 2020);
    Click(*dialog, "CheckProgress");
    Type(*dialog, "EditPlan", u"母の日のお祝い");
    Type(*dialog, "EditMemo", u"花を贈る");
    test::Shoot(*dialog, "event-rule");
    Click(*dialog, "Button1");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    M_TAG* event = dialog->Record();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind, RecordKind::Anniversary);
    EXPECT_EQ(EventDate(Body(event)), PackDate(2020, 5, 0) | 26);
    EXPECT_EQ(Second(event), PackDate(2030, 5, 0) | 26);
    // May 12 is the second Sunday of May 2024; 2031 lies after the end year, so no day shows.
    EXPECT_EQ(DaysIn(2024, event), std::vector<std::u16string>{u"2024/05/12"});
    EXPECT_TRUE(DaysIn(2031, event).empty());
    dialog.reset();

    SaveAndReopen();
    event = OnlyEvent(RecordKind::Anniversary);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(Name(event), u"母の日のお祝い");
    EXPECT_EQ(Memo(event), u"花を贈る");
    // The ticked CheckProgress box comes back as 1 in the body's count flag.
    EXPECT_EQ(Body(event)[EventBody::kCountFlagAt], 1);
    dialog = Open(event);
    EXPECT_EQ(Control<QGroupBox>(*dialog, "GroupBox1")->title(), Q(u"  行事・記念日の編集"));
    EXPECT_TRUE(Control<QRadioButton>(*dialog, "DayWeekRadioBtn")->isChecked());
    EXPECT_EQ(Control<QComboBox>(*dialog, "MonthComboBox")->currentIndex(), 5);
    EXPECT_EQ(Control<QComboBox>(*dialog, "WeekComboBox")->currentIndex(), 1);
    EXPECT_EQ(Control<QComboBox>(*dialog, "DayWeekComboBox")->currentIndex(), 6);
    // The reopened dialog shows the years in stored order, 2020 to 2030, not as they were typed.
    EXPECT_EQ(Control<QSpinBox>(*dialog, "EditStartYear")->value(), 2020);
    EXPECT_EQ(Control<QSpinBox>(*dialog, "EditEndYear")->value(), 2030);
    EXPECT_TRUE(Control<QCheckBox>(*dialog, "CheckProgress")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(*dialog, "EditMemo")->text(), Q(u"花を贈る"));
}

TEST_F(EventRuleDialogTest, ThirtyFirstOfEveryMonthForTheStartYearOnly) {
    auto dialog = Open();
    Choose(*dialog, "MonthComboBox", 0);
    // Month index 0 and day index 30 make the 31st of every month; day indexes run one below the
    // day.
    Choose(*dialog, "DayComboBox", 30);
    // ThisTermBtn ticks the start year, sets it to 2024 and disables the end-year box.
    Click(*dialog, "ThisTermBtn");
    EXPECT_TRUE(Control<QCheckBox>(*dialog, "CheckSYear")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(*dialog, "CheckEYear")->isEnabled());
    EXPECT_EQ(Control<QSpinBox>(*dialog, "EditStartYear")->value(), 2024);
    Type(*dialog, "EditPlan", u"月末の点検");
    Click(*dialog, "Button1");
    M_TAG* event = dialog->Record();
    ASSERT_NE(event, nullptr);
    // Month 0 in the stored date stands for every month; with no end year the second word stays 0.
    EXPECT_EQ(EventDate(Body(event)), PackDate(2024, 0, 31));
    EXPECT_EQ(Second(event), 0u);
    // Months shorter than 31 days get no day at all, which leaves seven of the twelve.
    EXPECT_EQ(DaysIn(2024, event), (std::vector<std::u16string>{
                                       u"2024/01/31", u"2024/03/31", u"2024/05/31", u"2024/07/31",
                                       u"2024/08/31", u"2024/10/31", u"2024/12/31"}));
    // The rule holds for its start year only.
    EXPECT_TRUE(DaysIn(2025, event).empty());
}

// One incomplete rule: the trace name, the controls it sets, the message the dialog must give and
// the object name that must then have focus.
struct Refusal {
    const char* name;
    std::function<void(QWidget&)> fill;
    std::u16string message;
    const char* focused;
};

TEST_F(EventRuleDialogTest, IncompleteRulesAreToldAndNothingIsMade) {
    // The checks run in the order month, week or weekday, day, then subject. The no-day case
    // leaves the subject empty too, yet the day message comes first.
    const Refusal refusals[] = {
        {"no month", [](QWidget& d) { Type(d, "EditPlan", u"件名"); },
         u"日付の[月]が選択されていません。", "MonthComboBox"},
        {"no week",
         [](QWidget& d) {
             Choose(d, "MonthComboBox", 3);
             Click(d, "DayWeekRadioBtn");
             Choose(d, "DayWeekComboBox", 2);
         },
         u"週または曜日が選択されていません。", "WeekComboBox"},
        {"no weekday",
         [](QWidget& d) {
             Choose(d, "MonthComboBox", 3);
             Click(d, "DayWeekRadioBtn");
             Choose(d, "WeekComboBox", 2);
         },
         u"週または曜日が選択されていません。", "DayWeekComboBox"},
        {"no day", [](QWidget& d) { Choose(d, "MonthComboBox", 3); },
         u"日付の[日]が選択されていません。", "DayComboBox"},
        {"no subject",
         [](QWidget& d) {
             Choose(d, "MonthComboBox", 3);
             Choose(d, "DayComboBox", 2);
         },
         u"「件名」が空欄です。", "EditPlan"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // A fresh dialog for each case, made active so that the focus check can pass.
        auto dialog = Open();
        dialog->activateWindow();
        refusal.fill(*dialog);
        // Exactly one message is expected and answered with Ok. Afterwards the dialog stays open,
        // with no record and focus on the named control.
        responder.Expect(MessageAnswer::Ok, refusal.message);
        Click(*dialog, "Button1");
        EXPECT_EQ(responder.Pending(), 0u);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Record(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(*dialog, refusal.focused));
    }
    // No case left an anniversary in the book.
    EXPECT_TRUE(EventsOfKind(RecordKind::Anniversary).empty());
}

TEST_F(EventRuleDialogTest, EditingTheDateAloneKeepsSubjectAndMemo) {
    // A 150-unit memo and a 23-unit subject, both longer than what is kept.
    const std::u16string memo(150, u'メ');
    auto dialog = Open();
    Choose(*dialog, "MonthComboBox", 7);
    Choose(*dialog, "DayComboBox", 6);
    Type(*dialog, "EditPlan", u"あいうえおかきくけこさしすせそたちつてとなにぬ");
    Type(*dialog, "EditMemo", memo);
    Click(*dialog, "Button1");
    dialog.reset();
    SaveAndReopen();
    M_TAG* event = OnlyEvent(RecordKind::Anniversary);
    ASSERT_NE(event, nullptr);
    // the store keeps 20 units of the subject, the dialog 100 of the memo
    EXPECT_EQ(Name(event), u"あいうえおかきくけこさしすせそたちつてと");
    EXPECT_EQ(Memo(event), memo.substr(0, 100));

    dialog = Open(event);
    // Only the day changes, index 9 making the 10th; the subject and memo stay as stored, already
    // cut.
    Choose(*dialog, "DayComboBox", 9);
    Click(*dialog, "Button1");
    EXPECT_EQ(EventDate(Body(event)), PackDate(44, 7, 10));
    EXPECT_EQ(Name(event), u"あいうえおかきくけこさしすせそたちつてと");
    EXPECT_EQ(Memo(event), memo.substr(0, 100));
}

} // namespace
} // namespace zl
