/*
 * Checks the print path from its settings to its output: the preview's page-box arithmetic, the
 * settings dialog's margin limits and their effect on the printed PDF, the preview's painting,
 * zoom and paging against a real print, printing from the preview through the print dialog, and
 * cancelling a long job part-way. The fixture supplies a cash book, a layout and a printer that
 * writes a PDF. Each check reads that PDF back through pdftotext-based helpers; when the preview's
 * text is compared, its page box is first rendered into a PDF of its own. Modal dialogs are driven
 * by queued steps, and messages are answered by the responder.
 */
#include "print/MCanvas.h"
#include "print/PrinterSetup.h"
#include "tests/print/CashBookFixture.h"
#include "tests/print/PdfSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "ui/dialogs/PrintJob.h"
#include "ui/dialogs/PrintPreview.h"
#include "ui/dialogs/PrintSettingsDialog.h"
#include "ui/widgets/JobProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::kFood;
using test::kMay1;

// Each case gives a client area, the page's physical height and width, and a zoom. For A4 portrait
// in 1000×700, the height is 658 (0.94 of 700) and the width is 658 × 9917 / 14033 = 465; zoom 2
// doubles both. A 100×100 client still gets a page 300 high (212 wide), or 400 wide (282 high) for
// landscape. A zero page is treated as A4 portrait.
TEST(PreviewPageSizeTest, FillsTheClientAreaByTheShapeOfThePage) {
    struct Case {
        int clientWidth, clientHeight, physicalHeight, physicalWidth, zoom;
        QSize expected;
    };
    // clang-format off
    for (const Case c : {
             Case{1000, 700, 14033, 9917, 1, {465, 658}},   // A4 portrait
             Case{1000, 700, 14033, 9917, 2, {930, 1316}},
             Case{100, 100, 14033, 9917, 1, {212, 300}},    // at least 300 high
             Case{1000, 700, 9917, 14033, 1, {900, 636}},   // landscape
             Case{100, 100, 9917, 14033, 1, {400, 282}},    // at least 400 wide
             Case{1000, 700, 0, 0, 1, {465, 658}},          // no page: A4
         }) {
        // clang-format on
        EXPECT_EQ(PreviewPageSize(c.clientWidth, c.clientHeight, c.physicalHeight, c.physicalWidth,
                                  c.zoom),
                  c.expected)
            << c.clientWidth << "x" << c.clientHeight << " zoom " << c.zoom;
    }
}

class PrintDialogsTest : public test::PdfCashBookTest {
protected:
    // The left edge, in points, of the first word pdftotext finds on page 1.
    double FirstWordLeft() {
        // Asks pdftotext for the word boxes of page 1 on its standard output and parses the first
        // xMin attribute. The offset 6 skips the attribute name, equals sign and opening quote,
        // and the number runs to the next quote. Returns -1 when no word is found.
        const QString html =
            test::RunTool(QStringLiteral("pdftotext"),
                          {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                           QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        const int at = html.indexOf(QStringLiteral("xMin=\""));
        return at < 0 ? -1 : html.mid(at + 6, html.indexOf(u'"', at + 6) - at - 6).toDouble();
    }
};

TEST_F(PrintDialogsTest, SettingsShowThePrinterAndClampTheMargins) {
    TSetPrintForm form(layout, printer);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" 印刷設定"));
    // With the fixture's printer, the dialog reports 1200 dpi and an A4 printable area. It limits
    // the top margin to 0–74 mm and the left margin to 0–52 mm, and the top starts at 15.
    EXPECT_EQ(test::Control<QLabel>(form, "Dpi")->text(), QStringLiteral("解像度 : 1200 (dpi)"));
    EXPECT_EQ(test::Control<QLabel>(form, "PrintRange")->text(),
              QStringLiteral("印刷可能範囲：297(縦)×210(横) mm"));
    EXPECT_EQ(test::Control<QLabel>(form, "LabelTopMargin")->text(),
              QStringLiteral("(  0 ～ 74 )"));
    EXPECT_EQ(test::Control<QLabel>(form, "LabelLeftMargin")->text(),
              QStringLiteral("(  0 ～ 52 )"));
    EXPECT_EQ(test::Control<QSpinBox>(form, "EditTop")->value(), 15);

