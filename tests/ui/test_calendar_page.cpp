// The calendar page driven through its controls on real books: both views
// cell by cell in May 2019 and July 2020, plans added, moved and removed
// across a save and reopen, the month memo, the keys and the pop-up menu.
#include "ui/main/Startup.h"
#include "ui/pages/CalendarPage.h"

#include "tests/support/DrawnTexts.h"
#include "tests/ui/FindControl.h"
#include "ui/main/Appearance.h"
#include "ui/main/MainWindow.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/DateNavigation.h"

#include "lib/DateText.h"
#include "platform/Clock.h"
#include "store/book/CalendarEdits.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "ui/widgets/Grid.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace zl {
namespace {

using platform::MessageAnswer;

// Builds a QString from UTF-16 text with an explicit length, so the text needs no terminator.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Each test gets a new book in a temporary directory and a shown, active CalendarPage bound to it.
// The active window is needed because the key, focus and memo tests depend on real focus.
class CalendarPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is kept so that SaveAndReopen can open the same file again.
        path = dir.File(u"家計簿.dvb");
        book = std::make_unique<dzCARGO>();
        // a book opens again only with its accounts, made from the master items
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
        page = std::make_unique<CalendarPage>();
        // The page keeps the raw pointer, so the book must outlive the page or be unset from it
        // first.
        page->SetBook(book.get());
        page->resize(1100, 760);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->activateWindow();
        // Focus and key events go only to an active window, so the tests wait until the page is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    void TearDown() override {
        // The page is destroyed before the book is closed because it still points at the book.
        page.reset();
        if (book)
            book->Close();
    }

    // Moves the book's current date and has the page follow it through CalGridClick. processEvents
    // lets the pending updates and repaints run before the test reads cells.
    void GoTo(PackedDate date) {
        book->SetCurrentDate(date);
        page->CalGridClick();
        QCoreApplication::processEvents();
    }
    void ShowSixMonths() {
        QTest::mouseClick(test::Control<QToolButton>(*page, "SpBtnViewMonth6"), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // LeaveCalendarPage comes first so that edits still pending on the page, such as the memo, are
    // stored before the save. The page is unset before the old book closes, then bound to a new
    // book loaded from the same file. Open returning 1 counts as success.
    void SaveAndReopen() {
        page->LeaveCalendarPage();
        ASSERT_TRUE(book->SaveBook(true));
        page->SetBook(nullptr);
        book->Close();
        book = std::make_unique<dzCARGO>();
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
        page->SetBook(book.get());
    }

    // The per-plan items: the last entries of the pop-up menu.
    QAction* PlanItem(int i) {
        const QList<QAction*> items = test::Control<QMenu>(*page, "PopupMenuCal")->actions();
        // The plan items are the last kPlanMenuItems actions, so i counts from the first of them.
        // With 10 actions and 4 plan items, PlanItem(1) is action 7.
        return items[items.size() - CalendarPage::kPlanMenuItems + i];
    }
    Grid& grid() { return *test::Control<Grid>(*page, "CalGrid"); }
    QPoint Centre(int col, int row) {
        // Model().index takes the row first, while every helper here takes the column first.
        return grid().visualRect(grid().Model().index(row, col)).center();
    }
    void Click(int col, int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(grid().viewport(), button, {}, Centre(col, row));
    }
    // Presses on one cell, moves over another and lets go there.
    void Drag(QPoint from, QPoint to) {
        QWidget* viewport = grid().viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, Centre(from.x(), from.y()));
        const QPoint target = Centre(to.x(), to.y());
        // The move is sent by hand with the left button among its held buttons, so the grid sees
        // it as a drag between the press and the release.
        QMouseEvent move(QEvent::MouseMove, target, viewport->mapToGlobal(target), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, target);
        QCoreApplication::processEvents();
    }
    void TypeIntoEditor(const QString& text) {
        QLineEdit* editor = grid().Editor();
        ASSERT_NE(editor, nullptr);
        // selectAll and insert replace the whole text in one commit, as an input method does.
        // Return then ends the edit, and an empty text deletes the plan.
        editor->selectAll();
        editor->insert(text); // what an input method commits
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // FindEvent is given the previous match to find the next one, and the walk ends at null, so
    // the names come in the calendar's order for that day.
    std::vector<std::u16string> PlanNames(PackedDate day) {
        std::vector<std::u16string> names;
        for (M_TAG* p = book->Calendar().FindEvent(day, RecordKind::Plan); p != nullptr;
             p = book->Calendar().FindEvent(day, RecordKind::Plan, p))
            names.push_back(EventName(ReadRecordBody(p)));
        return names;
    }
    // The holidays of every shown day, by cell: what the month view draws
    // on its day rows.
    std::map<std::pair<int, int>, std::u16string> MonthHolidays() {
        std::map<std::pair<int, int>, std::u16string> found;
        // The month view's day rows start at row 1 and repeat every kBlockRows rows. The rows
        // between them hold the day's items.
        for (int r = 1; r < CalendarLayout::kMonthRows; r += CalendarLayout::kBlockRows)
            for (int c = 0; c < CalendarLayout::kMonthCols; ++c)
                if (const DayInfo* day = page->Layout().DayAt(c, r); day && day->holidayCount > 0)
                    found[{c, r}] = HolidayNamesText(*day);
        return found;
    }
    // The six-month view's holiday texts: the cells of the text columns.
    std::map<std::pair<int, int>, std::u16string> SixMonthHolidays() {
        std::map<std::pair<int, int>, std::u16string> found;
        // In the six-month view each month has three columns (day number, weekday, text), so text
        // columns are 2, 5, 8 and so on. Row 0 is the month header and row d is day d.
        for (int c = 2; c < CalendarLayout::kSixMonthCols; c += 3)
            for (int r = 1; r < CalendarLayout::kSixMonthRows; ++r)
                if (const QString text = grid().Text(c, r); !text.isEmpty())
                    found[{c, r}] = text.toStdU16String();
        return found;
    }
    // Week w's day row is 1 + 4w, so weeks 0 to 5 are checked on rows 1, 5, 9, 13, 17 and 21.
    void ExpectMonthLabels(const std::vector<std::vector<std::u16string_view>>& weeks) {
        for (std::size_t w = 0; w < weeks.size(); ++w)
            for (std::size_t c = 0; c < weeks[w].size(); ++c)
                EXPECT_EQ(grid().Text(static_cast<int>(c), static_cast<int>(1 + 4 * w)),
                          Q(weeks[w][c]))
                    << "week " << w << " column " << c;
    }
    void ExpectSixMonthDays(PackedDate first) {
        PackedDate month = first;
        for (int m = 0; m < 6; ++m, DateNextMonth(month)) {
            for (int d = 1; d <= 31; ++d) {
                // Rows past a month's length stay empty and have no DayInfo. For April, day 31 is
                // out of the month, so its cells are blank and DayAt returns null.
                const bool inMonth = d <= DaysInMonthOf(month);
                const PackedDate day = PackDate(DateYear(month), DateMonth(month), d);
                EXPECT_EQ(grid().Text(3 * m, d), inMonth ? QString::number(d) : QString());
                EXPECT_EQ(grid().Text(3 * m + 1, d), inMonth ? Q(WeekdayName(day, 0)) : QString());
                const DayInfo* info = page->Layout().DayAt(3 * m + 2, d);
                ASSERT_EQ(info != nullptr, inMonth);
                if (inMonth) {
                    EXPECT_TRUE(DateEqual(info->date, day));
                }
            }
        }
    }

    test::TempDir dir;
    test::Responder responder;
    // A fixed clock keeps "today" the same in every run, whatever date the tests run on.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string path;
    std::unique_ptr<dzCARGO> book;
    std::unique_ptr<CalendarPage> page;
};

TEST_F(CalendarPageTest, May2019MonthViewCellByCell) {
    // 10 May 2019 is a Friday in the second week, so the current cell is column 5, row 5, as
    // checked below.
    GoTo(PackDate(2019, 5, 10));
    EXPECT_EQ(page->ViewKind(), CalendarLayout::kMonthView);
    const char16_t* header[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid().Text(c, 0), Q(header[c]));
    // The first cell of the first row shows the month name instead of its date, and the days
    // before and after the month carry month/day labels.
    ExpectMonthLabels({
        {u"5月", u"4/29", u"4/30", u" 1", u" 2", u" 3", u" 4"},
        {u" 5", u" 6", u" 7", u" 8", u" 9", u"10", u"11"},
        {u"12", u"13", u"14", u"15", u"16", u"17", u"18"},
        {u"19", u"20", u"21", u"22", u"23", u"24", u"25"},
        {u"26", u"27", u"28", u"29", u"30", u"31", u"6/1"},
        {u"6/2", u"6/3", u"6/4", u"", u"", u"", u""},
    });
    EXPECT_EQ(grid().Text(0, 4), Q(u"皐月 / 令和元年"));
    const std::map<std::pair<int, int>, std::u16string> expected = {
        {{1, 1}, u"昭和の日"},   {{2, 1}, u"国民の休日"}, {{3, 1}, u"休日(天皇の即位の日)"},
        {{4, 1}, u"国民の休日"}, {{5, 1}, u"憲法記念日"}, {{6, 1}, u"みどりの日"},
        {{0, 5}, u"こどもの日"}, {{1, 5}, u"振替休日"},
    };
    EXPECT_EQ(MonthHolidays(), expected);
    // Column 1, row 5 is 6 May, a substitute holiday. Column 2, row 1 is 30 April, outside the
    // month.
    EXPECT_EQ(page->Layout().DayAt(1, 5)->dayType, kDayTypeHoliday);
    EXPECT_EQ(page->Layout().DayAt(2, 1)->dayType, kDayTypeOtherMonth);
    // Mother's Day, the second Sunday, is the day's observance
    EXPECT_EQ(EventTextOn(*book, *page->Layout().DayAt(0, 9),
                          page->Layout().DayAt(0, 9)->firstAnniversary),
              u"母の日");
    // the current date's cell is current; the memo panel is shown
    EXPECT_EQ(grid().Col(), 5);
    EXPECT_EQ(grid().Row(), 5);
    EXPECT_TRUE(test::Control<QFrame>(*page, "PnlCalMemo")->isVisible());

    grid().setFocus();
    QTest::qWait(30);
    // The grab is saved next to the test program so the drawn page can be looked at after the run.
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/calendar-month.png")));
}

TEST_F(CalendarPageTest, July2020MonthViewCellByCell) {
    GoTo(PackDate(2020, 7, 23));
    ExpectMonthLabels({
        {u"7月", u"6/29", u"6/30", u" 1", u" 2", u" 3", u" 4"},
        {u" 5", u" 6", u" 7", u" 8", u" 9", u"10", u"11"},
        {u"12", u"13", u"14", u"15", u"16", u"17", u"18"},
        {u"19", u"20", u"21", u"22", u"23", u"24", u"25"},
        {u"26", u"27", u"28", u"29", u"30", u"31", u"8/1"},
        {u"8/2", u"8/3", u"8/4", u"", u"", u"", u""},
    });
    EXPECT_EQ(grid().Text(0, 4), Q(u"文月 / 令和2年"));
    const std::map<std::pair<int, int>, std::u16string> expected = {
        {{4, 13}, u"海の日"},
        {{5, 13}, u"スポーツの日"},
    };
    EXPECT_EQ(MonthHolidays(), expected);
    EXPECT_EQ(page->Layout().DayAt(5, 13)->dayType, kDayTypeHoliday);
    // the third Monday, the day of Marine Day until 2019, is a plain day in 2020
    EXPECT_EQ(page->Layout().DayAt(1, 13)->dayType, 0);
}

TEST_F(CalendarPageTest, May2019SixMonthViewCellByCell) {
    // The six-month view shown here starts at April 2019. May is month 1, so 10 May is column 5,
    // row 10.
    GoTo(PackDate(2019, 5, 10));
    ShowSixMonths();
    EXPECT_EQ(page->ViewKind(), CalendarLayout::kSixMonthView);
    // The memo panel belongs to the month view only.
    EXPECT_FALSE(test::Control<QFrame>(*page, "PnlCalMemo")->isVisible());
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(grid().Text(3 * m + 2, 0), Q(FormatDate(PackDate(2019, 4 + m, 1), u"ML")));
    ExpectSixMonthDays(PackDate(2019, 4, 1));
    const std::map<std::pair<int, int>, std::u16string> expected = {
        {{2, 29}, u"昭和の日"},  {{2, 30}, u"国民の休日"}, {{5, 1}, u"休日(天皇の即位の日)"},
        {{5, 2}, u"国民の休日"}, {{5, 3}, u"憲法記念日"},  {{5, 4}, u"みどりの日"},
        {{5, 5}, u"こどもの日"}, {{5, 6}, u"振替休日"},    {{11, 15}, u"海の日"},
        {{14, 11}, u"山の日"},   {{14, 12}, u"振替休日"},  {{17, 16}, u"敬老の日"},
        {{17, 23}, u"秋分の日"},
    };
    EXPECT_EQ(SixMonthHolidays(), expected);
    EXPECT_EQ(grid().Col(), 5);
    EXPECT_EQ(grid().Row(), 10);
    grid().setFocus();
    QTest::qWait(30);
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/calendar-six.png")));
}

TEST_F(CalendarPageTest, AtTheLargeFontTheSixMonthsFitBesideTheScrollBar) {
    QFont large = page->font();
    // The larger font widens every column, which puts the column widths and the scroll bar's room
    // to the test.
    large.setPointSize(12);
    page->ApplyAppearance(CurrentColorScheme(), large);
    page->resize(1000, 560);
    GoTo(PackDate(2025, 3, 5));
    ShowSixMonths();
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid().verticalScrollBar()->isVisible());
    int columns = 0;
    for (int c = 0; c < grid().ColCount(); ++c)
        columns += grid().ColWidth(c);
    // The sum of all column widths must fit the viewport while the vertical scroll bar is shown,
    // so no column is pushed under the bar or out of view.
    EXPECT_LE(columns, grid().viewport()->width());
}

