#pragma once

#include "lib/PackedDate.h"
#include "print/PrintJob.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zl {

class dzCARGO;

// What the window shows when a print command runs: the page, and how the
// tables page and the calendar show their contents.
struct PrintSource {
    enum class PageKind { Entry, Tables, Calendar, Other };
    PageKind page = PageKind::Other;
    int listMode = 0;           // the tables page's list mode
    PackedDate tablesMonth = 0; // the tables page's period date
    bool monthCalendar = true;  // the calendar shows one month (else six)
};

// The pages whose contents print: the print commands are enabled there.
bool PagePrints(PrintSource::PageKind page);

// The title of the print job of what is shown ("印刷中" where nothing prints).
std::u16string PrintJobTitle(const PrintSource& source, const dzCARGO& book);

// The report of what is shown, under its job title; its paint is empty
// where nothing is printed. The book must outlive the report.
Report ReportOf(const PrintSource& source, dzCARGO& book);

// The print, print preview and print settings commands of the main window,
// on the program's printer and print layout. `source` tells what is shown.
class PrintCommands {
public:
    PrintCommands(QWidget& form, std::function<PrintSource()> source);

    // The print dialog, then the shown page's report printed and the
    // outcome told.
    void ActionPrintExecute();
    // The preview of the shown page's report.
    void ActionPrintPreViewExecute();
    // The print settings; the margins chosen stay for the rest of the run.
    void ActionPrintSettingsExecute();
    // Paints the shown page's report on the report canvas as it is set up.
    void RenderPrintPage();

private:
    // The report of the shown page; nullopt, after telling the user, when
    // the page shows nothing that prints.
    std::optional<Report> PrintableReport();

    QWidget& form_;
    std::function<PrintSource()> source_;
};

} // namespace zl
