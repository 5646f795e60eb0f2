/*
 * Builds the printable reports and runs one of them as a print job. Each report factory pairs a
 * title with a closure that calls the report's print function on the shared report canvas.
 * PrintReport checks the printer and reads its page geometry into the layout. It then sends file
 * output to a side file, opens a painter and binds the report canvas to the page. Next it installs
 * the page-progress hook, runs the report's paint closure and unbinds everything before ending the
 * painter. Only a document that ended whole replaces the target file; the outcome maps to a
 * message and a caption.
 */
#include "print/PrintJob.h"

#include "print/CalendarReports.h"
#include "print/CashBookReports.h"
#include "print/MCanvas.h"
#include "print/MonthlyStatementReport.h"
#include "print/PrinterSetup.h"
#include "store/file/FileMoves.h"

#include <QPainter>
#include <QPrinter>

namespace zl {

// Attaches the painter first, then maps logical 0,0 to the printable width and height in dots,
// less the layout's margins as PrintableWidthPx and PrintableHeightPx give them.
PrinterPageCanvas::PrinterPageCanvas(MCanvas& canvas, QPainter& painter, const PrintLayout& layout,
                                     int dotsPerInch)
    : canvas_(canvas) {
    canvas.AttachCanvas(&painter);
    canvas.SetMapping(0, 0, PrintableWidthPx(layout), PrintableHeightPx(layout));
    canvas.SetDeviceSize(layout.physicalHeight, layout.physicalWidth);
    canvas.SetResolution(dotsPerInch);
    canvas.SetPrinterMargins(layout);
}

// Clears both the painter and the print layout, so the report canvas keeps no pointer into a
// finished job.
PrinterPageCanvas::~PrinterPageCanvas() {
    canvas_.AttachCanvas(nullptr);
    canvas_.SetPrintLayout(nullptr);
}

// The closure holds the book by reference, so the book must still exist whenever paint runs.
Report DailyCashBookReport(dzCARGO& book) {
    return {u"日別出納簿", [&book](MCanvas& canvas) { PrintDailyCashBook(book, canvas); }};
}

Report AccountCashBookReport(dzCARGO& book, PackedDate shownMonth) {
    // shownMonth is captured by value, so later changes to the caller's date do not move the
    // printed month.
    return {u"口座別出納簿", [&book, shownMonth](MCanvas& canvas) {
                PrintAccountCashBook(book, shownMonth, canvas);
            }};
}

Report MonthlyStatementReport(dzCARGO& book, int months) {
    // The title follows the column count StatementMonths settles on. For example, months 3 gives 6
    // and "収支一覧表"; months 9 gives 12 and the yearly title.
    return {StatementMonths(months) == 12 ? u"年間月収支一覧表" : u"収支一覧表",
            [&book, months](MCanvas& canvas) { PrintMonthlyStatement(book, months, canvas); }};
}

Report MonthCalendarReport(dzCARGO& book) {
    return {u"月カレンダー", [&book](MCanvas& canvas) { PrintMonthCalendar(book, canvas); }};
}

Report SixMonthScheduleReport(dzCARGO& book) {
    return {u"６ヶ月カレンダー", [&book](MCanvas& canvas) { PrintSixMonthSchedule(book, canvas); }};
}

bool PrintCanStopHalfway(const QPrinter& printer) {
    // A non-empty output file name means the printer writes a file instead of driving a device.
    return !printer.outputFileName().isEmpty();
}

namespace {

// A print into a file goes into a file of its own beside it first, which
// takes the file's place once the document is whole; the printer is given
// its file name back whatever happens.
class FileBeingPrinted {
public:
    // With no output file name, partial_ stays empty and the printer is left as it is; every later
    // step then skips the file handling.
    explicit FileBeingPrinted(QPrinter& printer)
        : printer_(printer), target_(printer.outputFileName()),
          partial_(target_.isEmpty() ? QString()
                                     : QString::fromStdU16String(
                                           WithFittedSuffix(target_.toStdU16String(), u".part"))) {
        if (!partial_.isEmpty())
            printer_.setOutputFileName(partial_);
    }
    // Also runs on PrintReport's early returns, such as CannotStart. The side file is removed
    // unless Place succeeded, and the printer gets the target name back for later messages.
    ~FileBeingPrinted() {
        if (partial_.isEmpty())
            return;
        if (!placed_)
            RemoveFileAt(partial_.toStdU16String());
        printer_.setOutputFileName(target_);
    }
    FileBeingPrinted(const FileBeingPrinted&) = delete;
    FileBeingPrinted& operator=(const FileBeingPrinted&) = delete;