// At the large font in a window of a thousand pixels, the six-month view's
// holidays, observances and plans stand whole in their day's text column:
// smaller together when they must, never cut, never under the diary icon.
TEST_F(CalendarPageTest, AtTheLargeFontTheSixMonthTextsStandWholeInTheirColumns) {
    QFont large = page->font();
    large.setPointSize(12);
    page->ApplyAppearance(CurrentColorScheme(), large);
    page->resize(1000, 560);
    // The plan's date has to fall in the range the six-month view shows from 5 February 2025, so
    // that it is drawn with the other two texts.
    book->Calendar().CreateEvent(PackDate(2025, 1, 13), u"歯医者の予約", RecordKind::Plan);
    GoTo(PackDate(2025, 2, 5));
    ShowSixMonths();
    QCoreApplication::processEvents();
    // The recorder keeps each text the grid draws, with its place and font, so the checks below
    // use what was actually painted.
    test::TextRecorder drawn(grid());
    grid().render(&drawn);
    for (const char16_t* name : {u"バレンタインデー", u"成人の日", u"歯医者の予約"}) {
        const QString text = Q(name);
        SCOPED_TRACE(text.toStdString());
        const std::optional<test::DrawnText> shown = drawn.Find(text);
        ASSERT_TRUE(shown.has_value()) << "cut or not drawn";
        // The point one pixel right of the text's start and two pixels above its baseline lies
        // inside the glyphs, so it finds the cell the text was drawn in.
        const QPoint at(static_cast<int>(shown->left) + 1, static_cast<int>(shown->baseline) - 2);
        const QPoint cell = grid().MouseToCell(at);
        ASSERT_TRUE(CalendarLayout::IsTextColumn(cell.x())) << cell.x();
        // The drawn text must end at or before the cell's right edge, so it is whole and not cut.
        EXPECT_LE(shown->left + shown->width, grid().CellRect(cell.x(), cell.y()).right() + 1);
        // Shrinking is allowed only down to half the large font's pixel size.
        EXPECT_GE(QFontInfo(shown->font).pixelSize() * 2, QFontInfo(large).pixelSize())
            << "smaller than half size";
    }
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/calendar-six-large.png")));
}

