// The diary, the event list and the countdown on real books through their
// controls: a diary written with its weather, shown by the calendar and read
// back after a reopen, then cleared; the lists of a month and a year worked
// by hand; the countdown over a year end and for a passed plan.
#include "ui/dialogs/CountdownDialog.h"
#include "ui/dialogs/DiaryDialog.h"
#include "ui/dialogs/EventListDialog.h"

#include "lib/DateText.h"
#include "store/book/CalendarLayout.h"
#include "store/book/EventRules.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/EventBookWindow.h"
#include "tests/ui/EventDialogDriving.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/pages/CalendarPage.h"

#include "lib/ByteOrder.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::Choose;
using test::Click;
using test::Control;
using test::Q;
using test::Type;

// The diary fixture opens a TDiaryForm over the test book for one day and returns ownership, so a
// test can reset the dialog before it saves and reopens. EXPECT is used because gtest's ASSERT
// cannot be used in a function that returns a value.
class DiaryDialogTest : public test::EventDialogTest {
protected:
    std::unique_ptr<TDiaryForm> Open(PackedDate day) {
        auto dialog = std::make_unique<TDiaryForm>(*book);
        dialog->SetDay(day, nullptr);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    QString Text(QWidget& dialog) {
        // Reads the diary editor's whole text, including line breaks.
        return Control<QPlainTextEdit>(dialog, "Diary")->toPlainText();
    }
};

TEST_F(DiaryDialogTest, WrittenWithItsWeatherShownOnTheCalendarAndReadBack) {
    const PackedDate day = PackDate(2024, 5, 3);
    auto dialog = Open(day);
    EXPECT_EQ(Control<QPushButton>(*dialog, "BtnDate")->text(), QStringLiteral("2024/05/03"));
    Type(*dialog, "Diary", u"動物園へ行った\nパンダを見た");
    // The index chosen in the weather combo is what the test expects to find back in the record's
    // second word.
    Choose(*dialog, "ComboWeather", 2); // 晴れ
    test::Shoot(*dialog, "diary");
    // Button1 stores the day's diary and accepts the dialog.
    Click(*dialog, "Button1");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The dialog is destroyed before the save and reopen, so no open form spans the reload.
    dialog.reset();
    SaveAndReopen();

    // The first line of the text becomes the record's name, the whole text becomes its memo, and
    // the weather index goes into its second word.
    M_TAG* diary = OnlyEvent(RecordKind::Diary);
    ASSERT_NE(diary, nullptr);
    EXPECT_EQ(Name(diary), u"動物園へ行った");
    EXPECT_EQ(Memo(diary), u"動物園へ行った\nパンダを見た");
    EXPECT_EQ(Second(diary), 2u);
    // the calendar's day carries the diary and paints its weather
    const CalendarLayout month = CalendarLayout::Month(*book, day);
    // Scans the laid-out month for the diary's day, so the check covers what the calendar page
    // would show.
    const auto shown = std::find_if(month.Days().begin(), month.Days().end(),
                                    [&](const DayInfo& d) { return DateEqual(d.date, day); });
    ASSERT_NE(shown, month.Days().end());
    EXPECT_EQ(shown->diary, diary);
    EXPECT_EQ(WeatherPicture(static_cast<int>(Second(shown->diary)), 8), 2);

    // A fresh dialog on the same day must load both the text and the weather from the reopened
    // book.
    dialog = Open(day);
    EXPECT_EQ(Text(*dialog), Q(u"動物園へ行った\nパンダを見た"));
    EXPECT_EQ(Control<QComboBox>(*dialog, "ComboWeather")->currentIndex(), 2);
    // cleared, the diary goes
    Type(*dialog, "Diary", u"");
    // With the text emptied and the weather reset to index 0, storing removes the record rather
    // than keeping an empty diary.
    Choose(*dialog, "ComboWeather", 0);
    Click(*dialog, "Button1");
    dialog.reset();
    SaveAndReopen();
    EXPECT_TRUE(EventsOfKind(RecordKind::Diary).empty());
    EXPECT_EQ(book->Calendar().DayInfoOf(day).diary, nullptr);
}

TEST_F(DiaryDialogTest, AWeatherAloneOrAnEmptyFirstLineNamesTheDiary) {
    auto dialog = Open(PackDate(2024, 6, 1));
    // With no text at all, the weather's label supplies both the name and the memo.
    Choose(*dialog, "ComboWeather", 4); // 雨
    Click(*dialog, "Button1");
    M_TAG* rain = book->Calendar().FindEvent(PackDate(2024, 6, 1), RecordKind::Diary);
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(Name(rain), u"雨");
    EXPECT_EQ(Memo(rain), u"雨");
    EXPECT_EQ(Second(rain), 10u);

    dialog = Open(PackDate(2024, 6, 2));
    // When the first line is empty, the name falls back to the formatted date plus a suffix, cut
    // to the 20 units the store keeps.
    Type(*dialog, "Diary", u"\n二行目から");
    Click(*dialog, "Button1");
    M_TAG* dated = book->Calendar().FindEvent(PackDate(2024, 6, 2), RecordKind::Diary);
    ASSERT_NE(dated, nullptr);
    // the store keeps 20 units of "2024年06月02日の日記・メモ"
    EXPECT_EQ(Name(dated),
              (FormatDate(PackDate(2024, 6, 2), u"WL") + u"の日記・メモ").substr(0, 20));
}

TEST_F(DiaryDialogTest, ALongTextIsKeptTo1024UnitsAndCounted) {
    auto dialog = Open(PackDate(2024, 6, 1));
    // Button3 counts the text: 1500 of 1024 units is 146.48%, which the tooltip shows as 146%.
    // Storing then keeps only the first 1024 units.
    Type(*dialog, "Diary", std::u16string(1500, u'あ'));
    Click(*dialog, "Button3");
    EXPECT_EQ(Control<QPushButton>(*dialog, "Button3")->toolTip(),
              Q(u"1500文字分使用(改行文字含む) - 使用率146% "));
    Click(*dialog, "Button1");
    M_TAG* diary = OnlyEvent(RecordKind::Diary);
    ASSERT_NE(diary, nullptr);
    EXPECT_EQ(Memo(diary), std::u16string(1024, u'あ'));
}

// A longer text on a book with no room is told, the dialog stays open with
// the text typed, and the day's diary keeps its old text whole; the day
// picker does not move on from it either.
TEST_F(DiaryDialogTest, ALongerTextOnAFullBookIsToldAndTheOldDiaryStays) {
    const PackedDate day = PackDate(2024, 6, 1);
    // The old diary is stored first, so the failing store has a record it must leave untouched.
    const std::u16string old(30, u'い'); // two blocks
    auto dialog = Open(day);
    Type(*dialog, "Diary", old);
    Click(*dialog, "Button1");
    dialog = Open(day);
    // Capping the slots at the present count leaves no free slot, so the 380-unit text, which
    // needs more blocks than the old 30-unit one, cannot be written.
    book->Records().LimitSlotsTo(book->Records().SlotCount());
    const std::u16string longer(380, u'う');
    Type(*dialog, "Diary", longer);
    // The responder answers the full-book message; the dialog then stays open with the typed text,
    // and the stored diary keeps its old memo and its 20-unit name.
    responder.Expect(MessageAnswer::Ok, u"家計簿ファイルが一杯で、これ以上記録を追加できません。");
    Click(*dialog, "Button1");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Text(*dialog), Q(longer));
    M_TAG* diary = OnlyEvent(RecordKind::Diary);
    ASSERT_NE(diary, nullptr);
    EXPECT_EQ(Memo(diary), old);
    EXPECT_EQ(Name(diary), old.substr(0, 20));

