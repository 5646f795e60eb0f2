#include "ui/dialogs/PrintJob.h"

#include "lib/AppUtils.h"
#include "print/PrinterSetup.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/widgets/JobProgress.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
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

// The file a print into a file goes to: the path the writers' rule is given.
// Qt's dialog takes a name without a folder to be in the home folder.
std::u16string PrintFilePath(const QString& typed) {
    const QString path =
        QDir::isRelativePath(typed) ? QDir::homePath() + QLatin1Char('/') + typed : typed;
    return path.toStdU16String();
}

bool RefusePrintingInto(const QString& file) {
    return !file.isEmpty() &&
           RefuseWritingOverBookFile(CurrentBook(), PrintFilePath(file), kPrintFileDestination);
}

// Qt's dialog asks whether to replace the file it is to print into when its
// print button is pressed, in a slot of its own; the writers' rule is put
// before that question, so that a file it refuses is never asked about, and
// the dialog ends as cancelled. The field of the file's name is enabled only
// while the dialog prints into a file. A dialog built otherwise keeps its
// own order, and the rule is put after it (RunPrintJob).
void RefuseBeforeTheQuestion(QPrintDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (buttons == nullptr || field == nullptr ||
        !QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, SLOT(_q_checkFields())))
        return;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, field] {
        if (field->isEnabled() && RefusePrintingInto(field->text()))
            dialog.reject();
        else
            QMetaObject::invokeMethod(&dialog, "_q_checkFields");
    });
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
    RefuseBeforeTheQuestion(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The file the dialog was accepted with, however it was accepted, before
    // a page is painted.
    if (RefusePrintingInto(printer.outputFileName()))
        return std::nullopt;
    const PrintOutcome outcome = PrintWithProgress(parent, report, layout, printer);
    ShowMessageBox(PrintOutcomeText(outcome, printer), PrintOutcomeCaption(outcome), kMessageInfo);
    return outcome;
}

std::optional<PrintOutcome> RunPrintJob(QWidget* parent, const Report& report) {
    return RunPrintJob(parent, report, CurrentPrintLayout(), CurrentPrinter());
}

} // namespace zl