TEST_F(CalendarPageTest, July2020SixMonthViewCellByCell) {
    GoTo(PackDate(2020, 7, 23));
    ShowSixMonths();
    // 23 July 2020 gives a view starting in April 2020, the same layout as the May 2019 case.
    ExpectSixMonthDays(PackDate(2020, 4, 1));
    const std::map<std::pair<int, int>, std::u16string> expected = {
        {{2, 29}, u"昭和の日"},      {{5, 3}, u"憲法記念日"}, {{5, 4}, u"みどりの日"},
        {{5, 5}, u"こどもの日"},     {{5, 6}, u"振替休日"},   {{11, 23}, u"海の日"},
        {{11, 24}, u"スポーツの日"}, {{14, 10}, u"山の日"},   {{17, 21}, u"敬老の日"},
        {{17, 22}, u"秋分の日"},
    };
    EXPECT_EQ(SixMonthHolidays(), expected);
    // back to the month view: the month of the current date again
    QTest::mouseClick(test::Control<QToolButton>(*page, "SpBtnViewMonth1"), Qt::LeftButton);
    EXPECT_EQ(page->ViewKind(), CalendarLayout::kMonthView);
    // Back in the month view, the current date's month is shown again, so July's label is in the
    // first cell.
    EXPECT_EQ(grid().Text(0, 1), Q(u"7月"));
}

