#include "print/PrintJob.h"

#include "print/CalendarReports.h"
#include "print/CashBookReports.h"
#include "print/MCanvas.h"
#include "print/MonthlyStatementReport.h"
#include "print/PrinterSetup.h"

#include <QPainter>
#include <QPrinter>

namespace zl {

PrinterPageCanvas::PrinterPageCanvas(MCanvas& canvas, QPainter& painter, const PrintLayout& layout,
                                     int dotsPerInch)
    : canvas_(canvas) {
    canvas.AttachCanvas(&painter);
    canvas.SetMapping(0, 0, PrintableWidthPx(layout), PrintableHeightPx(layout));
    canvas.SetDeviceSize(layout.physicalHeight, layout.physicalWidth);
    canvas.SetResolution(dotsPerInch);
    canvas.SetPrinterMargins(layout);
}

PrinterPageCanvas::~PrinterPageCanvas() {
    canvas_.AttachCanvas(nullptr);
    canvas_.SetPrintLayout(nullptr);
}

Report DailyCashBookReport(dzCARGO& book) {
    return {u"日別出納簿", [&book](MCanvas& canvas) { PrintDailyCashBook(book, canvas); }};
}

Report AccountCashBookReport(dzCARGO& book, PackedDate shownMonth) {
    return {u"口座別出納簿", [&book, shownMonth](MCanvas& canvas) {
                PrintAccountCashBook(book, shownMonth, canvas);
            }};
}

Report MonthlyStatementReport(dzCARGO& book, int months) {
    return {StatementMonths(months) == 12 ? u"年間月収支一覧表" : u"収支一覧表",
            [&book, months](MCanvas& canvas) { PrintMonthlyStatement(book, months, canvas); }};
}

Report MonthCalendarReport(dzCARGO& book) {
    return {u"月カレンダー", [&book](MCanvas& canvas) { PrintMonthCalendar(book, canvas); }};
}

Report SixMonthScheduleReport(dzCARGO& book) {
    return {u"６ヶ月カレンダー", [&book](MCanvas& canvas) { PrintSixMonthSchedule(book, canvas); }};
}

PrintOutcome PrintReport(QPrinter& printer, PrintLayout& layout, const Report& report) {
    if (printer.printerState() == QPrinter::Active)
        return PrintOutcome::Busy;
    if (!ReadPrinterLayout(layout, CapsOf(printer)))
        return PrintOutcome::NoPage;
    printer.setDocName(QString::fromStdU16String(report.title));
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::CannotStart;
    {
        PrinterPageCanvas canvas(ReportCanvas(), painter, layout, printer.logicalDpiY());
        // With the print layout the reports paint every page.
        ReportCanvas().SetPrintLayout(&layout);
        if (report.paint)
            report.paint(ReportCanvas());
    }
    const bool ended = painter.end();
    if (printer.printerState() == QPrinter::Aborted)
        return PrintOutcome::Aborted;
    return ended && printer.printerState() != QPrinter::Error ? PrintOutcome::Printed
                                                              : PrintOutcome::Failed;
}

std::u16string PrintOutcomeText(PrintOutcome outcome, const QPrinter& printer) {
    const bool toFile = !printer.outputFileName().isEmpty();
    switch (outcome) {
    case PrintOutcome::Printed:
        return u"印刷が終了しました。";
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
    return {};
}

const char16_t* PrintOutcomeCaption(PrintOutcome outcome) {
    return outcome == PrintOutcome::Printed || outcome == PrintOutcome::Aborted ? u"印刷ジョブ"
                                                                                : nullptr;
}

} // namespace zl
