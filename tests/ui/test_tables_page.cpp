/*
 * Checks the tables page against a small book whose cash balances are worked out by hand. It
 * covers the account, category, tag, shop and search lists, sorting, column widths, month
 * stepping, printing, and the twelve-month, category and daily summary tables. The fixture creates
 * the book and its entries, then creates the page, gives it the book, shows it and enters it, so
 * each test starts on the cash account's May list. Rows and Cell read the ListGrid model, while
 * View, ViewRow and ClickViewCell work on the SummaryGrid. Click, ClickHeader and ChooseBoxRow
 * press the widgets with the mouse, so the page reacts as it does to a user. TablesPageShopTest
 * adds a shop group and two shops on top, and one test without the fixture screenshots a generated
 * book.
 */
#include "lib/CsvTable.h"
#include "lib/DateText.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "print/PrintJob.h"
#include "print/PrinterSetup.h"
#include "store/book/ListTbl.h"
#include "store/book/ShopManagement.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UserEntry.h"
#include "tests/ui/FindControl.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/PrintPreview.h"
#include "ui/pages/LedgerModel.h"
#include "ui/pages/ListExport.h"
#include "ui/pages/SummaryGrid.h"
#include "ui/pages/TablesPage.h"
#include "ui/widgets/ColorSchemes.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zl {
namespace {

// Item ids in the master tree; the Category helper turns them into the category text the lists
// show.
constexpr std::int32_t kFood = 40001201;   // 食料品
constexpr std::int32_t kSalary = 40001101; // 給与

using Row = std::vector<QString>;

} // namespace
} // namespace zl

// PrintTo is declared in Qt's namespace, so googletest finds it by argument-dependent lookup and
// prints a QString that fails a check as quoted UTF-8 text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zl {
namespace {

// A new book on the master tree, its fiscal year from April, month ends
// closing the months. Cash (現金支払) holds, worked out by hand:
//   04/20 食料品 500 out                      balance   -500
//   05/03 食料品 ×3 1,200 out                 balance -1,700
//   05/10 給与 300,000 in                     balance 298,300
//   05/20 transfer of 10,000 from the bank    balance 308,300
//   06/01 食料品 100 out                      balance 308,200
// and the bank one purchase of its own (05/12, 800), which cash never shows.
class TablesPageTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    // Set to the same day as SetCurrentDate below, so the page opens on May.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    dzCARGO* book = nullptr;
    M_TAG* cash = nullptr;
    M_TAG* bank = nullptr;
    // Held by pointer so that TearDown can destroy the page before the book it shows is closed.
    std::unique_ptr<TablesPage> page;