TEST_F(CalendarPageTest, PlansAddedMovedAndRemovedAcrossSaveAndReopen) {
    // Row 9 is the second week's day row, and rows 10 onward are that week's item rows.
    GoTo(PackDate(2024, 6, 12));
    // June 2024 from Sunday 26 May: the 10th (Monday) at (1, 9), the 20th (Thursday) at (4, 13)
    ASSERT_EQ(grid().Text(1, 9), Q(u"10"));
    // While adding is on, the remove button stays disabled. A click on an item row opens an editor
    // there, and the typed subject becomes a plan for that day.
    QTest::mouseClick(test::Control<QToolButton>(*page, "CalAddSpBtn"), Qt::LeftButton);
    EXPECT_FALSE(test::Control<QToolButton>(*page, "CalRemoveSpBtn")->isEnabled());
    Click(1, 10);
    TypeIntoEditor(Q(u"歯医者"));
    EXPECT_EQ(PlanNames(PackDate(2024, 6, 10)), std::vector<std::u16string>{u"歯医者"});
    // Adding on a day also makes that day the current date.
    EXPECT_TRUE(DateEqual(book->CurrentDate(), PackDate(2024, 6, 10)));
    Click(4, 15); // quick add on the 20th, third item row
    TypeIntoEditor(Q(u"会議"));
    // A second press of the add button ends adding and enables remove again.
    QTest::mouseClick(test::Control<QToolButton>(*page, "CalAddSpBtn"), Qt::LeftButton);
    EXPECT_TRUE(test::Control<QToolButton>(*page, "CalRemoveSpBtn")->isEnabled());
    SaveAndReopen();
    GoTo(PackDate(2024, 6, 12));
    EXPECT_EQ(PlanNames(PackDate(2024, 6, 10)), std::vector<std::u16string>{u"歯医者"});
    EXPECT_EQ(PlanNames(PackDate(2024, 6, 20)), std::vector<std::u16string>{u"会議"});

    // Dragging a plan onto another day's cell moves the plan. The current date moves with it.
    Drag({1, 10}, {3, 13}); // to Wednesday the 19th
    EXPECT_TRUE(PlanNames(PackDate(2024, 6, 10)).empty());
    EXPECT_EQ(PlanNames(PackDate(2024, 6, 19)), std::vector<std::u16string>{u"歯医者"});
    EXPECT_TRUE(DateEqual(book->CurrentDate(), PackDate(2024, 6, 19)));
    SaveAndReopen();
    GoTo(PackDate(2024, 6, 12));
    EXPECT_EQ(PlanNames(PackDate(2024, 6, 19)), std::vector<std::u16string>{u"歯医者"});

    // the remove button asks, then deletes the pressed plan
    Click(4, 14);
    // The responder answers the confirmation with Yes. Pending() at the end checks that this
    // expected question was indeed asked.
    responder.Expect(MessageAnswer::Yes, u"削除してよろしいですか？");
    QTest::mouseClick(test::Control<QToolButton>(*page, "CalRemoveSpBtn"), Qt::LeftButton);
    EXPECT_TRUE(PlanNames(PackDate(2024, 6, 20)).empty());
    // emptying a subject in place deletes the plan without a question
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, Centre(3, 14));
    // The editor is opened on the 19th's plan row and emptied, which deletes the plan.
    TypeIntoEditor(QString());
    EXPECT_TRUE(PlanNames(PackDate(2024, 6, 19)).empty());
    SaveAndReopen();
    EXPECT_TRUE(PlanNames(PackDate(2024, 6, 19)).empty());
    EXPECT_TRUE(PlanNames(PackDate(2024, 6, 20)).empty());
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(CalendarPageTest, DoubleClickRenamesAPlanInPlace) {
    book->Calendar().CreateEvent(PackDate(2024, 6, 10), u"歯医者", RecordKind::Plan);
    GoTo(PackDate(2024, 6, 10));
    // Column 1, row 10 is the item row holding the 10th's first plan, so the editor opens with
    // that plan's subject.
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, Centre(1, 10));
    ASSERT_NE(grid().Editor(), nullptr);
    EXPECT_EQ(grid().Editor()->text(), Q(u"歯医者"));
    TypeIntoEditor(Q(u"眼科"));
    EXPECT_EQ(PlanNames(PackDate(2024, 6, 10)), std::vector<std::u16string>{u"眼科"});
    // a double-click on a day row opens no editor
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, Centre(1, 9));
    EXPECT_EQ(grid().Editor(), nullptr);
}

