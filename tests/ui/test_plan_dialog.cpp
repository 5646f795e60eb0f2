// The plans dialog on a real book through its controls: a span with times
// over a month end, a series on the last day of every month over the fiscal
// year, edits of one member and of the whole series, the refusals, each
// across a save and reopen; and the window's commands that open it.
#include "ui/dialogs/PlanDialog.h"

#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/EventBookWindow.h"
#include "tests/ui/EventDialogDriving.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/pages/CalendarPage.h"

#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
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

// Index of the series tab within the "Page" tab widget. The tests switch to it to build a
// recurring plan, and expect it hidden when a member of a series is opened.
constexpr int kRegularTab = 1;

// Adds dialog-driving helpers on top of what test::EventDialogTest supplies to every test here:
// the book, the responder, SaveAndReopen and the event lookups.
class PlanDialogTest : public test::EventDialogTest {
protected:
    // Opens the dialog on the fixture's book, for a new plan when plan is null and for editing
    // otherwise, starting from date (2024-05-01 unless given). Waiting for the window to be
    // exposed lets the clicks that follow reach visible controls. Callers reset the returned
    // pointer before SaveAndReopen, so the dialog is gone before the book is loaded again.
    std::unique_ptr<TCreatePlanForm> Open(M_TAG* plan, PackedDate date = PackDate(2024, 5, 1)) {
        auto dialog = std::make_unique<TCreatePlanForm>(*book, plan, date);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    void ShowRegularTab(QWidget& dialog) {
        Control<QTabWidget>(dialog, "Page")->setCurrentIndex(kRegularTab);
        // Lets the tab change's handlers run before the caller touches the series controls.
        QCoreApplication::processEvents();
    }
    // The series "the last day of every month".
    void ChooseLastDayOfEveryMonth(QWidget& dialog) {
        // MonthComboBox and DayComboBox list months and days by their numbers, as
        // TheListsStartFromTheStartDate checks (index 5 for May, index 28 for the 28th). Index 0
        // in each is therefore the entry ahead of the first month and the first day.
        ShowRegularTab(dialog);
        Choose(dialog, "MonthComboBox", 0);
        Click(dialog, "DayRadioBtn");
        Choose(dialog, "DayComboBox", 0);
    }
    // Formats each plan's start with the "/L" pattern, giving text such as "2024/04/30". The plans
    // keep the order they came in, so comparing the lists checks that order as well.
    std::vector<std::u16string> Dates(const std::vector<M_TAG*>& plans) {
        std::vector<std::u16string> dates;
        for (M_TAG* plan : plans)
            dates.push_back(FormatDate(EventDate(Body(plan)), u"/L"));
        return dates;
    }
    // A plan counts as shown on a day in two cases: the calendar's day info names it as the day's
    // first anniversary, or lists it among its first itemCount items. Entries past itemCount are
    // not looked at.
    bool ShownOn(PackedDate day, M_TAG* plan) {
        const DayInfo info = book->Calendar().DayInfoOf(day);
        const auto end = info.items.begin() + info.itemCount;
        return info.firstAnniversary == plan || std::find(info.items.begin(), end, plan) != end;
    }
};

TEST_F(PlanDialogTest, SpanWithTimesOverAMonthEndAcrossAReopen) {
    // The dialog opens on 2024-01-30 for a new plan. The start button shows that day, and the end
    // stays greyed until CheckPluralDays is ticked.
    auto dialog = Open(nullptr, PackDate(2024, 1, 30));
    EXPECT_EQ(Control<QPushButton>(*dialog, "BtnStDate")->text(), QStringLiteral("2024/01/30"));
    EXPECT_FALSE(Control<QPushButton>(*dialog, "BtnEnDate")->isEnabled());
    Type(*dialog, "EditPlan", u"スキー旅行");
    Type(*dialog, "EditMemo", u"志賀高原");
    Click(*dialog, "CheckPluralDays");
    // An end of 2024-02-02 makes a four-day span across the end of January.
    test::PickDate(*dialog, "BtnEnDate", PackDate(2024, 2, 2));
    EXPECT_EQ(Control<QPushButton>(*dialog, "BtnEnDate")->text(), QStringLiteral("2024/02/02"));
    Click(*dialog, "CheckSetTime");
    Choose(*dialog, "ComboStartHour", 13); // 18時
    // Ticking the time box leaves the start minute on its first entry until one is chosen.
    EXPECT_EQ(Control<QComboBox>(*dialog, "ComboStartMinute")->currentIndex(), 0);
    Choose(*dialog, "ComboStartMinute", 6); // 30分
    Choose(*dialog, "ComboEndHour", 19);    // 24時
    Choose(*dialog, "ComboEndMinute", 3);   // 15分
    Click(*dialog, "CheckCountDown");
    test::Shoot(*dialog, "plan");
    Click(*dialog, "BtnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The dialog is destroyed before the book is saved and read back, so everything checked next
    // comes from the file.
    dialog.reset();

    SaveAndReopen();
    M_TAG* plan = OnlyEvent(RecordKind::Plan);
    ASSERT_NE(plan, nullptr);
    // With times set, the stored start and end are not the bare packed dates. Once the times are
    // cleared further down, the start compares equal to the bare date again.
    EXPECT_EQ(EventDate(Body(plan)), PackDate(2024, 1, 30) | 322);
    EXPECT_EQ(Second(plan), PackDate(2024, 2, 2) | 103);
    // Once CheckCountDown was ticked, the byte at kCountFlagAt in the event body reads 1.
    EXPECT_EQ(Body(plan)[EventBody::kCountFlagAt], 1);
    EXPECT_EQ(Memo(plan), u"志賀高原");
    // The span shows on its first day, on the day after the month change and on its last day. It
    // does not show on the day after its end.
    for (PackedDate day : {PackDate(2024, 1, 30), PackDate(2024, 1, 31), PackDate(2024, 2, 2)})
        EXPECT_TRUE(ShownOn(day, plan)) << test::Utf8(FormatDate(day, u"/L"));
    EXPECT_FALSE(ShownOn(PackDate(2024, 2, 3), plan));

    // Opening the saved plan puts the dialog into editing: the box takes the editing title,
    // removal is enabled, and each control reads back what was chosen before the save.
    dialog = Open(plan);
    EXPECT_EQ(Control<QGroupBox>(*dialog, "MainBox")->title(), Q(u" 予定・休日の編集 "));
    EXPECT_TRUE(Control<QPushButton>(*dialog, "BtnRemove")->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(*dialog, "CheckPluralDays")->isChecked());
    EXPECT_EQ(Control<QPushButton>(*dialog, "BtnEnDate")->text(), QStringLiteral("2024/02/02"));
    EXPECT_EQ(Control<QComboBox>(*dialog, "ComboStartHour")->currentIndex(), 13);
    EXPECT_EQ(Control<QComboBox>(*dialog, "ComboStartMinute")->currentIndex(), 6);
    EXPECT_EQ(Control<QComboBox>(*dialog, "ComboEndHour")->currentIndex(), 19);
    EXPECT_EQ(Control<QComboBox>(*dialog, "ComboEndMinute")->currentIndex(), 3);
    EXPECT_TRUE(Control<QCheckBox>(*dialog, "CheckCountDown")->isChecked());
    // made a personal holiday on one day without times
    Click(*dialog, "CheckPluralDays");
    Click(*dialog, "CheckSetTime");
    Click(*dialog, "CheckHoliday");
    Click(*dialog, "BtnOK");
    dialog.reset();
    SaveAndReopen();
    // Ticking CheckHoliday turns the record's kind from Plan into PersonalHoliday. The record is
    // therefore looked up under the new kind, and no record of kind Plan is left.
    plan = OnlyEvent(RecordKind::PersonalHoliday);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(EventDate(Body(plan)), PackDate(2024, 1, 30));
    EXPECT_EQ(GetI32(Body(plan), EventBody::kKindAt), RecordKind::PersonalHoliday);
    // Unticking CheckPluralDays clears the end to 0, and clearing the times leaves the start as
    // the bare date.
    EXPECT_EQ(Second(plan), 0u);
    EXPECT_EQ(Name(plan), u"スキー旅行");
    // The calendar marks the day itself as a personal holiday.
    EXPECT_EQ(book->Calendar().DayInfoOf(PackDate(2024, 1, 30)).dayType, kDayTypePersonalHoliday);
    EXPECT_TRUE(EventsOfKind(RecordKind::Plan).empty());
}

// The end is picked three days before the start. OK stores the earlier date as the start and the
// opened day as the end.
TEST_F(PlanDialogTest, AnEndBeforeTheStartIsSwapped) {
    auto dialog = Open(nullptr, PackDate(2024, 3, 10));
    Type(*dialog, "EditPlan", u"出張");
    Click(*dialog, "CheckPluralDays");
    test::PickDate(*dialog, "BtnEnDate", PackDate(2024, 3, 7));
    Click(*dialog, "BtnOK");
    // No SaveAndReopen here: the book in memory already holds the plan once OK returns.
    M_TAG* plan = OnlyEvent(RecordKind::Plan);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(EventDate(Body(plan)), PackDate(2024, 3, 7));
    EXPECT_EQ(Second(plan), PackDate(2024, 3, 10));
}

// Dates picked on either tab: an end never shows before its start. The span
// and the series' period open as the start and the next day.
TEST_F(PlanDialogTest, AnEndNeverShowsBeforeItsStart) {
    // One date chosen through a named date button, applied in the order listed.
    struct Pick {
        const char* button;
        PackedDate date;
    };
    // One scenario: what is ticked or chosen before the picks, the picks themselves, and the texts
    // the first and last buttons must show afterwards.
    struct Case {
        const char* name;
        bool span;   // 複数日 ticked first
        bool period; // 期間指定 chosen first
        std::vector<Pick> picks;
        const char* first; // the start, or the period's start
        const char* last;  // the end, or the period's end
    };
    // Every case opens on 2026-12-17, so an untouched end reads the next day, 2026-12-18.
    const PackedDate opened = PackDate(2026, 12, 17);
    const std::vector<Case> cases{
        {"as it opens", false, false, {}, "2026/12/17", "2026/12/18"},
        {"the greyed end follows the start",
         false,
         false,
         {{"BtnStDate", PackDate(2026, 12, 24)}},
         "2026/12/24",
         "2026/12/25"},
        {"a start past the end takes it along",
         true,
         false,
         {{"BtnEnDate", PackDate(2026, 12, 20)}, {"BtnStDate", PackDate(2026, 12, 24)}},
         "2026/12/24",
         "2026/12/25"},
        {"a start within the span keeps the end",
         true,
         false,
         {{"BtnEnDate", PackDate(2026, 12, 30)}, {"BtnStDate", PackDate(2026, 12, 24)}},
         "2026/12/24",
         "2026/12/30"},
        {"an end before the start trades places",
         true,
         false,
         {{"BtnEnDate", PackDate(2026, 12, 10)}},
         "2026/12/10",
         "2026/12/17"},
        {"the period as it opens", false, true, {}, "2026/12/17", "2026/12/18"},
        {"a period's start past its end takes it along",
         false,
         true,
         {{"BtnStTerm", PackDate(2027, 3, 1)}},
         "2027/03/01",
         "2027/03/02"},
        {"a period's end before its start trades places",
         false,
         true,
         {{"BtnEnTerm", PackDate(2026, 11, 1)}},
         "2026/11/01",
         "2026/12/17"},
    };
    // Example, "a start past the end takes it along": the end is first set to 12/20, then a start
    // of 12/24 moves the end to 12/25, the day after the new start. Example, "an end before the
    // start trades places": an end of 12/10 becomes the start, and the opened 12/17 becomes the
    // end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh dialog, so no pick carries over from an earlier case.
        auto dialog = Open(nullptr, opened);
        // Ticking the span first enables BtnEnDate. The cases that leave it unticked check that
        // the greyed end follows the start.
        if (c.span)
            Click(*dialog, "CheckPluralDays");
        if (c.period) {
            // The period buttons sit on the series tab and take effect once OptionalTermBtn is
            // chosen.
            ShowRegularTab(*dialog);
            Click(*dialog, "OptionalTermBtn");
        }
        for (const Pick& pick : c.picks)
            test::PickDate(*dialog, pick.button, pick.date);
        // Period cases read the term buttons; the other cases read the span buttons.
        const char* firstButton = c.period ? "BtnStTerm" : "BtnStDate";
        const char* lastButton = c.period ? "BtnEnTerm" : "BtnEnDate";
        EXPECT_EQ(Control<QPushButton>(*dialog, firstButton)->text(), QString::fromUtf8(c.first));
        EXPECT_EQ(Control<QPushButton>(*dialog, lastButton)->text(), QString::fromUtf8(c.last));
    }
}

TEST_F(PlanDialogTest, LastDayOfEveryMonthOverTheFiscalYear) {
    // The dialog opens on the default 2024-05-01. The period option ThisTermBtn, checked by
    // default, therefore covers the fiscal year from April 2024 to March 2025.
    auto dialog = Open(nullptr);
    Type(*dialog, "EditPlan", u"家賃");
    ChooseLastDayOfEveryMonth(*dialog);
    EXPECT_TRUE(Control<QRadioButton>(*dialog, "ThisTermBtn")->isChecked());
    Click(*dialog, "BtnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    dialog.reset();
    SaveAndReopen();

    // Twelve plans, one per month. February falls on the 28th because 2025 is not a leap year.
    // April 2024 is included although it comes before the opening date.
    const std::vector<M_TAG*> plans = EventsOfKind(RecordKind::Plan);
    // the fiscal year from April holding 2024-05-01
    EXPECT_EQ(Dates(plans), (std::vector<std::u16string>{
                                u"2024/04/30", u"2024/05/31", u"2024/06/30", u"2024/07/31",
                                u"2024/08/31", u"2024/09/30", u"2024/10/31", u"2024/11/30",
                                u"2024/12/31", u"2025/01/31", u"2025/02/28", u"2025/03/31"}));
    // Guards the front() call below when no plan was made.
    ASSERT_FALSE(plans.empty());
    // Each member carries the same subject and a series id equal to the first member's own id.
    const std::int32_t series = plans.front()->id;
    for (M_TAG* plan : plans) {
        EXPECT_EQ(EventSeriesId(Body(plan)), series);
        EXPECT_EQ(Name(plan), u"家賃");
    }
}

TEST_F(PlanDialogTest, OneMemberEditedAloneThenTheWholeSeries) {
    // Builds the twelve-member series, then edits one member with the answer Yes and another with
    // the answer No.
    auto dialog = Open(nullptr);
    Type(*dialog, "EditPlan", u"家賃");
    ChooseLastDayOfEveryMonth(*dialog);
    Click(*dialog, "BtnOK");
    dialog.reset();
    SaveAndReopen();
    std::vector<M_TAG*> plans = EventsOfKind(RecordKind::Plan);
    ASSERT_EQ(plans.size(), 12u);

    // a member shows the one-day tab only
    dialog = Open(plans[2]);
    EXPECT_FALSE(Control<QTabWidget>(*dialog, "Page")->isTabVisible(kRegularTab));
    Type(*dialog, "EditPlan", u"家賃(振込)");
    // plans[2] is the June 30 member. Answering Yes to whether only this day should change leaves
    // the other eleven as they were.
    responder.Expect(MessageAnswer::Yes, u"この日の予定だけを修正しますか？");
    Click(*dialog, "BtnOK");
    dialog.reset();
    SaveAndReopen();
    plans = EventsOfKind(RecordKind::Plan);
    ASSERT_EQ(plans.size(), 12u);
    for (std::size_t i = 0; i < plans.size(); ++i)
        EXPECT_EQ(Name(plans[i]), i == 2 ? u"家賃(振込)" : u"家賃") << i;

    dialog = Open(plans[5]);
    Type(*dialog, "EditMemo", u"口座振替");
    Type(*dialog, "EditPlan", u"家賃・管理費");
    // Answering No applies the edit to every member, including the one already edited alone. All
    // twelve therefore end with the new subject and memo.
    responder.Expect(MessageAnswer::No, u"同一予定を全て修正する場合は[いいえ]");
    Click(*dialog, "BtnOK");
    dialog.reset();
    SaveAndReopen();
    for (M_TAG* plan : EventsOfKind(RecordKind::Plan)) {
        EXPECT_EQ(Name(plan), u"家賃・管理費");
        EXPECT_EQ(Memo(plan), u"口座振替");
    }
}

TEST_F(PlanDialogTest, RemovingAMemberOrTheWholeSeries) {
    auto dialog = Open(nullptr);
    Type(*dialog, "EditPlan", u"家賃");
    ChooseLastDayOfEveryMonth(*dialog);
    Click(*dialog, "BtnOK");
    std::vector<M_TAG*> plans = EventsOfKind(RecordKind::Plan);
    ASSERT_EQ(plans.size(), 12u);
    dialog = Open(plans[0]);
    // Yes removes only the opened member. Without a save, the book in memory drops from 12 plans
    // to 11.
    responder.Expect(MessageAnswer::Yes, u"この日の予定だけを削除しますか？");
    Click(*dialog, "BtnRemove");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    plans = EventsOfKind(RecordKind::Plan);
    ASSERT_EQ(plans.size(), 11u);
    dialog = Open(plans[3]);
    // No to the same question removes the rest of the series, so no plan is left, even after a
    // save and reopen.
    responder.Expect(MessageAnswer::No, u"この日の予定だけを削除しますか？");
    Click(*dialog, "BtnRemove");
    dialog.reset();
    SaveAndReopen();
    EXPECT_TRUE(EventsOfKind(RecordKind::Plan).empty());
}

TEST_F(PlanDialogTest, ASeriesPeriodOfAtMost1097DaysIsMade) {
    // last is the period's end; refused says whether the dialog must turn the period down.
    struct Period {
        PackedDate last;
        bool refused;
    };
    // 2024-01-01 .. 2027-01-01 counts 1,097 days with both ends
    for (const Period& period :
         {Period{PackDate(2027, 1, 2), true}, Period{PackDate(2027, 1, 1), false}}) {
        // Each pass opens a new dialog on 2024-01-01 and builds the rule "January, day 1" (month
        // index 1, day index 1) over a chosen period starting that day.
        auto dialog = Open(nullptr, PackDate(2024, 1, 1));
        Type(*dialog, "EditPlan", u"定例会");
        ShowRegularTab(*dialog);
        Choose(*dialog, "MonthComboBox", 1);
        Click(*dialog, "DayRadioBtn");
        Choose(*dialog, "DayComboBox", 1);
        Click(*dialog, "OptionalTermBtn");
        // An end of 2027-01-02 makes 1,098 days and is refused. An end of 2027-01-01 makes exactly
        // 1,097 days and gives the plans of 2024, 2025, 2026 and 2027.
        test::PickDate(*dialog, "BtnEnTerm", period.last);
        if (period.refused)
            responder.Expect(MessageAnswer::Ok, u"定期的な予定を作成できる期間は最大３年間です。");
        Click(*dialog, "BtnOK");
        // In the refused pass, this confirms the refusal was shown; the dialog then stays open and
        // nothing is added.
        EXPECT_EQ(responder.Pending(), 0u);
        EXPECT_EQ(dialog->isVisible(), period.refused);
        EXPECT_EQ(EventsOfKind(RecordKind::Plan).size(), period.refused ? 0u : 4u);
    }
    // Only the accepted pass's four plans reach the file.
    SaveAndReopen();
    EXPECT_EQ(
        Dates(EventsOfKind(RecordKind::Plan)),
        (std::vector<std::u16string>{u"2024/01/01", u"2025/01/01", u"2026/01/01", u"2027/01/01"}));
}

TEST_F(PlanDialogTest, AnEmptySubjectIsToldAndNothingIsMade) {
    auto dialog = Open(nullptr);
    // OK on the one-day tab as it opens, with no subject, shows the message and keeps the dialog
    // open.
    responder.Expect(MessageAnswer::Ok, u"「件名」が空欄です。");
    Click(*dialog, "BtnOK");
    Type(*dialog, "EditPlan", u"予定");
    ShowRegularTab(*dialog);
    // The same check runs on the series tab once a subject has been typed and cleared again.
    responder.Expect(MessageAnswer::Ok, u"「件名」が空欄です。");
    Type(*dialog, "EditPlan", u"");
    Click(*dialog, "BtnOK");
    EXPECT_EQ(responder.Pending(), 0u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(EventsOfKind(RecordKind::Plan).empty());
}

// The series' lists start on the rule the start date falls on, and the
// times on no time with "00分" ready, so that no list is blank.
TEST_F(PlanDialogTest, TheListsStartFromTheStartDate) {
    // One opening date with the lists and rule text it must give. The week and weekday fields are
    // combo indexes, with Monday as weekday 0.
    struct Start {
        PackedDate date;
        int week;    // 第1 .. 第4, or 第1､第3､第5 for a fifth week
        int weekday; // 0 Monday
        const char16_t* rule;
    };
    // 2024-05-01 is the first Wednesday of May, and 2024-11-28 the fourth Thursday of November.
    // 2024-03-30 is the fifth Saturday of March, which the week list offers only as index 5, the
    // first, third and fifth.
    for (const Start& start : {Start{PackDate(2024, 5, 1), 1, 2, u"　5月の第1水曜日"},
                               Start{PackDate(2024, 11, 28), 4, 3, u"　11月の第4木曜日"},
                               Start{PackDate(2024, 3, 30), 5, 5, u"　3月の第1､第3､第5土曜日"}}) {
        SCOPED_TRACE(test::Utf8(FormatDate(start.date, u"/L")));
        auto dialog = Open(nullptr, start.date);
        ShowRegularTab(*dialog);
        // The month and day lists are indexed by the start's month number and day number.
        EXPECT_EQ(Control<QComboBox>(*dialog, "MonthComboBox")->currentIndex(),
                  DateMonth(start.date));
        EXPECT_EQ(Control<QComboBox>(*dialog, "WeekComboBox")->currentIndex(), start.week);
        EXPECT_EQ(Control<QComboBox>(*dialog, "DayWeekComboBox")->currentIndex(), start.weekday);
        EXPECT_EQ(Control<QComboBox>(*dialog, "DayComboBox")->currentIndex(), DateDay(start.date));
        EXPECT_EQ(Control<QLabel>(*dialog, "RegularPanel")->text(), Q(start.rule));
        // Hours start on their first entry, and the minute lists show "00分" rather than nothing.
        for (const char* hour : {"ComboStartHour", "ComboEndHour"})
            EXPECT_EQ(Control<QComboBox>(*dialog, hour)->currentIndex(), 0) << hour;
        for (const char* minute : {"ComboStartMinute", "ComboEndMinute"})
            EXPECT_EQ(Control<QComboBox>(*dialog, minute)->currentText(), Q(u"00分")) << minute;
    }
}

// Ok on the series tab as it opens makes the plans of that rule.
TEST_F(PlanDialogTest, TheSeriesAsItOpensIsMadeOnOk) {
    // As the dialog opens on 2024-05-01, the rule is the first Wednesday of May over this fiscal
    // year. That year holds one such day, so a single plan is made on the opening date.
    auto dialog = Open(nullptr, PackDate(2024, 5, 1));
    Type(*dialog, "EditPlan", u"資源ごみ");
    ShowRegularTab(*dialog);
    Click(*dialog, "BtnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    dialog.reset();
    SaveAndReopen();
    EXPECT_EQ(Dates(EventsOfKind(RecordKind::Plan)), (std::vector<std::u16string>{u"2024/05/01"}));
}

// ---------------------------------------------------------------- the window

class PlanCommandsTest : public ::testing::Test {
protected:
    // Each test starts from a fresh process state, a copy of the master item file in the temp
    // folder, and a newly made book opened into the main window at a fixed size. ActionView4 is
    // triggered and its events run before the test begins.
    void SetUp() override {
        Process() = ProcessState{};
        ASSERT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                                Q(dir.File(kItemFileName))));
        ASSERT_GT(OpenBookFile(&form, test::MakeClosedBook(dir, u"家計簿.dvb")), 0);
        form.ApplyOpenedBook();
        form.resize(1024, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        test::Action(form, "ActionView4")->trigger();
        QCoreApplication::processEvents();
    }
    // Closes the book and resets the process state, so the next test does not see this one's book.
    void TearDown() override {
        CloseBookAtExit();
        Process() = ProcessState{};
    }
    // Assumes the window holds a CalendarPage; the pointer is dereferenced without a check.
    CalendarPage& Calendar() { return *form.findChild<CalendarPage*>(); }
    // Collects the subjects of the items the calendar's layout holds for day. Only the first
    // itemCount items of each matching day are taken.
    std::vector<std::u16string> PlanTexts(PackedDate day) {
        std::vector<std::u16string> texts;
        for (const DayInfo& info : Calendar().Layout().Days())
            if (DateEqual(info.date, day))
                for (std::size_t i = 0; i < info.itemCount; ++i)
                    texts.push_back(EventName(ReadRecordBody(info.items[i])));
        return texts;
    }

    test::TempDir dir;
    test::Responder responder;
    // Fixes the clock at 2024-05-01, the date the new-plan command opens on. Members are built in
    // declaration order, so the folder, responder and clock exist before the window and outlive
    // it.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

TEST_F(PlanCommandsTest, NewPlanCommandAndTheCalendarsRequestOpenTheDialog) {
    QAction* create = test::Action(form, "ActionEventCreate");
    ASSERT_TRUE(create->isEnabled());
    // The handler runs on the next dialog opened. It checks that the start is the fixed date,
    // types a subject and accepts.
    test::OnNextDialog([](QWidget& dialog) {
        EXPECT_EQ(Control<QPushButton>(dialog, "BtnStDate")->text(), QStringLiteral("2024/05/01"));
        Type(dialog, "EditPlan", u"歯医者");
        Click(dialog, "BtnOK");
    });
    create->trigger();
    // The short wait lets the dialog's handler and the calendar's update run before the layout is
    // read.
    QTest::qWait(20);
    EXPECT_EQ(PlanTexts(PackDate(2024, 5, 1)), std::vector<std::u16string>{u"歯医者"});

    M_TAG* plan = CurrentBook()->Calendar().FindEvent(PackDate(2024, 5, 1), RecordKind::Plan);
    ASSERT_NE(plan, nullptr);
    test::OnNextDialog([](QWidget& dialog) {
        Type(dialog, "EditPlan", u"歯医者(定期検診)");
        Click(dialog, "BtnOK");
    });
    // The calendar's request signal, carrying an existing plan, opens the dialog for editing it.
    // The new subject then replaces the old one on the same day.
    emit Calendar().planDialogRequested(plan);
    QTest::qWait(20);
    EXPECT_EQ(PlanTexts(PackDate(2024, 5, 1)), std::vector<std::u16string>{u"歯医者(定期検診)"});
}

} // namespace
} // namespace zl
