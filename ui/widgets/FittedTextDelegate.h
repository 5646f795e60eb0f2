#pragma once

#include <QStyledItemDelegate>

namespace zl {

// Draws a list cell's text as the grids draw theirs (DrawFittedText): on one
// line, shrunk or wrapped to the cell's width instead of cut with "…". The
// background, selection and check box are drawn as the style draws them.
class FittedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace zl