    void SetUp() override {
        book = MakeCurrentBook();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"book.dvb"))));
        // The fiscal year starts in April and a closing day of 0 ends the months at month end.
        // These settings give the twelve-month layout April to March and the month combo's order.
        book->GetViewSettings().fiscalStartMonth = 4;
        book->GetViewSettings().closingDay = 0;
        cash = book->Accounts().Accounts()[0];
        bank = book->Accounts().Accounts()[1];
        book->SetCurrentDate(PackDate(2024, 5, 15));
        Add(PackDate(2024, 4, 20), kFood, 500, cash);
        Add(PackDate(2024, 5, 3), kFood, 1200, cash, 3);
        Add(PackDate(2024, 5, 10), kSalary, 300000, cash);
        Add(PackDate(2024, 5, 12), kFood, 800, bank);
        // The transfer is entered on the bank with the cash account's own item. The bank shows it
        // as money out to cash, and cash shows it as ［入金］ money in from the bank.
        Add(PackDate(2024, 5, 20), book->Accounts().GetAccountBody(cash->id)->itemId, 10000, bank);
        Add(PackDate(2024, 6, 1), kFood, 100, cash);
        // The page is built after all entries exist, then given the book, shown and entered.
        page = std::make_unique<TablesPage>();
        page->resize(1100, 500);
        page->SetBook(book);
        page->show();
        page->Enter();
    }
    void TearDown() override {
        page.reset();
        // The page is gone before this, so nothing shown still reads the closed book.
        book->Close();
        DeleteCurrentBook();
    }

    // Uses EXPECT rather than ASSERT so it can return the entry; a failed AddEntry gives nullptr.
    // With no shop, shopId is 0.
    M_TAG* Add(PackedDate date, std::int32_t item, std::int32_t amount, M_TAG* account,
               std::int32_t quantity = 1, const M_TAG* shop = nullptr,
               std::u16string_view memo = u"") {
        DvData body = test::UserEntryBody(date, item, account->id, amount, quantity);
        body.shopId = shop != nullptr ? shop->id : 0;
        M_TAG* entry = book->Ledger().AddEntry(nullptr, body, memo, true);
        EXPECT_NE(entry, nullptr);
        return entry;
    }

    QTableView* Grid() { return test::Control<QTableView>(*page, "ListGrid"); }
    QString Cell(int row, int col) { return Grid()->model()->index(row, col).data().toString(); }
    // Date, category, item, in, out and balance of each row.
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        for (int r = 0; r < Grid()->model()->rowCount(); ++r)
            rows.push_back(
                {Cell(r, 1), Cell(r, 2), Cell(r, 3), Cell(r, 4), Cell(r, 5), Cell(r, 6)});
        return rows;
    }
    void Click(const char* name) {
        QTest::mouseClick(test::Control<QToolButton>(*page, name), Qt::LeftButton);
    }
    // Clicks the header viewport 5 px inside the section's left edge, halfway down, so the
    // header's own click handling sorts the list.
    void ClickHeader(int column) {
        QHeaderView* header = Grid()->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    // A real click at the item's centre, so the page reacts as it does to a user, rather than
    // through setCurrentRow.
    void ChooseBoxRow(int row) {
        auto* box = test::Control<QListWidget>(*page, "ListSelBox");
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                          box->visualItemRect(box->item(row)).center());
    }
    SummaryGrid* View() { return test::Control<SummaryGrid>(*page, "ViewGrid"); }
    // The texts of a summary row from column 1 on.
    std::vector<QString> ViewRow(int row) {
        std::vector<QString> cells;
        for (int c = 1; c < View()->ColCount(); ++c)
            cells.push_back(View()->Text(c, row));
        return cells;
    }
    // Searches from kFirstCategoryRow on and returns -1 when no row has the label; callers assert
    // a positive row.
    int ViewRowOf(const QString& label) {
        for (int r = SummaryTable::kFirstCategoryRow; r < View()->RowCount(); ++r)
            if (View()->Text(0, r) == label)
                return r;
        return -1;
    }
    // Clicks a cell where it is drawn: the fixed panes lie over the grid.
    void ClickViewCell(int col, int row, bool twice = false) {
        View()->SetTopRow(row);
        if (col > 0)
            View()->SetLeftCol(col);
        const QPoint at = View()->CellRect(col, row).center();
        QWidget* target = View()->childAt(at);
        if (target == nullptr)
            target = View()->viewport();
        const QPoint local = target->mapFrom(View(), at);
        if (twice)
            QTest::mouseDClick(target, Qt::LeftButton, {}, local);
        else
            QTest::mouseClick(target, Qt::LeftButton, {}, local);
    }
    QString Category(std::int32_t item) {
        // AncestorText(3) of the item, the category text the ledger and summary rows are compared
        // with.
        return QString::fromStdU16String(book->ItemTree().FindById(item)->AncestorText(3).Str());
    }
};

TEST_F(TablesPageTest, AccountLedgerShowsTheMonthWithRunningBalances) {
    // The page opens on the account list with the first account, cash, chosen.
    EXPECT_EQ(page->CurrentMode(), TablesPage::kAccountMode);
    EXPECT_EQ(test::Control<QListWidget>(*page, "ListSelBox")->count(),
              book->Accounts().AccountCount());
    EXPECT_EQ(test::Control<QLabel>(*page, "PnlListTitle")->text(), QStringLiteral("現金支払"));
    // May only: 05/03's balance of -1,700 already includes April's -500, and the bank's 05/12
    // purchase does not appear.
    const std::vector<Row> expected{
        {"05/03", Category(kFood), "食料品　×3", "", "1,200 ", "-1,700 "},
        {"05/10", Category(kSalary), "給与", "300,000 ", "", "298,300 "},
        {"05/20", "［入金］", "メインの金融機関から", "10,000 ", "", "308,300 "},
    };
    EXPECT_EQ(Rows(), expected);
    // In 300,000 + 10,000 = 310,000, out 1,200, difference 310,000 − 1,200 = +308,800.
    EXPECT_EQ(test::Control<QLabel>(*page, "PnlTotal")->text(),
              QStringLiteral("　　　入金合計：310,000　　出金合計：1,200　　差額：+308,800"));
    EXPECT_EQ(Grid()->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("残高"));
}

// Pixels of a cell of the list painted in about the colour (text is smoothed).
int PixelsOf(const QImage& shot, const QRect& cell, const QColor& color) {
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor p = shot.pixelColor(x, y);
            n += std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
                             std::abs(p.blue() - color.blue()) <
                         30
                     ? 1
                     : 0;
        }
    return n;
}