    responder.Expect(MessageAnswer::Ok, u"家計簿ファイルが一杯で");
    // Switching the day first tries to store the current day, which fails again, so the dialog
    // stays on June 1 with the longer text. Pending 0 shows that both expected messages were
    // shown.
    test::PickDate(*dialog, "BtnDate", PackDate(2024, 6, 2));
    EXPECT_EQ(Text(*dialog), Q(longer)) << "still the day it could not store";
    EXPECT_EQ(Control<QPushButton>(*dialog, "BtnDate")->text(), QStringLiteral("2024/06/01"));
    EXPECT_EQ(Memo(OnlyEvent(RecordKind::Diary)), old);
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(DiaryDialogTest, SwitchingTheDayStoresTheOldDayFirst) {
    auto dialog = Open(PackDate(2024, 6, 1));
    Type(*dialog, "Diary", u"一日目");
    // Picking another day stores June 1's text and then shows June 2 with an empty editor.
    test::PickDate(*dialog, "BtnDate", PackDate(2024, 6, 2));
    EXPECT_EQ(Text(*dialog), QString());
    EXPECT_NE(book->Calendar().FindEvent(PackDate(2024, 6, 1), RecordKind::Diary), nullptr);
    // closing with changes asks first; No keeps the dialog
    Type(*dialog, "Diary", u"二日目");
    responder.Expect(MessageAnswer::No, u"更新しないで終了してよろしいですか？");
    // Rejecting with unsaved changes asks first: No keeps the dialog open, and Yes closes it
    // without storing June 2.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    responder.Expect(MessageAnswer::Yes, u"更新しないで終了してよろしいですか？");
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(book->Calendar().FindEvent(PackDate(2024, 6, 2), RecordKind::Diary), nullptr);
}

TEST_F(DiaryDialogTest, TheDeleteButtonRemovesTheDiaryAfterTheQuestion) {
    auto dialog = Open(PackDate(2024, 6, 1));
    Type(*dialog, "Diary", u"消す日記");
    Click(*dialog, "Button1");
    dialog = Open(PackDate(2024, 6, 1));
    responder.Expect(MessageAnswer::Yes, u"削除してよろしいですか？");
    // Button2 asks before it deletes, and after Yes the dialog ends as accepted with no diary
    // left.
    Click(*dialog, "Button2");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(EventsOfKind(RecordKind::Diary).empty());
}

// ---------------------------------------------------------------- the event list

class EventListTest : public test::EventDialogTest {
protected:
    // Creates an event and writes its second word. For these plans that word is an end date or an
    // end time, and 0 leaves it unset.
    M_TAG* Plan(PackedDate start, std::u16string_view name, PackedDate second = 0,
                std::int32_t kind = RecordKind::Plan) {
        M_TAG* plan = book->Calendar().CreateEvent(start, name, kind);
        SetEventWord(plan, EventBody::kSecondAt, second);
        return plan;
    }
    // Every cell of the shown rows, a row a line, cells between bars.
    static std::vector<std::string> Rows(const TEventListForm& form, std::vector<int> cols) {
        std::vector<std::string> rows;
        const EventListModel& model = form.Model();
        for (int r = 0; r < model.rowCount(); ++r) {
            std::string line;
            for (int c : cols)
                line += model.Text(r, c).toStdString() + "|";
            rows.push_back(line);
        }
        return rows;
    }
    std::unique_ptr<TEventListForm> Open() {
        // Opens the list over the test book and waits until it is exposed; the caller owns the
        // form.
        auto form = std::make_unique<TEventListForm>(*book);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
};

TEST_F(EventListTest, AMonthsAndAYearsPlansInTheBooksOrder) {
    Plan(PackDate(2024, 4, 30), u"前月末から", PackDate(2024, 5, 2));
    // The time is or-ed into the start date. The expected " 18:30-19:00" shows 100 + 18 * 12 + 6
    // read as 18:30 and 100 + 19 * 12 as 19:00.
    Plan(PackDate(2024, 5, 10) | (100 + 18 * 12 + 6), u"歯医者", 100 + 19 * 12);
    M_TAG* holiday = Plan(PackDate(2024, 5, 20), u"代休", 0, RecordKind::PersonalHoliday);
    Plan(PackDate(2024, 12, 30), u"年越し旅行", PackDate(2025, 1, 3));
    Plan(PackDate(2024, 6, 1), u"来月の予定");
    // Setting the series word to the holiday's own id changes the text in its kind column, as the
    // third expected row shows.
    SetEventWord(holiday, EventBody::kSeriesAt, static_cast<std::uint32_t>(holiday->id));
    SaveAndReopen();

    auto form = Open();
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"今月の予定"));
    // For May 2024, the month from the fixed clock, the plan that began on April 30 is included
    // because it runs into May. The June plan and the December plan are left out.
    EXPECT_EQ(Rows(*form, {0, 2, 3, 4, 5}),
              (std::vector<std::string>{"1|04月30日-05月02日|前月末から||予定|",
                                        "2|05月10日|歯医者| 18:30-19:00|予定|",
                                        "3|05月20日|代休||定期的な休日|"}));
    Click(*form, "BtnCYear");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"今年の予定"));
    // The year view adds June and the year-end trip; that trip spans two years, so its dates carry
    // two-digit years.
    EXPECT_EQ(Rows(*form, {0, 2, 3}),
              (std::vector<std::string>{"1|04月30日-05月02日|前月末から|", "2|05月10日|歯医者|",
                                        "3|05月20日|代休|", "4|06月01日|来月の予定|",
                                        "5|24/12/30-25/01/03|年越し旅行|"}));
    Click(*form, "BtnNYear");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"2025年の予定"));
    // 2025 holds only the trip, which ends there. In 2026 the empty list shows a placeholder row.
    EXPECT_EQ(Rows(*form, {3}), std::vector<std::string>{"年越し旅行|"});
    Click(*form, "BtnNYear");
    EXPECT_EQ(Rows(*form, {3}), std::vector<std::string>{"予定・休日なし|"});
    // The next-month button goes to the month after the clock's month, June 2024, not to one in
    // the year shown before.
    Click(*form, "SpBtnNMonth");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"来月の予定"));
    EXPECT_EQ(Rows(*form, {3}), std::vector<std::string>{"来月の予定|"});
    test::Shoot(*form, "event-list");
}

