#pragma once

#include "import/StatementReaders.h"
#include "ui/widgets/ColorSchemes.h"

#include <QAbstractTableModel>
#include <QColor>

#include <vector>

namespace zl {

// The review grid of the statement import: one row per statement line, with
// its mark (a check box; none for a faulty row), date, the item it will be
// posted under, description, amounts and balance, and whether the book holds
// it already (such a row is greyed, and says so in its hint). A faulty row
// names its line and reason in its item column and, whole, in its hint. The
// rows belong to the model; a read replaces them.
class ImportRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int {
        kNumber = 0,
        kMark,
        kDate,
        kItem,
        kDescription,
        kWithdrawal,
        kDeposit,
        kBalance,
        kInBook,
        kColumns
    };

    explicit ImportRowsModel(QObject* parent = nullptr);

    // The rows of a read; `numberedByTransaction` as the read numbers them
    // (OFX by transaction, the CSV files by line), for naming a faulty row.
    void SetRows(std::vector<StatementRow> rows, bool numberedByTransaction = false);
    void Clear();
    std::vector<StatementRow>& Rows() { return rows_; }
    StatementRow* RowAt(int row);
    bool Empty() const { return rows_.empty(); }
    // After the rows' data changed in place (marks, items).
    void RowsChanged();
    // Marks every row that is not faulty, or none.
    void MarkAll(bool marked);
    void SetColors(const ColorScheme& scheme);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Text(const StatementRow& row, int number, int column) const;
    std::u16string FaultyRowText(const StatementRow& row) const;

    std::vector<StatementRow> rows_;
    bool numberedByTransaction_ = false;
    QColor oddRow_;
    QColor evenRow_;
};

} // namespace zl
