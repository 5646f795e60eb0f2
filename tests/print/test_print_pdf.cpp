/*
 * Prints cash book reports to a PDF file and checks the result by reading the file back through
 * `PdfInfo` and `PageText`. The `PdfCashBookTest` fixture supplies the printer, the PDF path, the
 * layout, the book with its cash and bank accounts, and the `Add` and `Move` helpers that fill it.
 * Each test fills the book first, then prints through `Print` or calls `PrintReport` directly, and
 * only then inspects the file or the layout. The last test also passes a progress callback to
 * check what a stopped job leaves behind.
 */
#include "print/MCanvas.h"
#include "print/PrintJob.h"
#include "print/PrinterSetup.h"
#include "tests/print/CashBookFixture.h"
#include "tests/print/PdfSupport.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::kFood;
using test::kMay1;
using test::kSalary;
using test::PageText;
using test::PdfInfo;

class PrintPdfTest : public test::PdfCashBookTest {
protected:
    // Points the printer at the PDF path with this call's paper and orientation before printing,
    // so each case of a loop reaches the file with its own page setup.
    PrintOutcome Print(const Report& report, QPageSize::PageSizeId paper = QPageSize::A4,
                       QPageLayout::Orientation orientation = QPageLayout::Portrait) {
        test::UsePdf(printer, pdf, paper, orientation);
        return PrintReport(printer, layout, report);
    }
    // The page's lines that hold the text.
    static int CountLines(const QString& page, const QString& text) {
        // Counts every occurrence of the text on the page, which equals the number of lines
        // holding it only when it appears at most once per line.
        return static_cast<int>(page.count(text));
    }
};

// A4 at 1,200 dots per inch with 15 mm margins holds 52 rows of 10 points:
// the title lines and 47 entries on the first page, the rest on the second.
TEST_F(PrintPdfTest, LongDailyCashBookPrintsTwoCountedPages) {
    // Amounts run from 1,001 to 1,060, so an entry's number can be read from its amount, and only
    // the 60th entry has a memo.
    for (int i = 1; i <= 60; ++i)
        Add(kMay1, kFood, 1000 + i, cash, i == 60 ? u"最後" : u"");
    ASSERT_EQ(Print(DailyCashBookReport(book)), PrintOutcome::Printed);
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));

    const QString first = PageText(pdf, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("1/2ページ"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("■日別出納簿(2024年05月)")));
    EXPECT_TRUE(first.contains(QStringLiteral("2024年05月01日(水)")));
    EXPECT_TRUE(first.contains(QStringLiteral("1,047")));
    // Entry 47 is the last row that fits, so 1,048 must be the first amount on the next page.
    EXPECT_FALSE(first.contains(QStringLiteral("1,048")));

    const QString second = PageText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("2/2ページ"))) << second.toStdString();
    // The report title appears only on the first page, while the date heading and the column
    // header repeat on each page.
    EXPECT_FALSE(second.contains(QStringLiteral("■日別出納簿")));
    EXPECT_TRUE(second.contains(QStringLiteral("2024年05月01日(水)")));
    EXPECT_EQ(CountLines(second, QStringLiteral("番号")), 1);
    // The row number and the amount of entry 48 sit on one line, which shows that the numbering
    // continues across pages.
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("48 .*1,048 "))));
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("60 .*1,060 .*最後"))));
}

TEST_F(PrintPdfTest, AccountCashBookCarriesTheBalanceIntoTheMonth) {
    // An April expense lands before the printed month, so cash opens May at -800 and 1,200 more
    // brings it to -2,000.
    Add(PackDate(2024, 4, 30), kFood, 800, cash);
    Add(kMay1, kFood, 1200, cash, u"牛乳");
    Add(PackDate(2024, 5, 3), kSalary, 300000, bank);
    Move(PackDate(2024, 5, 3), 5000, cash, bank);
    ASSERT_EQ(Print(AccountCashBookReport(book, kMay1)), PrintOutcome::Printed);
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString page = PageText(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("1/1ページ")));
    EXPECT_TRUE(page.contains(QStringLiteral("■口座別出納簿(2024年05月)")));
    // The font draws "～" with the glyph the text tools read as a wave dash.
    EXPECT_TRUE(
        page.contains(QRegularExpression(QStringLiteral("現金支払\\(期間:24/05/01.24/05/31\\)"))));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("1,200 +-2,000 +牛乳"))));
    // The 5,000 moved out of cash takes the carried balance from -2,000 to -7,000.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("5,000 +-7,000"))));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("300,000 +300,000"))));
    EXPECT_TRUE(page.contains(
        QRegularExpression(QStringLiteral("\\(口座移動\\) +現金支払より +5,000 +305,000"))));
    EXPECT_TRUE(page.contains(QStringLiteral("該当データなし"))); // the card
}

// A tag and a memo print joined by a comma, and a tag with an empty memo prints alone.
TEST_F(PrintPdfTest, DailyCashBookPrintsTheTagInFrontOfTheMemo) {
    AddTagged(kMay1, kFood, 1200, cash, u"旅行", u"切符");
    AddTagged(kMay1, kFood, 800, cash, u"外食", u"");
    ASSERT_EQ(Print(DailyCashBookReport(book)), PrintOutcome::Printed);
    const QString page = PageText(pdf, 1);
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("1,200 +現金支払 +旅行,切符"))))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("800 +現金支払 +外食"))));
}

