// The window at the largest font size (大): every page's captions, the
// charts' axes and legends and the ledgers' headings take the form's font, and
// the tool bars keep every button in sight on a 1366×768 screen.
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/support/DrawnTexts.h"
#include "tests/ui/WindowWithBook.h"
#include "ui/dialogs/PasswordSettingsDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;     // 食料品
constexpr std::int32_t kSupplies = 40001301; // 消耗品 (日用品)

// The window sets the application's font as it sets its own; each test
// leaves the application's font as it found it, so that the tests after it
// see the usual size.
class ApplicationFontKeptTest : public test::WindowWithBookTest {
protected:
    void TearDown() override {
        WindowWithBookTest::TearDown();
        QApplication::setFont(usualFont_);
        QApplication::setFont(usualMenuFont_, "QMenu");
    }

private:
    const QFont usualFont_ = QApplication::font();
    const QFont usualMenuFont_ = QApplication::font("QMenu");
};

class LargeFontTest : public ApplicationFontKeptTest {
protected:
    void SetUp() override {
        ApplicationFontKeptTest::SetUp();
        Book().GetViewSettings().chartAnimate = 0;
        Add(PackDate(2024, 5, 3), kFood, Account(0), 1200);
        Add(PackDate(2024, 5, 20), kSupplies, Account(0), 250);
        // The window as it stands maximised on a 1366×768 screen.
        form->resize(1366, 740);
        QTest::mouseClick(test::Control<QToolButton>(*form, "SpBtnFon3"), Qt::LeftButton);
        QApplication::processEvents();
    }
    void Show(const char* page) {
        test::Control<QTabWidget>(*form, "MainPage")
            ->setCurrentWidget(test::Control<QWidget>(*form, page));
        QApplication::processEvents();
        QApplication::processEvents();
    }
    int Points() const { return form->font().pointSize(); }
    // The day grid of the book's current day, as the input page shows it.
    Grid* ShowDayGrid() {
        Show("TabSheetInput");
        form->RefreshAfterDateChange();
        QApplication::processEvents();
        return test::Control<Grid>(*form, "sInputGrid");
    }
    static int ColumnsWidth(const Grid& grid) {
        int width = 0;
        for (int col = 0; col < grid.ColCount(); ++col)
            width += grid.ColWidth(col);
        return width;
    }
    M_TAG* AccountNamed(std::u16string_view name) {
        for (M_TAG* account : Book().Accounts().Accounts())
            if (Book().Accounts().GetAccountName(account->id) == name)
                return account;
        ADD_FAILURE() << "no such account";
        return Account(0);
    }
};

// The texts a widget draws, as drawn (an elided text with its ellipsis).
QStringList TextsDrawnBy(QWidget& widget) {
    test::TextRecorder device(widget);
    widget.render(&device);
    QStringList texts;
    for (const test::DrawnText& run : device.Runs())
        texts.append(run.text);
    return texts;
}

// What a legend's entries are drawn in, not only what the legend holds.
void ExpectMarkersInPoints(QChart* chart, int points) {
    const QList<QLegendMarker*> markers = chart->legend()->markers();
    ASSERT_FALSE(markers.isEmpty());
    for (QLegendMarker* marker : markers)
        EXPECT_EQ(marker->font().pointSize(), points) << marker->label().toStdString();
}

