#include "ui/widgets/FittedTextDelegate.h"

#include "ui/widgets/FittedText.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace zl {
namespace {

unsigned FormatOf(Qt::Alignment alignment) {
    unsigned format = kDtSingleLine | kDtVCenter;
    if (alignment & Qt::AlignHCenter)
        format |= kDtCenter;
    else if (alignment & Qt::AlignRight)
        format |= kDtRight;
    return format;
}

} // namespace

void FittedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    const QWidget* view = cell.widget;
    QStyle* style = view != nullptr ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    if (text.isEmpty())
        return;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    const bool selected = (cell.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    DrawFittedText(*painter, text.toStdU16String(), textRect, FormatOf(cell.displayAlignment),
                   kFitToWidth | kKeepBackground);
    painter->restore();
}

} // namespace zl
