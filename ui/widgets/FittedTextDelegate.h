#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace zl {

// Draws a list cell's text as the grids draw theirs (DrawFittedText): on one
// line, shrunk or wrapped to the cell's width instead of cut with "…". A
// cell whose row is tall enough for the text wrapped in lines of the view's
// own font shows it so, unshrunk. The background, selection and check box
// are drawn as the style draws them.
class FittedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The row height at which the cell `index` of `view`, `width` pixels
    // wide, shows its text whole in lines of the view's font; a text that
    // fits on one line needs no more than the view's usual row.
    static int WrappedRowHeight(const QAbstractItemView& view, const QModelIndex& index, int width);
};

} // namespace zl
