#pragma once

#include <QColor>

#include <array>
#include <cstdint>

namespace zl {

struct BookSettings;

// A colour as the book stores it: 0x00BBGGRR.
using TColor = std::uint32_t;

// The one conversion from a stored colour to a Qt colour (red in the low byte).
QColor ColorFromTColor(TColor color);
// The other way: a colour as the book stores it.
TColor TColorFromColor(const QColor& color);

// Twenty colours by index; the grids read 1 (fixed and header cells),
// 2 (odd rows), 3 (even rows), 7 (selected background), 8 (selected text).
using ColorScheme = std::array<TColor, 20>;

enum SchemeIndex : int {
    kSchemeFixed = 1,
    kSchemeOddRow = 2,
    kSchemeEvenRow = 3,
    kSchemeSelectedBack = 7,
    kSchemeSelectedText = 8,
};

constexpr int kColorSchemeCount = 6;

// One of the six fixed schemes; a number outside 0..5 gives scheme 0.
const ColorScheme& FixedColorScheme(int number);

// The scheme every painter reads; scheme 0 until one is chosen.
const ColorScheme& CurrentColorScheme();
// Copies the chosen fixed scheme into the current one (outside 0..5: scheme 0).
void ChooseColorScheme(int number);

// The book's colours of a day type (a DayInfo's weekdayOrHoliday: 0..6 the
// weekday from Monday, 7 a holiday, 11 a personal holiday), as every
// calendar paints its days: the cell's background and its text.
QColor DayTypeBack(const BookSettings& settings, int type);
QColor DayTypeText(const BookSettings& settings, int type);

} // namespace zl