TEST_F(EventListTest, AtTheLargeFontTheSubjectIsShownInFull) {
    const std::u16string name = u"町内会の夏祭りと花火大会の準備会議";
    Plan(PackDate(2024, 5, 10), name);
    SaveAndReopen();
    const QFont before = QApplication::font();
    QFont large = before;
    // The larger application font is set only while the form is built and then restored, so the
    // column width must have been fixed at construction.
    large.setPointSize(12);
    QApplication::setFont(large);
    auto form = Open();
    QApplication::setFont(before);
    auto* grid = Control<QTableView>(*form, "Grid");
    // Column 3 must be at least as wide as the full subject measured in the grid's own font.
    EXPECT_GE(grid->columnWidth(3),
              grid->fontMetrics().horizontalAdvance(QString::fromStdU16String(name)));
}

TEST_F(EventListTest, AnniversariesWhateverThePeriodAndNoNationalHolidays) {
    M_TAG* birthday =
        book->Calendar().CreateEvent(PackDate(1990, 7, 7), u"誕生日", RecordKind::Anniversary);
    // An end year of 4000 is shown as an open end, "->".
    SetEventWord(birthday, EventBody::kSecondAt, PackDate(4000, 7, 7));
    M_TAG* always =
        book->Calendar().CreateEvent(PackDate(44, 0, 25), u"給料日", RecordKind::Anniversary);
    SetEventWord(always, EventBody::kSecondAt, PackDate(4000, 0, 25));
    book->Calendar().CreateEvent(PackDate(2024, 8, 1), u"一度だけ", RecordKind::Anniversary);
    M_TAG* meeting =
        book->Calendar().CreateEvent(PackDate(2024, 0, 0) | 32, u"定例会", RecordKind::Anniversary);
    SetEventWord(meeting, EventBody::kSecondAt, PackDate(2026, 0, 0) | 32);
    auto form = Open();
    Click(*form, "EventListBtn");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"行事・記念日"));
    const std::vector<std::string> rows = Rows(*form, {2, 3, 4, 5});
    auto find = [&rows](const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    // The rows are searched rather than indexed because the list also holds the observances from
    // the holiday table.
    EXPECT_TRUE(find(" 7月 7日|誕生日|1990|->|"));
    EXPECT_TRUE(find("毎月第3水曜日|定例会|2024|2026|"));
    EXPECT_TRUE(find("毎月25日|給料日|--|->|"));
    EXPECT_TRUE(find(" 8月 1日|一度だけ|2024| |"));
    // observances of the holiday table are listed, national holidays are not
    EXPECT_TRUE(find(" 5月第2日曜日|母の日|1914|->|"));
    for (const std::string& row : rows)
        EXPECT_EQ(row.find("憲法記念日"), std::string::npos) << row;
    // the list's order is the book's: the birthday (1990) before the meeting (2024)
    const auto at = [&rows](const std::string& row) {
        // Gives a row's position in the list, used to check that records keep the book's order.
        return std::find(rows.begin(), rows.end(), row) - rows.begin();
    };
    EXPECT_LT(at(" 7月 7日|誕生日|1990|->|"), at("毎月第3水曜日|定例会|2024|2026|"));
}