TEST_F(CalendarPageTest, MonthMemoIsStoredWhenLeftAndShownAfterReopen) {
    GoTo(PackDate(2024, 6, 12));
    test::Control<QPlainTextEdit>(*page, "CalMemo")->setFocus();
    test::Control<QPlainTextEdit>(*page, "CalMemo")->insertPlainText(QStringLiteral("ボーナス"));
    // Moving focus to the grid is what stores the memo. The memo is stored under its month, so any
    // June date finds it.
    Click(1, 9); // the memo loses the focus
    EXPECT_EQ(MonthMemoText(*book, PackDate(2024, 6, 1)), u"ボーナス");
    GoTo(PackDate(2024, 7, 1));
    EXPECT_TRUE(test::Control<QPlainTextEdit>(*page, "CalMemo")->toPlainText().isEmpty());
    SaveAndReopen();
    GoTo(PackDate(2024, 6, 5));
    EXPECT_EQ(test::Control<QPlainTextEdit>(*page, "CalMemo")->toPlainText(),
              QStringLiteral("ボーナス"));
    test::Control<QPlainTextEdit>(*page, "CalMemo")->setFocus();
    test::Control<QPlainTextEdit>(*page, "CalMemo")->selectAll();
    QTest::keyClick(test::Control<QPlainTextEdit>(*page, "CalMemo"), Qt::Key_Delete);
    page->LeaveCalendarPage();
    // After the memo is emptied and the page is left, no month memo record remains for June.
    EXPECT_EQ(book->Calendar().FindEvent(PackDate(2024, 6, 0), RecordKind::MonthMemo), nullptr);
}

