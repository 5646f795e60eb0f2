#include "print/MCanvas.h"

#include "print/PrinterSetup.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zl {

namespace {

// The gap between a cell's text and its rules: a tenth of a line's height.
constexpr int kCellGapPerLine = 10;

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
    const QRect wide(0, box.top(), static_cast<int>(std::ceil(box.width() / ratio)), box.height());
    painter_->drawText(wide, QtAlignment(format), words);
    painter_->restore();
}

namespace {

// The lines of the text set into `width` in the font: broken between words,
// or between any two characters where a line has no other break (Japanese
// runs on without spaces). A line's trailing spaces are left out.
std::vector<WrappedLine> WrapLines(const QString& text, const QFont& font, QPaintDevice* device,
                                   int width) {
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<WrappedLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines.push_back({part, line.textStart()});
    }
    layout.endLayout();
    return lines;
}

} // namespace

int MCanvas::ReadableFloorPixels() const {
    return PointsToPixels(kReadableFloorPoints);
}

void MCanvas::FitFontToHeight(int height) {
    // A font taller than its cell would reach into the cells above and
    // below: it is set lower until a line of it stands in the cell.
    for (int pixels = FontPixelHeight(); pixels > 1 && painter_->fontMetrics().height() > height;) {
        const int lower = pixels * height / std::max(1, painter_->fontMetrics().height());
        pixels = std::clamp(lower, 1, pixels - 1);
        SetFontPixelHeight(pixels);
    }
}

void MCanvas::DrawWrapped(const QString& words, const QRect& box, int room, int height) {
    const int start = FontPixelHeight();
    const int floor = std::min(ReadableFloorPixels(), start);
    std::vector<WrappedLine> lines;
    // The largest font, down to the readable floor, in which the text
    // wrapped into the room takes no more lines than the cell holds.
    for (int count = 2;; ++count) {
        SetFontPixelHeight(start);
        const int spacing = std::max(1, painter_->fontMetrics().lineSpacing());
        int pixels = std::min(start, start * height / (count * spacing));
        for (SetFontPixelHeight(pixels);
             pixels >= floor && painter_->fontMetrics().lineSpacing() * count > height;)
            SetFontPixelHeight(--pixels);
        if (pixels < floor)
            break;
        lines = WrapLines(words, painter_->font(), painter_->device(), room);
        if (static_cast<int>(lines.size()) <= count) {
            WriteLines(lines, box);
            return;
        }
    }
    // Even at the floor the cell holds too few lines: those it holds are
    // written, the last ending with "…" to show that the text goes on.
    SetFontPixelHeight(floor);
    FitFontToHeight(height);
    const QFontMetrics metrics = painter_->fontMetrics();
    lines = WrapLines(words, painter_->font(), painter_->device(), room);
    const std::size_t kept = static_cast<std::size_t>(
        std::clamp(height / std::max(1, metrics.lineSpacing()), 1, static_cast<int>(lines.size())));
    if (kept < lines.size()) {
        lines.resize(kept);
        WrappedLine& last = lines.back();
        last.text =
            metrics.elidedText(words.mid(last.start) + QStringLiteral("…"), Qt::ElideRight, room);
        if (!last.text.endsWith(u'…'))
            last.text = metrics.elidedText(last.text + QStringLiteral("……"), Qt::ElideRight, room);
    }
    WriteLines(lines, box);
}

void MCanvas::WriteLines(const std::vector<WrappedLine>& lines, const QRect& box) {
    const QFontMetrics metrics = painter_->fontMetrics();
    int baseline = box.top() + metrics.ascent();
    for (const WrappedLine& line : lines) {
        painter_->drawText(QPoint(box.left(), baseline), line.text);
        baseline += metrics.lineSpacing();
    }
}

void MCanvas::DrawCellText(const char16_t* text, const GRect& cell, int format, int style) {
    if (painter_ == nullptr)
        return;
    const DevicePoint topLeft = ToDevice(cell.left, cell.top);
    const DevicePoint bottomRight = ToDevice(cell.right, cell.bottom);
    const int L = topLeft.x, T = topLeft.y, R = bottomRight.x, B = bottomRight.y;

    const int fillLeft = (style & CellStyle::kLeftEdge) ? L : L - 1;
    if (painter_->brush().style() != Qt::NoBrush)
        painter_->fillRect(FromExclusive(fillLeft, T, R, B), painter_->brush());

    format |= CellFormat::kNoPrefix;
    // The cell's height less its rules: what a text may take of it.
    const int height = std::max(1, B - T + 1 - std::max(1, CellStyle::PenWidth(style)));
    const QString words = ToQString(text);

    if (!words.isEmpty()) {
        SavedFont saved(*painter_);
        FitFontToHeight(height);
        const QRect box = TextBoxOf(L, T, R, B, style);
        if (box.width() > 0)
            WriteInBox(words, box, format, height);
    }
    RuleCell(L, T, R, B, style);
}

void MCanvas::WriteInBox(const QString& words, const QRect& box, int format, int height) {
    const int room = box.width();
    const int textWidth = WidthOf(words);
    const double ratio = double(room) / std::max(1, textWidth);
    if (textWidth <= room)
        painter_->drawText(box, QtAlignment(format), words);
    else if (ratio > 0.5)
        DrawNarrowed(words, box, format, ratio);
    else
        DrawWrapped(words, box, room, height);
}

QRect MCanvas::TextBoxOf(int L, int T, int R, int B, int style) const {
    // A glyph of a Japanese font fills its whole width: without a gap it
    // would touch the rule on its left and lose its edge under the one on
    // its right. A wide cell keeps a fiftieth of its width on the left.
    const int inset = std::max(1, CellStyle::PenWidth(style)) +
                      std::max(1, painter_->fontMetrics().height() / kCellGapPerLine);
    const int left = std::max(L + inset, static_cast<int>(L + 0.02 * (R - L + 1)));
    return FromExclusive(left, T, R + 1 - inset, B);
}

void MCanvas::RuleCell(int L, int T, int R, int B, int style) {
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
