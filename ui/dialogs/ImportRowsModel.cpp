/*
 * Presents the statement rows of an import as a nine-column Qt table. data() derives each cell's
 * text, check box, hint, colours and alignment from its StatementRow, and setData() writes back
 * only a mark-column check, into the row's state. A faulty row never gets a check box and shows
 * its refusal text in place of an item. SetRows and Clear reset the whole model. MarkAll,
 * SetColors and callers that changed rows in place go through RowsChanged, so views repaint every
 * cell. The band colours come from the current scheme at construction and on each SetColors.
 */
#include "ui/dialogs/ImportRowsModel.h"

#include "lib/Tree.h"
#include "ui/widgets/Controls.h"

#include <array>

namespace zl {
namespace {
// clang-format off
constexpr std::array<std::u16string_view, ImportRowsModel::kColumns> kHeaders{
    u"番号", u"選択", u"日付", u"記帳する品名", u"内容・摘要", u"出金額", u"入金額", u"残高",
    u"記帳"};
// clang-format on
const QColor kManualItemText(0, 0, 255);
const QColor kInBookText(128, 128, 128);
constexpr std::u16string_view kInBookMark = u"記帳済";
constexpr std::u16string_view kInBookHint =
    u"この明細は既に家計簿に記帳されています。記帳すると二重になります。";
} // namespace

// The band colours are set before any view is attached. RowsChanged sends nothing here because
// there are no rows yet.
ImportRowsModel::ImportRowsModel(QObject* parent) : QAbstractTableModel(parent) {
    SetColors(CurrentColorScheme());
}

// The vector and the numbering flag are replaced between beginResetModel and endResetModel, so
// attached views drop every old index and first repaint with the new numbering.
void ImportRowsModel::SetRows(std::vector<StatementRow> rows, bool numberedByTransaction) {
    beginResetModel();
    rows_ = std::move(rows);
    numberedByTransaction_ = numberedByTransaction;
    endResetModel();
}

void ImportRowsModel::Clear() {
    SetRows({});
}

// A negative row or one at or past the size gives null instead of touching the vector.
StatementRow* ImportRowsModel::RowAt(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

// One dataChanged covers every cell. On an empty model nothing is sent, since index(-1, …) would
// be invalid.
void ImportRowsModel::RowsChanged() {
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

void ImportRowsModel::MarkAll(bool marked) {
    for (StatementRow& row : rows_) {
        // Faulty rows keep their state, so this never marks them and never gives them a check box.
        if (row.data.State != BankData::kFaulty)
            row.data.State = marked ? BankData::kMarked : BankData::kUnmarked;
    }
    RowsChanged();
}

void ImportRowsModel::SetColors(const ColorScheme& scheme) {
    oddRow_ = ColorFromTColor(scheme[kSchemeOddRow]);
    evenRow_ = ColorFromTColor(scheme[kSchemeEvenRow]);
    RowsChanged();
}

int ImportRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImportRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

std::u16string ImportRowsModel::FaultyRowText(const StatementRow& row) const {
    // Not taken, and where and why: "(このデータは取込みません) 3行目: 日付が不正です".
    std::u16string text(kNotImportedText);
    // With no reason, only the bare notice is shown. Otherwise RowPlace names the line or
    // transaction, numbered the way the read numbered it.
    if (row.faultReason.empty())
        return text;
    StatementRead numbering;
    numbering.numberedByTransaction = numberedByTransaction_;
    return text + u" " + RowPlace(numbering, row.line) + u": " + row.faultReason;
}

QString ImportRowsModel::Text(const StatementRow& row, int number, int column) const {
    switch (column) {
    case kNumber:
        // `number` is the row index plus one, as data() passes it, so the first row shows 1.
        return QString::number(number);
    case kDate:
        return QText(row.dateText);
    case kItem:
        if (row.data.State == BankData::kFaulty)
            return QText(FaultyRowText(row));
        return row.data.Item != nullptr ? QText(row.data.Item->Text().View()) : QString();
    case kDescription:
        return QText(row.data.Description.View());
    case kWithdrawal:
        return QText(row.withdrawalText);
    case kDeposit:
        return QText(row.depositText);
    case kBalance:
        return QText(row.balanceText);
    case kInBook:
        return row.inBook ? QText(kInBookMark) : QString();
    default:
        return {};
    }
}

QVariant ImportRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const StatementRow& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, index.row() + 1, column);
    case Qt::CheckStateRole:
        // Returning an empty value instead of Unchecked is what hides the check box in other
        // columns and on faulty rows.
        if (column != kMark || row.data.State == BankData::kFaulty)
            return {};
        return row.data.State == BankData::kMarked ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        // The in-book hint wins over a fault hint when a row has both.
        if (row.inBook)
            return QText(kInBookHint);
        // A refused row's line and reason whole, wherever the row is
        // pointed at: its own column may have room for them only cut.
        if (row.data.State == BankData::kFaulty && !row.faultReason.empty())
            return QText(FaultyRowText(row));
        return {};
    case Qt::BackgroundRole:
        // Row index 0, shown as number 1, gets oddRow_, so rows numbered 1, 3, 5… take the odd
        // colour.
        return (index.row() % 2 == 0) ? oddRow_ : evenRow_;
    case Qt::ForegroundRole:
        // Blue for an item chosen by hand wins over the in-book grey, except on faulty rows.
        if (row.data.ManualItem == 1 && row.data.State != BankData::kFaulty)
            return kManualItemText;
        return row.inBook ? kInBookText : QColor(Qt::black);
    case Qt::TextAlignmentRole:
        // This relies on withdrawal, deposit and balance being adjacent in the Column enum.
        if (column >= kWithdrawal && column <= kBalance)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (column == kItem || column == kDescription)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return Qt::AlignCenter;
    default:
        return {};
    }
}

bool ImportRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    StatementRow* row = RowAt(index.row());
    if (row == nullptr || index.column() != kMark || role != Qt::CheckStateRole ||
        row->data.State == BankData::kFaulty)
        return false;
    // Any value other than Checked, including PartiallyChecked or an invalid variant, unmarks the
    // row.
    row->data.State =
        value.value<Qt::CheckState>() == Qt::Checked ? BankData::kMarked : BankData::kUnmarked;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ImportRowsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const StatementRow* row = index.row() < static_cast<int>(rows_.size())
                                  ? &rows_[static_cast<std::size_t>(index.row())]
                                  : nullptr;
    // Only the mark column of a non-faulty row is checkable, which matches what data() and
    // setData() accept.
    if (index.column() == kMark && row != nullptr && row->data.State != BankData::kFaulty)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections outside the columns, vertical headers and other roles fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumns)
        return QText(kHeaders[static_cast<std::size_t>(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace zl
