/*
 * Checks GridFit's sizing helpers on plain QTableWidgets: fitting the row count to the visible
 * height, digit and text widths, sharing spare width among columns, centring a control's text
 * through its margins, and finding a cell by its text. MakeGrid gives a fixed 300 by 200 grid with
 * 20-pixel rows and a one-pixel box frame. Each row fit therefore works out as (height - 4) / 21.
 */
#include "ui/widgets/GridFit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace zl {
namespace {

// A grid 200 pixels high: rows of 20 pixels plus a grid line, a one-pixel
// frame (4 pixels in the fit), no header unless asked.
std::unique_ptr<QTableWidget> MakeGrid(int filledRows, bool header = false) {
    auto grid = std::make_unique<QTableWidget>(filledRows, 3);
    grid->setFrameStyle(QFrame::Box | QFrame::Plain);
    grid->setLineWidth(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setVisible(header);
    grid->setFixedSize(300, 200);
    for (int r = 0; r < filledRows; ++r)
        grid->setItem(r, 0, new QTableWidgetItem(QStringLiteral("row %1").arg(r)));
    return grid;
}

QString CellText(const QTableWidget& grid, int row) {
    const QTableWidgetItem* item = grid.item(row, 0);
    return item ? item->text() : QString();
}

TEST(FitGridRows, RowsScrollBarsAndMargin) {
    // (200 - 4) / 21 = 9 rows fit, with 7 pixels left below them.
    struct Case {
        int rowCount;
        bool trim;
        int result;
        int rows;
        int bottomMargin;
        Qt::ScrollBarPolicy vertical;
    };
    // A count of -1 changes nothing. With trimming, counts of 0 and 8 set 9 rows and grow the
    // margin to take the 7 spare pixels; 0 without trimming gives 11 rows and keeps the margin. A
    // count of 9 with trimming, or 40 without, leaves the 3 rows and lets the list scroll.
    const Case cases[] = {
        {-1, true, 9, 3, 5, Qt::ScrollBarAsNeeded}, // only computes
        {0, true, 9, 9, 7, Qt::ScrollBarAlwaysOff},
        {0, false, 11, 11, 5, Qt::ScrollBarAlwaysOff},
        {8, true, 9, 9, 7, Qt::ScrollBarAlwaysOff},
        {9, true, 9, 3, 7, Qt::ScrollBarAsNeeded}, // more than fit: scrolls
        {40, false, 9, 3, 5, Qt::ScrollBarAsNeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rowCount << (c.trim ? " trim" : ""));
        // Each case starts from a fresh three-row grid, so no result carries over into the next
        // case.
        auto grid = MakeGrid(3);
        grid->setContentsMargins(0, 0, 0, 5);
        EXPECT_EQ(FitGridRows(grid.get(), c.rowCount, c.trim), c.result);
        EXPECT_EQ(grid->rowCount(), c.rows);
        EXPECT_EQ(grid->contentsMargins().bottom(), c.bottomMargin);
        EXPECT_EQ(grid->verticalScrollBarPolicy(), c.vertical);
        EXPECT_EQ(CellText(*grid, 2), QStringLiteral("row 2"));
    }
}

TEST(FitGridRows, AddedRowsAreEmpty) {
    auto grid = MakeGrid(12);
    EXPECT_EQ(FitGridRows(grid.get(), 0, true), 9);
    // Growing the height to 300 raises the fit to 14, and rows 9 to 11, dropped by the first trim,
    // come back empty rather than with their old text.
    grid->setFixedSize(300, 300); // (300 - 4) / 21 = 14
    EXPECT_EQ(FitGridRows(grid.get(), 0, true), 14);
    EXPECT_EQ(CellText(*grid, 8), QStringLiteral("row 8"));
    for (int r = 9; r < 14; ++r)
        EXPECT_TRUE(CellText(*grid, r).isEmpty()) << r;
}

TEST(FitGridRows, HeaderRowCounts) {
    auto grid = MakeGrid(0, true);
    grid->horizontalHeader()->setFixedHeight(30);
    // The grid is shown so that the header takes its fixed height; with 30 pixels the fit is (200
    // - 30 - 4) / 21 = 7.
    grid->show();
    const int header = grid->horizontalHeader()->height();
    EXPECT_EQ(header, 30);
    ASSERT_GT(header, 0);
    EXPECT_EQ(FitGridRows(grid.get(), -1, false), (200 - header - 4) / 21);
}

TEST(GridFit, WidthsAndHeights) {
    QTableWidget grid(1, 1);
    QFont font = grid.font();
    font.setPixelSize(15);
    grid.setFont(font);
    // Zero digits give just the 4-pixel padding, each digit adds the same width, and ten digits
    // stay within 10 pixels of the measured text plus padding.
    EXPECT_EQ(DigitsWidth(&grid, 0), 4);
    EXPECT_EQ(DigitsWidth(&grid, 10) - 4, 10 * (DigitsWidth(&grid, 1) - 4));
    EXPECT_NEAR(DigitsWidth(&grid, 10), TextWidthOn(&grid, u"0000000000") + 4, 10);
    EXPECT_GT(TextWidthOn(&grid, u"10月30日"), TextWidthOn(&grid, u"10"));
    EXPECT_EQ(FontPixelHeight(&grid), 19);
}

TEST(FitColumnWidths, NamesKeepWhatTheyNeedAndShareWhatIsLeft) {
    // ColumnFit reads as width, share and an optional least. In the first case 100 spare pixels
    // are split 60 and 40; in the rounding case 10 spare pixels in thirds give 3, 3 and the
    // remaining 4 to the last. A least of 80 above a width of 50 gives nothing, so the 30 pixels
    // to give come from the 60-wide column. A negative width counts as 0, and the other column
    // takes all 30.
    struct Case {
        const char* what;
        std::vector<ColumnFit> columns;
        int room;
        std::vector<int> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"room left: shared 60 to 40", {{50, 0}, {100, 60}, {80, 0}, {40, 40}}, 370,
         {50, 160, 80, 80}},
        {"the rounding goes to the last share", {{10, 1}, {10, 1}, {10, 1}}, 40, {13, 13, 14}},
        {"too narrow: nothing is cut, the list scrolls", {{50, 0}, {300, 60}, {80, 0}, {200, 40}},
         300, {50, 300, 80, 200}},
        {"no share: every column as it is", {{50, 0}, {60, 0}}, 500, {50, 60}},
        // 630 in 400: the two with a least spare 200 and 100 and give 230 by
        // those parts (153 and 77, the rounding from the last).
        {"too narrow: columns with a least give room by their spare",
         {{50, 0}, {300, 60, 100}, {80, 0}, {200, 40, 100}}, 400, {50, 147, 80, 123}},
        {"never below the least: the rest scrolls",
         {{50, 0}, {300, 60, 100}, {80, 0}, {200, 40, 100}}, 300, {50, 100, 80, 100}},
        {"a least above the width gives nothing", {{50, 0, 80}, {60, 0, 10}}, 80, {50, 30}},
        {"a negative width is none", {{-5, 0}, {20, 1}}, 30, {0, 30}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FitColumnWidths(c.columns, c.room), c.expected) << c.what;
}

TEST(SetControlFont, CentresInTheControlsOwnHeight) {
    // At height 40 each family's top and bottom margins add up to 12; the font's correction only
    // moves pixels from the top margin to the bottom one.
    struct Case {
        const char16_t* family;
        int height;
        int top;
        int bottom;
    };
    // Font of 12 pixels: (40 - 12 - 4) / 2 = 12, less the font's correction.
    const Case cases[] = {
        {u"Meiryo UI", 40, 8, 4}, {u"メイリオ", 40, 8, 4}, {u"遊明朝", 40, 8, 4},
        {u"Yu Gothic", 40, 8, 4}, {u"Tahoma", 40, 10, 2},  {u"Arial", 40, 12, 0},
        {u"Meiryo UI", 18, 0, 1}, {u"Arial", 10, 0, 0}, // never negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.family).toStdString());
        // A fresh parent and edit for each case keep margins set for an earlier family from
        // carrying over.
        QWidget parent;
        parent.setFixedHeight(100);
        auto* edit = new QLineEdit(&parent);
        edit->setFixedHeight(c.height);
        QFont font(QString::fromUtf16(c.family));
        font.setPixelSize(12);
        SetControlFont(edit, font);
        EXPECT_EQ(edit->font().family(), font.family());
        EXPECT_EQ(edit->contentsMargins().top(), c.top);
        EXPECT_EQ(edit->contentsMargins().bottom(), c.bottom);
    }
}

TEST(SetControlFont, AnEditInATallPanelKeepsItsTextRow) {
    QWidget panel;
    panel.setFixedHeight(100);
    auto* edit = new QLineEdit(&panel);
    QFont font(QStringLiteral("Meiryo UI"));
    font.setPixelSize(15);
    // Repeating the call after each resize to the size hint keeps the margins from piling up, so
    // the text row still fits.
    for (int again = 0; again < 3; ++again) { // applied at every font change
        SetControlFont(edit, font);
        edit->resize(edit->sizeHint());
    }
    EXPECT_LE(edit->contentsMargins().top() + edit->contentsMargins().bottom(), 4);
    EXPECT_GE(edit->contentsRect().height(), edit->fontMetrics().height());
}

TEST(SelectGridCellByText, FirstDataCellRowByRow) {
    QTableWidget grid(3, 3);
    grid.setHorizontalHeaderLabels(
        {QStringLiteral("番号"), QStringLiteral("品名"), QStringLiteral("交通費")});
    grid.setItem(2, 0, new QTableWidgetItem(QStringLiteral("食費")));
    grid.setItem(1, 2, new QTableWidgetItem(QStringLiteral("食費")));
    grid.setItem(0, 1, new QTableWidgetItem(QStringLiteral("食費 ")));
    grid.setCurrentCell(0, 0);

    // The search goes row by row. Row 0 holds the text with a trailing space, which does not
    // match, so row 1, column 2 is found before row 2, column 0.
    EXPECT_TRUE(SelectGridCellByText(&grid, u"食費"));
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentColumn(), 2);
    // Header labels and partial text give no match, a failed search leaves the current cell as it
    // was, and a null grid gives false.
    EXPECT_FALSE(SelectGridCellByText(&grid, u"交通費")); // a header is not a cell
    EXPECT_FALSE(SelectGridCellByText(&grid, u"食"));
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_FALSE(SelectGridCellByText(nullptr, u"食費"));
}

} // namespace
} // namespace zl