    // A margin beyond the range becomes the largest when the edit is left.
    test::Control<QSpinBox>(form, "EditTop")->selectAll();
    QTest::keyClicks(test::Control<QSpinBox>(form, "EditTop"), QStringLiteral("80"));
    QTest::keyClick(test::Control<QSpinBox>(form, "EditTop"), Qt::Key_Return);
    // Typing 80 and pressing Return clamps the top margin to 74, its largest value.
    EXPECT_EQ(test::Control<QSpinBox>(form, "EditTop")->value(), 74);
    test::Control<QSpinBox>(form, "EditLft")->selectAll();
    QTest::keyClicks(test::Control<QSpinBox>(form, "EditLft"), QStringLiteral("40"));
    QTest::mouseClick(test::Control<QPushButton>(form, "Button1"), Qt::LeftButton);
    // Button1 accepts. The layout then holds the clamped top, the typed left, and the untouched
    // bottom of 15.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Layout().topMargin, 74);
    EXPECT_EQ(form.Layout().leftMargin, 40);
    EXPECT_EQ(form.Layout().bottomMargin, 15);
}

TEST_F(PrintDialogsTest, MarginsChosenInTheSettingsReachThePrintedPage) {
    ASSERT_EQ(PrintReport(printer, layout, DailyCashBookReport(book)), PrintOutcome::Printed);
    // The first word's left edge follows the left margin converted from millimetres to points: 15
    // mm gives about 42.5 pt and 40 mm about 113.4 pt. Each must match within 1.5 pt.
    EXPECT_NEAR(FirstWordLeft(), 15 / 25.399 * 72, 1.5);

    TSetPrintForm form(layout, printer);
    form.show();
    test::Control<QSpinBox>(form, "EditLft")->selectAll();
    QTest::keyClicks(test::Control<QSpinBox>(form, "EditLft"), QStringLiteral("40"));
    QTest::mouseClick(test::Control<QPushButton>(form, "Button1"), Qt::LeftButton);
    // Only the layout copied out of the accepted dialog reaches the second print.
    layout = form.Layout();
    ASSERT_EQ(PrintReport(printer, layout, DailyCashBookReport(book)), PrintOutcome::Printed);
    EXPECT_NEAR(FirstWordLeft(), 40 / 25.399 * 72, 1.5);
}

TEST_F(PrintDialogsTest, CancelledSettingsTakeNothing) {
    const PrintLayout before = layout;
    // The modal step changes the left margin to 30 and presses Button2. EditPrintSettings then
    // returns false, and the caller's layout stays as it was.
    test::ModalSteps steps({[](QWidget& widget) {
        auto* form = qobject_cast<TSetPrintForm*>(&widget);
        ASSERT_NE(form, nullptr);
        test::Control<QSpinBox>(*form, "EditLft")->setValue(30);
        QTest::mouseClick(test::Control<QPushButton>(*form, "Button2"), Qt::LeftButton);
    }});
    EXPECT_FALSE(EditPrintSettings(nullptr, layout, printer));
    EXPECT_EQ(layout.leftMargin, before.leftMargin);
}