TEST_F(TablesPageTest, ASelectedRowTakesTheSchemesSelectionColours) {
    const ColorScheme& scheme = FixedColorScheme(0);
    book->GetViewSettings().colorScheme = 0;
    // The fixed scheme 0 is applied explicitly, so the expected colours come from a known scheme.
    page->ApplyAppearance(scheme, page->font());
    auto* model = static_cast<LedgerModel*>(Grid()->model());
    // Row 0, the 05/03 entry, is marked as an estimate, which should keep its own text colour when
    // selected.
    model->EntryAt(0)->SetFlag(kTagEstimate, true);
    const QColor selectedBack = ColorFromTColor(scheme[kSchemeSelectedBack]);
    struct Case {
        int row;
        TColor text;
    };
    // A plain entry in the scheme's selected text, an estimate in its own colour.
    for (const Case c : {Case{1, scheme[kSchemeSelectedText]}, Case{0, 0x7201B9}}) {
        SCOPED_TRACE(c.row);
        Grid()->setCurrentIndex(model->index(c.row, 0));
        const QImage shot = Grid()->viewport()->grab().toImage();
        const QRect memo = Grid()->visualRect(model->index(c.row, 8));
        // The memo column of these rows is empty, so a pixel 3 px inside its left edge shows only
        // the selection background.
        EXPECT_EQ(shot.pixelColor(memo.left() + 3, memo.center().y()), selectedBack);
        EXPECT_GT(
            PixelsOf(shot, Grid()->visualRect(model->index(c.row, 3)), ColorFromTColor(c.text)), 0);
    }
}

TEST_F(TablesPageTest, TheBankShowsItsOwnPurchaseAndTheTransferOut) {
    // Row 1 of the box is the bank. Its balance runs -800, then -800 − 10,000 = -10,800.
    ChooseBoxRow(1);
    const std::vector<Row> expected{
        {"05/12", Category(kFood), "食料品", "", "800 ", "-800 "},
        {"05/20", "［出金］", "現金支払へ", "", "10,000 ", "-10,800 "},
    };
    EXPECT_EQ(Rows(), expected);
}

// The account cash book gathers the ledger of every account for its pages,
// the preview as the print: the transfer's other account classes it its own
// way. The list on the page reads, sorts and exports its rows as before.
TEST_F(TablesPageTest, APrintPreviewAndAPrintLeaveTheShownLedgerAsItWas) {
    const std::vector<Row> shown = Rows();
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(shown[2],
              (Row{"05/20", "［入金］", "メインの金融機関から", "10,000 ", "", "308,300 "}));
    // Exported rows carry one more row than the list shows, and the transfer is at index 3. The
    // CSV bytes are kept to compare after printing.
    const std::vector<std::vector<std::u16string>> exported = LedgerListRows(*page);
    ASSERT_EQ(exported.size(), 4u);
    EXPECT_EQ(exported[3][2], u"［入金］");
    EXPECT_EQ(exported[3][3], u"メインの金融機関から");
    EXPECT_EQ(exported[3][4], u"10,000 ");
    EXPECT_EQ(exported[3][5], u"");
    const std::string csv = CsvTableBytes(exported);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdU16String(dir.File(u"report.pdf")));
    PrintLayout layout;
    InitPrintLayout(layout);
    const std::optional<Report> report = page->PrintedReport();
    ASSERT_TRUE(report.has_value());
    ASSERT_EQ(report->title, u"口座別出納簿");
    int paints = 0;
    // Wraps the report's painter to count calls, so the test knows the preview and the print
    // really painted.
    const Report watched{report->title, [&](MCanvas& canvas) {
                             ++paints;
                             report->paint(canvas);
                         }};
    {
        // Scoped so that the preview is destroyed before the list is checked again.
        TPrnImageForm preview(watched, layout, printer);
        preview.resize(900, 700);
        preview.show();
        QApplication::processEvents();
        preview.close();
    }
    ASSERT_GT(paints, 0);
    EXPECT_EQ(Rows(), shown);
    EXPECT_EQ(LedgerListRows(*page), exported);
    EXPECT_EQ(CsvTableBytes(LedgerListRows(*page)), csv);

    // Sorted by amount, through a print into a PDF file.
    ClickHeader(5);
    const std::vector<Row> sorted = Rows();
    const std::vector<std::vector<std::u16string>> sortedExport = LedgerListRows(*page);
    ASSERT_EQ(sorted[1], (Row{"05/20", "［入金］", "メインの金融機関から", "10,000 ", "", "-- "}));
    paints = 0;
    // Prints into the PDF file set on the printer above.
    ASSERT_EQ(PrintReport(printer, layout, watched), PrintOutcome::Printed);
    ASSERT_GT(paints, 0);
    EXPECT_EQ(Rows(), sorted);
    EXPECT_EQ(LedgerListRows(*page), sortedExport);
}

TEST_F(TablesPageTest, SortingByAmountHidesBalancesAndTheBalanceHeaderRestoresBookOrder) {
    // Each balance shows "-- " while the list is not in book order.
    ClickHeader(5);
    // The signed amounts, smallest first: 1,200 < 10,000 < 300,000.
    EXPECT_EQ(Cell(0, 3), "食料品　×3");
    EXPECT_EQ(Cell(1, 1), "05/20");
    EXPECT_EQ(Cell(2, 3), "給与");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Cell(r, 6), "-- ");
    // A second click on the same header reverses the order, so salary comes first.
    ClickHeader(5);
    EXPECT_EQ(Cell(0, 3), "給与");
    ClickHeader(1); // the date: newest first
    EXPECT_EQ(Cell(0, 1), "05/20");
    EXPECT_EQ(Cell(2, 1), "05/03");
    // The balance header puts the rows back in book order and brings the balances back.
    ClickHeader(6);
    EXPECT_EQ(Cell(0, 1), "05/03");
    EXPECT_EQ(Cell(2, 6), "308,300 ");
}

