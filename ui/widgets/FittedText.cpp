#include "ui/widgets/FittedText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace zl {
namespace {
constexpr int kSideInset = 2;
constexpr double kUsableShare = 0.98;
constexpr double kSmallestShrink = 0.5;
constexpr int kSmallestLineHeight = 2;

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

int PixelSizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}
} // namespace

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

FittedLayout FitTextToCell(int textWidth, int pixelSize, int insetWidth, int height,
                           const std::function<int(int pixelSize)>& widthAt) {
    const int available = static_cast<int>(insetWidth * kUsableShare);
    if (textWidth <= available || textWidth <= 0)
        return {};
    const double ratio = static_cast<double>(available) / textWidth;
    if (ratio > kSmallestShrink) {
        const int shrunk = static_cast<int>(pixelSize * ratio);
        return {FittedLayout::Kind::Shrunk, shrunk > 0 ? shrunk : 1};
    }
    // Wrap: the first line count whose lines of height h / n carry the text.
    FittedLayout layout{FittedLayout::Kind::Wrapped, pixelSize};
    const int h = height + 1;
    for (int lines = 2;; ++lines) {
        const int lineHeight = h / lines;
        if (lineHeight < kSmallestLineHeight)
            break;
        layout.pixelSize = lineHeight;
        if (widthAt(lineHeight) / lines < available)
            break;
    }
    return layout;
}

int FittedCellWidth(int textWidth) {
    int insetWidth = static_cast<int>(textWidth / kUsableShare);
    while (static_cast<int>(insetWidth * kUsableShare) < textWidth)
        ++insetWidth;
    return insetWidth + 2 * kSideInset;
}

QFont FontToFitWidth(const QFont& font, int textWidth, int width) {
    const int pixelSize = PixelSizeOf(font);
    // One line only: where the cells would wrap, the text takes half size.
    const FittedLayout layout =
        FitTextToCell(textWidth, pixelSize, width, 0, [](int) { return 0; });
    if (layout.kind == FittedLayout::Kind::AsIs)
        return font;
    QFont fitted = font;
    fitted.setPixelSize(layout.kind == FittedLayout::Kind::Shrunk
                            ? layout.pixelSize
                            : std::max(static_cast<int>(pixelSize * kSmallestShrink), 1));
    return fitted;
}

void DrawFittedText(QPainter& painter, std::u16string_view text, const QRect& cell, unsigned format,
                    unsigned options) {
    QRect rect = cell;
    if (!(options & kKeepBackground))
        painter.fillRect(rect, painter.brush());
    rect.adjust(kSideInset, 0, -kSideInset, 0);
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
    if (layout.kind == FittedLayout::Kind::Shrunk)
        painter.drawText(rect, flags, shown);
    else
        painter.drawText(rect, QtTextFlags(kDtWordBreak | kDtNoPrefix), shown);
    painter.setFont(saved);
}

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
    const QString tail = ellipsis + QLatin1Char('/') + name;
    if (metrics.horizontalAdvance(tail) <= width)
        return tail;
    return metrics.elidedText(name, Qt::ElideRight, width);
}

} // namespace zl
