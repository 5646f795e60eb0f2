#pragma once

#include "lib/PackedDate.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zl {

// Kinds of the built-in holiday rows (the event kinds they become).
constexpr int kHolidayKindNational = 7;
constexpr int kHolidayKindOneOff = 8; // one-off holidays and year-end closure days
constexpr int kHolidayKindObservance = 9;
constexpr int kHolidayKindSolarTerm = 16;

// One row of the built-in table of Japanese holidays, observances and solar terms.
//  - firstYear 0: from any year; lastYear 0: only in the first year.
//  - dayRule, kinds 7-9: a day of the month, or -(w * 10 + d) the w-th
//    weekday d (0 Monday .. 6 Sunday; d = 8 the equinox day).
//  - dayRule, kind 16: the usual day * 1000; negative: that day moved back by
//    the remainder in days (節分, -4001).
//  - termTime, kind 16: hh * 10000 + mm * 100 + c, negative for a negative
//    correction c in minutes.
struct HolidayTableEntry {
    std::int32_t month;
    std::int32_t dayRule;
    std::int32_t termTime;
    std::int32_t firstYear;
    std::int32_t lastYear;
    std::int32_t kind;
    const char16_t* name;
};

// Every row, ending with the terminating row (month 0, "終端フラグ").
std::span<const HolidayTableEntry> HolidayTable();
constexpr bool IsHolidayTableEnd(const HolidayTableEntry& row) {
    return row.month == 0;
}

struct SolarTermTime {
    int hour;
    int minute;
    int correction; // minutes, signed
};
SolarTermTime DecodeTermTime(std::int32_t termTime);

// The day of a solar term in `year`: its moment in `firstYear` (month, usual
// day and time, less the correction) advanced by whole tropical years, the
// day of that moment then moved by `shiftDays`.
PackedDate SolarTermDay(int firstYear, int month, int usualDay, const SolarTermTime& time,
                        int shiftDays, int year);

// Whether a row's years include `year`.
bool HolidayRowCoversYear(const HolidayTableEntry& row, int year);
// Whether a row names the given day.
bool HolidayRowFallsOn(const HolidayTableEntry& row, PackedDate day);
// The rows that name the given day, in table order.
std::vector<const HolidayTableEntry*> HolidayRowsOn(PackedDate day);

} // namespace zl