// The preview paints the first page without a print layout, so no page
// counter; zooming doubles the page box.
TEST_F(PrintDialogsTest, PreviewShowsTheFirstPageAndZooms) {
    // Twelve entries on one day, alternating between the cash and bank accounts, with a memo on
    // the first only.
    for (int i = 1; i <= 12; ++i)
        Add(kMay1, kFood, 100 * i, i % 2 ? cash : bank, i == 1 ? u"朝市で野菜" : u"");
    ASSERT_TRUE(ReadPrinterLayout(layout, CapsOf(printer)));
    int paints = 0;
    bool sawPrintLayout = false;
    Report report = DailyCashBookReport(book);
    // Wraps the report's painter to count its calls and note whether any canvas had a print
    // layout, then paints as the report would.
    Report watched{report.title, [&](MCanvas& canvas) {
                       ++paints;
                       sawPrintLayout |= canvas.Layout() != nullptr;
                       report.paint(canvas);
                   }};
    TPrnImageForm form(watched, layout, printer);
    form.setWindowState(Qt::WindowNoState);
    form.resize(1000, 800);
    form.show();
    QApplication::processEvents();
    const QSize client = test::Control<QScrollArea>(form, "ScrollBox1")->viewport()->size();
    // At zoom 1 the page box is 0.94 of the scroll viewport's height, and zoom-out is disabled.
    EXPECT_EQ(form.pageBox->height(), static_cast<int>(client.height() * 0.94));
    EXPECT_FALSE(test::Control<QPushButton>(form, "SpBtnZoomOut")->isEnabled());

    const QImage page = form.pageBox->grab().toImage();
    EXPECT_GT(paints, 0);
    EXPECT_FALSE(sawPrintLayout);
    ASSERT_TRUE(form.grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/print-preview.png")));
    // Counts pixels darker than mid-grey in the grabbed page. More than 500 means rules and text
    // were drawn rather than a blank page.
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500); // rules and text were drawn
    {
        // The shown page as text: it is counted as the printed page is.
        QPdfWriter shown(pdf);
        QPainter painter(&shown);
        form.pageBox->render(&painter);
    }
    EXPECT_TRUE(test::PageText(pdf, 1).contains(QStringLiteral("1/1ページ")))
        << test::PageText(pdf, 1).toStdString();

    // Zooming in once doubles the page box and reaches the largest zoom, so zoom-in turns off and
    // zoom-out turns on. SpeedButton3 returns the zoom to 1.
    QTest::mouseClick(test::Control<QPushButton>(form, "SpBtnZoomIn"), Qt::LeftButton);
    EXPECT_EQ(form.Zoom(), 2);
    EXPECT_EQ(form.pageBox->height(), static_cast<int>(client.height() * 0.94 * 2));
    EXPECT_TRUE(test::Control<QPushButton>(form, "SpBtnZoomOut")->isEnabled());
    EXPECT_FALSE(test::Control<QPushButton>(form, "SpBtnZoomIn")->isEnabled());
    QTest::mouseClick(test::Control<QPushButton>(form, "SpeedButton3"), Qt::LeftButton);
    EXPECT_EQ(form.Zoom(), 1);
}

// The row numbers of a cash book page's text: its only words that are whole
// numbers when every amount is written with a thousands comma.
std::vector<int> RowNumbers(const QString& text) {
    // Splits on whitespace and keeps the words that parse as whole integers. An amount such as
    // "1,001" fails because of its comma, so "12 1,012" gives {12}.
    std::vector<int> numbers;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")))) {
        bool whole = false;
        const int number = word.toInt(&whole);
        if (whole)
            numbers.push_back(number);
    }
    return numbers;
}

TEST_F(PrintDialogsTest, PreviewBreaksTheReportIntoThePagesOfThePrint) {
    // 150 entries make more than two pages on both papers.
    for (int i = 1; i <= 150; ++i)
        Add(kMay1, kFood, 1000 + i, i % 2 ? cash : bank, i % 3 ? u"" : u"八百屋で野菜");
    // A paper other than A4 and margins of their own: the preview follows them.
    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::B5}) {
        // Each paper gets its own printer setup and a layout read from it, with top and bottom
        // margins of 22 and 18 set on top. It is printed first to learn the page count and page
        // 1's rows.
        test::UsePdf(printer, pdf, paper);
        ASSERT_TRUE(ReadPrinterLayout(layout, CapsOf(printer)));
        layout.topMargin = 22;
        layout.bottomMargin = 18;
        ASSERT_EQ(PrintReport(printer, layout, DailyCashBookReport(book)), PrintOutcome::Printed);
        const int pages = test::PdfInfo(pdf, QStringLiteral("Pages")).toInt();
        ASSERT_GT(pages, 2);
        const std::vector<int> printedRows = RowNumbers(test::PageText(pdf, 1));

        // The preview is built from the same layout. Its first page must give the printed page
        // count, as "1/N", and list the same row numbers as the printed page 1.
        TPrnImageForm form(DailyCashBookReport(book), layout, printer);
        form.setWindowState(Qt::WindowNoState);
        form.resize(900, 700);
        form.show();
        QApplication::processEvents();
        const QString shownPdf = QString::fromStdU16String(dir.File(u"shown.pdf"));
        {
            QPdfWriter shown(shownPdf);
            QPainter painter(&shown);
            form.pageBox->render(&painter);
        }
        const QString shownText = test::PageText(shownPdf, 1);
        EXPECT_TRUE(shownText.contains(QStringLiteral("1/%1ページ").arg(pages)))
            << paper << ": " << shownText.toStdString();
        EXPECT_EQ(RowNumbers(shownText), printedRows) << paper;
    }
}

