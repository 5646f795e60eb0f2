#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zl {

// One date word: bits 0-9 a time code (100 + hour * 12 + minute / 5; below
// 100 no time), 10-14 the day, 15-18 the month, 19-30 the year (1753-4000;
// 44 no particular year), bit 31 a flag of the holder. Dates compare on bits 10-30.
//
// As a recurrence rule: month 0 is every month; day 0 with time code 0 the
// last day of the month; day 0 with time code w * 10 + d the w-th weekday d
// (0 Monday .. 6 Sunday; 8 marks an equinox day in the holiday table).
using PackedDate = std::uint32_t;

constexpr std::uint32_t kDateTimeMask = 0x3FF;
constexpr std::uint32_t kDateFlagBit = 0x80000000u;
constexpr int kNoParticularYear = 44;
constexpr int kFirstYear = 1753;
constexpr int kLastYear = 4000;

constexpr int DateYear(PackedDate d) {
    return static_cast<int>((d >> 19) & 0xFFF);
}
constexpr int DateMonth(PackedDate d) {
    return static_cast<int>((d >> 15) & 0xF);
}
constexpr int DateDay(PackedDate d) {
    return static_cast<int>((d >> 10) & 0x1F);
}
constexpr int DateTimeCode(PackedDate d) {
    return static_cast<int>(d & kDateTimeMask);
}
// The calendar part only (year, month, day), for comparisons.
constexpr std::uint32_t DateKey(PackedDate d) {
    return (d >> 10) & 0x1FFFFF;
}

// A date word from its fields, with no time and no flag.
constexpr PackedDate PackDate(int year, int month, int day) {
    return (static_cast<std::uint32_t>(year & 0xFFF) << 19) |
           (static_cast<std::uint32_t>(month & 0xF) << 15) |
           (static_cast<std::uint32_t>(day & 0x1F) << 10);
}

// ---- Comparison: the time of day and the flag are ignored.
constexpr bool DateEqual(PackedDate a, PackedDate b) {
    return DateKey(a) == DateKey(b);
}
constexpr bool DateNotEqual(PackedDate a, PackedDate b) {
    return DateKey(a) != DateKey(b);
}
constexpr bool DateLess(PackedDate a, PackedDate b) {
    return DateKey(a) < DateKey(b);
}
constexpr bool DateGreater(PackedDate a, PackedDate b) {
    return DateKey(a) > DateKey(b);
}
bool DateIsToday(PackedDate d);

// ---- Construction and fields.
// Clears the word, then sets each non-zero field.
void SetDate(PackedDate& d, int year, int month, int day);
// Year, month and day of the source; the target keeps its time and flag.
void CopyDatePart(PackedDate& target, PackedDate source);
// Year, month and day of the source; time and flag cleared.
void AssignDateOnly(PackedDate& target, PackedDate source);
// Day 0: the last day of the month; 29 and above clamped to the month's
// length; a negative day becomes 1.
void DateSetDay(PackedDate& d, int day);
void SetTimeOfDay(PackedDate& d, int hour, int minute);
// hh * 100 + mm; 0 when the date has no time.
int TimeToHhmm(PackedDate d);

struct DateFields {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
};
DateFields UnpackDate(PackedDate d);

// Today from the platform clock; with `withTime` the time code of the current
// hour and minute. The flag bit is clear.
PackedDate GetNow(bool withTime);
// Now with time; its fields into `fields` when given.
PackedDate GetNowFields(DateFields* fields);
// Today without time.
PackedDate Today();

// ---- Day arithmetic through the Julian day; results carry no time of day.
double DateToJulianDay(PackedDate d);
// Year, month and day from a Julian day; the time code is cleared, the flag kept.
void JulianDayToDate(PackedDate& d, double julianDay);
// The next or previous day, kept within 1753-01-01 .. 4000-12-31.
void DateNextDay(PackedDate& d);
void DatePrevDay(PackedDate& d);
// d plus or minus n days, kept within 1753-01-01 .. 4000-12-31.
PackedDate DateAddDays(PackedDate d, double n);
PackedDate DateSubDays(PackedDate d, double n);
// a - b in whole days.
std::int64_t DateDiffDays(PackedDate a, PackedDate b);
// Days from one to the other counting both ends.
std::int64_t DayCountInclusive(PackedDate a, PackedDate b);
// 0 Monday .. 6 Sunday.
int DayOfWeek(PackedDate d);
int WeekOfMonth(PackedDate d);
// Sets the day first when non-zero, then moves back to the nearest earlier or
// same `firstWeekday`; returns the days moved (0-6).
int MoveToWeekStart(PackedDate& d, int firstWeekday, int day);
// Whether d is the `week`-th `weekday` (0 Monday .. 6 Sunday) of its month.
bool IsNthWeekday(PackedDate d, int week, int weekday);
bool IsLeapYear(int year);
// Month 0 (every month) counts 31 days.
int DaysInMonth(int year, int month);
int DaysInMonthOf(PackedDate d);
// The day of the equinox of `year` in March or September (0 for other months).
int EquinoxDay(int year, int month);
int AutumnEquinoxDay(int year);

// ---- Month and year arithmetic: the day is clamped to the resulting month.
void DateNextMonth(PackedDate& d);
void DatePrevMonth(PackedDate& d);
void DateAddMonths(PackedDate& d, int n);
void DateSubMonths(PackedDate& d, int n);
void DateAddYears(PackedDate& d, int n);
void DateSubYears(PackedDate& d, int n);
// The month counted from year 0 (year × 12 + month): two dates' difference
// in it is the number of calendar months between them.
constexpr int MonthOrdinal(PackedDate d) {
    return DateYear(d) * 12 + DateMonth(d);
}

// ---- Accounting months (closing day c, 0 = the calendar month) and fiscal
// years (start month s, 1 = the calendar year; named by the year they start).
int AccountingMonthOf(PackedDate d, int closingDay);
int FiscalYearOf(PackedDate d, int startMonth, int closingDay);
// 0-based position of the accounting month within the fiscal year.
int FiscalMonthIndex(PackedDate d, int startMonth, int closingDay);
// The accounting month holding d: d becomes its last day, the first is returned.
PackedDate GetAccountingMonthRange(PackedDate& d, int closingDay);
// The fiscal year holding d: d becomes its last day, the first is returned.
PackedDate GetFiscalYearRange(PackedDate& d, int startMonth, int closingDay);
// Day 1 of the calendar month that names d's accounting month.
PackedDate AccountingMonthLabel(PackedDate d, int closingDay);
// The first day of the accounting month that holds d.
PackedDate AccountingMonthStart(PackedDate d, int closingDay);
bool IsInCurrentFiscalYear(PackedDate d, int startMonth, int closingDay);
// First half for a month index below 6; style 0 上期/下期, 1 前期/後期, 2 前半/後半.
std::u16string_view HalfYearName(int monthIndex, int style);

// ---- Names.
// Style 0 月.., 1 Mo.., 2 Mon..; a style above 2 gives style 0.
std::u16string_view WeekdayName(PackedDate d, int style);
// Index 0 Monday .. 6 Sunday, style 0-3; out of range: the empty text.
std::u16string_view WeekdayNameByIndex(int index, int style);
// Style 1 睦月.., 2 むつき.., 3 January.., 4 Jan.; below 1 the empty text, above 4 style 1.
std::u16string_view MonthName(PackedDate d, int style);

// ---- Search folding: case, widths, kana kinds and voiced marks folded away,
// so that a folded key is found in a folded text by a plain substring search.
std::u16string NormalizeForSearch(std::u16string_view text);

} // namespace zl
