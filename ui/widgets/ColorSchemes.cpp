/*
 * Holds six fixed colour schemes and one current scheme that every painter reads, and converts
 * colours between the book's 0x00BBGGRR form and Qt. The current scheme is a single static copy
 * that starts as scheme 0; ChooseColorScheme overwrites it with a copy of a fixed scheme, so a
 * reference got earlier from CurrentColorScheme shows the new colours. DayTypeBack and DayTypeText
 * read the book's colours for a day type, with the type clamped into range.
 */
#include "ui/widgets/ColorSchemes.h"

#include "print/MCanvas.h"
#include "store/format/BookSettings.h"

#include <algorithm>

namespace zl {
namespace {
// Columns of the table by index: entries 0 and 17 to 19 are never read.
constexpr std::array<ColorScheme, kColorSchemeCount> kSchemes = {{
    {0,        0xDCBEFA, 0xF4F0FF, 0xEAE4FF, 0xAADDAA, 0xFFFFFF, 0xE5FFE0,
     0xE24CFF, 0x12005B, 0xA0FE78, 0x80B2F6, 0x80B2F6, 0xB7E1F9, 0xCFEBFA,
     0x99FF99, 0xD2BEFA, 0xC7F2FF, 0,        0,        0},
    {0,        0xE6C8AA, 0xF0E8E6, 0xF0E0DC, 0xAADDAA, 0xFFFFFF, 0xE5FFE0,
     0xA25229, 0xE6E6E6, 0xA0FE78, 0xD28C82, 0x80B2F6, 0xF1DAD3, 0xE6E6E6,
     0xEEDAC6, 0xF9C6BC, 0xC7F2FF, 0,        0,        0},
    {0,        0x8CAED9, 0xB7DCF4, 0xADD2EA, 0xAADDAA, 0xFFFFFF, 0xE5FFE0,
     0x355CDB, 0xFFFFFF, 0xA0FE78, 0xA79FE2, 0x80B2F6, 0x8ACAFD, 0xA0D6FC,
     0xA2D6DB, 0x80B2F6, 0xC7F2FF, 0,        0,        0},
    {0,        0xD3DEDD, 0xFAFAFA, 0xE2E8E7, 0xAADDAA, 0xFFFFFF, 0xE5FFE0,
     0x8F6356, 0xFFFFFF, 0xA0FE78, 0x8E9BA3, 0x80B2F6, 0xB2CCCA, 0xD3DEDD,
     0xB2CCCA, 0xBC8472, 0xC7F2FF, 0,        0,        0},
    {0,        0x90B6D6, 0xE8F1F8, 0xD4E4F0, 0xAADCAA, 0xFFFFFF, 0xE6FFE0,
     0x283C5A, 0xFFFFFF, 0xA0FE78, 0x7E93AF, 0x80B2F6, 0xC3DCE6, 0xC0E4EA,
     0xBFE4EA, 0xA9BEDC, 0xC7F2FF, 0,        0,        0},
    {0,        0xC5CED7, 0xF8F8F8, 0xF0F0F0, 0xC5CED7, 0xFFFFFF, 0xF8FFE0,
     0xF8DEE8, 0xF00000, 0xA0FE78, 0xF0F0F0, 0x80B2F6, 0xF8F8F8, 0xFFFCFC,
     0xFAE4EE, 0xE4DCDC, 0xC7F2FF, 0,        0,        0},
}};

// A function-local static is filled from scheme 0 on its first call. Every caller gets a reference
// to this same object, so a later ChooseColorScheme is seen through references already handed out.
ColorScheme& Current() {
    static ColorScheme scheme = kSchemes[0];
    return scheme;
}
} // namespace

QColor ColorFromTColor(TColor color) {
    return ColorOfSetting(color);
}

// Red goes in the low byte, green in bits 8 to 15 and blue in bits 16 to 23; alpha is dropped.
// Example: QColor(0x12, 0x34, 0x56) gives 0x563412.
TColor TColorFromColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

// Negative numbers and numbers from kColorSchemeCount up both fall back to scheme 0, so a stored
// number out of range still gives a full scheme.
const ColorScheme& FixedColorScheme(int number) {
    if (number < 0 || number >= kColorSchemeCount)
        number = 0;
    return kSchemes[static_cast<std::size_t>(number)];
}

const ColorScheme& CurrentColorScheme() {
    return Current();
}

void ChooseColorScheme(int number) {
    Current() = FixedColorScheme(number);
}

// The type is clamped into the background array: a negative type reads entry 0 and a type past the
// end reads the last entry.
QColor DayTypeBack(const BookSettings& settings, int type) {
    return ColorFromTColor(settings.background[static_cast<std::size_t>(
        std::clamp(type, 0, static_cast<int>(settings.background.size()) - 1))]);
}

// Uses the same clamping as DayTypeBack, applied to the text colours.
QColor DayTypeText(const BookSettings& settings, int type) {
    return ColorFromTColor(settings.text[static_cast<std::size_t>(
        std::clamp(type, 0, static_cast<int>(settings.text.size()) - 1))]);
}

} // namespace zl
