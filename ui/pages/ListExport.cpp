/*
 * Builds the CSV export of the ledger list the tables page shows. LedgerListRows reads the header
 * captions and each entry's display text from the page's LedgerModel, so the file holds the same
 * texts as the grid. ExportFileName turns the list title into a proposed file name. WriteCsvTable
 * encodes the rows with CsvTableBytes and writes them through QSaveFile. ExportLedgerList ties
 * these together after the save dialog, and only in account or shop mode.
 */
#include "ui/pages/ListExport.h"

#include "lib/AppUtils.h"
#include "lib/CsvTable.h"
#include "lib/FilePaths.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/pages/LedgerModel.h"
#include "ui/pages/TablesPage.h"

#include <QSaveFile>

namespace zl {
namespace {

// The view is not null-terminated, so its size is passed along with its data.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ColumnHeader(const LedgerModel& model, int column) {
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdU16String();
}

std::u16string CellText(const LedgerModel& model, int row, int column) {
    return model.data(model.index(row, column), Qt::DisplayRole).toString().toStdU16String();
}

} // namespace

std::vector<std::vector<std::u16string>> LedgerListRows(const TablesPage& page) {
    const LedgerModel& model = page.Ledger();
    std::vector<std::vector<std::u16string>> rows;
    // Room for one line per entry plus the header line.
    rows.reserve(static_cast<std::size_t>(model.EntryCount()) + 1);
    // The header comes first, so entry n ends up on line n + 1.
    std::vector<std::u16string>& header = rows.emplace_back();
    for (int column = 0; column < LedgerModel::kColumns; ++column)
        header.push_back(ColumnHeader(model, column));
    for (int row = 0; row < model.EntryCount(); ++row) {
        std::vector<std::u16string>& line = rows.emplace_back();
        for (int column = 0; column < LedgerModel::kColumns; ++column)
            line.push_back(CellText(model, row, column));
    }
    return rows;
}

std::u16string ExportFileName(std::u16string_view listTitle) {
    std::u16string name;
    // Only '/', '\\' and NUL are dropped; every other unit is kept. For example, "A/B" gives "AB"
    // followed by "の一覧".
    for (char16_t unit : listTitle)
        if (unit != u'/' && unit != u'\\' && unit != u'\0')
            name.push_back(unit);
    return name + u"の一覧";
}

bool WriteCsvTable(const std::u16string& path,
                   const std::vector<std::vector<std::u16string>>& rows) {
    const std::string bytes = CsvTableBytes(rows);
    QSaveFile file(Q(path));
    // This short-circuits: a failed open, a short write or a failed commit each give false. Only
    // commit renames the temporary file onto the path.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                             static_cast<qint64>(bytes.size()) &&
                         file.commit();
    if (!written) {
        // Drops the unfinished write, so the file already at the path is left as it was.
        file.cancelWriting();
        std::u16string message = u"ファイルに書き込めませんでした。\n";
        message += path;
        ShowMessageBox(message, nullptr, kMessageInfo);
    }
    return written;
}

void ExportLedgerList(QWidget& form, const TablesPage& page) {
    // Without a book, or outside account and shop mode, nothing is asked and nothing is written.
    const dzCARGO* book = page.Book();
    if (book == nullptr || (page.CurrentMode() != TablesPage::kAccountMode &&
                            page.CurrentMode() != TablesPage::kShopMode))
        return;
    const std::optional<std::u16string> path = AskFileNameToWrite(
        &form,
        {FileDialogRequest::Kind::Save, u"一覧表のエクスポート",
         PathDirPart(book->BookPath().Str()), ExportFileName(page.ListTitle().toStdU16String()),
         u"CSVファイル(*.csv)|*.csv"},
        kExportDestination);
    // The dialog was cancelled.
    if (!path)
        return;
    // The result is not needed here, because WriteCsvTable has already told the user about a
    // failure.
    WriteCsvTable(*path, LedgerListRows(page));
}

} // namespace zl