TEST_F(CalendarPageTest, MemoPanelGrowsByAWeek) {
    GoTo(PackDate(2024, 6, 12));
    const int height = test::Control<QFrame>(*page, "PnlCalMemo")->height();
    // Each press grows the panel by a week. The third press has no effect because the panel is
    // already two weeks larger.
    QTest::mouseClick(test::Control<QToolButton>(*page, "CalMemoUpBtn"), Qt::LeftButton);
    QTest::mouseClick(test::Control<QToolButton>(*page, "CalMemoUpBtn"), Qt::LeftButton);
    QTest::mouseClick(test::Control<QToolButton>(*page, "CalMemoUpBtn"),
                      Qt::LeftButton); // stays at two weeks more
    EXPECT_GT(test::Control<QFrame>(*page, "PnlCalMemo")->height(), 2 * height);
    EXPECT_TRUE(test::Control<QToolButton>(*page, "CalMemoDnBtn")->isEnabled());
    // A single press of the down button brings the panel back to its first height, and the button
    // is then disabled.
    QTest::mouseClick(test::Control<QToolButton>(*page, "CalMemoDnBtn"), Qt::LeftButton);
    EXPECT_EQ(test::Control<QFrame>(*page, "PnlCalMemo")->height(), height);
    EXPECT_FALSE(test::Control<QToolButton>(*page, "CalMemoDnBtn")->isEnabled());
}