TEST_F(TablesPageTest, LedgerColumnsFitTheirNumbersAndNamesInFull) {
    // A balance far below zero and a long shop name.
    const M_TAG* shop =
        book->Shops().CreateShopOrTag(RecordKind::Shop, u"北海道札幌市中央区大通西の大きな店");
    // Six entries of 1,987,654,321 on one day make the running balance's text many digits wide in
    // the year view.
    for (int i = 0; i < 6; ++i)
        Add(PackDate(2024, 5, 14), kFood, 1'987'654'321, cash, 1, shop);
    Click("BtnViewYear");
    const QFontMetrics metrics = Grid()->fontMetrics();
    // Every number and name column must be at least as wide as its widest text; item and memo only
    // need some width.
    for (int r = 0; r < Grid()->model()->rowCount(); ++r)
        for (const int column : {2, 4, 5, 6, 7})
            EXPECT_LE(metrics.horizontalAdvance(Cell(r, column)), Grid()->columnWidth(column))
                << "row " << r << " column " << column << ": " << Cell(r, column).toStdString();
    EXPECT_GT(Grid()->columnWidth(3), 0);
    EXPECT_GT(Grid()->columnWidth(8), 0);
}

TEST_F(TablesPageTest, AtTheLargeFontItemsAndMemosAreShownInFullAndTheListScrolls) {
    M_TAG* entry = Add(PackDate(2024, 5, 14), kFood, 2480, cash, 1, nullptr,
                       u"駅前のスーパーの特売で一週間分の野菜と肉をまとめ買い");
    ASSERT_NE(entry, nullptr);
    // The account, shop and category of a found entry stand whole beside it.
    M_TAG* savings = book->Accounts().CreateAccount(u"ゆうちょ銀行の定期預金口座",
                                                    RecordKind::BankAccount, 0, nullptr, nullptr);
    ASSERT_NE(savings, nullptr);
    const M_TAG* shop =
        book->Shops().CreateShopOrTag(RecordKind::Shop, u"ホームセンター大和駅前店");
    M_TAG* onSavings = Add(PackDate(2024, 5, 14), kFood, 980, savings, 1, shop, u"まとめ買い");
    ASSERT_NE(onSavings, nullptr);
    ListTbl& found = book->Ledger().NewSearchList(u"まとめ買い");
    found.Add(entry);
    found.Add(onSavings);
    QFont large = page->font();
    // Point size 12 is the large setting.
    large.setPointSize(12); // 大
    page->ApplyAppearance(CurrentColorScheme(), large);
    for (const char* mode : {"BtnViewYear", "BtnFind"}) {
        Click(mode);
        // Box row 1 is the kept search list; row 0 is this month's entries.
        if (std::string(mode) == "BtnFind")
            ChooseBoxRow(1);
        ASSERT_GT(Grid()->model()->rowCount(), 0) << mode;
        const QFontMetrics metrics = Grid()->fontMetrics();
        for (int r = 0; r < Grid()->model()->rowCount(); ++r)
            for (const int column : {2, 3, 4, 5, 6, 7, 8})
                EXPECT_LE(metrics.horizontalAdvance(Cell(r, column)), Grid()->columnWidth(column))
                    << mode << " row " << r << " column " << column << ": "
                    << Cell(r, column).toStdString();
        // The columns fit their texts in full, so the list is wider than the page and must scroll
        // sideways.
        EXPECT_GT(Grid()->horizontalScrollBar()->maximum(), 0) << mode;
    }
}

// The list's columns are laid out as the page first shows, before any list
// is shown in it, and again after it is emptied.
TEST_F(TablesPageTest, ColumnsAreLaidOutBeforeAnyListAndAfterTheBookIsGone) {
    // Shown before it has a book and resized after, so its columns are laid out both without a
    // list and with one.
    TablesPage fresh;
    fresh.resize(900, 500);
    fresh.show();
    QCoreApplication::processEvents();
    fresh.SetBook(book);
    fresh.resize(1000, 500);
    QCoreApplication::processEvents();
    EXPECT_GT(test::Control<QTableView>(fresh, "ListGrid")->columnWidth(6), 0);
    // The test's own page loses its book and is resized; it must lay out with nothing to show.
    page->SetBook(nullptr);
    page->resize(1200, 500);
    QCoreApplication::processEvents();
}

TEST_F(TablesPageTest, MonthSteppingStaysInsideTheFiscalYear) {
    auto* combo = test::Control<QComboBox>(*page, "ComboViewMonth");
    // Item 0 is blank and stands for the whole year; items 1 to 12 run April to March because the
    // fiscal year starts in April.
    ASSERT_EQ(combo->count(), 13);
    EXPECT_EQ(combo->itemText(0), " ");
    EXPECT_EQ(combo->itemText(1), "4月");
    EXPECT_EQ(combo->itemText(12), "3月");
    EXPECT_EQ(combo->currentText(), "5月");

    Click("SpBtnNextMonth");
    EXPECT_EQ(Rows(),
              (std::vector<Row>{{"06/01", Category(kFood), "食料品", "", "100 ", "308,200 "}}));
    // Only one entry goes past May, 06/01 100 out: 308,300 − 100 = 308,200, which July shows as a
    // lone carried-over row.
    Click("SpBtnNextMonth"); // July holds nothing: the carried-over balance
    EXPECT_EQ(Rows(), (std::vector<Row>{{"", "", "繰越残高", "", "", "308,200 "}}));
    Click("SpBtnLastMonth");
    Click("SpBtnLastMonth");
    // Three steps back from July: June, May, April.
    Click("SpBtnLastMonth");
    EXPECT_EQ(combo->currentText(), "4月");
    EXPECT_EQ(Cell(0, 1), "04/20");
    Click("SpBtnLastMonth"); // never back to the year row
    EXPECT_EQ(combo->currentText(), "4月");
    EXPECT_EQ(Cell(0, 1), "04/20");
}

TEST_F(TablesPageTest, TheMonthViewOpensOnTheMonthTheUserIsOn) {
    // The page opens on the year, its list on the fiscal year's first entry.
    page->ShowSpan(false);
    page->Enter();
    auto* combo = test::Control<QComboBox>(*page, "ComboViewMonth");
    ASSERT_EQ(Cell(Grid()->currentIndex().row(), 1), "04/20");
    // The month view opens on May, the book's current date.
    Click("BtnViewMonth");
    EXPECT_EQ(combo->currentText(), "5月");
    // A row chosen in the year view opens its own month.
    Click("BtnViewYear");
    // Picks the 04/20 row, so the month view opens on April.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                      Grid()->visualRect(Grid()->model()->index(0, 3)).center());
    Click("BtnViewMonth");
    EXPECT_EQ(combo->currentText(), "4月");
}

TEST_F(TablesPageTest, TheYearViewShowsTheWholeFiscalYearAndANewEntryAppears) {
    Click("BtnViewYear");
    EXPECT_EQ(test::Control<QComboBox>(*page, "ComboViewMonth")->currentIndex(), 0);
    // The cash entries of the year: 04/20, 05/03, 05/10, 05/20 and 06/01.
    EXPECT_EQ(Grid()->model()->rowCount(), 5);
    EXPECT_EQ(Cell(4, 6), "308,200 ");
    Add(PackDate(2024, 7, 1), kFood, 200, cash);
    EXPECT_EQ(Grid()->model()->rowCount(), 6);
    // The new entry appears without any call on the page: 308,200 − 200 = 308,000.
    EXPECT_EQ(Cell(5, 6), "308,000 ");
}

TEST_F(TablesPageTest, CategoryModeGathersEveryAccountsEntriesOfTheCategory) {
    Click("BtnItemList");
    auto* box = test::Control<QListWidget>(*page, "ListSelBox");
    const auto rows = box->findItems(Category(kFood), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    ChooseBoxRow(box->row(rows[0]));
    // In category mode column 6 names each row's account, so the bank's row reads メインの金融機関.
    EXPECT_EQ(Grid()->model()->rowCount(), 2); // May: cash 1,200 and the bank's 800
    EXPECT_EQ(Cell(1, 6), "メインの金融機関");
    EXPECT_EQ(Grid()->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("口座"));
}

TEST_F(TablesPageTest, TagModeWithoutTagsSaysNothingFits) {
    Click("BtnGroup");
    EXPECT_EQ(test::Control<QListWidget>(*page, "ListSelBox")->item(0)->text(), "全てのタグ");
    // A book without tags gets a box row for all tags and one placeholder row in the list.
    EXPECT_EQ(Cell(0, 3), "該当データなし");
}

// The search mode shows the results the book keeps, oldest first, with the
// year in the date and each entry's account; with none kept it searches
// this month's entries first.
TEST_F(TablesPageTest, TheSearchListShowsADaysEntriesInTheLedgersOrder) {
    Add(PackDate(2024, 5, 25), kFood, 111, cash);
    Add(PackDate(2024, 5, 25), kFood, 222, cash);
    Add(PackDate(2024, 5, 25), kFood, 333, cash);
    // Collects the amounts of the 05/25 rows in the order shown. Search rows carry the year, e.g.
    // "24/05/25", so the date is matched by its end.
    const auto dayOrder = [this] {
        std::vector<QString> amounts;
        for (int r = 0; r < Grid()->model()->rowCount(); ++r)
            if (Cell(r, 1).endsWith(QStringLiteral("05/25")))
                amounts.push_back(Cell(r, 5));
        return amounts;
    };
    // Enters the page again so the month list picks up the three new entries.
    page->Enter();
    const std::vector<QString> ledger = dayOrder();
    ASSERT_EQ(ledger.size(), 3u);
    Click("BtnFind"); // this month's entries, oldest first
    EXPECT_EQ(dayOrder(), ledger);
}

TEST_F(TablesPageTest, SearchModeShowsTheKeptResults) {
    Click("BtnFind");
    ASSERT_EQ(test::Control<QListWidget>(*page, "ListSelBox")->count(), 1);
    EXPECT_EQ(test::Control<QListWidget>(*page, "ListSelBox")->item(0)->text(), "今月");
    // This month's entries of every account: 05/03, 05/10, 05/12 and 05/20.
    EXPECT_EQ(Grid()->model()->rowCount(), 4);

    ListTbl& food = book->Ledger().NewSearchList(u"食料品");
    ListTbl& salary = book->Ledger().NewSearchList(u"給与");
    // Walks the shown cash ledger from its last entry back to entry 1, so each list receives its
    // entries newest first. The check that the oldest comes first then tests the mode's own
    // ordering.
    for (int i = book->Ledger().ShownLedger().Count(); i >= 1; --i) {
        M_TAG* entry = book->Ledger().ShownLedger().Get(i); // the cash ledger of May, newest first
        if (entry->kind == kFood)
            food.Add(entry);
        else if (entry->kind == kSalary)
            salary.Add(entry);
    }
    // Switching away and back rebuilds the box with the two new lists after 今月.
    Click("BtnList");
    Click("BtnFind");
    auto* box = test::Control<QListWidget>(*page, "ListSelBox");
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->item(1)->text(), "食料品");
    EXPECT_EQ(Grid()->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("口座"));
    EXPECT_EQ(Cell(0, 1), "24/05/03");
    EXPECT_EQ(Cell(0, 6), "現金支払");
    ChooseBoxRow(2);
    EXPECT_EQ(test::Control<QLabel>(*page, "PnlListTitle")->text(), "給与");
    EXPECT_EQ(Cell(0, 4), "300,000 ");
    EXPECT_EQ(Grid()->model()->rowCount(), 1);
}

// The twelve-month table of the hand-worked book: totals, budgets and the
// accounts' closing balances month by month.
TEST_F(TablesPageTest, TwelveMonthTableAgreesWithTheEntries) {
    DvData budget;
    // A budget entry on day 0 of May, with no account, giving food a budget of 1,500.
    budget.date = PackDate(2024, 5, 0);
    budget.itemId = kFood;
    budget.amount = 1500;
    ASSERT_NE(book->Ledger().AddEntry(nullptr, budget, u"", true), nullptr);
    Click("SpBtn13");
    ASSERT_TRUE(View()->isVisible());
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_EQ(page->ActiveGrid(), View());
    EXPECT_TRUE(test::Control<QLabel>(*page, "TblPanel")->text().startsWith("  集計期間："));
    // Label, twelve months from April, then the year total, budget and difference columns.
    ASSERT_EQ(View()->ColCount(), 16);
    EXPECT_EQ(View()->Text(13, 0), "年実績計");
    const QString e = " ";
    const std::vector<QString> income{e, "300,000 ", e, e, e,          e, e,     e,
                                      e, e,          e, e, "300,000 ", e, "--  "};
    EXPECT_EQ(ViewRow(1), income);
    // April 500; May 1,200 + 800 = 2,000; June 100; total 2,600 against a budget of 1,500, over by
    // 1,100.
    const std::vector<QString> expense{"500 ", "2,000 ", "100 ", e, e,        e,        e,        e,
                                       e,      e,        e,      e, "2,600 ", "1,500 ", "△1,100 "};
    EXPECT_EQ(ViewRow(2), expense);
    // The transfer between the two accounts moves no savings.
    EXPECT_EQ(View()->Text(2, 3), "298,000 ");
    const int accounts = ViewRowOf("口座残高");
    ASSERT_GT(accounts, 0);
    const QString june = "297,400 ";
    // April: cash -500, bank 0. May: cash 308,300 + bank -10,800 = 297,500. June: 297,500 − 100 =
    // 297,400, carried to March. The year column stays blank.
    const std::vector<QString> balances{"-500 ", "297,500 ", june, june, june, june, june,  june,
                                        june,    june,       june, june, june, e,    "--  "};
    EXPECT_EQ(ViewRow(accounts), balances);
}

TEST_F(TablesPageTest, ClickingACategoryOpensItsItemsAndTheCategoryListFollows) {
    Click("SpBtn12");
    EXPECT_EQ(View()->ColCount(), 10);
    const int food = ViewRowOf(Category(kFood));
    ASSERT_GT(food, 0);
    const int rows = View()->RowCount();
    // Clicking a category's label opens one row per item; food has only the one item used here.
    ClickViewCell(0, food);
    ASSERT_EQ(View()->RowCount(), rows + 1);
    EXPECT_EQ(View()->Text(0, food + 1), "食料品");
    EXPECT_EQ(View()->Text(2, food + 1), "2,000 ");
    // The category row is current after the click, so Return closes it again.
    QTest::keyClick(View(), Qt::Key_Return); // the category's row is current: closes it
    EXPECT_EQ(View()->RowCount(), rows);
    Click("BtnItemList");
    // The ledger's category list opens on the category last clicked in the table; its May rows are
    // cash 1,200 and bank 800.
    EXPECT_EQ(test::Control<QListWidget>(*page, "ListSelBox")->currentItem()->text(),
              Category(kFood));
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(TablesPageTest, DailyTableShowsTheDaysAndADoubleClickOpensTheDay) {
    Click("SpBtn11");
    // One column per day from 1 to 31, plus four others.
    ASSERT_EQ(View()->ColCount(), 31 + 4);
    EXPECT_EQ(View()->Text(12, 0),
              QString::fromStdU16String(FormatDate(PackDate(2024, 5, 12), u"DJ")));
    EXPECT_EQ(View()->Text(3, 2), "1,200 ");
    EXPECT_EQ(View()->Text(12, 2), "800 ");
    // Column 32 is the month's total for food: 1,200 + 800 = 2,000.
    EXPECT_EQ(View()->Text(32, 2), "2,000 ");
    QSignalSpy opened(page.get(), &TablesPage::dailyEntryRequested);
    const int food = ViewRowOf(Category(kFood));
    ClickViewCell(12, food, true);
    EXPECT_EQ(opened.count(), 1);
    // The double click on day 12 also moves the book's current date to that day.
    EXPECT_EQ(book->CurrentDate(), PackDate(2024, 5, 12));
}

// The bank's ledger of a year on a generated book of 20,000 entries.
// The new book's own shops and groups, and a group 近所 holding the shop
// 駅前店 and the shop 角の八百屋 in no group, each with one entry in May.
class TablesPageShopTest : public TablesPageTest {
protected:
    M_TAG* station = nullptr;
    M_TAG* corner = nullptr;

    // The group is made first so the station shop can be put into it. BuildShopArray runs after
    // each change to the shops. The two May entries, 300 and 400, are each made on their own day.
    void SetUp() override {
        TablesPageTest::SetUp();
        M_TAG* group = Group(u"近所");
        station = book->Shops().CreateShopOrTag(RecordKind::Shop, u"駅前店");
        corner = book->Shops().CreateShopOrTag(RecordKind::Shop, u"角の八百屋");
        SetShopGroup(*book, station, GroupNumberOf(ReadFullBody(group)));
        book->Shops().BuildShopArray();
        Add(PackDate(2024, 5, 5), kFood, 300, cash, 1, station);
        Add(PackDate(2024, 5, 6), kFood, 400, cash, 1, corner);
        Click("BtnShopList");
    }
    M_TAG* Group(std::u16string_view name) {
        M_TAG* group = book->Shops().CreateShopOrTag(BookShops::kShopGroupKind, name);
        book->Shops().BuildShopArray();
        return group;
    }
    QComboBox* Groups() { return test::Control<QComboBox>(*page, "CmbShopGroup"); }
    QListWidget* Box() { return test::Control<QListWidget>(*page, "ListSelBox"); }
    // Each box row's text, with "  " before an indented one.
    std::vector<QString> BoxRows() {
        std::vector<QString> rows;
        for (int i = 0; i < Box()->count(); ++i) {
            const QModelIndex index = Box()->model()->index(i, 0);
            // Qt::UserRole + 1 carries the flag for a row indented under its group.
            const bool indented = index.data(Qt::UserRole + 1).toBool();
            rows.push_back((indented ? "  " : "") + index.data().toString());
        }
        return rows;
    }
    // True only when exactly one box row has this text, so a duplicate also counts as failing.
    bool BoxHas(const QString& row) { return std::ranges::count(BoxRows(), row) == 1; }
    // Steps down the group box with the keys to the row.
    void ChooseGroup(const QString& name) {
        // Keys are used so the combo's change is handled as a user's. The loop stops at the last
        // item, and the test fails if the name is never reached.
        Groups()->setFocus();
        while (Groups()->currentText() != name && Groups()->currentIndex() + 1 < Groups()->count())
            QTest::keyClick(Groups(), Qt::Key_Down);
        ASSERT_EQ(Groups()->currentText(), name);
    }
};

TEST_F(TablesPageShopTest, TheGroupBoxNarrowsTheShopsToAGroupOrToTheShopsInNoGroup) {
    ASSERT_TRUE(Groups()->isVisible());
    EXPECT_EQ(Groups()->itemText(0), "-- すべてのお店 --");
    EXPECT_EQ(Groups()->itemText(Groups()->count() - 1), "** 未分類のお店 **");
    EXPECT_EQ(Groups()->currentIndex(), 0);
    EXPECT_TRUE(BoxHas("駅前店") && BoxHas("角の八百屋"));
    EXPECT_FALSE(BoxHas("近所"));

    ChooseGroup("近所"); // the group first, its shops indented below
    // The group's row first, its shop indented below and chosen. Only the 05/05 entry of 300
    // belongs to that shop.
    EXPECT_EQ(BoxRows(), (std::vector<QString>{"近所", "  駅前店"}));
    EXPECT_EQ(Box()->currentRow(), 1);
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 1), "05/05");
    EXPECT_EQ(Cell(0, 5), "300 ");
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/tables-shops.png")));

    // The last combo item lists the shops in no group, so the station shop is absent.
    ChooseGroup("** 未分類のお店 **");
    EXPECT_TRUE(BoxHas("角の八百屋"));
    EXPECT_FALSE(BoxHas("駅前店") || BoxHas("  駅前店"));
    ChooseBoxRow(Box()->row(Box()->findItems("角の八百屋", Qt::MatchExactly).value(0)));
    EXPECT_EQ(Cell(0, 5), "400 ");

    // The group combo belongs to the shop list alone.
    Click("BtnList");
    EXPECT_FALSE(Groups()->isVisible());
}

