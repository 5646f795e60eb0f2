/*
 * Stores a sparse table of cells behind a Qt item model. Each cell's text and object live in a
 * hash map keyed by row and column, and only written cells take an entry. Size changes go through
 * Qt's begin and end insert and remove calls, and they drop stored cells that fall outside the new
 * size. SetText emits dataChanged for its one cell, while ClearCells and SetTextSource refresh the
 * whole grid. A set text source answers every text read instead of the map, and a hint source
 * likewise feeds the tool tips.
 */
#include "ui/widgets/GridModel.h"

#include <QTextDocument>

namespace zl {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::SetRowCount(int rows) {
    // Negative counts clamp to 0, and an unchanged count emits nothing.
    rows = std::max(rows, 0);
    if (rows == rows_)
        return;
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        // The count changes between the begin and end calls, so attached views see the old size
        // when told of the insert and the new size after it.
        rows_ = rows;
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        // Stored cells beyond the new size are purged before endRemoveRows, so nothing read after
        // the removal finds them.
        DropCellsOutside();
        endRemoveRows();
    }
}

void GridModel::SetColCount(int cols) {
    cols = std::max(cols, 0);
    if (cols == cols_)
        return;
    if (cols > cols_) {
        beginInsertColumns({}, cols_, cols - 1);
        cols_ = cols;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, cols, cols_ - 1);
        cols_ = cols;
        DropCellsOutside();
        endRemoveColumns();
    }
}

void GridModel::DropCellsOutside() {
    for (auto it = cells_.begin(); it != cells_.end();) {
        // Key puts the row in the high 32 bits and the column in the low 32 bits: row 2, column 3
        // is (2 << 32) | 3, which decodes back to the same pair here.
        const int row = static_cast<int>(it->first >> 32);
        const int col = static_cast<int>(it->first & 0xFFFFFFFFu);
        // erase returns the next iterator, so the loop advances in both branches without skipping
        // an entry.
        it = Inside(col, row) ? std::next(it) : cells_.erase(it);
    }
}

QString GridModel::Text(int col, int row) const {
    if (!Inside(col, row))
        return {};
    // A set source overrides any stored text, but the Inside check still applies first.
    if (textSource_)
        return textSource_(col, row);
    const auto it = cells_.find(Key(col, row));
    return it == cells_.end() ? QString() : it->second.text;
}

void GridModel::SetText(int col, int row, const QString& text) {
    if (!Inside(col, row))
        return;
    // operator[] creates the cell on its first write; an object stored on the cell earlier is
    // kept.
    cells_[Key(col, row)].text = text;
    CellChanged(col, row);
}

CellObject GridModel::Object(int col, int row) const {
    const auto it = cells_.find(Key(col, row));
    // Cells never written, or outside the grid, report 0.
    return it == cells_.end() || !Inside(col, row) ? 0 : it->second.object;
}

void GridModel::SetObject(int col, int row, CellObject object) {
    if (!Inside(col, row))
        return;
    // Unlike SetText, storing an object emits no dataChanged, because data() never returns the
    // object.
    cells_[Key(col, row)].object = object;
}

void GridModel::ClearCells() {
    cells_.clear();
    // The guard avoids building index(-1, -1) on a grid with no rows or no columns.
    if (rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
}

void GridModel::SetTextSource(TextSource source) {
    textSource_ = std::move(source);
    // Views re-read every cell because their texts now come from the new source, or from storage
    // again when the source is null.
    if (rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
}

void GridModel::SetHintSource(HintSource source) {
    hintSource_ = std::move(source);
}

QString GridModel::Hint(int col, int row) const {
    return hintSource_ && Inside(col, row) ? hintSource_(col, row) : QString();
}

void GridModel::CellChanged(int col, int row) {
    const QModelIndex at = index(row, col);
    emit dataChanged(at, at);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Text(index.column(), index.row());
    if (role == Qt::ToolTipRole) {
        // Hints show user data (memos, statement texts): never as rich text.
        const QString hint = Hint(index.column(), index.row());
        return hint.isEmpty() ? QVariant() : QVariant(Qt::convertFromPlainText(hint));
    }
    return {};
}

} // namespace zl
