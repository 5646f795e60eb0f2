/*
 * Fits one cell's text into its rectangle by shrinking the font, wrapping it into more lines, or
 * cutting it with an ellipsis, and turns cell format bits into Qt alignment flags. FitTextToCell
 * makes that choice from widths alone and is shared by DrawFittedText and FontToFitWidth; it asks
 * a callback for the text width at a given pixel size. DrawFittedText sets the chosen font, draws,
 * and then puts back the font it started with. MinimizeName shortens a path for display by
 * dropping folders.
 */
#include "ui/widgets/FittedText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace zl {
namespace {
constexpr double kUsableShare = 0.98;
constexpr double kSmallestShrink = 0.5;

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A font set in points reports a pixel size of -1, so the size is then read through QFontInfo.
int PixelSizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}
} // namespace

// Horizontally, centre wins over right and left is the default. Vertical centre and bottom count
// only with the single-line bit, so multi-line text is always top-aligned.
int QtTextFlags(unsigned format) {
    int flags = 0;
    if (format & kDtCenter)
        flags |= Qt::AlignHCenter;
    else if (format & kDtRight)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if ((format & kDtSingleLine) && (format & kDtVCenter))
        flags |= Qt::AlignVCenter;
    else if ((format & kDtSingleLine) && (format & kDtBottom))
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (format & kDtSingleLine)
        flags |= Qt::TextSingleLine;
    else if (format & kDtWordBreak)
        flags |= Qt::TextWordWrap;
    return flags;
}

// The readable floor is never above the font's own size, so a font already smaller than
// kSmallestReadablePixelSize can still be kept as it is.
int ReadablePixelSize(int pixelSize) {
    return std::min(pixelSize, kSmallestReadablePixelSize);
}

FittedLayout FitTextToCell(int textWidth, int pixelSize, int insetWidth, int height,
                           const std::function<int(int pixelSize)>& widthAt) {
    // Only 98 % of the inset width counts. Example: an inset of 100 gives 98; a 120-wide text at
    // 20 px has a ratio of about 0.82 and would shrink to 16 px, which is taken if 16 is at or
    // above the floor. A ratio of 0.5 or less always goes on to wrapping.
    const int available = static_cast<int>(insetWidth * kUsableShare);
    if (textWidth <= available || textWidth <= 0)
        return {};
    const int readable = ReadablePixelSize(pixelSize);
    const double ratio = static_cast<double>(available) / textWidth;
    const int shrunk = static_cast<int>(pixelSize * ratio);
    if (ratio > kSmallestShrink && shrunk >= readable)
        return {FittedLayout::Kind::Shrunk, shrunk};
    // Wrap: the first line count whose lines of height h / n carry the text,
    // while the lines stay readable.
    const int h = height + 1;
    // One pixel is added to the height before dividing it into lines. Example: a height of 39
    // gives 40; with a floor of 12, 2 lines of 20 px and 3 lines of 13 px are tried, and 4 lines
    // of 10 px end the loop.
    for (int lines = 2; h / lines >= readable; ++lines) {
        const int lineHeight = h / lines;
        if (widthAt(lineHeight) / lines < available)
            return {FittedLayout::Kind::Wrapped, lineHeight, lines};
    }
    // When no line count fits, the text is cut at the readable floor, with as many lines as the
    // height holds and at least one.
    return {FittedLayout::Kind::Cut, readable, std::max(1, h / readable)};
}

int FittedCellWidth(int textWidth) {
    // Works back from the 98 % share, growing until the truncated usable width reaches the text
    // width, then adds both side insets. Example: a text of 98 needs 100, plus the insets.
    int insetWidth = static_cast<int>(textWidth / kUsableShare);
    while (static_cast<int>(insetWidth * kUsableShare) < textWidth)
        ++insetWidth;
    return insetWidth + 2 * kFittedTextSideInset;
}

// With a positive size, a zero height makes h equal 1, so the wrap loop never runs and any text
// that is not shrunk is cut.
QFont FontToFitWidth(const QFont& font, int textWidth, int width) {
    // One line only: where the cells would wrap, the text is cut.
    const FittedLayout layout =
        FitTextToCell(textWidth, PixelSizeOf(font), width, 0, [](int) { return 0; });
    if (layout.kind == FittedLayout::Kind::AsIs)
        return font;
    QFont fitted = font;
    fitted.setPixelSize(std::max(layout.pixelSize, 1));
    return fitted;
}

