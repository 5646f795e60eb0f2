#pragma once

#include "lib/GWindow.h"
#include "lib/Progress.h"

#include <QColor>
#include <QString>

#include <cstdint>

#include <functional>
#include <vector>

class QPainter;
class QRect;

namespace zl {

// How a cell's text is placed (the values of the Windows DrawText flags the
// reports have always passed).
namespace CellFormat {
constexpr int kLeft = 0x0000;
constexpr int kCenter = 0x0001;
constexpr int kRight = 0x0002;
constexpr int kVCenter = 0x0004;
constexpr int kBottom = 0x0008; // with kSingleLine
constexpr int kWordBreak = 0x0010;
constexpr int kSingleLine = 0x0020;
constexpr int kNoPrefix = 0x0800;
} // namespace CellFormat

// The cell style byte: bits 0-3 the ruled edges, bits 4-7 the pen width of
// the rules in dots (0: no rules at all).
namespace CellStyle {
constexpr int kLeftEdge = 1;
constexpr int kTopEdge = 2;
constexpr int kRightEdge = 4;
constexpr int kBottomEdge = 8;
constexpr int PenWidth(int style) {
    return (style >> 4) & 0x0F;
}
} // namespace CellStyle

// A line of a cell's text wrapped into the cell.
struct WrappedLine {
    QString text;
    int start = 0; // where the line starts in the text
};

// The surface every report paints on, on paper or in the preview: the page
// geometry of GWindow and a bound painter (not owned) whose font, pen and
// brush all drawing uses. Coordinates are report coordinates (dots from the
// corner where the left and top margins meet).
class MCanvas : public GWindow {
public:
    // Binds the painter of the printer or the preview, setting its font to
    // the report font (CurrentReportFontName) at its size; null unbinds. The
    // painter's device, when paged, is what NewPage advances.
    void AttachCanvas(QPainter* painter);
    QPainter* Canvas() const { return painter_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // Text fitted into a ruled cell: the cell filled with the current brush,
    // the font lowered when a line of it is taller than the cell, the text
    // narrowed (its height kept) when up to twice too wide, and wider
    // wrapped from the top left in the largest font, down to a readable
    // floor, whose lines the cell holds; what the cell cannot hold even so
    // is left out and its last line ends with "…". Every text stands inside
    // its cell, a little apart from its rules. The edges are ruled in black
    // by the style byte.
    void DrawCellText(const char16_t* text, const GRect& cell, int format, int style);
    // Text at a point on a white solid brush; a size other than 0 is used
    // for this text only.
    void TextOutAtSize(int x, int y, const char16_t* text, int points) override;
    // Text at the top right of the drawable area, the brush unchanged.
    void DrawHeaderText(const char16_t* text, int points);
    // Text on the line y: alignment bit 0 centres it, else bit 1 puts it at
    // the right, else at the left.
    void DrawAlignedText(const char16_t* text, int y, int alignment, int points);
    // Width in dots in the current font; a size other than 0 becomes the
    // current font first.
    int TextWidthFor(const char16_t* text, int points) override;
    // The font's pixel height; a size above 0 becomes the current font first.
    int GetLineHeight(int points);
    void SetFontPixelHeight(int pixels);
    void SetFontPoints(int points);
    // The pixel height of a point size at the canvas resolution (at least 1).
    int PointsToPixels(int points) const;
    // The smallest font a cell's text is lowered to before it is cut short:
    // six points, small print that still reads.
    static constexpr int kReadableFloorPoints = 6;
    int ReadableFloorPixels() const;
    // Starts the next page of a paged device; false when there is none or
    // the device refused.
    bool NewPage();

    // Who is told of the pages as a paged report starts each (empty: none).
    void SetPageProgress(ProgressCallback progress) { pageProgress_ = std::move(progress); }
    // Page `page` (from 0) of `pages` is about to be painted; false when the
    // job asks the report to stop before it.
    bool PageStarting(int page, int pages) const {
        return TellProgress(pageProgress_, page, pages);
    }

private:
    // The text in the point size (0: the current font) at the device point
    // `place` gives for its width; the font is restored after.
    void WriteSized(const char16_t* text, int points,
                    const std::function<DevicePoint(int width)>& place);
    int FontPixelHeight() const;
    int WidthOf(const QString& text) const;
    // The text in the box, its width scaled by `ratio` and its height kept.
    void DrawNarrowed(const QString& words, const QRect& box, int format, double ratio);
    // The font lowered until a line of it is no taller than `height`.
    void FitFontToHeight(int height);
    // Where a cell's text may stand in the cell from L to R (device dots) in
    // the current font: clear of the rules on either side by the rule's
    // width and a tenth of a line's height.
    QRect TextBoxOf(int L, int T, int R, int B, int style) const;
    // The text in the box: whole, narrowed or wrapped (see DrawCellText).
    void WriteInBox(const QString& words, const QRect& box, int format, int height);
    // The cell's edges the style byte names, in black.
    void RuleCell(int L, int T, int R, int B, int style);
    // The text wrapped into the box's `room` and `height` (see DrawCellText).
    void DrawWrapped(const QString& words, const QRect& box, int room, int height);
    // The lines one under the other from the box's top left.
    void WriteLines(const std::vector<WrappedLine>& lines, const QRect& box);
    // Writes the text with its top-left corner at the device point.
    void WriteAt(int x, int y, const QString& text);

    QPainter* painter_ = nullptr;
    DevicePoint penAt_;
    ProgressCallback pageProgress_;
};

// A Windows colour value (0x00BBGGRR: red in the low byte), as the book's
// settings and the colour schemes store it, as Qt's colour.
QColor ColorOfSetting(std::uint32_t value);

// The one report canvas of the program.
MCanvas& ReportCanvas();

} // namespace zl