TEST_F(EventListTest, DiariesOfAMonthAndTheShownMarkHidesAPlan) {
    M_TAG* diary = book->Calendar().CreateEvent(PackDate(2024, 5, 3), u"動物園", RecordKind::Diary);
    // A diary's second word is its weather, which shows in column 4; the April diary has none and
    // shows "--".
    SetEventWord(diary, EventBody::kSecondAt, 4);
    book->Calendar().CreateEvent(PackDate(2024, 4, 3), u"先月の日記", RecordKind::Diary);
    M_TAG* plan = Plan(PackDate(2024, 5, 9), u"隠す予定");
    auto form = Open();
    // Only May's diaries appear while the clock is in May, until the previous-month button moves
    // the list to April.
    Click(*form, "SpBtnNote");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"今月の日記"));
    EXPECT_EQ(Rows(*form, {0, 2, 3, 4}), std::vector<std::string>{"1|05月03日(金)|動物園|曇り|"});
    Click(*form, "SBtnLMonth");
    EXPECT_EQ(Rows(*form, {3, 4}), std::vector<std::string>{"先月の日記|--|"});

    Click(*form, "PlanListBtn");
    auto* grid = Control<QTableView>(*form, "Grid");
    EXPECT_TRUE(book->Calendar().DayInfoOf(PackDate(2024, 5, 9)).itemCount == 1);
    // Clicking the shown mark on the plan's row sets its hidden flag, so the calendar day no
    // longer counts it: itemCount goes from 1 to 0.
    const QRect cell = grid->visualRect(grid->model()->index(0, EventListModel::kShownColumn));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_NE(plan->flags & kTagHidden, 0);
    EXPECT_EQ(book->Calendar().DayInfoOf(PackDate(2024, 5, 9)).itemCount, 0);
    // removing asks, then the row goes
    grid->selectRow(0);
    responder.Expect(MessageAnswer::Yes, u"削除してよろしいですか？");
    Click(*form, "BtnRemove");
    // The short wait lets pending events run before the rows are read again.
    QTest::qWait(10);
    EXPECT_EQ(Rows(*form, {3}), std::vector<std::string>{"予定・休日なし|"});
}