TEST_F(LargeFontTest, TheChartsAxesLegendsAndHelpFollowTheFont) {
    ASSERT_EQ(Points(), 12);
    Show("TabSheetChart");
    QChart* year = test::Control<QChartView>(*form, "Chart1")->chart();
    ASSERT_FALSE(year->axes().isEmpty());
    for (QAbstractAxis* axis : year->axes())
        EXPECT_EQ(axis->labelsFont().pointSize(), 12) << axis->orientation();
    EXPECT_EQ(year->legend()->font().pointSize(), 12);
    EXPECT_EQ(year->legend()->font().family(), form->font().family());
    EXPECT_EQ(test::Control<QLabel>(*form, "LblChExplain")->font().pointSize(), 11);
    EXPECT_EQ(year->titleFont().pointSize(), 14);
    ExpectMarkersInPoints(year, 12);
    SaveShot(*form, "large-font-chart.png");

    QTest::mouseClick(test::Control<QToolButton>(*form, "BtnChMonth"), Qt::LeftButton);
    QApplication::processEvents();
    QChart* month = test::Control<QChartView>(*form, "Chart2")->chart();
    // The pie's title and legend stand one step below the bars'.
    EXPECT_EQ(month->titleFont().pointSize(), 12);
    EXPECT_EQ(month->titleFont().family(), form->font().family());
    EXPECT_EQ(month->legend()->font().pointSize(), 10);
    ExpectMarkersInPoints(month, 10);
    auto* pie = qobject_cast<QPieSeries*>(month->series().value(0));
    ASSERT_NE(pie, nullptr);
    ASSERT_FALSE(pie->slices().isEmpty());
    for (QPieSlice* slice : pie->slices())
        EXPECT_EQ(slice->labelFont().pointSize(), 10);

    // Back at 中 the charts follow again.
    QTest::mouseClick(test::Control<QToolButton>(*form, "SpBtnFon2"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(month->legend()->font().pointSize(), 9);
    pie = qobject_cast<QPieSeries*>(month->series().value(0));
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->slices().first()->labelFont().pointSize(), 9);
    EXPECT_EQ(year->legend()->font().pointSize(), 11);
}

TEST_F(LargeFontTest, TheLedgerHeadingsTakeTheFont) {
    Show("TabSheetView");
    auto* ledger = test::Control<QTableView>(*form, "ListGrid");
    EXPECT_EQ(ledger->horizontalHeader()->font().pointSize(), 12);
    EXPECT_EQ(ledger->horizontalHeader()->font().family(), form->font().family());
    SaveShot(*form, "large-font-tables.png");
}

// The window started with 大 kept from the last run: the start-up sets the
// font once, with the ledger's heading row never shown before.
class LargeFontAtStartTest : public ApplicationFontKeptTest {
protected:
    void BeforeBook() override { Process().settings.FontSize = 12; }
};

TEST_F(LargeFontAtStartTest, TheLedgerHeadingsTakeTheKeptFont) {
    form->resize(1366, 740);
    test::Control<QTabWidget>(*form, "MainPage")
        ->setCurrentWidget(test::Control<QWidget>(*form, "TabSheetView"));
    QApplication::processEvents();
    auto* ledger = test::Control<QTableView>(*form, "ListGrid");
    ASSERT_EQ(ledger->font().pointSize(), 12);
    EXPECT_EQ(ledger->horizontalHeader()->font().pointSize(), 12);
    SaveShot(*form, "large-font-tables-at-start.png");
}

TEST_F(LargeFontTest, TheLedgerMemoReachesTheEdgeWhenTheScrollBarGoes) {
    // A long list with its scroll bar, then a short one without: the memo
    // column takes the width the scroll bar left, ending as near the list's
    // edge as it did beside the scroll bar.
    for (int day = 1; day <= 28; ++day)
        Add(PackDate(2024, 6, day), kFood, Account(0), 100 + day);
    Add(PackDate(2024, 6, 3), kFood, Account(1), 300);
    Show("TabSheetView");
    auto* ledger = test::Control<QTableView>(*form, "ListGrid");
    ASSERT_TRUE(ledger->verticalScrollBar()->isVisible());
    const int last = ledger->model()->columnCount() - 1;
    const auto roomLeft = [ledger, last] {
        return ledger->viewport()->width() -
               (ledger->columnViewportPosition(last) + ledger->columnWidth(last));
    };
    const int edgeBeside = roomLeft();
    auto* box = test::Control<QListWidget>(*form, "ListSelBox");
    const auto choose = [box](int row) {
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                          box->visualItemRect(box->item(row)).center());
        QApplication::processEvents();
    };
    choose(1);
    EXPECT_FALSE(ledger->verticalScrollBar()->isVisible());
    EXPECT_FALSE(ledger->horizontalScrollBar()->isVisible());
    EXPECT_EQ(roomLeft(), edgeBeside);
}

