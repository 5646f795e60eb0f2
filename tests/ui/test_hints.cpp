/*
 * Checks how the program's hints work: a hint's short and long parts are split on a bar, the month
 * calendar shows a day's date and plans, the day grid shows a cut-off memo in full, and a summary
 * table shows a pressed row's breakdown once. Tool buttons put their long hint in the status bar.
 * The fixture opens a new book over the master tree, sets the current date two days after the
 * clock's today and shows the main window. HintAt drives each hint through a real tooltip help
 * event and returns the tooltip's text as plain text, so the expected strings can be written with
 * plain line breaks.
 */
#include "lib/DateText.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/pages/SummaryGrid.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Hints.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace zl {
namespace {

// Item ids of the master tree that entries are booked on; a line's memo and amount land under
// these in the grids.
constexpr std::int32_t kFood = 40001201; // 食料品, below 食費
constexpr std::int32_t kBread = 40001202;

// Builds a QString from UTF-16 text of known length, so literals need no terminating zero and keep
// their Japanese text exactly.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

TEST(HintTextTest, ShortAndLongParts) {
    struct Case {
        const char16_t* hint;
        const char16_t* shortPart;
        const char16_t* longPart;
    };
    // Three shapes of hint: both parts split on the first bar, no bar (both parts are the whole
    // text), and an empty short part before the bar.
    const Case cases[] = {
        {u"予定の削除|予定・休日を削除します。", u"予定の削除", u"予定・休日を削除します。"},
        {u"ひとこと", u"ひとこと", u"ひとこと"},
        {u"|長いだけ", u"", u"長いだけ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortHint(Q(c.hint)), Q(c.shortPart));
        EXPECT_EQ(LongHint(Q(c.hint)), Q(c.longPart));
    }
}

// The main window over a new book; today is 2024-06-10.
class HintsTest : public ::testing::Test {
protected:
    // The master tree must be loaded into the book before CreateBook, which writes the new book
    // file in the temporary directory; the current date is then the 12th, the day the tests book
    // on.
    void SetUp() override {
        Process().settings = DefaultUserSettings();
        book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"家計簿.dvb"))));
        book->SetCurrentDate(PackDate(2024, 6, 12));
    }
    // Only a book still open is closed and deleted, so a test that failed before the book existed
    // does not touch a null book.
    void TearDown() override {
        if (CurrentBook() != nullptr) {
            CurrentBook()->Close();
            DeleteCurrentBook();
        }
    }
    // ApplyOpenedBook fills the window from the book before it is shown; the fixed size gives the
    // grids a known layout, and the wait makes sure cell rectangles and tooltip positions are
    // real.
    void ShowWindow() {
        form.ApplyOpenedBook();
        form.resize(1280, 800);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Books one user entry on the 12th against the first account; the final true and the null
    // first argument are passed through to the ledger unchanged, and the new entry's tag is
    // returned.
    M_TAG* AddEntry(std::int32_t item, std::int32_t amount, std::u16string_view memo) {
        DvData body;
        body.date = PackDate(2024, 6, 12);
        body.itemId = item;
        body.accountId = book->Accounts().Accounts()[0]->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        return book->Ledger().AddEntry(nullptr, body, memo, true);
    }
    // The hint the program shows for the point of the widget, as plain text.
    static QString HintAt(QWidget* widget, const QPoint& at) {
        // An earlier tooltip is hidden first so that QToolTip::text() cannot still hold the
        // previous hint when the widget shows none.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        QString text = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
        // Line and paragraph separators that the HTML conversion can leave are turned into line
        // feeds, so the expected strings can use plain line breaks.
        text.replace(QChar(0x2028), QLatin1Char('\n'));
        text.replace(QChar(0x2029), QLatin1Char('\n'));
        return text;
    }
    // CellRect is in the grid's own coordinates while mouse and help events go to the viewport, so
    // the centre is mapped into viewport coordinates.
    static QPoint CellCentre(Grid& grid, int col, int row) {
        return grid.viewport()->mapFrom(&grid, grid.CellRect(col, row).center());
    }

    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 6, 10)};
    dzCARGO* book = nullptr;
    // Declared last, the window is built after the clock and the book pointer, and is destroyed
    // first, before the temporary directory goes.
    TWTallvaneForm form;
};

TEST_F(HintsTest, ADayWithTwoPlansShowsItsDateAndBothPlans) {
    const PackedDate day = PackDate(2024, 6, 12);
    book->Calendar().CreateEvent(day, u"歯医者", RecordKind::Plan);
    book->Calendar().CreateEvent(day, u"買い物", RecordKind::Plan);
    ShowWindow();
    test::Action(form, "ActionView4")->trigger();
    QCoreApplication::processEvents();
    Grid& calendar = *test::Control<Grid>(form, "CalGrid");
    // 2024-06-12 in the month view: its day row and, below, its plan rows.
    const QPoint cell(calendar.Col(), calendar.Row());
    // Each plan as its event text: a plan without a time starts with a blank.
    const QString expected = Q(FormatDate(day, u"WL")) + Q(u" (今日から2日後)\n 歯医者\n 買い物");
    EXPECT_EQ(HintAt(calendar.viewport(), CellCentre(calendar, cell.x(), cell.y())), expected);
    // Two rows below the day row is a plan row; it must give the same hint as the day row itself.
    EXPECT_EQ(HintAt(calendar.viewport(), CellCentre(calendar, cell.x(), cell.y() + 2)), expected);

    // What it looks like, the hint window painted over the page.
    HintAt(calendar.viewport(), CellCentre(calendar, cell.x(), cell.y()));
    QWidget* page = test::Control<QWidget>(form, "TabSheetCalendar");
    QImage shot = page->grab().toImage();
    // The tip is a separate top-level window that the page's grab does not contain, so each
    // visible QTipLabel is painted onto the shot at its position mapped into the page.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            QPainter painter(&shot);
            painter.drawPixmap(page->mapFromGlobal(top->pos()), top->grab());
        }
    }
    ASSERT_TRUE(
        shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/hint-calendar.png")));
}

