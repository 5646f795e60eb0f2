/*
 * A table model that lays out a book's ledger entries as rows, and a delegate that paints selected
 * rows in the model's own colours. Show turns a list into rows. It computes running balances only
 * when a balance column is wanted and the list is unsorted, and only then sorts the rows. data
 * dispatches by role to text, background, foreground and two custom selection roles, which
 * LedgerDelegate copies into the palette. An empty list still yields one placeholder row carrying
 * a caption and, with balances, the opening balance. ContentWidth sizes columns from sampled and
 * extreme rows.
 */
#include "ui/pages/LedgerModel.h"

#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "store/book/LedgerRows.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "store/records/Tag.h"
#include "ui/widgets/Controls.h"

#include <QFontMetrics>

#include <algorithm>

namespace zl {
namespace {

constexpr TColor kEstimateBackground = 0xD2A7FA;
constexpr TColor kRedText = 0x0000FF;

// The text of a selected estimated entry, by the book's colour scheme.
TColor SelectedEstimateText(int scheme) {
    // Bits 0 and 2 are tested together: scheme 4 gives the first colour, scheme 2 the second, and
    // scheme 0 the third.
    if ((scheme & 0b101) != 0)
        return 0xA650F5;
    return scheme != 0 ? 0xD2A7FA : 0x7201B9;
}

} // namespace

// Colours from fixed scheme 0 are set here so rows have colours before any SetColors call from the
// appearance.
LedgerModel::LedgerModel(QObject* parent) : QAbstractTableModel(parent) {
    SetColors(FixedColorScheme(0));
}

// Balances are taken from the rows in list order before sorting. A sorted list or one without a
// balance column leaves balances_ empty, and Text then shows "-- " for a sorted list instead of
// indexing it.
void LedgerModel::Show(dzCARGO* book, const ListTbl& list, int sortState, bool balances,
                       std::int64_t opening, std::u16string dateCode) {
    beginResetModel();
    book_ = book;
    rows_ = LedgerRowsOf(list);
    balanceColumn_ = balances;
    opening_ = opening;
    sortState_ = sortState;
    sorted_ = sortState != 0;
    dateCode_ = std::move(dateCode);
    balances_ =
        balances && !sorted_ ? RunningBalances(rows_, opening) : std::vector<std::int64_t>();
    SortLedgerRows(*book, rows_, sortState);
    endResetModel();
}

// book_, balanceColumn_ and opening_ are kept, so the placeholder row still shows the last opening
// balance.
void LedgerModel::Clear() {
    beginResetModel();
    rows_.clear();
    balances_.clear();
    endResetModel();
}

void LedgerModel::SetColors(const ColorScheme& scheme) {
    evenRow_ = ColorFromTColor(scheme[kSchemeEvenRow]);
    oddRow_ = ColorFromTColor(scheme[kSchemeOddRow]);
    selectedBack_ = ColorFromTColor(scheme[kSchemeSelectedBack]);
    selectedText_ = ColorFromTColor(scheme[kSchemeSelectedText]);
}

// Any row outside the entries gives nullptr, including the placeholder row 0 of an empty list.
M_TAG* LedgerModel::EntryAt(int row) const {
    return row >= 0 && row < EntryCount() ? rows_[static_cast<std::size_t>(row)].entry : nullptr;
}

// A linear search that returns -1 when the entry is not listed.
int LedgerModel::RowOf(const M_TAG* entry) const {
    for (int i = 0; i < EntryCount(); ++i)
        if (rows_[static_cast<std::size_t>(i)].entry == entry)
            return i;
    return -1;
}

int LedgerModel::rowCount(const QModelIndex& parent) const {
    // At least one row, so that 0 entries still give 1 row for the placeholder text.
    return parent.isValid() ? 0 : std::max(1, EntryCount());
}

int LedgerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// With entries, row must be below the entry count. When the list has no balance column,
// kBalanceColumn falls through to the switch and shows the entry's account.
QString LedgerModel::Text(int row, int column) const {
    if (rows_.empty()) {
        if (column == 3)
            return balanceColumn_ ? QStringLiteral("繰越残高") : QStringLiteral("該当データなし");
        if (column == kBalanceColumn && balanceColumn_)
            return QText(FormatBalance(static_cast<double>(opening_), true));
        return {};
    }
    const LedgerRow& shown = rows_[static_cast<std::size_t>(row)];
    const M_TAG& entry = *shown.entry;
    if (column == 0)
        return QString::number(row + 1);
    if (column == 1)
        return QText(FormatDate(static_cast<PackedDate>(entry.sortKey), dateCode_));
    if (column == kBalanceColumn && balanceColumn_) {
        if (sorted_)
            return QStringLiteral("-- ");
        return QText(FormatBalance(static_cast<double>(balances_[static_cast<std::size_t>(row)])));
    }
    const LedgerRowText text = DescribeLedgerEntry(*book_, shown);
    switch (column) {
    case 2:
        return QText(text.category);
    case 3:
        return QText(text.item);
    case 4:
        return QText(text.income);
    case 5:
        return QText(text.expense);
    case 6:
        return QText(text.account);
    case 7:
        return QText(text.shop);
    default:
        return QText(text.memo);
    }
}

// The row with the largest absolute amount (the first one on ties), then the rows of the lowest
// and highest balance, since these carry the widest numbers.
std::vector<int> LedgerModel::ExtremeRows() const {
    std::vector<int> rows;
    if (rows_.empty())
        return rows;
    const auto amount = [](const LedgerRow& row) {
        return std::abs(static_cast<std::int64_t>(row.entry->value));
    };
    const auto largest = std::max_element(
        rows_.begin(), rows_.end(),
        [&amount](const LedgerRow& a, const LedgerRow& b) { return amount(a) < amount(b); });
    rows.push_back(static_cast<int>(largest - rows_.begin()));
    if (!balances_.empty()) {
        const auto [low, high] = std::minmax_element(balances_.begin(), balances_.end());
        rows.push_back(static_cast<int>(low - balances_.begin()));
        rows.push_back(static_cast<int>(high - balances_.begin()));
    }
    return rows;
}

int LedgerModel::ContentWidth(int column, const QFontMetrics& metrics, int sampleRows) const {
    const int count = rowCount();
    std::vector<int> measured = ExtremeRows();
    // For example, 1000 rows with sampleRows 50 give step 20, so rows 0, 20, … 980 are measured on
    // top of the extreme rows. A sampleRows of 0 makes the step the whole count.
    const int step = std::max(1, count / std::max(1, sampleRows));
    for (int row = 0; row < count; row += step)
        measured.push_back(row);
    int widest = 0;
    for (const int row : measured)
        widest = std::max(widest, metrics.horizontalAdvance(Text(row, column)));
    // The book's few accounts are measured all: an account a sample misses
    // (the salary account of a long cash list) would be cut. The balance
    // column names each entry's account where the list shows no balances.
    if (column == kBalanceColumn && !ShowsBalances() && !rows_.empty() && book_ != nullptr)
        for (const M_TAG* account : book_->Accounts().Accounts())
            widest = std::max(widest, metrics.horizontalAdvance(
                                          QText(book_->Accounts().GetAccountName(account->id))));
    return widest;
}

// An estimate colour wins over striping. Row 0, shown as number 1, takes the odd colour, and so
// does the placeholder row.
QVariant LedgerModel::Background(int row) const {
    const M_TAG* entry = EntryAt(row);
    if (entry != nullptr && (entry->flags & kTagEstimate) != 0)
        return ColorFromTColor(kEstimateBackground);
    return row % 2 == 0 ? oddRow_ : evenRow_;
}

// True only when the body can be read and its date differs from the date the row is sorted by; an
// unreadable body counts as not moved.
bool LedgerModel::MovedDate(M_TAG* entry) const {
    const std::optional<DvData> body = ReadEntryBody(entry);
    return body && !DateEqual(body->date, static_cast<PackedDate>(entry->sortKey));
}

QVariant LedgerModel::Foreground(int row) const {
    M_TAG* entry = EntryAt(row);
    if (entry != nullptr && MovedDate(entry))
        return ColorFromTColor(kRedText);
    return {};
}

// Precedence: a moved date is red, then an estimate takes the book scheme's estimate colour
// (scheme 0 without a book), and otherwise the scheme's selected text.
QColor LedgerModel::SelectedForeground(int row) const {
    M_TAG* entry = EntryAt(row);
    if (entry == nullptr)
        return selectedText_;
    if (MovedDate(entry))
        return ColorFromTColor(kRedText);
    if ((entry->flags & kTagEstimate) != 0)
        return ColorFromTColor(
            SelectedEstimateText(book_ != nullptr ? book_->GetViewSettings().colorScheme : 0));
    return selectedText_;
}

QVariant LedgerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::BackgroundRole:
        return Background(index.row());
    case Qt::ForegroundRole:
        return Foreground(index.row());
    case kSelectedBackgroundRole:
        return selectedBack_;
    case kSelectedForegroundRole:
        return SelectedForeground(index.row());
    // Number, date and category are centred. Income, expense and balance are right-aligned, while
    // the account text in the same column without balances is left-aligned.
    case Qt::TextAlignmentRole: {
        const int c = index.column();
        if (c <= 2)
            return QVariant::fromValue(Qt::AlignCenter);
        if (c == 4 || c == 5 || (c == kBalanceColumn && balanceColumn_))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

// Only horizontal display captions are supplied here; other requests go to the base class.
QVariant LedgerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char16_t* const kCaptions[kColumns] = {u"番号", u"日付", u"費目", u"品名", u"入金",
                                                        u"出金", u"残高", u"お店", u"メモ"};
    // This check comes before the range check, so the swapped caption applies only to that one
    // column.
    if (section == kBalanceColumn && !balanceColumn_)
        return QStringLiteral("口座");
    if (section < 0 || section >= kColumns)
        return {};
    return QString::fromUtf16(kCaptions[section]);
}

} // namespace zl

namespace zl {

// Only selected cells are changed: the model's selection colours replace the palette's highlight
// pair, so an estimate or moved-date entry keeps its text colour while selected.
void LedgerDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected))
        return;
    option->palette.setColor(QPalette::Highlight,
                             index.data(LedgerModel::kSelectedBackgroundRole).value<QColor>());
    option->palette.setColor(QPalette::HighlightedText,
                             index.data(LedgerModel::kSelectedForegroundRole).value<QColor>());
}

} // namespace zl
