#pragma once

#include "ui/widgets/ColorSchemes.h"

#include <QFont>
#include <QSize>

#include <array>

class QWidget;

namespace zl {

// A widget's window and base colour, painted by the widget itself.
void SetBackground(QWidget* widget, TColor color);
// A widget's text colour (labels and buttons).
void SetTextColor(QWidget* widget, TColor color);
// The font at another point size.
QFont WithSize(QFont font, int points);
// The font at no more than `points`: a larger one is cut to that size, a
// smaller one kept. The small forms and notes that keep their size at the
// larger font sizes.
QFont AtMostPoints(QFont font, int points);
// The point size those small forms and notes keep at most.
inline constexpr int kSmallFormPoints = 10;

// The chart page's sixteen series colours, in order, no two alike, each far
// from its neighbours.
const std::array<TColor, 16>& ChartPalette();
// The colour of a chart's series or slice `index`: the palette's colour,
// darker or lighter in each further round of sixteen, so that the figures
// of one chart never share a colour. The one colour rule of every chart.
QColor ChartColor(int index);
// The chart fonts that follow the form's: the bar chart's legend and axis
// labels take the form's size, the help beside the charts one point less.
int ChartHelpPointSize(int formPointSize);
// The calendar's text colour of a month's season (February to April,
// May to July, August to October, November to January).
TColor SeasonColorOfMonth(int month);

// The layout units of the screen: GlyphSize is 16 at 96 dots per inch and
// grows with the device pixel ratio; RowPadding follows it.
struct LayoutUnits {
    int glyphSize = 16;
    int rowPadding = 8;
    int pixelsPerInch = 96;
};
LayoutUnits LayoutUnitsForPixelRatio(double devicePixelRatio);
// The today button's lamp: twice as wide as high, 24 high at 96 dots per inch.
QSize TodayLampSize(const LayoutUnits& units);
const LayoutUnits& CurrentLayoutUnits();
void SetLayoutUnits(const LayoutUnits& units);

// The VCL height of a font: minus its pixel height at 96 dots per inch.
int FontHeightOf(const QFont& font);
// The selection box's item height: |font height| + 17.
int SelectionItemHeight(const QFont& font);
// The breakdown chart's legend: two points below the form's, at least 9.
int BreakdownLegendPointSize(int formPointSize);

} // namespace zl