TEST_F(LargeFontTest, TheCalendarToolBarShowsEveryButton) {
    Show("TabSheetCalendar");
    auto* bar = test::Control<QWidget>(*form, "CalToolBar");
    const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
    ASSERT_GE(buttons.size(), 10);
    for (QToolButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->font().pointSize(), 12);
        EXPECT_TRUE(bar->rect().contains(button->geometry()));
    }
    EXPECT_TRUE(test::Control<QWidget>(*form, "CalHelpBtn")->isVisible());
    SaveShot(*form, "large-font-calendar.png");
}

TEST_F(LargeFontTest, HelpLinesAndLegendsTakeTheFontAndWrapWithinTheirPanels) {
    Show("TabSheetBudget");
    EXPECT_EQ(test::Control<QLabel>(*form, "BudgetLabel")->font().pointSize(), 12);
    Show("TabSheetItem");
    for (const char* name : {"Label6", "Label12", "Label15"}) {
        auto* legend = test::Control<QLabel>(*form, name);
        SCOPED_TRACE(name);
        EXPECT_EQ(legend->font().pointSize(), 12);
        EXPECT_LE(legend->geometry().right(), legend->parentWidget()->contentsRect().right());
    }
    SaveShot(*form, "large-font-items.png");
}

TEST_F(LargeFontTest, TheMonthCalendarShowsNewYearsEveWholeBesideTheYearEndHolidays) {
    // A window narrower than the screen: 12/31 shows 年末年始 and 大晦日.
    form->resize(1024, 700);
    Book().SetCurrentDate(PackDate(2024, 12, 20));
    Show("TabSheetCalendar");
    form->RefreshAfterDateChange();
    QApplication::processEvents();
    const QStringList drawn = TextsDrawnBy(*test::Control<Grid>(*form, "CalGrid"));
    ASSERT_TRUE(drawn.contains(QStringLiteral("年末年始"))) << drawn.join(u' ').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("大晦日"))) << drawn.join(u' ').toStdString();
    SaveShot(*form, "large-font-calendar-year-end.png");
}

TEST_F(LargeFontTest, TheDayGridGivesTheAccountColumnRoomForItsName) {
    // The shop and memo columns stand empty: the account name takes what it needs.
    Add(Book().CurrentDate(), kFood, AccountNamed(u"メインの金融機関"), 800);
    // A window narrower than the screen, where a fifth of the width is too
    // little for the name.
    form->resize(1100, 740);
    Grid* grid = ShowDayGrid();
    ASSERT_EQ(grid->Text(4, 1), QStringLiteral("メインの金融機関"));
    EXPECT_GE(grid->ColWidth(4), grid->fontMetrics().horizontalAdvance(grid->Text(4, 1)));
    EXPECT_LE(ColumnsWidth(*grid), grid->viewport()->width());
    SaveShot(*form, "large-font-daily.png");
}

TEST_F(LargeFontTest, TheDayGridGivesTheMemoRoomForItsText) {
    // A window narrower than the screen, at 大 and at 中, with a day whose
    // account and shop names take much of the width.
    Add(Book().CurrentDate(), kFood, AccountNamed(u"メインの金融機関"), 800, u"カード引落");
    M_TAG* bought = Add(Book().CurrentDate(), kSupplies, Account(0), 300);
    DvData body = *ReadEntryBody(bought);
    body.shopId = Book().Shops().CreateShopOrTag(RecordKind::Shop, u"駅前スーパー")->id;
    Book().Ledger().UpdateEntry(bought, body);
    form->resize(1024, 700);
    for (const char* button : {"SpBtnFon3", "SpBtnFon2"}) {
        SCOPED_TRACE(button);
        QTest::mouseClick(test::Control<QToolButton>(*form, button), Qt::LeftButton);
        Grid* grid = ShowDayGrid();
        ASSERT_EQ(grid->Text(6, 1), QStringLiteral("カード引落"));
        EXPECT_GT(grid->ColWidth(6), grid->fontMetrics().horizontalAdvance(grid->Text(6, 1)));
        EXPECT_LE(ColumnsWidth(*grid), grid->viewport()->width());
    }
    SaveShot(*form, "mid-font-daily-memo.png");
}

