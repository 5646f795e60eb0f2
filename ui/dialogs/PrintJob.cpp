#include "ui/dialogs/PrintJob.h"

#include "lib/AppUtils.h"
#include "print/PrinterSetup.h"

#include <QPrintDialog>
#include <QPrinter>

namespace zl {

std::optional<PrintOutcome> RunPrintJob(QWidget* parent, const Report& report, PrintLayout& layout,
                                        QPrinter& printer) {
    printer.setDocName(QString::fromStdU16String(report.title));
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const PrintOutcome outcome = PrintReport(printer, layout, report);
    ShowMessageBox(PrintOutcomeText(outcome, printer), PrintOutcomeCaption(outcome), kMessageInfo);
    return outcome;
}

std::optional<PrintOutcome> RunPrintJob(QWidget* parent, const Report& report) {
    return RunPrintJob(parent, report, CurrentPrintLayout(), CurrentPrinter());
}

} // namespace zl