TEST_F(PrintDialogsTest, PrintingFromThePreviewPrintsEveryPageAndCancelLeavesIt) {
    Add(kMay1, kFood, 1234, cash);
    ASSERT_TRUE(ReadPrinterLayout(layout, CapsOf(printer)));
    TPrnImageForm form(DailyCashBookReport(book), layout, printer);
    form.setWindowState(Qt::WindowNoState);
    form.resize(800, 600);
    form.show();
    QApplication::processEvents();
    {
        // First the print dialog is rejected: no PDF appears, and the form is not left printing.
        test::ModalSteps steps({[](QWidget& widget) {
            ASSERT_NE(qobject_cast<QPrintDialog*>(&widget), nullptr);
            qobject_cast<QDialog*>(&widget)->reject();
        }});
        QTest::mouseClick(test::Control<QPushButton>(form, "SpeedButton1"), Qt::LeftButton);
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(form.Printing());

    // Then the dialog is accepted unchanged. The print finishes with its message and writes a
    // one-page PDF named after the report, in the folder of the printer's output file.
    responder.Expect(MessageAnswer::Ok, u"印刷が終了しました。");
    {
        test::ModalSteps steps({[](QWidget& widget) {
            auto* dialog = qobject_cast<QPrintDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            dialog->printer()->setOutputFileName(dialog->printer()->outputFileName());
            dialog->accept();
        }});
        QTest::mouseClick(test::Control<QPushButton>(form, "SpeedButton1"), Qt::LeftButton);
    }
    // The file takes the report's name, in the folder of the printer's file.
    const QString printed = QFileInfo(pdf).dir().filePath(QStringLiteral("日別出納簿.pdf"));
    EXPECT_EQ(test::PdfInfo(printed, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(test::PageText(printed, 1).contains(QStringLiteral("1/1ページ")));
    EXPECT_FALSE(form.Printing());
}

// A print of many pages shows its progress; its cancel, clicked while the
// pages are being painted, leaves the file that was there as it was, no
// partial document beside it, and is told as stopped.
TEST_F(PrintDialogsTest, CancelInTheProgressOfAPrintLeavesTheFileAsItWas) {
    // 300 entries make a job of at least four steps.
    for (int i = 1; i <= 300; ++i)
        Add(kMay1, kFood, 1000 + i, cash);
    const QDir folder = QFileInfo(pdf).dir();
    // A file that already holds the report's name stands for an earlier print, which the cancelled
    // job must leave alone.
    const std::u16string earlier =
        folder.filePath(QStringLiteral("日別出納簿.pdf")).toStdU16String();
    ASSERT_TRUE(test::WriteFileBytes(earlier, "an earlier print"));
    QWidget window;
    window.resize(400, 300);
    window.show();
    // A show delay of 0 makes the progress dialog appear at once. The delay is set back to 400
    // afterwards.
    JobProgress::SetShowDelayMs(0);
    std::int64_t cancelledAt = -1;
    // The watcher acts on the first step at which done reaches 2. It checks the label and maximum,
    // saves a picture, clicks the dialog's button and records the step; later calls return at
    // once.
    JobProgress::SetStepWatcher([&](QProgressDialog& progress, std::int64_t done) {
        if (done < 2 || cancelledAt >= 0)
            return;
        EXPECT_EQ(progress.labelText(), QStringLiteral("印刷しています…"));
        EXPECT_GE(progress.maximum(), 4);
        progress.grab().save(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/print-progress.png"));
        cancelledAt = done;
        QTest::mouseClick(progress.findChild<QPushButton*>(), Qt::LeftButton);
    });
    responder.Expect(MessageAnswer::Ok, u"印刷を中断しました。");
    std::optional<PrintOutcome> outcome;
    {
        // The print dialog is accepted as it is, and the job runs with the window as its parent.
        test::ModalSteps steps(
            {[](QWidget& widget) { qobject_cast<QDialog*>(&widget)->accept(); }});
        outcome = RunPrintJob(&window, DailyCashBookReport(book), layout, printer);
    }
    JobProgress::SetStepWatcher({});
    JobProgress::SetShowDelayMs(400);
    // The cancel came at step 2 and the job reports Aborted. The earlier file keeps its bytes, and
    // no .part file remains beside it.
    EXPECT_EQ(cancelledAt, 2);
    EXPECT_EQ(outcome, PrintOutcome::Aborted);
    EXPECT_EQ(test::ReadFileBytes(earlier), "an earlier print");
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("日別出納簿.pdf.part"))));
}

} // namespace
} // namespace zl
