/*
 * Tests the monthly income and expense statement. A book with known figures fills a
 * MonthlyStatementGrid, and tests check it row by row: its title and month headings, category and
 * item lines, budget columns and account balances. Other tests cover half-year tables, the sign of
 * budget minus actual, and the title and headings repeated at each page break.
 * ChooseMonthlyStatementLayout is checked for font size and column widths on pages of several
 * sizes. PrintReport output is checked by reading text back from the PDF. The fixture supplies the
 * book with its cash and bank accounts, the printer, the PDF and the page layout.
 */
#include "lib/Tree.h"
#include "print/MCanvas.h"
#include "print/MonthlyStatementReport.h"
#include "print/PrintJob.h"
#include "tests/print/PdfSupport.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::kFood;
using test::kSalary;
using test::PageText;
using test::PdfInfo;

constexpr std::int32_t kVegetables = 40001203; // 野菜・果物

class MonthlyStatementTest : public test::PdfCashBookTest {
protected:
    // A budget is an entry dated day 0 of its month; the statement counts it under the budget
    // columns, not as an actual figure.
    void Budget(int year, int month, std::int32_t item, std::int32_t amount) {
        DvData data;
        data.date = PackDate(year, month, 0);
        data.itemId = item;
        data.entryFlags = DvData::kByUser;
        data.quantity = 1;
        data.amount = amount;
        ASSERT_NE(book.AddRecord(MakeEntry(data)), nullptr);
    }
    // The book worked out by hand: the fiscal year April 2024 to March
    // 2025, the bank holding 100,000 and cash 2,000 short before it.
    void AddHandBook() {
        // With the salary below, the bank holds 400,000 through the year. The March entry leaves
        // cash at -2,000 when April opens.
        book.Accounts().SetInitialBalance(bank, 100'000);
        Add(PackDate(2024, 3, 20), kFood, 2'000, cash); // before the year
        Add(PackDate(2024, 4, 25), kSalary, 300'000, bank);
        Add(PackDate(2024, 5, 10), kFood, 1'000, cash);
        Add(PackDate(2024, 6, 5), kFood, 12'000, cash);
        Add(PackDate(2025, 3, 31), kFood, 500, cash);
        // Dated after March 2025, so it must appear in no figure.
        Add(PackDate(2025, 4, 1), kFood, 9'999, cash); // after it
        Budget(2024, 6, kFood, 10'000);
        // Against 300,000 of salary this leaves 50,000 of income above budget.
        Budget(2024, 4, kSalary, 250'000);
        // A budget with no matching entry; it still gets a line in the table.
        Budget(2024, 5, kVegetables, 5'000);
    }
    // Prints onto an A4 PDF, across the page by default.
    PrintOutcome Print(int months, QPageLayout::Orientation orientation = QPageLayout::Landscape) {
        test::UsePdf(printer, pdf, QPageSize::A4, orientation);
        return PrintReport(printer, layout, MonthlyStatementReport(book, months));
    }
    // The grid's row whose label starts with the text; -1 when none.
    static int RowOf(const MonthlyStatementGrid& grid, std::u16string_view label) {
        // Row 0 is not scanned. The match is by prefix, so the first row beginning with the label
        // wins.
        for (int row = 1; row <= grid.LastRow(); ++row)
            if (grid.Text(row, 0).starts_with(label))
                return row;
        return -1;
    }
    // A row's cells joined by '|', each without its trailing blanks.
    static std::u16string Cells(const MonthlyStatementGrid& grid, int row) {
        std::u16string text;
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            std::u16string_view cell = grid.Text(row, column);
            // Figures end in a blank, as in "2,000 ", which is trimmed so that cells compare on
            // their text.
            while (cell.ends_with(u' '))
                cell.remove_suffix(1);
            text.append(column > 0 ? u"|" : u"").append(cell);
        }
        return text;
    }
};

TEST_F(MonthlyStatementTest, TwelveMonthsOfTheHandBookRowByRow) {
    // Expenses are 1,000 + 12,000 + 500 = 13,500 against budgets of 10,000 + 5,000. Savings change
    // by 300,000 − 13,500 = 286,500. The savings balance starts at 400,000 − 2,000 = 398,000 in
    // April and falls with each expense to 384,500 in March; the March balance is repeated in the
    // total column.
    AddHandBook();
    // Twelve month columns and 100 rows to a page, so this table fits on one page.
    MonthlyStatementGrid grid(12, 100);
    FillMonthlyStatementGrid(book, grid);
    EXPECT_EQ(grid.Text(1, 0), u"月別収支一覧表(2024年度)");
    EXPECT_EQ(Cells(grid, 2), u"|'24年04月|'24年05月|'24年06月|'24年07月|'24年08月|'24年09月|"
                              u"'24年10月|'24年11月|'24年12月|'25年01月|'25年02月|'25年03月|"
                              u"実績計|予算計|予算-実績");
    EXPECT_EQ(grid.Row(2).marker, ReportMarker::kHeading);
    // clang-format off
    const std::pair<std::u16string_view, std::u16string_view> rows[] = {
        {u"収入合計(A) ",
         u"収入合計(A)|300,000||||||||||||300,000|250,000|50,000"},
        {u"支出合計(B) ",
         u"支出合計(B)||1,000|12,000|||||||||500|13,500|15,000|1,500"},
        {u"貯蓄増減額(A-B) ",
         u"貯蓄増減額(A-B)|300,000|-1,000|-12,000|||||||||-500|286,500||--"},
        {u"収入 (計)",
         u"収入 (計)|300,000||||||||||||300,000|250,000|50,000"},
        {u"　 給与",
         u"　 給与|300,000||||||||||||300,000|250,000|50,000"},
        {u"食費 (計)",
         u"食費 (計)||1,000|12,000|||||||||500|13,500|15,000|1,500"},
        // An expense over its budget: budget minus actual, negative.
        {u"　 食料品",
         u"　 食料品||1,000|12,000|||||||||500|13,500|10,000|△ 3,500"},
        // A budget without an entry still gets its line.
        {u"　 野菜・果物",
         u"　 野菜・果物||||||||||||||5,000|5,000"},
        // A category without figures: its line, no items.
        {u"日用品 (計)",
         u"日用品 (計)|||||||||||||||--"},
        // Balances month by month from what was there before April.
        {u"貯蓄・投資(残高計)",
         u"貯蓄・投資(残高計)|398,000|397,000|385,000|385,000|385,000|385,000|385,000|"
         u"385,000|385,000|385,000|385,000|384,500|384,500||--"},
        {u"現金支払(残高)",
         u"現金支払(残高)|-2,000|-3,000|-15,000|-15,000|-15,000|-15,000|-15,000|"
         u"-15,000|-15,000|-15,000|-15,000|-15,500|-15,500||--"},
        {u"メインの金融機関(残高)",
         u"メインの金融機関(残高)|400,000|400,000|400,000|400,000|400,000|400,000|400,000|"
         u"400,000|400,000|400,000|400,000|400,000|400,000||--"},
    };
    // clang-format on
    for (const auto& [label, cells] : rows) {
        const int row = RowOf(grid, label);
        ASSERT_GT(row, 0) << std::string(QString::fromStdU16String(std::u16string(label)).toUtf8());
        EXPECT_EQ(Cells(grid, row), cells);
    }
    // An item with no entry and no budget gets no line.
    EXPECT_EQ(RowOf(grid, u"　 外食"), -1); // an item without figures
    EXPECT_EQ(RowOf(grid, u"クレジットカード"), -1);
    // Category totals are shaded and their items are not.
    EXPECT_TRUE(grid.Row(RowOf(grid, u"食費 (計)")).shaded);
    EXPECT_FALSE(grid.Row(RowOf(grid, u"　 食料品")).shaded);
    EXPECT_EQ(grid.Row(grid.LastRow()).marker, ReportMarker::kBlockEnd);
}

TEST_F(MonthlyStatementTest, HalfYearsTakeTheirSixMonthsAndTheirName) {
    AddHandBook();
    // With this setting the halves are named 上期 and 下期.
    book.GetViewSettings().halfYearNames = 0;
    struct Case {
        PackedDate current;
        std::u16string_view title, headings;
        std::u16string_view food;
    };
    // clang-format off
    const Case cases[] = {
        {PackDate(2024, 5, 1), u"月別収支一覧表(2024年度上期)",
         u"|'24年04月|'24年05月|'24年06月|'24年07月|'24年08月|'24年09月|上期実績計|上期予算計|予算-実績",
         u"　 食料品||1,000|12,000||||13,000|10,000|△ 3,000"},
        {PackDate(2025, 2, 1), u"月別収支一覧表(2024年度下期)",
         u"|'24年10月|'24年11月|'24年12月|'25年01月|'25年02月|'25年03月|下期実績計|下期予算計|予算-実績",
         u"　 食料品||||||500|500||--"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The current date chooses the half. May 2024 falls in April to September of fiscal 2024,
        // and February 2025 falls in October to March.
        book.SetCurrentDate(c.current);
        MonthlyStatementGrid grid(6, 100);
        FillMonthlyStatementGrid(book, grid);
        EXPECT_EQ(grid.Text(1, 0), c.title);
        EXPECT_EQ(Cells(grid, 2), c.headings);
        EXPECT_EQ(Cells(grid, RowOf(grid, u"　 食料品")), c.food);
    }
}

// For an expense, budget minus actual is 10,000 − 12,000, shown as △ 2,000. For income the same
// 2,000 overrun is shown without △.
TEST_F(MonthlyStatementTest, IncomeOverItsBudgetIsNoShortfall) {
    Add(PackDate(2024, 5, 10), kFood, 12'000, cash);
    Add(PackDate(2024, 5, 25), kSalary, 12'000, bank);
    Budget(2024, 5, kFood, 10'000);
    Budget(2024, 5, kSalary, 10'000);
    MonthlyStatementGrid grid(12, 100);
    FillMonthlyStatementGrid(book, grid);
    // Column 15 is 予算-実績: column 0 holds the label, columns 1 to 12 the months, and columns 13 and
    // 14 the actual and budget totals.
    EXPECT_EQ(grid.Text(RowOf(grid, u"　 食料品"), 15), u"△ 2,000 ");
    EXPECT_EQ(grid.Text(RowOf(grid, u"　 給与"), 15), u"2,000 ");
}

TEST_F(MonthlyStatementTest, EveryPageBeginsWithTheTitleAndTheHeadings) {
    AddHandBook();
    // Ten rows to a page, so pages begin at rows 1, 11 and 21.
    MonthlyStatementGrid grid(12, 10);
    const int last = FillMonthlyStatementGrid(book, grid);
    // Rows 1-10 the first page: title, headings, totals, five lines.
    EXPECT_EQ(grid.Row(10).marker, ReportMarker::kBlockEnd);
    // The page's last row is a line of figures tied to a tree node, ruled as the end of the block.
    EXPECT_NE(grid.Row(10).node, nullptr);
    for (int first : {11, 21}) {
        EXPECT_EQ(grid.Row(first).marker, ReportMarker::kText);
        EXPECT_EQ(grid.Text(first, 0), u"月別収支一覧表(2024年度)");
        EXPECT_EQ(grid.Row(first + 1).marker, ReportMarker::kHeading);
        EXPECT_EQ(grid.Text(first + 1, 13), u"実績計");
        EXPECT_EQ(grid.Row(first - 1).marker, ReportMarker::kBlockEnd);
    }
    // A page count rounding up: a last row of 25 gives 3 pages of 10.
    EXPECT_EQ(PageCountOf(last, 10), (last - 1) / 10 + 1);
    EXPECT_EQ(grid.Row(last).marker, ReportMarker::kBlockEnd);
}

// The table's geometry on an image page of the size and resolution.
ReportPageLayout LayoutOn(int width, int height, int resolution, int months) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    MCanvas canvas;
    canvas.AttachCanvas(&painter);
    canvas.SetResolution(resolution);
    canvas.SetMapping(0, 0, width, height);
    canvas.SetDeviceSize(height, width);
    return ChooseMonthlyStatementLayout(canvas, months);
}

TEST(MonthlyStatementLayout, MonthColumnsHoldTenDigitsOrTheFontGoesToOnePoint) {
    // A4 across at 600 dots per inch: room for 9 points in six months.
    const ReportPageLayout wide = LayoutOn(7016, 4960, 600, 6);
    // Ten columns: the label, six months and three totals. The nine figure columns share 86% of
    // 7014 dots, so each is 670 dots and the label column takes the other 984. The row height is 9
    // × 600 / 72 / 0.8 = 93 dots, so 4960 / 93 = 53 rows fit on a page.
    EXPECT_EQ(wide.points, 9);
    ASSERT_EQ(wide.columnWidths.size(), 10u);
    const int month = static_cast<int>(7014 * 0.86 / 9);
    EXPECT_EQ(wide.columnWidths[1], month);
    EXPECT_EQ(wide.columnWidths[0], 7014 - 9 * month);
    EXPECT_EQ(wide.rowHeight, static_cast<int>(9 * 600 / 72 / 0.8));
    EXPECT_EQ(wide.rowsPerPage, 4960 / wide.rowHeight);

    // Twelve months need a smaller font on the same paper upright.
    const ReportPageLayout upright = LayoutOn(4960, 7016, 600, 12);
    EXPECT_LT(upright.points, 9);
    EXPECT_GE(upright.points, 2);

    // A page too small for any font still lays out rows (never 0 high).
    const ReportPageLayout tiny = LayoutOn(60, 40, 30, 12);
    EXPECT_EQ(tiny.points, 1);
    EXPECT_EQ(tiny.counterPoints, 1);
    EXPECT_GE(tiny.rowHeight, 1);
    EXPECT_GE(tiny.rowsPerPage, 3);
}

TEST_F(MonthlyStatementTest, TwelveMonthTablePrintsEveryColumn) {
    AddHandBook();
    ASSERT_EQ(Print(12), PrintOutcome::Printed);
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString page = PageText(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("1/1ページ")));
    EXPECT_TRUE(page.contains(QStringLiteral("月別収支一覧表(2024年度)")));
    // Empty month cells leave only blanks, so figures for different months are separated by spaces
    // alone.
    EXPECT_TRUE(page.contains(QRegularExpression(
        QStringLiteral("'24年04月 +'24年05月 +'24年06月 +'24年07月 +'24年08月 +'24年09月 +"
                       "'24年10月 +'24年11月 +'24年12月 +'25年01月 +'25年02月 +'25年03月 +"
                       "実績計 +予算計 +予算-実績"))))
        << page.toStdString();
    EXPECT_TRUE(page.contains(
        QRegularExpression(QStringLiteral("食料品 +1,000 +12,000 +500 +13,500 +10,000 +△ 3,500"))));
    EXPECT_TRUE(page.contains(
        QRegularExpression(QStringLiteral("給与 +300,000 +300,000 +250,000 +50,000"))));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("野菜・果物 +5,000 +5,000"))));
    EXPECT_TRUE(page.contains(
        QRegularExpression(QStringLiteral("現金支払\\(残高\\) +-2,000 +-3,000 +-15,000"))));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("日用品 \\(計\\) +--"))));
}

TEST_F(MonthlyStatementTest, LongTableBreaksItsPagesUnderTheTitleAndHeadings) {
    // An entry on every expense item: more lines than a page holds.
    int items = 0;
    // Adds one entry for each item of each category under the expense root. Each entry's amount is
    // distinct, from 101 upwards, so the last one can be found on the last page.
    TNode* expenses = book.ItemTree().FindByText(u"支出の部");
    ASSERT_NE(expenses, nullptr);
    for (TNode* category = expenses->FirstChild(); category != nullptr;
         category = category->NextSibling())
        for (TNode* item = category->FirstChild(); item != nullptr; item = item->NextSibling())
            Add(PackDate(2024, 5, 10), item->id, 100 + ++items, cash);
    ASSERT_EQ(Print(6), PrintOutcome::Printed);
    const int pages = PdfInfo(pdf, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 2) << items << " items";
    for (int p = 1; p <= pages; ++p) {
        const QString page = PageText(pdf, p);
        SCOPED_TRACE(p);
        EXPECT_TRUE(page.contains(QStringLiteral("%1/%2ページ").arg(p).arg(pages)));
        // With the default half-year names the half from April is called 前期. Each page carries the
        // title and the headings once.
        EXPECT_EQ(page.count(QStringLiteral("月別収支一覧表(2024年度前期)")), 1);
        EXPECT_EQ(page.count(QStringLiteral("前期実績計")), 1);
    }
    // The totals lines print only on the first page.
    EXPECT_TRUE(PageText(pdf, 1).contains(QStringLiteral("収入合計(A)")));
    EXPECT_FALSE(PageText(pdf, 2).contains(QStringLiteral("収入合計(A)")));
    // The trailing blank keeps the last amount from matching the start of a longer number.
    EXPECT_TRUE(PageText(pdf, pages).contains(QStringLiteral("%1 ").arg(100 + items)));
}

} // namespace
} // namespace zl
