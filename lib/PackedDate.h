#pragma once

#include <cstdint>

namespace zl {

// One date word: bits 0-9 a time code (100 + hour * 12 + minute / 5; below
// 100 no time), 10-14 the day, 15-18 the month, 19-30 the year (1753-4000;
// 44 no particular year), bit 31 a flag of the holder. Dates compare on bits 10-30.
using PackedDate = std::uint32_t;

constexpr std::uint32_t kDateTimeMask = 0x3FF;
constexpr std::uint32_t kDateFlagBit = 0x80000000u;
constexpr int kNoParticularYear = 44;

constexpr int DateYear(PackedDate d) { return static_cast<int>((d >> 19) & 0xFFF); }
constexpr int DateMonth(PackedDate d) { return static_cast<int>((d >> 15) & 0xF); }
constexpr int DateDay(PackedDate d) { return static_cast<int>((d >> 10) & 0x1F); }
constexpr int DateTimeCode(PackedDate d) { return static_cast<int>(d & kDateTimeMask); }
// The calendar part only (year, month, day), for comparisons.
constexpr std::uint32_t DateKey(PackedDate d) { return (d >> 10) & 0x1FFFFF; }

// A date word from its fields, with no time and no flag.
constexpr PackedDate PackDate(int year, int month, int day) {
    return (static_cast<std::uint32_t>(year & 0xFFF) << 19) |
           (static_cast<std::uint32_t>(month & 0xF) << 15) |
           (static_cast<std::uint32_t>(day & 0x1F) << 10);
}

// Today from the platform clock; with `withTime` the time code of the current
// hour and minute. The flag bit is clear.
PackedDate GetNow(bool withTime);

} // namespace zl
