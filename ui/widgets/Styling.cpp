#include "ui/widgets/Styling.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zl {
namespace {

// clang-format off
// In an order where each colour stands far in hue or lightness from the next
// one and from the one after it, so that neighbouring bars and slices are told
// apart at a glance; the palette wraps round, so the last is far from the first.
constexpr std::array<TColor, 16> kChartPalette = {
    0x29BE73, 0x0A1AFE, 0x407090, 0xA650F5, 0xFAC88C, 0x72CCFE, 0x200080, 0xB2722D,
    0x008080, 0x795BF8, 0xA0B35A, 0x3FF2FF, 0xB86080, 0x64B24D, 0x008CFF, 0xCC9BF9};

constexpr std::array<TColor, 4> kSeasonColors = {0xAC5CF5, 0xFF3030, 0x0078EB, 0x6E6E6E};
// clang-format on

LayoutUnits& Units() {
    static LayoutUnits units;
    return units;
}

} // namespace

void SetBackground(QWidget* widget, TColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColorFromTColor(color));
    palette.setColor(QPalette::Base, ColorFromTColor(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextColor(QWidget* widget, TColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ColorFromTColor(color));
    palette.setColor(QPalette::ButtonText, ColorFromTColor(color));
    widget->setPalette(palette);
}

QFont WithSize(QFont font, int points) {
    font.setPointSize(points);
    return font;
}

QFont AtMostPoints(QFont font, int points) {
    if (font.pointSize() > points)
        font.setPointSize(points);
    return font;
}

const std::array<TColor, 16>& ChartPalette() {
    return kChartPalette;
}

QColor ChartColor(int index) {
    const int size = static_cast<int>(kChartPalette.size());
    const int round = std::max(0, index) / size;
    const QColor base =
        ColorFromTColor(kChartPalette[static_cast<std::size_t>(std::max(0, index) % size)]);
    if (round == 0)
        return base;
    // Odd rounds darker, even rounds lighter, each pair of rounds further off.
    const int step = 100 + 35 * ((round + 1) / 2);
    return round % 2 == 1 ? base.darker(step) : base.lighter(step);
}

TColor SeasonColorOfMonth(int month) {
    int shifted = month - 2;
    if (shifted < 0)
        shifted = 11;
    return kSeasonColors[static_cast<std::size_t>(shifted / 3)];
}

LayoutUnits LayoutUnitsForPixelRatio(double devicePixelRatio) {
    LayoutUnits units;
    units.glyphSize = static_cast<int>(16 * devicePixelRatio);
    if (units.glyphSize <= 0)
        units.glyphSize = 16;
    units.rowPadding = static_cast<int>(units.glyphSize * 0.4 + 0.5) + 2;
    units.pixelsPerInch = static_cast<int>(std::lround(96 * devicePixelRatio));
    return units;
}

QSize TodayLampSize(const LayoutUnits& units) {
    const int height = static_cast<int>(units.pixelsPerInch / 96.0 * 24 + 0.5);
    return {2 * height, height};
}

const LayoutUnits& CurrentLayoutUnits() {
    return Units();
}
void SetLayoutUnits(const LayoutUnits& units) {
    Units() = units;
}

int FontHeightOf(const QFont& font) {
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    return -static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

int SelectionItemHeight(const QFont& font) {
    return std::abs(FontHeightOf(font)) + 17;
}

int BreakdownLegendPointSize(int formPointSize) {
    return std::max(formPointSize - 2, 9);
}

int ChartHelpPointSize(int formPointSize) {
    return std::max(formPointSize - 1, 8);
}

} // namespace zl
