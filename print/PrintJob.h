#pragma once

#include "lib/PackedDate.h"
#include "lib/PrintLayout.h"
#include "lib/Progress.h"

#include <functional>
#include <string>

class QPainter;
class QPrinter;

namespace zl {

class dzCARGO;
class MCanvas;

// A report as the print job and the preview run it: the job's title and
// what paints it on the canvas as they have set it up.
struct Report {
    std::u16string title;
    std::function<void(MCanvas&)> paint;
};

// The daily cash book of the book's current day ("日別出納簿"), and the
// account cash book of the accounting month holding `shownMonth`
// ("口座別出納簿"). The book must outlive the report.
Report DailyCashBookReport(dzCARGO& book);
Report AccountCashBookReport(dzCARGO& book, PackedDate shownMonth);
// The monthly income and expense table of the fiscal half-year (months up
// to 6) or year (12) of the book's current date.
Report MonthlyStatementReport(dzCARGO& book, int months);
// The month calendar and the six-month schedule of the book's current date.
Report MonthCalendarReport(dzCARGO& book);
Report SixMonthScheduleReport(dzCARGO& book);

enum class PrintOutcome {
    Printed,
    Aborted,
    Busy,        // the printer is still printing
    NoPage,      // the printer gives no usable page
    CannotStart, // the printer or the file refused the document
    Failed,      // the document did not come out whole
};

// Binds the report canvas to one printer page in printer dots: the
// printable area less the layout's margins, the printer's resolution, the
// device origin at the printable corner. The print and the preview both lay
// their pages out through it, so both break the report into the same pages.
// Unbinds the canvas when it goes.
class PrinterPageCanvas {
public:
    PrinterPageCanvas(MCanvas& canvas, QPainter& painter, const PrintLayout& layout,
                      int dotsPerInch);
    ~PrinterPageCanvas();
    PrinterPageCanvas(const PrinterPageCanvas&) = delete;
    PrinterPageCanvas& operator=(const PrinterPageCanvas&) = delete;

private:
    MCanvas& canvas_;
};

// Prints the report on the printer: reads its geometry into the layout
// (clamping the margins), sets the report canvas up for its pages, paints
// every page and ends the document. The progress is told of the pages as
// they start. Into a file the document is written beside it and takes its
// place only once whole: a progress that answers false stops the job
// (Aborted) with the file as it was. On a printer the document goes out as
// it is painted, so the job then goes on to the end.
PrintOutcome PrintReport(QPrinter& printer, PrintLayout& layout, const Report& report,
                         const ProgressCallback& progress = {});
// Whether the job can still be stopped once painting has begun: a print into
// a file, not onto a printer.
bool PrintCanStopHalfway(const QPrinter& printer);

// What the user is told of an outcome; a print into a file names the file.
std::u16string PrintOutcomeText(PrintOutcome outcome, const QPrinter& printer);
// "印刷ジョブ" for the end of a job, else none (the program's caption).
const char16_t* PrintOutcomeCaption(PrintOutcome outcome);

} // namespace zl