TEST_F(TablesPageShopTest, ReturningToTheShopsOpensTheLastShopsGroup) {
    ChooseGroup("近所");
    Click("BtnList");
    Click("BtnShopList");
    // Returning to the shops restores the last group and the chosen row.
    EXPECT_EQ(Groups()->currentText(), "近所");
    EXPECT_EQ(BoxRows(), (std::vector<QString>{"近所", "  駅前店"}));
    EXPECT_EQ(Box()->currentRow(), 1);
}

TEST_F(TablesPageShopTest, AGroupWithoutShopsOffersOnlyItsOwnRow) {
    Group(u"空の店");
    Click("BtnList");
    Click("BtnShopList");
    ChooseGroup("空の店");
    EXPECT_EQ(BoxRows(), (std::vector<QString>{"空の店"}));
    // An empty group lists only itself, and the grid shows the placeholder row.
    EXPECT_EQ(Cell(0, 3), "該当データなし");
}

// A right press on an entry makes it current and opens the edit menu there,
// holding the window's commands in the order given.
TEST_F(TablesPageTest, ARightPressOnAnEntryOpensTheEditMenu) {
    QAction edit(QStringLiteral("編集"));
    QAction remove(QStringLiteral("削除"));
    // The nullptr between the actions becomes a separator in the menu.
    page->SetMenuActions({&edit, nullptr, &remove});
    auto* menu = test::Control<QMenu>(*page, "PopupMenuCal");
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0], &edit);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());

    const QPoint at = Grid()->visualRect(Grid()->model()->index(2, 3)).center();
    // Sent straight to the viewport at the centre of row 2's item cell, as a mouse right press
    // would be.
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(Grid()->viewport(), &press);
    EXPECT_EQ(Grid()->currentIndex().row(), 2);
    EXPECT_TRUE(menu->isVisible());
    // Closed so that no popup stays open after the test.
    menu->close();
}

