#pragma once

#include "lib/PackedDate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
struct M_TAG;

// The date rule of an anniversary or observance as the event dialog offers
// it: a day of a month (or of every month) or the n-th weekday of a month,
// from a start year to an end year, for the start year only, or always.
struct EventRule {
    int month = 0; // 0 every month, 1..12
    bool byWeekday = false;
    int day = 1;                  // 1..31, day mode
    int week = 0;                 // 0..3 (first .. fourth), weekday mode
    int weekday = 0;              // 0 Monday .. 6 Sunday, weekday mode
    std::optional<int> startYear; // none: every year from the first
    std::optional<int> endYear;   // none: without end
    bool startYearOnly = false;

    bool operator==(const EventRule&) const = default;
};

// The two words of a stored rule: the record's date and body offset 8.
struct EventRuleWords {
    PackedDate first = 0;
    PackedDate second = 0;

    bool operator==(const EventRuleWords&) const = default;
};

// The rule as its two words. Years are swapped when the end lies before the
// start; a start year below 100 means none (year 44); the end is at most
// 4000 (4000: no end). The second word is 0 for the start year only, and
// when both words name the same date.
EventRuleWords PackEventRule(const EventRule& rule);

// The rule two stored words describe, as the dialog shows it.
EventRule UnpackEventRule(EventRuleWords words);

// A series of plans by a monthly rule: every month or one month; the chosen
// weekday of the weeks in `weekMask` (bit 0 the first week .. bit 4 the
// fifth), or a day of the month (0: the month's last day).
struct PlanSeriesRule {
    int month = 0; // 0 every month
    bool byWeekday = false;
    int weekday = 0; // 0 Monday .. 6 Sunday
    unsigned weekMask = 0x1F;
    int day = 0; // 0 the last day, else 1..31
};

// The longest period, counted with both ends, one series may cover.
constexpr int kMaxSeriesDays = 1097;

// The week mask of a row of the series dialog's week list: every week, the
// first .. fourth, the first, third and fifth, the second and fourth.
unsigned SeriesWeekMask(int weekRow);
// The row of that list that names the week of the month a day lies in: its
// own row for the first .. fourth week, the first, third and fifth for the
// fifth.
int SeriesWeekRowOf(PackedDate day);

// The days from `first` to `last` (both counted) the rule falls on.
std::vector<PackedDate> PlanSeriesDays(const PlanSeriesRule& rule, PackedDate first,
                                       PackedDate last);

// The time code of a plan's time from the hour list's row (0 none; 1 six
// o'clock .. 18 23 o'clock, 19 midnight, 20..24 one to five o'clock) and
// the minute list's row (5-minute steps): 0 without an hour.
int PlanTimeCode(int hourRow, int minuteRow);
// The hour list's row of an hour of the day (0..23) and the minute list's
// row of a minute.
int PlanHourRow(int hour);
int PlanMinuteRow(int minute);

// ---- The weather of a diary (body offset 8): 0 none, 1 快晴, 2 晴れ, 4 曇り,
// 10 雨, 12 雪, and from text imports 7 地ふぶき and 11 みぞれ.
// The code of a row of the diary's weather list (0 the empty row).
int WeatherCodeOfRow(int row);
// The list's row of a code; 0 for a code without a row.
int WeatherRowOfCode(int code);
// The weather's text; empty for 0 and unknown codes.
std::u16string_view WeatherText(int code);
// The rows of the weather list after the empty one.
constexpr int kWeatherRows = 5;

// ---- Fields of an event record's body the event dialogs set; each marks
// the record changed when the value differs.
void SetEventWord(M_TAG* event, std::size_t offset, std::uint32_t value);
void SetEventByte(M_TAG* event, std::size_t offset, std::uint8_t value);
// The record's kind and the body's kind word (the day information reads it).
void SetEventKind(M_TAG* event, std::int32_t kind);
// The event's memo; a memo id that names no string is cleared.
std::u16string EventMemoText(dzCARGO& book, M_TAG* event);

} // namespace zl