TEST_F(EventListTest, EditOnARowOpensTheDialogOfItsList) {
    Plan(PackDate(2024, 5, 9), u"会議");
    M_TAG* birthday =
        book->Calendar().CreateEvent(PackDate(1990, 5, 7), u"誕生日", RecordKind::Anniversary);
    SetEventWord(birthday, EventBody::kSecondAt, PackDate(4000, 5, 7));
    const std::u16string diaryText = u"晴れて暖かい";
    book->Calendar().CreateEvent(PackDate(2024, 5, 3), u"晴れて暖かい", RecordKind::Diary,
                                 &diaryText);
    // Each case pairs a list button with a check on the dialog that editing a row of that list
    // should open.
    struct Case {
        const char* listButton;
        std::function<void(QWidget&)> check;
    };
    const Case cases[] = {
        {"PlanListBtn",
         [](QWidget& d) {
             EXPECT_EQ(d.objectName(), QStringLiteral("TCreatePlanForm"));
             EXPECT_EQ(Control<QLineEdit>(d, "EditPlan")->text(), Q(u"会議"));
         }},
        {"EventListBtn",
         [](QWidget& d) {
             EXPECT_EQ(d.objectName(), QStringLiteral("TCreateEventForm"));
             EXPECT_FALSE(Control<QLineEdit>(d, "EditPlan")->text().isEmpty());
         }},
        {"SpBtnNote",
         [](QWidget& d) {
             EXPECT_EQ(d.objectName(), QStringLiteral("TDiaryForm"));
             EXPECT_EQ(Control<QPlainTextEdit>(d, "Diary")->toPlainText(), Q(u"晴れて暖かい"));
         }},
    };
    auto form = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listButton);
        Click(*form, c.listButton);
        bool opened = false;
        // The handler is registered before the edit button is clicked, and it rejects the dialog
        // so the loop can go on to the next list.
        test::OnNextDialog([&](QWidget& dialog) {
            opened = true;
            c.check(dialog);
            static_cast<QDialog&>(dialog).reject();
        });
        Click(*form, "SpeedButton2");
        EXPECT_TRUE(opened);
    }
}

