/*
 * Runs the main window's print, preview and print-settings commands against the report of the page
 * that the shownPage_ callback returns. ShownReport asks that page for its report only while a
 * book is open, and treats a report with an empty paint callable as none. PrintableReport adds a
 * message to the user when nothing prints, and only then do printing and preview go on.
 * RenderPrintPage uses ShownReport without any message and paints on the report canvas.
 */
#include "ui/main/PrintCommands.h"

#include "lib/AppUtils.h"
#include "print/MCanvas.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/PrintJob.h"
#include "ui/dialogs/PrintPreview.h"
#include "ui/dialogs/PrintSettingsDialog.h"
#include "ui/widgets/PageCommands.h"

namespace zl {
namespace {

constexpr char16_t kNothingToPrint[] = u"表示している内容は印刷できません。";

} // namespace

PrintCommands::PrintCommands(QWidget& form, std::function<PageCommands*()> shownPage)
    : form_(form), shownPage_(std::move(shownPage)) {}

std::optional<Report> PrintCommands::ShownReport() {
    PageCommands* page = shownPage_();
    if (CurrentBook() == nullptr || page == nullptr)
        return std::nullopt;
    std::optional<Report> report = page->PrintedReport();
    // A report whose paint is empty counts as none, so RenderPrintPage never calls an empty paint.
    if (report && !report->paint)
        return std::nullopt;
    return report;
}

std::optional<Report> PrintCommands::PrintableReport() {
    // With no book open, nothing is told: the message is only for an open book whose page prints
    // nothing.
    if (CurrentBook() == nullptr)
        return std::nullopt;
    std::optional<Report> report = ShownReport();
    if (!report) {
        // An empty page would come out of the printer and be told as printed.
        ShowMessageBox(kNothingToPrint, nullptr, kMessageInfo);
    }
    return report;
}

void PrintCommands::ActionPrintExecute() {
    if (std::optional<Report> report = PrintableReport())
        RunPrintJob(&form_, *report);
}

void PrintCommands::ActionPrintPreViewExecute() {
    if (std::optional<Report> report = PrintableReport())
        ShowPrintPreview(&form_, *report);
}

void PrintCommands::ActionPrintSettingsExecute() {
    ShowPrintSettings(&form_);
}

void PrintCommands::RenderPrintPage() {
    if (const std::optional<Report> report = ShownReport())
        report->paint(ReportCanvas());
}

} // namespace zl