// A book with no entries still yields one numbered page with the no-data line.
TEST_F(PrintPdfTest, EmptyDayPrintsOnePageSayingSo) {
    ASSERT_EQ(Print(DailyCashBookReport(book)), PrintOutcome::Printed);
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString page = PageText(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("1/1ページ")));
    EXPECT_TRUE(page.contains(QStringLiteral("該当データなし")));
}

TEST_F(PrintPdfTest, PaperSizeAndOrientationReachThePdf) {
    struct Case {
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        double widthMm, heightMm;
    };
    for (const Case c : {Case{QPageSize::A4, QPageLayout::Portrait, 210, 297},
                         Case{QPageSize::A4, QPageLayout::Landscape, 297, 210},
                         Case{QPageSize::JisB5, QPageLayout::Portrait, 182, 257},
                         Case{QPageSize::JisB5, QPageLayout::Landscape, 257, 182}}) {
        SCOPED_TRACE(c.widthMm);
        ASSERT_EQ(Print(DailyCashBookReport(book), c.paper, c.orientation), PrintOutcome::Printed);
        // The field's first and third words are the width and the height in points, with a
        // separator between them. For example, A4 portrait expects about 210 × 72 / 25.4 ≈ 595.3.
        const QStringList size = PdfInfo(pdf, QStringLiteral("Page size")).split(u' ');
        ASSERT_GE(size.size(), 3);
        EXPECT_NEAR(size[0].toDouble(), c.widthMm * 72 / 25.4, 1.0);
        EXPECT_NEAR(size[2].toDouble(), c.heightMm * 72 / 25.4, 1.0);
        // Qt sizes its paper in whole points.
        EXPECT_NEAR(layout.paperWidth, c.widthMm * 10, 3);
        EXPECT_NEAR(layout.paperHeight, c.heightMm * 10, 3);
        EXPECT_TRUE(PageText(pdf, 1).contains(QStringLiteral("該当データなし")));
    }
}

TEST_F(PrintPdfTest, UnwritablePdfIsToldWithItsPath) {
    // A folder that does not exist makes the file impossible to open.
    test::UsePdf(printer, QStringLiteral("/nonexistent-folder/report.pdf"), QPageSize::A4);
    const PrintOutcome outcome = PrintReport(printer, layout, DailyCashBookReport(book));
    EXPECT_EQ(outcome, PrintOutcome::CannotStart);
    const std::u16string text = PrintOutcomeText(outcome, printer);
    EXPECT_NE(text.find(u"PDFファイルを書き込めません"), std::u16string::npos);
    EXPECT_NE(text.find(u"/nonexistent-folder/report.pdf"), std::u16string::npos);
    // A job that cannot start leaves no report canvas behind.
    EXPECT_EQ(ReportCanvas().Canvas(), nullptr);
}

// A job stopped before a page leaves the file that was there as it was and
// nothing beside it; a job let run is told of every page.
TEST_F(PrintPdfTest, StoppedPrintLeavesTheFileAsItWas) {
    // Two hundred entries yield at least four pages, which `ASSERT_GE(pages, 4)` relies on so that
    // stopping before page 2 still stops mid-job.
    for (int i = 1; i <= 200; ++i)
        Add(kMay1, kFood, 1000 + i, cash);
    struct Case {
        int stopBefore; // the page the progress refuses; -1: none
        PrintOutcome outcome;
    };
    for (const Case c : {Case{0, PrintOutcome::Aborted}, Case{2, PrintOutcome::Aborted},
                         Case{-1, PrintOutcome::Printed}}) {
        {
            // Writes known content first, so the stopped cases can prove the file was left
            // untouched.
            QFile old(pdf);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("the earlier report");
        }
        std::vector<std::int64_t> told;
        std::int64_t pages = 0;
        const ProgressCallback progress = [&](std::int64_t done, std::int64_t total) {
            pages = total;
            told.push_back(done);
            // Refusing the page whose number equals `stopBefore` stops the job. With -1 nothing is
            // ever refused.
            return done != c.stopBefore;
        };
        EXPECT_EQ(PrintReport(printer, layout, DailyCashBookReport(book), progress), c.outcome)
            << "stop before " << c.stopBefore;
        ASSERT_GE(pages, 4);
        EXPECT_EQ(printer.outputFileName(), pdf);
        // No sibling file ending in `.part` may remain, whether the job stopped or ran to the end.
        EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
        if (c.outcome == PrintOutcome::Aborted) {
            QFile kept(pdf);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("the earlier report"));
            // The refused page is the last one reported, so the job asks nothing more after a
            // refusal.
            EXPECT_EQ(told.back(), c.stopBefore);
        } else {
            EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QString::number(pages));
            // A full run reports once per page, each time with the count of pages already done,
            // from 0 up to pages - 1.
            ASSERT_EQ(told.size(), static_cast<std::size_t>(pages));
            for (std::size_t page = 0; page < told.size(); ++page)
                EXPECT_EQ(told[page], static_cast<std::int64_t>(page));
        }
    }
}

} // namespace
} // namespace zl
