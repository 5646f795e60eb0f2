#include "print/MCanvas.h"

#include "print/PrinterSetup.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zl {

namespace {

QString ToQString(const char16_t* text) {
    return text == nullptr ? QString() : QString::fromUtf16(text);
}

// A rectangle given as Windows gives it (right and bottom outside) as Qt's.
QRect FromExclusive(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int QtAlignment(int format) {
    int flags = (format & CellFormat::kCenter)  ? Qt::AlignHCenter
                : (format & CellFormat::kRight) ? Qt::AlignRight
                                                : Qt::AlignLeft;
    flags |= (format & CellFormat::kVCenter)  ? Qt::AlignVCenter
             : (format & CellFormat::kBottom) ? Qt::AlignBottom
                                              : Qt::AlignTop;
    if (format & CellFormat::kSingleLine)
        flags |= Qt::TextSingleLine;
    if (format & CellFormat::kWordBreak)
        flags |= Qt::TextWordWrap;
    return flags;
}

// The painter's font, put back when the scope ends.
class SavedFont {
public:
    explicit SavedFont(QPainter& painter) : painter_(painter), font_(painter.font()) {}
    ~SavedFont() { painter_.setFont(font_); }
    SavedFont(const SavedFont&) = delete;
    SavedFont& operator=(const SavedFont&) = delete;

private:
    QPainter& painter_;
    QFont font_;
};

} // namespace

void MCanvas::MoveTo(int x, int y) {
    const DevicePoint p = ToDevice(x, y);
    penAt_ = p;
}

void MCanvas::LineTo(int x, int y) {
    const DevicePoint p = ToDevice(x, y);
    if (painter_ != nullptr)
        painter_->drawLine(penAt_.x, penAt_.y, p.x, p.y);
    penAt_ = p;
}

void MCanvas::DrawNarrowed(const QString& words, const QRect& box, int format, double ratio) {
    // Narrowed, not lowered: the text keeps the height of its neighbours
    // and reads as well as they do, in the width the cell gives it.
    painter_->save();
    painter_->translate(box.left(), 0);
    painter_->scale(ratio, 1);
    const QRect wide(0, box.top(), static_cast<int>(box.width() / ratio), box.height());
    painter_->drawText(wide, QtAlignment(format), words);
    painter_->restore();
}

void MCanvas::DrawCellText(const char16_t* text, const GRect& cell, int format, int style) {
    if (painter_ == nullptr)
        return;
    const DevicePoint topLeft = ToDevice(cell.left, cell.top);
    const DevicePoint bottomRight = ToDevice(cell.right, cell.bottom);
    const int L = topLeft.x, T = topLeft.y, R = bottomRight.x, B = bottomRight.y;

    int left = (style & CellStyle::kLeftEdge) ? L : L - 1;
    if (painter_->brush().style() != Qt::NoBrush)
        painter_->fillRect(FromExclusive(left, T, R, B), painter_->brush());

    format |= CellFormat::kNoPrefix;
    const int width = R - L + 1;
    left = static_cast<int>(left + 0.02 * width);
    const int room = static_cast<int>(0.98 * width);
    const QString words = ToQString(text);
    const int textWidth = WidthOf(words);
    const QRect box = FromExclusive(left, T, R, B);

    if (textWidth <= room) {
        painter_->drawText(box, QtAlignment(format), words);
    } else {
        SavedFont saved(*painter_);
        const double ratio = double(room) / textWidth;
        if (ratio > 0.5) {
            DrawNarrowed(words, box, format, ratio);
        } else {
            const int available = B - T + 1 - CellStyle::PenWidth(style);
            for (int lines = 2;; ++lines) {
                const int lineHeight = available / lines;
                if (lineHeight < 2)
                    break;
                SetFontPixelHeight(lineHeight);
                if (WidthOf(words) / lines < room)
                    break;
            }
            painter_->drawText(box, QtAlignment(CellFormat::kWordBreak | CellFormat::kNoPrefix),
                               words);
        }
    }

    const int penWidth = CellStyle::PenWidth(style);
    if (penWidth == 0)
        return;
    QPen pen = painter_->pen();
    pen.setColor(Qt::black);
    pen.setWidth(penWidth);
    painter_->setPen(pen);
    if (style & CellStyle::kLeftEdge)
        painter_->drawLine(L, B, L, T);
    if (style & CellStyle::kTopEdge)
        painter_->drawLine(L, T, R, T);
    if (style & CellStyle::kRightEdge)
        painter_->drawLine(R, T, R, B);
    if (style & CellStyle::kBottomEdge)
        painter_->drawLine(R, B, L, B);
}

void MCanvas::TextOutAtSize(int x, int y, const char16_t* text, int points) {
    if (painter_ == nullptr)
        return;
    painter_->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    const DevicePoint p = ToDevice(x, y);
    WriteSized(text, points, [&](int) { return p; });
}

void MCanvas::DrawHeaderText(const char16_t* text, int points) {
    WriteSized(text, points, [&](int width) {
        return DevicePoint{LeftMargin() + DrawableWidth() - width - 1, TopMargin()};
    });
}

void MCanvas::DrawAlignedText(const char16_t* text, int y, int alignment, int points) {
    WriteSized(text, points, [&](int width) {
        int x = 0;
        if (alignment & 1)
            x = (DrawableWidth() - width) / 2;
        else if (alignment & 2)
            x = DrawableWidth() - width - 1;
        return ToDevice(x, y);
    });
}

void MCanvas::WriteSized(const char16_t* text, int points,
                         const std::function<DevicePoint(int width)>& place) {
    if (painter_ == nullptr)
        return;
    SavedFont saved(*painter_);
    if (points != 0)
        SetFontPoints(points);
    const QString words = ToQString(text);
    const DevicePoint at = place(WidthOf(words));
    WriteAt(at.x, at.y, words);
}

int MCanvas::TextWidthFor(const char16_t* text, int points) {
    if (painter_ == nullptr)
        return 0;
    if (points != 0)
        SetFontPoints(points);
    return WidthOf(ToQString(text));
}

int MCanvas::GetLineHeight(int points) {
    if (painter_ == nullptr)
        return 0;
    if (points > 0)
        SetFontPoints(points);
    return FontPixelHeight();
}

void MCanvas::SetFontPixelHeight(int pixels) {
    if (painter_ == nullptr)
        return;
    QFont font = painter_->font();
    // Qt knows no font of height 0; the smallest there is stands in.
    font.setPixelSize(std::max(1, pixels));
    painter_->setFont(font);
}

void MCanvas::SetFontPoints(int points) {
    SetFontPixelHeight(PointsToPixels(points));
}

int MCanvas::PointsToPixels(int points) const {
    return std::max(1, points * Resolution() / 72);
}

bool MCanvas::NewPage() {
    auto* pages =
        painter_ != nullptr ? dynamic_cast<QPagedPaintDevice*>(painter_->device()) : nullptr;
    return pages != nullptr && pages->newPage();
}

int MCanvas::FontPixelHeight() const {
    const int pixels = painter_->font().pixelSize();
    return pixels > 0 ? pixels : painter_->fontInfo().pixelSize();
}

int MCanvas::WidthOf(const QString& text) const {
    return painter_->fontMetrics().horizontalAdvance(text);
}

void MCanvas::WriteAt(int x, int y, const QString& text) {
    if (text.isEmpty())
        return;
    const QFontMetrics metrics = painter_->fontMetrics();
    if (painter_->brush().style() != Qt::NoBrush)
        painter_->fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
                           painter_->brush());
    painter_->drawText(QPoint(x, y + metrics.ascent()), text);
}

QColor ColorOfSetting(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

void MCanvas::AttachCanvas(QPainter* painter) {
    painter_ = painter;
    if (painter_ == nullptr)
        return;
    QFont font = painter_->font();
    const std::u16string& name = CurrentReportFontName();
    font.setFamilies({QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()))});
    painter_->setFont(font);
}

MCanvas& ReportCanvas() {
    static MCanvas canvas;
    return canvas;
}

} // namespace zl