TEST_F(EventListTest, TheYearStopsAtTheCalendarsLimits) {
    auto form = Open();
    // Two clicks forward from 2024 give 2026.
    for (int i = 0; i < 2; ++i)
        Click(*form, "BtnNYear");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"2026年の予定"));
    // With the clock at 1753, going back a year stays at 1753; with the clock at 4000, going
    // forward stays at 4000.
    clock.Set(platform::MakeLocalTime(1753, 6, 1));
    Click(*form, "BtnCYear");
    Click(*form, "BtnLYear");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"1753年の予定"));
    clock.Set(platform::MakeLocalTime(4000, 6, 1));
    Click(*form, "BtnCYear");
    Click(*form, "BtnNYear");
    EXPECT_EQ(Control<QLabel>(*form, "TermLabel")->text(), Q(u"4000年の予定"));
}

// ---------------------------------------------------------------- the countdown

class CountdownTest : public test::EventDialogTest {
protected:
    M_TAG* CountedPlan(PackedDate date, std::u16string_view name) {
        M_TAG* plan = book->Calendar().CreateEvent(date, name, RecordKind::Plan);
        // Setting the count flag byte to 1 is what makes a plan appear in the countdown.
        SetEventByte(plan, EventBody::kCountFlagAt, 1);
        return plan;
    }
    static std::vector<std::string> Rows(const TShowEventForm& form) {
        std::vector<std::string> rows;
        // Each row becomes its tick mark, date, subject and count text, so the whole table can be
        // compared at once.
        for (const CountdownModel::Row& row : form.Model().Rows())
            rows.push_back((row.ticked ? "[x] " : "[ ] ") + row.date.toStdString() + " " +
                           row.subject.toStdString() + " " + row.text.toStdString());
        return rows;
    }
};

