#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zl {

class TablesPage;

// The rows the list export writes: the header line, then one line per
// entry of the shown ledger list, each as the grid shows it.
std::vector<std::vector<std::u16string>> LedgerListRows(const TablesPage& page);

// The name proposed for the export of a list with this title: the title
// and "の一覧", without the characters a file name cannot hold.
std::u16string ExportFileName(std::u16string_view listTitle);

// Writes the table as a CSV file through a temporary file renamed into
// place, so that a failed write leaves the file that was there. False, and
// the user told, when it could not be written.
bool WriteCsvTable(const std::u16string& path,
                   const std::vector<std::vector<std::u16string>>& rows);

// The export of the shown ledger list (an account's or a shop's; any other
// list mode does nothing): the file chosen in the program's save dialog
// (AskFileName, started in the book's folder), which asks before an
// existing file is replaced.
void ExportLedgerList(QWidget& form, const TablesPage& page);

} // namespace zl
