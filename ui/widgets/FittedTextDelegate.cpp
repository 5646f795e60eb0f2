/*
 * Paints list cells by the grids' fitting rule and gives the row height that a wrapped cell needs.
 * paint lets the style draw the item with its text removed, then draws the text itself. The text
 * is wrapped in the cell's font when one line is too wide but the whole wrap fits the text
 * rectangle's height; otherwise DrawFittedText shrinks, wraps or cuts it. WrappedRowHeight
 * measures the same kind of wrap so a view can size its rows beforehand. Both take
 * kFittedTextSideInset off each side of the text's width.
 */
#include "ui/widgets/FittedTextDelegate.h"

#include "ui/widgets/FittedText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace zl {
namespace {

// What a row keeps above and below its text.
constexpr int kRowMargin = 8;

// Always single-line and vertically centred, whatever the item's vertical alignment. Horizontal
// centring wins over right; left or justified falls back to kDtLeft, which is 0.
unsigned FormatOf(Qt::Alignment alignment) {
    unsigned format = kDtSingleLine | kDtVCenter;
    if (alignment & Qt::AlignHCenter)
        format |= kDtCenter;
    else if (alignment & Qt::AlignRight)
        format |= kDtRight;
    return format;
}

// The horizontal alignment is kept and the vertical one is replaced by centring, matching
// FormatOf.
int WrappedFlags(Qt::Alignment alignment) {
    return static_cast<int>(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter |
           Qt::TextWordWrap;
}

// The text wrapped in lines of `metrics`' font `width` pixels wide, as tall
// as it comes out.
int WrappedTextHeight(const QFontMetrics& metrics, const QString& text, int width) {
    // The 1 << 20 height leaves the wrap unbounded in practice, so the full height is measured. A
    // width of 0 or less is raised to 1.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text)
        .height();
}

QStyle* StyleOf(const QWidget* view) {
    return view != nullptr ? view->style() : QApplication::style();
}

} // namespace

void FittedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The text is taken out before the style draws, so the style paints background, selection,
    // icon and check box but not its own elided text.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    const QWidget* view = cell.widget;
    QStyle* style = StyleOf(view);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    if (text.isEmpty())
        return;
    // Taken from the cell with its text cleared, the same option the style just drew.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    const bool selected = (cell.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(cell.font);
    const QRect inset = textRect.adjusted(kFittedTextSideInset, 0, -kFittedTextSideInset, 0);
    // For example, a text 300 px wide in a 192 px inset that wraps to two 15 px lines is drawn
    // wrapped in a 40 px cell. In a 20 px cell it goes to DrawFittedText, which gets the uninset
    // rect because it insets itself.
    if (metrics.horizontalAdvance(text) > inset.width() &&
        WrappedTextHeight(metrics, text, inset.width()) <= textRect.height())
        painter->drawText(inset, WrappedFlags(cell.displayAlignment), text);
    else
        DrawFittedText(*painter, text.toStdU16String(), textRect, FormatOf(cell.displayAlignment),
                       kFitToWidth | kKeepBackground);
    painter->restore();
}

int FittedTextDelegate::WrappedRowHeight(const QAbstractItemView& view, const QModelIndex& index,
                                         int width) {
    const QFontMetrics metrics(view.font());
    // One line plus kRowMargin, the least a row gets.
    const int usual = metrics.height() + kRowMargin;
    // The style keeps its focus frame's margin and a pixel on each side of
    // a cell's text.
    const int margin =
        StyleOf(&view)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // For example, with a focus margin of 1 the margin is 2, and a 200 px cell leaves 200 −
    // 2·(2+2) = 192 px for the text.
    const int inset = width - 2 * (margin + kFittedTextSideInset);
    const QString text = index.data().toString();
    if (metrics.horizontalAdvance(text) <= inset)
        return usual;
    return std::max(usual, WrappedTextHeight(metrics, text, inset) + kRowMargin);
}

} // namespace zl
