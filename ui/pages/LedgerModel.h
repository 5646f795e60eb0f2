#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <cstdint>
#include <string>
#include <vector>

#include "store/book/LedgerRows.h"
#include "ui/widgets/ColorSchemes.h"

class QFontMetrics;

namespace zl {

class dzCARGO;
class ListTbl;
class M_TAG;

// The shown ledger list as a table: row n is the list's n-th entry, its
// texts made when the view asks for them. The header holds the column
// captions; an empty list shows one row saying so.
class LedgerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 9;
    static constexpr int kBalanceColumn = 6;
    // The colours of a selected row, which the list's delegate paints with.
    static constexpr int kSelectedBackgroundRole = Qt::UserRole + 1;
    static constexpr int kSelectedForegroundRole = Qt::UserRole + 2;

    explicit LedgerModel(QObject* parent = nullptr);

    // Shows the list's entries in the order of the sort state, each with the
    // class the list gave it, kept here: a list gathered later (a print's, the
    // other account's) changes none of the rows. With `balances` (an
    // account's list) column 6 is the balance: the running balance from
    // `opening` in book order, "-- " when sorted otherwise.
    // Dates are written with the date code ("/D" month and day, "/" with the year).
    void Show(dzCARGO* book, const ListTbl& list, int sortState, bool balances,
              std::int64_t opening, std::u16string dateCode);
    void Clear();
    void SetColors(const ColorScheme& scheme);

    M_TAG* EntryAt(int row) const;
    int RowOf(const M_TAG* entry) const;
    int EntryCount() const { return static_cast<int>(rows_.size()); }
    // Column 6 holds the running balance (else the account's name).
    bool ShowsBalances() const { return balanceColumn_; }

    // The widest text of the column in pixels of `metrics`: over every row
    // of a short list, over `sampleRows` rows spread through a long one,
    // and always over the rows of the largest amount and the extreme
    // balances, so that no number is wider than the width found.
    int ContentWidth(int column, const QFontMetrics& metrics, int sampleRows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Text(int row, int column) const;
    // The rows whose amount or balance is widest.
    std::vector<int> ExtremeRows() const;
    QVariant Background(int row) const;
    QVariant Foreground(int row) const;
    QColor SelectedForeground(int row) const;
    // Whether the entry's body date differs from the date it is listed under.
    bool MovedDate(M_TAG* entry) const;

    dzCARGO* book_ = nullptr;
    std::vector<LedgerRow> rows_;
    std::vector<std::int64_t> balances_;
    bool balanceColumn_ = false;
    bool sorted_ = false;
    std::int64_t opening_ = 0;
    int sortState_ = 0;
    std::u16string dateCode_;
    QColor evenRow_;
    QColor oddRow_;
    QColor selectedBack_;
    QColor selectedText_;
};

// Paints the ledger list's selected rows in the colours its model gives
// instead of the desktop's highlight.
class LedgerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace zl