TEST_F(CalendarPageTest, KeysSkipDayRowsAndStepMonths) {
    GoTo(PackDate(2024, 6, 12));
    grid().setFocus();
    grid().SetCurrentCell(3, 12); // the third item row of the 12th
    // Down from an item row of the 12th goes to the item rows of the 19th and skips that week's
    // day row. The current date follows.
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(grid().Row(), 14);
    EXPECT_TRUE(DateEqual(book->CurrentDate(), PackDate(2024, 6, 19)));
    QTest::keyClick(&grid(), Qt::Key_Up);
    EXPECT_EQ(grid().Row(), 12);
    // Escape leaves the item rows for the day row of the same week.
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_EQ(grid().Row(), 9);

    ShowSixMonths();
    // In the six-month view from April 2024, June is month 2, so the current cell is its text
    // column, 8.
    ASSERT_EQ(grid().Col(), 8);
    // Right moves to the same day in the next month's text column and steps the current date by a
    // month.
    QTest::keyClick(&grid(), Qt::Key_Right);
    EXPECT_EQ(grid().Col(), 11);
    EXPECT_TRUE(DateEqual(book->CurrentDate(), PackDate(2024, 7, 12)));
    grid().SetCurrentCell(17, 5);
    // Column 17 is the last month's text column, so Right has nowhere to go and the cell stays.
    QTest::keyClick(&grid(), Qt::Key_Right);
    EXPECT_EQ(grid().Col(), 17);
}

TEST_F(CalendarPageTest, RightClickListsTheDaysPlans) {
    const PackedDate day = PackDate(2024, 6, 12);
    book->Calendar().CreateEvent(day, u"休み", RecordKind::PersonalHoliday);
    book->Calendar().CreateEvent(day, u"歯医者", RecordKind::Plan);
    GoTo(day);
    QSignalSpy asked(page.get(), &CalendarPage::planDialogRequested);
    // Both records of the day are listed as menu items with their own accelerators, and the unused
    // plan items are hidden.
    Click(3, 10, Qt::RightButton);
    ASSERT_TRUE(test::Control<QMenu>(*page, "PopupMenuCal")->isVisible());
    EXPECT_EQ(PlanItem(0)->text(), Q(u"休み を編集(&0)"));
    EXPECT_EQ(PlanItem(1)->text(), Q(u"歯医者 を編集(&1)"));
    EXPECT_FALSE(PlanItem(2)->isVisible());
    // Triggering an item asks for the plan dialog through a signal. The page opens nothing itself,
    // and the spy counts the request.
    PlanItem(1)->trigger();
    test::Control<QMenu>(*page, "PopupMenuCal")->close();
    ASSERT_EQ(asked.count(), 1);
    page->LeaveCalendarPage();
    // Leaving the page hides the plan items again, so they do not stay over from this day.
    EXPECT_FALSE(PlanItem(0)->isVisible());
}

TEST_F(CalendarPageTest, DoubleClickOnTheWeatherIconOpensTheDiary) {
    M_TAG* diary = book->Calendar().CreateEvent(PackDate(2024, 6, 12), u"日記", RecordKind::Diary);
    ASSERT_NE(diary, nullptr);
    GoTo(PackDate(2024, 6, 12));
    // The icon's place is known only after one paint, so the test waits for the page to be drawn.
    QTest::qWait(20); // drawn once: the icon's place is known
    QSignalSpy diaryAsked(page.get(), &CalendarPage::diaryRequested);
    const QRect cell = grid().visualRect(grid().Model().index(9, 3));
    const int size = 16;
    // The point is worked out from the cell's right edge: 4 pixels of margin, half of the 16-pixel
    // icon, then 4 more. For a cell ending at x = 200 that gives x = 184.
    const QPoint icon(cell.right() - 4 - size / 2 - 4, cell.center().y());
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, icon);
    EXPECT_EQ(diaryAsked.count(), 1);
    // A double-click on the icon asks for the diary and opens no editor in the cell.
    EXPECT_EQ(grid().Editor(), nullptr);
}

