#pragma once

#include <QRect>

#include <functional>
#include <string_view>

class QFont;
class QFontMetrics;
class QPainter;
class QString;

namespace zl {

// Text format flags with the values the cell painters have always passed.
enum DrawTextFormat : unsigned {
    kDtLeft = 0x0,
    kDtCenter = 0x1,
    kDtRight = 0x2,
    kDtVCenter = 0x4,
    kDtBottom = 0x8,
    kDtWordBreak = 0x10,
    kDtSingleLine = 0x20,
    kDtNoPrefix = 0x800,
};

// Options of DrawFittedText.
enum FittedTextOption : unsigned {
    kFitToWidth = 0x1,     // shrink or wrap a text wider than the cell
    kKeepBackground = 0x2, // do not fill the cell with the painter's brush first
};

// The Qt text flags for a format (prefix processing is never done by Qt).
int QtTextFlags(unsigned format);

// The room a fitted text keeps free on each side of its cell.
inline constexpr int kFittedTextSideInset = 2;

// The smallest pixel size a fitted text is drawn at: below it the glyphs of
// a Japanese text can no longer be read. A font already smaller keeps its
// own size.
inline constexpr int kSmallestReadablePixelSize = 8;

// The pixel size no fitted text of a font of `pixelSize` goes below.
int ReadablePixelSize(int pixelSize);

// How a text is fitted into a cell: as it is, shrunk on one line, wrapped
// in `lines` lines, or, where even that would take it below the readable
// size, cut at its end with "…" in `lines` lines of the readable size.
struct FittedLayout {
    enum class Kind { AsIs, Shrunk, Wrapped, Cut } kind = Kind::AsIs;
    int pixelSize = 0; // the font's pixel size when shrunk, wrapped or cut
    int lines = 1;
};

// The fitting rule, apart from any painter: `textWidth` is the text's width
// at `pixelSize`, `widthAt(px)` its width at another pixel size; the cell is
// `insetWidth` by `height` pixels after the side insets. A text is shrunk
// (down to half, never below ReadablePixelSize), else wrapped in lines no
// lower than that, else cut.
FittedLayout FitTextToCell(int textWidth, int pixelSize, int insetWidth, int height,
                           const std::function<int(int pixelSize)>& widthAt);

// The narrowest cell, side insets included, in which DrawFittedText shows a
// text `textWidth` pixels wide at its own size, neither shrunk nor wrapped:
// the width a column needs for its header or sample text.
int FittedCellWidth(int textWidth);

// The font in which a text `textWidth` pixels wide at `font` fits into
// `width` pixels on one line, by the cells' rule: the font itself when it
// fits, else smaller down to half its size and never below the readable
// size (a text still too wide is cut by its caller).
QFont FontToFitWidth(const QFont& font, int textWidth, int width);

// Draws one cell text fitted to the cell's width: fills the cell with the
// painter's brush (unless kKeepBackground), insets it 2 pixels left and right,
// and with kFitToWidth fits it by FitTextToCell: shrunk, or wrapped from the
// top left in as many lines as it needs, or cut with "…" where it would
// otherwise be drawn too small to read. The painter's font is restored
// afterwards.
void DrawFittedText(QPainter& painter, std::u16string_view text, const QRect& cell, unsigned format,
                    unsigned options);

// A path shortened to `width` pixels for a menu or a label: the folders
// after the first one are replaced, from the left, by "..." until it fits;
// the file name alone, cut at its end, when even that is too wide.
QString MinimizeName(const QString& path, const QFontMetrics& metrics, int width);

} // namespace zl