TEST_F(CountdownTest, OverAYearEndAndForAPassedPlan) {
    // With the clock at 2024-12-30: December 27 is 3 days past and ticked by default, the 30th
    // reads as today and gets a shorter date, January 2 is 3 days ahead, and March 1 is 31 + 28 +
    // 2 = 61 days ahead. The plan without the flag is left out.
    clock.Set(platform::MakeLocalTime(2024, 12, 30));
    CountedPlan(PackDate(2024, 12, 27), u"大掃除");
    CountedPlan(PackDate(2024, 12, 30), u"仕事納め");
    CountedPlan(PackDate(2025, 1, 2), u"初詣");
    CountedPlan(PackDate(2025, 3, 1), u"引っ越し");
    book->Calendar().CreateEvent(PackDate(2025, 1, 5), u"数えない予定", RecordKind::Plan);
    SaveAndReopen();

    auto form = std::make_unique<TShowEventForm>(*book);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(Rows(*form), (std::vector<std::string>{"[x] 2024/12/27 大掃除 3日経過",
                                                     "[ ] 24/12/30 仕事納め 今日です！",
                                                     "[ ] 2025/01/02 初詣 あと   3日",
                                                     "[ ] 2025/03/01 引っ越し あと  61日"}));
    auto* grid = Control<QTableView>(*form, "Grid");
    const auto& model = *grid->model();
    EXPECT_EQ(model.data(model.index(0, 3), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::red));
    EXPECT_TRUE(model.data(model.index(1, 3), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.data(model.index(2, 3), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::black));
    // Label1 is shown while a ticked row is present; unticking the only one hides it, as the next
    // test shows.
    EXPECT_TRUE(Control<QLabel>(*form, "Label1")->isVisible());
    test::Shoot(*form, "countdown");
    // SpeedButton1 applies the ticks, which clears the count flag of the passed plan only.
    Click(*form, "SpeedButton1");
    SaveAndReopen();
    // the passed plan's count-down is cleared, the others stay
    std::vector<std::u16string> counted;
    for (M_TAG* plan : EventsOfKind(RecordKind::Plan))
        if (Body(plan)[EventBody::kCountFlagAt] != 0)
            counted.push_back(Name(plan));
    EXPECT_EQ(counted, (std::vector<std::u16string>{u"仕事納め", u"初詣", u"引っ越し"}));
}

TEST_F(CountdownTest, UntickingAPassedPlanKeepsItsCountdown) {
    CountedPlan(PackDate(2024, 4, 28), u"締め切り");
    auto form = std::make_unique<TShowEventForm>(*book);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* grid = Control<QTableView>(*form, "Grid");
    // With the clock at 2024-05-01, April 28 is 3 days past and starts ticked; clicking the tick
    // cell unticks it, so applying leaves its flag at 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    EXPECT_EQ(Rows(*form), std::vector<std::string>{"[ ] 2024/04/28 締め切り 3日経過"});
    EXPECT_FALSE(Control<QLabel>(*form, "Label1")->isVisible());
    Click(*form, "SpeedButton1");
    EXPECT_EQ(Body(OnlyEvent(RecordKind::Plan))[EventBody::kCountFlagAt], 1);
}

TEST_F(CountdownTest, ADoubleClickMakesThePlansDayTheCurrentDate) {
    CountedPlan(PackDate(2024, 8, 15), u"お盆");
    book->SetCurrentDate(PackDate(2024, 5, 1));
    TShowEventForm form(*book);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* grid = Control<QTableView>(form, "Grid");
    const QPoint subject = grid->visualRect(grid->model()->index(0, 2)).center();
    // a double-click is a press, a release and the double-click event
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, subject);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, subject);
    EXPECT_TRUE(DateEqual(book->CurrentDate(), PackDate(2024, 8, 15)));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The tick column shows each row's tick box and nothing beside it, also on
