#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace zl {

// What a cell carries beside its text: a record pointer or a record id.
using CellObject = std::uintptr_t;

// The cells of a grid: a text and an object per cell, kept only for the
// cells that were written, so a grid of any row count costs nothing until
// it is filled. A text source can stand in for stored texts (long lists).
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using TextSource = std::function<QString(int col, int row)>;
    using HintSource = std::function<QString(int col, int row)>;

    explicit GridModel(QObject* parent = nullptr);

    int RowCount() const { return rows_; }
    int ColCount() const { return cols_; }
    // Cells outside a smaller grid are dropped.
    void SetRowCount(int rows);
    void SetColCount(int cols);

    QString Text(int col, int row) const;
    void SetText(int col, int row, const QString& text);
    CellObject Object(int col, int row) const;
    void SetObject(int col, int row, CellObject object);
    // Empties every cell; the size stays.
    void ClearCells();

    // Texts from the source instead of the stored ones (null: stored texts).
    void SetTextSource(TextSource source);
    void SetHintSource(HintSource source);
    QString Hint(int col, int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Cell {
        QString text;
        CellObject object = 0;
    };
    static std::uint64_t Key(int col, int row) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
               static_cast<std::uint32_t>(col);
    }
    bool Inside(int col, int row) const {
        return col >= 0 && row >= 0 && col < cols_ && row < rows_;
    }
    void DropCellsOutside();
    void CellChanged(int col, int row);

    int rows_ = 0;
    int cols_ = 0;
    std::unordered_map<std::uint64_t, Cell> cells_;
    TextSource textSource_;
    HintSource hintSource_;
};

} // namespace zl