// The calendar inside the main window: the window's month buttons step the
// month view by a month and the six-month view by half a year.
class CalendarInWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Process().settings = DefaultUserSettings();
        // The book becomes the process's current book, which the main window reads. TearDown
        // closes and deletes it.
        dzCARGO* book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"家計簿.dvb"))));
        // The current date is April 2019, so the calendar opens on April.
        book->SetCurrentDate(PackDate(2019, 4, 10));
        form.ApplyOpenedBook();
        form.resize(1280, 800);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void TearDown() override {
        if (dzCARGO* book = CurrentBook()) {
            book->Close();
            DeleteCurrentBook();
        }
    }
    Grid& CalGrid() { return *test::Control<Grid>(form, "CalGrid"); }

    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

TEST_F(CalendarInWindowTest, MonthButtonsStepMonthsAndHalfYears) {
    // Tab 3 is the calendar page. Once it is shown, the main window's date buttons act on the
    // calendar grid.
    QTest::mouseClick(test::Control<QTabWidget>(form, "MainPage")->tabBar(), Qt::LeftButton, {},
                      test::Control<QTabWidget>(form, "MainPage")->tabBar()->tabRect(3).center());
    ASSERT_EQ(form.ActiveGrid(), &CalGrid());
    EXPECT_EQ(form.DateMode(), kDateModeMonth);
    EXPECT_EQ(CalGrid().Text(0, 1), QStringLiteral("4月"));
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnNMonth"), Qt::LeftButton);
    EXPECT_EQ(CalGrid().Text(0, 1), QStringLiteral("5月"));
    EXPECT_EQ(test::Control<QToolButton>(form, "SpBtnNowDay")->text(),
              Q(DateModeCaption(*CurrentBook(), kDateModeMonth)));
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnLManth"), Qt::LeftButton);
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnLManth"), Qt::LeftButton);
    // One step forward and two back lead from April to March.
    EXPECT_EQ(CalGrid().Text(0, 1), QStringLiteral("3月"));

    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnViewMonth6"), Qt::LeftButton);
    EXPECT_EQ(form.DateMode(), kDateModeSixMonthView);
    // With the current month at March 2019, the six-month view starts at October 2018. Each month
    // button then moves the view by half a year, to April 2019.
    EXPECT_EQ(CalGrid().Text(2, 0), Q(u"2018年10月"));
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnNMonth"), Qt::LeftButton);
    EXPECT_EQ(CalGrid().Text(2, 0), Q(u"2019年04月"));
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnNMonth"), Qt::LeftButton);
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnNMonth"), Qt::LeftButton); // a year on
    EXPECT_EQ(CalGrid().Text(2, 0), Q(u"2020年04月"));
    // Month 4 of the view starting April 2020 is August, so column 14, row 10 is 10 August.
    EXPECT_EQ(CalGrid().Text(14, 10), Q(u"山の日")); // 10 August 2020

    // the view stays across page switches
    QTest::mouseClick(test::Control<QTabWidget>(form, "MainPage")->tabBar(), Qt::LeftButton, {},
                      test::Control<QTabWidget>(form, "MainPage")->tabBar()->tabRect(0).center());
    QTest::mouseClick(test::Control<QTabWidget>(form, "MainPage")->tabBar(), Qt::LeftButton, {},
                      test::Control<QTabWidget>(form, "MainPage")->tabBar()->tabRect(3).center());
    // Leaving the calendar tab and returning keeps the six-month view and its place.
    EXPECT_EQ(form.DateMode(), kDateModeSixMonthView);
    EXPECT_EQ(CalGrid().Text(2, 0), Q(u"2020年04月"));
}

TEST_F(CalendarInWindowTest, TheMonthMemoBeingWrittenIsKeptAtTheEndOfTheRun) {
    form.ShowPage(form.Pages()[3]);
    auto* memo = test::Control<QPlainTextEdit>(form, "CalMemo");
    memo->setFocus();
    memo->insertPlainText(QStringLiteral("家賃更新"));
    // StorePageEdits stores the memo that still has the focus, so text being written is kept
    // without the memo first losing the focus.
    form.StorePageEdits();
    EXPECT_EQ(MonthMemoText(*CurrentBook(), PackDate(2019, 4, 1)), u"家賃更新");
}

} // namespace
} // namespace zl