// the current row of a grid that has the focus.
TEST_F(CountdownTest, TheTickColumnShowsTheTickBoxAlone) {
    // One future and one passed plan put a ticked and an unticked box into the tick column.
    CountedPlan(PackDate(2024, 5, 20), u"旅行");
    CountedPlan(PackDate(2024, 4, 28), u"締め切り");
    TShowEventForm form(*book);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* grid = Control<QTableView>(form, "Grid");
    // Focus, a current index and no selection make the grid draw its current-cell focus, while no
    // selection colour changes the background.
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    grid->setCurrentIndex(grid->model()->index(0, CountdownModel::kTickColumn));
    grid->clearSelection();
    const QImage shown = grid->viewport()->grab().toImage();
    const QSize box(grid->style()->pixelMetric(QStyle::PM_IndicatorWidth),
                    grid->style()->pixelMetric(QStyle::PM_IndicatorHeight));
    for (int row = 0; row < 2; ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, CountdownModel::kTickColumn));
        // The box is centred in the cell at the style's indicator size, and a one-pixel margin
        // around it is allowed in the pixel check.
        const QRect tick = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, box, cell);
        const QColor background = shown.pixelColor(cell.topLeft() + QPoint(1, 1));
        int others = 0;
        // Every pixel inside the cell's border and outside the box's margin must match the
        // background sampled just inside the top-left corner, while the box's own corner must
        // differ from it.
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 1; x < cell.right(); ++x)
                if (!tick.adjusted(-1, -1, 1, 1).contains(x, y) &&
                    shown.pixelColor(x, y) != background)
                    ++others;
        EXPECT_EQ(others, 0) << "row " << row;
        EXPECT_NE(shown.pixelColor(tick.topLeft()), background) << "row " << row << ": no tick box";
    }
    test::Shoot(form, "countdown-ticks");
}

TEST_F(CountdownTest, OnlyTheFirstTenAreListed) {
    // Twelve counted plans exist, but the model keeps only ten rows.
    for (int day = 1; day <= 12; ++day)
        CountedPlan(PackDate(2024, 6, day), u"予定");
    TShowEventForm form(*book);
    EXPECT_EQ(form.Model().Rows().size(), 10u);
}

// ---------------------------------------------------------------- the window's commands

TEST(EventCommandsInTheWindow, DiaryListAndCountdownAreEnabledAndOpenTheirDialogs) {
    // The process state is reset before and after, so the main window starts clean and leaves
    // nothing for other tests.
    Process() = ProcessState{};
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // The master item file is copied into the folder beside the book that is opened next.
    ASSERT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                            Q(dir.File(kItemFileName))));
    {
        TWTallvaneForm form;
        // OpenBookFile must return a positive result before the opened book is applied to the
        // window.
        ASSERT_GT(OpenBookFile(&form, test::MakeClosedBook(dir, u"家計簿.dvb")), 0);
        form.ApplyOpenedBook();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        struct Command {
            const char* action;
            const char* dialog;
        };
        for (const Command& command : {Command{"ActionEventDiary", "TDiaryForm"},
                                       Command{"ActionViewEvent", "TEventListForm"},
                                       Command{"ActionViewToday", "TShowEventForm"}}) {
            QAction* action = test::Action(form, command.action);
            ASSERT_TRUE(action->isEnabled()) << command.action;
            std::string opened;
            // The handler records the opened dialog's object name and accepts it, so each
            // triggered action returns before the loop goes on.
            test::OnNextDialog([&opened](QWidget& dialog) {
                opened = dialog.objectName().toStdString();
                static_cast<QDialog&>(dialog).accept();
            });
            action->trigger();
            EXPECT_EQ(opened, command.dialog);
        }
        // The book is closed inside the scope, while the window that opened it still exists.
        CloseBookAtExit();
    }
    Process() = ProcessState{};
}

} // namespace
} // namespace zl