TEST(TablesPageOnAGeneratedBook, ScreenshotOfTheYearLedger) {
    test::TempDir dir;
    test::Responder responder;
    const std::u16string path = dir.File(u"家計簿.dvb");
    // An empty string back from MakeBookFile means the 20,000-entry book was written.
    ASSERT_EQ(BookMaker::MakeBookFile(path, 20000), "");
    dzCARGO* book = MakeCurrentBook();
    ASSERT_EQ(book->Open(MString(path)), 1);
    ASSERT_TRUE(book->LoadBook());
    book->SetCurrentDate(PackDate(2024, 5, 1));
    {
        TablesPage page;
        page.resize(1280, 700);
        page.SetBook(book);
        page.show();
        page.Enter();
        auto* box = test::Control<QListWidget>(page, "ListSelBox");
        // At least two accounts, so box row 1 exists to click.
        ASSERT_GT(box->count(), 1);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                          box->visualItemRect(box->item(1)).center());
        QTest::mouseClick(test::Control<QToolButton>(page, "BtnViewYear"), Qt::LeftButton);
        EXPECT_GT(test::Control<QTableView>(page, "ListGrid")->model()->rowCount(), 10);
        const QString shot =
            QCoreApplication::applicationDirPath() + QStringLiteral("/tables-ledger.png");
        ASSERT_TRUE(page.grab().save(shot));
        // The twelve-month table with the accounts' balances opened.
        QTest::mouseClick(test::Control<QToolButton>(page, "SpBtn13"), Qt::LeftButton);
        auto* view = test::Control<SummaryGrid>(page, "ViewGrid");
        EXPECT_EQ(view->ColCount(), 16);
        for (int r = SummaryTable::kFirstCategoryRow; r < view->RowCount(); ++r) {
            if (view->Text(0, r) == QStringLiteral("口座残高")) {
                // Opens the balances row so the screenshot shows each account under it.
                view->ToggleCategoryRow(view->Table().NodeAt(r));
                break;
            }
        }
        // Column 13 is the year total, which the generated income row should fill.
        EXPECT_NE(view->Text(13, 1), QStringLiteral(" "));
        ASSERT_TRUE(page.grab().save(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/tables-year.png")));
        page.SetBook(nullptr);
    }
    book->Close();
    DeleteCurrentBook();
}

} // namespace
} // namespace zl
