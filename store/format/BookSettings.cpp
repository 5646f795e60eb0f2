/*
 * Converts a book's calendar colours, days off and custom colours between the struct and their
 * 228-byte image, and builds the colours a new book starts with. ToBytes and FromBytes walk the
 * same offsets over every field, so each of the 57 words is written and FromBytes(ToBytes(s))
 * equals s.
 */
#include "store/format/BookSettings.h"

#include "lib/ByteOrder.h"

namespace zl {
namespace {
// The arrays follow the days-off word back to back: 20 background words at 4..83, 20 text words at
// 84..163 and 16 custom words at 164..227, ending exactly at kSize 228.
constexpr std::size_t kBackgroundAt = 4;
constexpr std::size_t kTextAt = 84;
constexpr std::size_t kCustomAt = 164;

struct DayColors {
    std::uint32_t background, text;
};

// Day types 0..19: Monday..Friday, Saturday, Sunday, two holiday types, two
// event types, personal holiday, spare, today, outside the month, the
// dialog's weekday cell, spare, unused.
constexpr std::array<DayColors, BookSettings::kDayTypes> kDefaultDayColors = {{
    {0xFFFFFF, 0x000000}, {0xFFFFFF, 0x000000}, {0xFFFFFF, 0x000000}, {0xFFFFFF, 0x000000},
    {0xFFFFFF, 0x000000}, {0xFFE0E0, 0xFF0000}, {0xE0E0FF, 0x0000FF}, {0xE0E0FF, 0x0000FF},
    {0xE0E0FF, 0x0000FF}, {0xFFFFFF, 0x64B24D}, {0xFFFFFF, 0x64B24D}, {0xF8EEFF, 0x6464FF},
    {0xFFFFFF, 0x000000}, {0xDFFFFE, 0x000000}, {0xDCDCDC, 0x808080}, {0xFFFFFF, 0x000000},
    {0xFFFFFF, 0x64B24D}, {0x000000, 0x000000}, {0x000000, 0x000000}, {0x000000, 0x000000},
}};

// Seven values are listed for sixteen slots; the other nine start as 0 by aggregate
// initialisation.
constexpr std::array<std::uint32_t, BookSettings::kCustomColors> kDefaultCustomColors = {
    0xDCDCDC, 0xDFFFFE, 0xFFE0E0, 0xE0E0FF, 0xFEC8FE, 0x64B24D, 0xFFFFDC};
} // namespace

BookSettings BookSettings::Defaults() {
    // daysOff keeps its default 0, so in a new book no weekday is a day off.
    BookSettings s;
    for (std::size_t k = 0; k < kDayTypes; ++k) {
        s.background[k] = kDefaultDayColors[k].background;
        s.text[k] = kDefaultDayColors[k].text;
    }
    s.customColors = kDefaultCustomColors;
    return s;
}

std::array<std::uint8_t, BookSettings::kSize> BookSettings::ToBytes() const {
    std::array<std::uint8_t, kSize> b{};
    PutU32(b, 0, daysOff);
    for (std::size_t k = 0; k < kDayTypes; ++k) {
        PutU32(b, kBackgroundAt + 4 * k, background[k]);
        PutU32(b, kTextAt + 4 * k, text[k]);
    }
    for (std::size_t i = 0; i < kCustomColors; ++i)
        PutU32(b, kCustomAt + 4 * i, customColors[i]);
    return b;
}

BookSettings BookSettings::FromBytes(std::span<const std::uint8_t, kSize> b) {
    BookSettings s;
    s.daysOff = GetU32(b, 0);
    for (std::size_t k = 0; k < kDayTypes; ++k) {
        s.background[k] = GetU32(b, kBackgroundAt + 4 * k);
        s.text[k] = GetU32(b, kTextAt + 4 * k);
    }
    for (std::size_t i = 0; i < kCustomColors; ++i)
        s.customColors[i] = GetU32(b, kCustomAt + 4 * i);
    return s;
}

} // namespace zl
