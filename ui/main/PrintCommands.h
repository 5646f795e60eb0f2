#pragma once

#include "print/PrintJob.h"

#include <functional>
#include <optional>

class QWidget;

namespace zl {

class PageCommands;

// The print, print preview and print settings commands of the main window,
// on the program's printer and print layout. `shownPage` gives the page
// shown (null: none), whose report is printed.
class PrintCommands {
public:
    PrintCommands(QWidget& form, std::function<PageCommands*()> shownPage);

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
    // The shown page's report while a book is open; nullopt when none.
    std::optional<Report> ShownReport();

    QWidget& form_;
    std::function<PageCommands*()> shownPage_;
};

} // namespace zl