// Where the names leave the memo less than a few characters (a window
// narrower than the screen at 大), the memo keeps them and the long names
// give room for it, rather than memos shrinking to two tiny lines: six of
// the memo's eight characters show, where the names alone would leave it
// room for five.
TEST_F(LargeFontTest, AShortRoomLeavesTheMemoAFewCharactersBesideLongNames) {
    M_TAG* bought = Add(Book().CurrentDate(), kFood, AccountNamed(u"メインの金融機関"), 800,
                        u"週末のまとめ買い");
    DvData body = *ReadEntryBody(bought);
    body.shopId = Book().Shops().CreateShopOrTag(RecordKind::Shop, u"ホームセンター大和駅前店")->id;
    // The shops are listed again, as the shop dialog does after it makes
    // one, so that the grid shows the new shop's long name.
    Book().Shops().BuildShopArray();
    Book().Ledger().UpdateEntry(bought, body);
    form->resize(1024, 700);
    QTest::mouseClick(test::Control<QToolButton>(*form, "SpBtnFon3"), Qt::LeftButton);
    Grid* grid = ShowDayGrid();
    ASSERT_EQ(grid->Text(5, 1), QStringLiteral("ホームセンター大和駅前店"));
    ASSERT_EQ(grid->Text(6, 1), QStringLiteral("週末のまとめ買い"));
    const QFontMetrics metrics = grid->fontMetrics();
    EXPECT_GE(grid->ColWidth(6), metrics.horizontalAdvance(QStringLiteral("週末のまとめ")));
    EXPECT_GE(grid->ColWidth(4), metrics.horizontalAdvance(QStringLiteral("メインの金")));
    EXPECT_LE(ColumnsWidth(*grid), grid->viewport()->width());
    SaveShot(*form, "large-font-daily-short-room.png");
}

TEST_F(LargeFontTest, ThePasswordDialogTakesTheFontWithItsHeadingOnOneLine) {
    TSetPassWordForm dialog(Book(), form.get());
    dialog.show();
    QApplication::processEvents();
    auto* heading = test::Control<QLabel>(dialog, "CodeSetLabel");
    EXPECT_EQ(heading->font().pointSize(), 12);
    EXPECT_EQ(heading->font().family(), form->font().family());
    EXPECT_GE(heading->width(), heading->fontMetrics().horizontalAdvance(heading->text()));
    EXPECT_LE(heading->height(), 2 * heading->fontMetrics().height());
    // Above 10 points the explanations are set at 10.
    for (const char* name : {"Label1", "Label2", "Label3", "Label4"})
        EXPECT_EQ(test::Control<QLabel>(dialog, name)->font().pointSize(), 10) << name;
    EXPECT_EQ(test::Control<QWidget>(dialog, "SetPassWordBtn")->font().pointSize(), 12);
    dialog.close();
}

TEST_F(LargeFontTest, TheShoppingNoteStaysOnOneLine) {
    // At every size, also in a window narrower than the screen.
    for (const QSize window : {QSize(1366, 740), QSize(1024, 700)}) {
        for (const auto& [button, points] : {std::pair{"SpBtnFon3", 12}, {"SpBtnFon1", 9}}) {
            SCOPED_TRACE(button);
            form->resize(window);
            QTest::mouseClick(test::Control<QToolButton>(*form, button), Qt::LeftButton);
            Show("TabSheetShoping");
            auto* note = test::Control<QLabel>(*form, "LblEnterNote");
            EXPECT_EQ(note->font().pointSize(), points);
            EXPECT_LT(note->height(), 2 * note->fontMetrics().lineSpacing());
            EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text()));
        }
    }
}

} // namespace
} // namespace zl
