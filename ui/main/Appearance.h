#pragma once

#include "ui/main/ColorSchemes.h"

#include <QFont>
#include <QString>

#include <array>

namespace zl {

class TWTallvaneForm;

// The chart page's sixteen series colours, in order.
const std::array<TColor, 16>& ChartPalette();
// The calendar's text colour of a month's season (February to April,
// May to July, August to October, November to January).
TColor SeasonColorOfMonth(int month);

// The start-up font family: the first installed of メイリオ, Meiryo UI and
// Calibri, else the best installed Japanese interface font.
QString StartupFontFamily();

// The layout units of the screen: GlyphSize is 16 at 96 dots per inch and
// grows with the device pixel ratio; RowPadding follows it.
struct LayoutUnits {
    int glyphSize = 16;
    int rowPadding = 8;
};
LayoutUnits LayoutUnitsForPixelRatio(double devicePixelRatio);
const LayoutUnits& CurrentLayoutUnits();
void SetLayoutUnits(const LayoutUnits& units);

// Which font-size button shows a size as current: 1 小 (9), 2 中 (10, 11), 3 大.
int SizeButtonForFontSize(int pointSize);
// The VCL height of a font: minus its pixel height at 96 dots per inch.
int FontHeightOf(const QFont& font);
// The selection box's item height: |font height| + 17.
int SelectionItemHeight(const QFont& font);
// The breakdown chart's legend: two points below the form's, at least 9.
int BreakdownLegendPointSize(int formPointSize);

// Fills the grid headers, applies scheme 0.
void InitColorSchemes(TWTallvaneForm& form);
// Applies a colour scheme (outside 0..5: scheme 0), the fonts and sizes and,
// with a book open, the view settings' switches.
void ApplyAppearance(TWTallvaneForm& form, int scheme);

} // namespace zl