namespace {

// The text in at most `lines` lines of the painter's font from the top left
// of `rect`, broken where it meets the right edge; the last line ends in "…"
// when the text goes on past it. Nothing is drawn outside `rect`.
void DrawInLines(QPainter& painter, const QString& text, const QRect& rect, int lines) {
    const QFontMetrics metrics(painter.font());
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> shown; // start and length of each line
    // Lines are laid out at the rectangle's width only to learn where each one breaks; they are
    // drawn one at a time below.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        shown.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const int count = std::min(lines, static_cast<int>(shown.size()));
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    for (int n = 0; n < count; ++n) {
        const bool last = n == count - 1;
        // The last line drawn takes all the remaining text, so that elidedText can end it in "…"
        // when the layout had more lines than are drawn.
        const QString part = last ? text.mid(shown[static_cast<std::size_t>(n)].first)
                                  : text.mid(shown[static_cast<std::size_t>(n)].first,
                                             shown[static_cast<std::size_t>(n)].second);
        const QString drawn = last && count < static_cast<int>(shown.size())
                                  ? metrics.elidedText(part, Qt::ElideRight, rect.width())
                                  : part;
        const QRect row(rect.left(), rect.top() + n * metrics.lineSpacing(), rect.width(),
                        metrics.height());
        painter.drawText(row, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, drawn);
    }
    painter.restore();
}

} // namespace

void DrawFittedText(QPainter& painter, std::u16string_view text, const QRect& cell, unsigned format,
                    unsigned options) {
    QRect rect = cell;
    // Unless kKeepBackground is given, the whole cell is filled with the painter's brush before
    // the side insets are taken off.
    if (!(options & kKeepBackground))
        painter.fillRect(rect, painter.brush());
    rect.adjust(kFittedTextSideInset, 0, -kFittedTextSideInset, 0);
    const QString shown = ToQString(text);
    const int flags = QtTextFlags(format | kDtNoPrefix);
    if (!(options & kFitToWidth)) {
        painter.drawText(rect, flags, shown);
        return;
    }
    const QFont saved = painter.font();
    const int textWidth = QFontMetrics(saved).horizontalAdvance(shown);
    const auto widthAt = [&](int px) {
        QFont font = saved;
        font.setPixelSize(px);
        return QFontMetrics(font).horizontalAdvance(shown);
    };
    const FittedLayout layout =
        FitTextToCell(textWidth, PixelSizeOf(saved), rect.width(), cell.height(), widthAt);
    if (layout.kind == FittedLayout::Kind::AsIs) {
        painter.drawText(rect, flags, shown);
        return;
    }
    QFont font = saved;
    font.setPixelSize(layout.pixelSize);
    painter.setFont(font);
    // Shrunk text is drawn with the normal flags, and a one-line cut is elided to the width.
    // Wrapped text, and cut text of more than one line, go through DrawInLines, which always
    // aligns top-left.
    if (layout.kind == FittedLayout::Kind::Shrunk)
        painter.drawText(rect, flags, shown);
    else if (layout.kind == FittedLayout::Kind::Cut && layout.lines == 1)
        painter.drawText(rect, flags,
                         QFontMetrics(font).elidedText(shown, Qt::ElideRight, rect.width()));
    else
        DrawInLines(painter, shown, rect, layout.lines);
    // Only the font is put back here, since DrawInLines saves and restores the rest of the painter
    // state itself.
    painter.setFont(saved);
}

// Folders after the root are dropped nearest-first, with "..." in their place. Example: "/a/b/c/f"
// tries "/.../b/c/f", then "/.../c/f".
QString MinimizeName(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    QStringList parts = path.split(QLatin1Char('/'));
    const QString name = parts.takeLast();
    // parts[0] is the root ("" for an absolute path) and stays.
    const QString ellipsis = QStringLiteral("...");
    while (parts.size() > 1) {
        parts.removeAt(1);
        const QString shortened = (QStringList(parts.mid(0, 1)) << ellipsis << parts.mid(1) << name)
                                      .join(QLatin1Char('/'));
        if (metrics.horizontalAdvance(shortened) <= width)
            return shortened;
    }
    // Once every folder is gone the root goes too, leaving ".../name". A name too long even for
    // that is elided on its own.
    const QString tail = ellipsis + QLatin1Char('/') + name;
    if (metrics.horizontalAdvance(tail) <= width)
        return tail;
    return metrics.elidedText(name, Qt::ElideRight, width);
}

} // namespace zl