    // The whole document takes the file's place.
    bool Place() {
        // A print with no file counts as placed. Otherwise the rename replaces the target in one
        // step, so the target is either the old file or the whole new one.
        placed_ = partial_.isEmpty() ||
                  RenameFileOver(partial_.toStdU16String(), target_.toStdU16String());
        return placed_;
    }

private:
    QPrinter& printer_;
    QString target_;
    QString partial_;
    bool placed_ = false;
};

} // namespace

PrintOutcome PrintReport(QPrinter& printer, PrintLayout& layout, const Report& report,
                         const ProgressCallback& progress) {
    // An Active state means a job is still under way on this printer.
    if (printer.printerState() == QPrinter::Active)
        return PrintOutcome::Busy;
    // On failure the layout is left as it was, and nothing has been opened yet.
    if (!ReadPrinterLayout(layout, CapsOf(printer)))
        return PrintOutcome::NoPage;
    printer.setDocName(QString::fromStdU16String(report.title));
    // Must come before painter.begin so that the painter opens the side file, not the target.
    FileBeingPrinted file(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::CannotStart;
    const bool canStop = PrintCanStopHalfway(printer);
    bool stopped = false;
    {
        // The inner block ends the canvas binding before painter.end, so the canvas never holds a
        // painter that has already closed.
        PrinterPageCanvas canvas(ReportCanvas(), painter, layout, printer.logicalDpiY());
        // With the print layout the reports paint every page.
        ReportCanvas().SetPrintLayout(&layout);
        // When printing to a device, canStop is false, so stopped stays false and painting
        // continues even when the progress callback asks to stop.
        ReportCanvas().SetPageProgress([&](std::int64_t done, std::int64_t total) {
            stopped = !TellProgress(progress, done, total) && canStop;
            return !stopped;
        });
        if (report.paint)
            report.paint(ReportCanvas());
        // Removed before the block ends, because the hook refers to the local stopped flag and the
        // caller's progress callback.
        ReportCanvas().SetPageProgress({});
    }
    const bool ended = painter.end();
    // An aborted job never calls Place, so the side file is removed on return and the target file
    // stays as it was.
    if (stopped || printer.printerState() == QPrinter::Aborted)
        return PrintOutcome::Aborted;
    const bool whole = ended && printer.printerState() != QPrinter::Error;
    // Place runs only for a document that ended without error; the && short-circuit keeps a
    // partial document from replacing the target.
    return whole && file.Place() ? PrintOutcome::Printed : PrintOutcome::Failed;
}

std::u16string PrintOutcomeText(PrintOutcome outcome, const QPrinter& printer) {
    // By the time callers ask, the destructor has restored the target name, so the messages name
    // the target file and not the side file.
    const bool toFile = !printer.outputFileName().isEmpty();
    switch (outcome) {
    case PrintOutcome::Printed:
        return toFile ? u"印刷が終了しました。\n" + printer.outputFileName().toStdU16String()
                      : u"印刷が終了しました。";
    case PrintOutcome::Aborted:
        return u"印刷を中断しました。";
    case PrintOutcome::Busy:
        return u"現在、印刷できません。";
    case PrintOutcome::NoPage:
        return u"プリンタから用紙の情報を得られません。\nプリンタの設定を確かめてください。";
    case PrintOutcome::CannotStart:
        return toFile
                   ? u"PDFファイルを書き込めません。\n" + printer.outputFileName().toStdU16String()
                   : u"印刷を開始できません。\nプリンタの設定を確かめてください。";
    case PrintOutcome::Failed:
        return toFile ? u"PDFファイルを最後まで書き込めませんでした。\n" +
                            printer.outputFileName().toStdU16String()
                      : u"印刷を最後まで行えませんでした。";
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

const char16_t* PrintOutcomeCaption(PrintOutcome outcome) {
    // Null leaves the caller to use the program's own caption.
    return outcome == PrintOutcome::Printed || outcome == PrintOutcome::Aborted ? u"印刷ジョブ"
                                                                                : nullptr;
}

} // namespace zl
