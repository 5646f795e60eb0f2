#pragma once

#include "lib/PrintLayout.h"
#include "print/PrintJob.h"

#include <optional>

class QPrinter;
class QWidget;

namespace zl {

// The print command's job: Qt's print dialog (any printer the system
// knows, or a PDF file), then the report printed and the outcome told in
// the message box. Nullopt when the user cancelled the dialog or named a
// file the writers' rule refuses (RefuseWritingOverBookFile: a file the open
// book keeps, another book, a safety copy or a backup), which is refused
// and told before the dialog asks whether to replace it, and left as it is.
std::optional<PrintOutcome> RunPrintJob(QWidget* parent, const Report& report, PrintLayout& layout,
                                        QPrinter& printer);
// The same on the program's printer and print layout.
std::optional<PrintOutcome> RunPrintJob(QWidget* parent, const Report& report);

} // namespace zl
