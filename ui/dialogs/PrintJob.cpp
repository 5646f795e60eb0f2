#include "ui/dialogs/PrintJob.h"

#include "lib/AppUtils.h"
#include "print/PrinterSetup.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/widgets/JobProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace zl {
namespace {

// A print into a file proposes a file named after this report, in the folder
// the last one went to: never the name of another report.
void ProposeFileFor(QPrinter& printer, const std::u16string& title) {
    if (printer.outputFileName().isEmpty())
        return;
    QString name;
    for (const char16_t unit : title)
        if (unit != u'/' && unit != u'\\' && unit != u'\0')
            name.append(QChar(unit));
    if (name.isEmpty())
        name = QStringLiteral("Zemlark");
    const QFileInfo last(printer.outputFileName());
    printer.setOutputFileName(last.dir().filePath(name + QStringLiteral(".pdf")));
}

// The job with its pages counted in the progress; onto a printer the pages
// go out as they are painted, so no cancel is offered there.
PrintOutcome PrintWithProgress(QWidget* parent, const Report& report, PrintLayout& layout,
                               QPrinter& printer) {
    JobProgress progress(parent, QStringLiteral("印刷しています…"), 1);
    if (!PrintCanStopHalfway(printer))
        progress.BeginWriting();
    return PrintReport(printer, layout, report, progress.Callback());
}

} // namespace

std::optional<PrintOutcome> RunPrintJob(QWidget* parent, const Report& report, PrintLayout& layout,
                                        QPrinter& printer) {
    printer.setDocName(QString::fromStdU16String(report.title));
    ProposeFileFor(printer, report.title);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Qt's dialog has asked before replacing a file that is there; one the
    // open book keeps is never replaced.
    if (const QString file = printer.outputFileName();
        !file.isEmpty() &&
        RefuseWritingOverBookFile(CurrentBook(), file.toStdU16String(), kPrintFileDestination))
        return std::nullopt;
    const PrintOutcome outcome = PrintWithProgress(parent, report, layout, printer);
    ShowMessageBox(PrintOutcomeText(outcome, printer), PrintOutcomeCaption(outcome), kMessageInfo);
    return outcome;
}

std::optional<PrintOutcome> RunPrintJob(QWidget* parent, const Report& report) {
    return RunPrintJob(parent, report, CurrentPrintLayout(), CurrentPrinter());
}

} // namespace zl