TEST_F(HintsTest, ACutOffMemoOfTheDayGridIsShownInFull) {
    // Markup in a memo (an imported statement's, say) is shown as it is.
    const std::u16string longMemo =
        u"<b>駅前のスーパーで特売の日にまとめ買いした週末用の食材と、子供の弁当のおかず</b>";
    AddEntry(kFood, 1200, longMemo);
    AddEntry(kBread, 300, u"朝");
    book->PublishChanges();
    ShowWindow();
    // A window narrower than the screen, where the memo gets less than it needs.
    form.resize(1024, 700);
    QCoreApplication::processEvents();
    Grid& day = *test::Control<Grid>(form, "sInputGrid");
    constexpr int kMemoColumn = 6;
    // The row order of the two entries is not assumed: the long memo's row is found by its text,
    // and 3 − longRow is the other of rows 1 and 2.
    int longRow = day.Text(kMemoColumn, 1).contains(Q(u"駅前")) ? 1 : 2;
    // The expected hint is the memo's markup as literal text, so the tags show up as characters
    // rather than bold text.
    EXPECT_EQ(HintAt(day.viewport(), CellCentre(day, kMemoColumn, longRow)), Q(longMemo));
    // A memo that fits: the grid's own hint.
    const QString own = HintAt(day.viewport(), CellCentre(day, kMemoColumn, 3 - longRow));
    EXPECT_TRUE(own.startsWith(QStringLiteral("入力済データの修正は"))) << own.toStdString();
}

TEST_F(HintsTest, ATablesCellShowsThePressedRowsBreakdownOnce) {
    AddEntry(kFood, 1234, u"");
    AddEntry(kBread, 300, u"");
    book->PublishChanges();
    ShowWindow();
    test::Action(form, "ActionView2")->trigger();
    // Switches the list view to the table that SpBtn13 shows; the events are then processed so the
    // table is laid out before its rows are read.
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtn13"), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto& table = *test::Control<SummaryGrid>(form, "ViewGrid");
    ASSERT_TRUE(table.isVisible());
    int foodRow = -1;
    // Rows from 4 down are searched and the last row whose first cell contains 食費 wins; −1 stays
    // if none does.
    for (int row = 4; row < table.RowCount(); ++row)
        if (table.Text(0, row).contains(QStringLiteral("食費")))
            foodRow = row;
    ASSERT_GT(foodRow, 0);
    // The table's current column is the current date's month, June here.
    const int june = table.Table().CurrentColumn();
    ASSERT_GT(june, 0);
    // The press comes first: the breakdown hint is shown only after the row has been pressed.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, CellCentre(table, june, foodRow));
    const QString breakdown = HintAt(table.viewport(), CellCentre(table, june, foodRow));
    // Both child items of 食費 must be listed with their amounts, 1,234円 and 300円.
    EXPECT_TRUE(breakdown.contains(Q(u" 食料品  (1,234円) "))) << breakdown.toStdString();
    EXPECT_TRUE(breakdown.contains(Q(u" 米・パン  (300円) "))) << breakdown.toStdString();
    // Once per press: then the grid's own hint.
    EXPECT_EQ(HintAt(table.viewport(), CellCentre(table, june, foodRow)),
              QStringLiteral("クリックまたはEnterキーで内訳を表示"));
}

TEST_F(HintsTest, TheStatusBarShowsAToolButtonsLongHintWithABookOpen) {
    ShowWindow();
    auto* remove = test::Control<QToolButton>(form, "CalRemoveSpBtn");
    EXPECT_EQ(remove->toolTip(), QStringLiteral("予定の削除"));
    // A synthetic enter event with the local, scene and global point is enough to make the button
    // post its long hint, without moving a real cursor.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), remove->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(remove, &enter);
    // The tooltip is the short part and the status bar shows the long part of the same hint.
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("予定・休日を削除します。"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(remove, &leave);
    // Without a book the status bar keeps its text.
    form.statusBar()->showMessage(QStringLiteral("前の表示"));
    test::Action(form, "ActionView4")->trigger();
    // Once the window shows its no-file state, entering the button must leave the message set just
    // before untouched.
    form.ShowNoFileState();
    QApplication::sendEvent(remove, &enter);
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("前の表示"));
}

TEST_F(HintsTest, TheListExportButtonTellsInTheStatusBarWhatItSaves) {
    ShowWindow();
    test::Action(form, "ActionView2")->trigger();
    auto* bar = test::Control<QToolBar>(form, "ToolBar2");
    // The export button is found through the action it carries, since the tool bar makes the
    // button for the action.
    auto* exportButton =
        qobject_cast<QToolButton*>(bar->widgetForAction(test::Action(form, "ActionExportCsv")));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->toolTip(), QStringLiteral("CSV形式でエクスポート"));
    const QPointF at(2, 2);
    QEnterEvent enter(at, at, exportButton->mapToGlobal(at));
    QApplication::sendEvent(exportButton, &enter);
    EXPECT_EQ(form.statusBar()->currentMessage(),
              QStringLiteral("表示している表をCSV形式で保存します。"));
}

} // namespace
} // namespace zl
