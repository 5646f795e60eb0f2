#pragma once

#include "lib/PackedDate.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zl {

// Date texts are at most this many units long.
constexpr std::size_t kDateTextLimit = 40;

// One Japanese era: from its first day on, era year = year - yearBefore.
struct EraRow {
    PackedDate from;
    int yearBefore;
    std::u16string_view name; // two units, as 令和
    char16_t letter;          // the Latin initial, as R (its full-width form reads too)
    bool typedInDates;        // whether ParseDateText reads the era
};

// The eras, newest first; a date before the last row has no era.
std::span<const EraRow> EraTable();

// The era year of a date: style 0 令和6年, 1 (令和6), any other (令和6年); era
// year 1 is written 元. Before 1873, or past the 100th year of an era: empty.
std::u16string FormatEraYear(PackedDate d, int style);

// The date as text by a two-character display code ("/L" 2024/03/05, "WL",
// "MW", "DJ", "T", ...); a date word of 0 gives "0". A `closingWord` above 12
// is a date word whose day is the book's closing day: "WW" and "MW" then show
// the accounting month.
std::u16string FormatDate(PackedDate date, std::u16string_view code, PackedDate closingWord = 0);

// A recurrence rule or date as text: 2024/03/15, 0000/毎月/末日, 2024/05/第2日曜.
std::u16string FormatDateRule(PackedDate rule);

// A date typed or read from a file: year/month/day with "/-. " or 年月日,
// era years (平成, H, 令和, R, 元), two-digit years, month/day/year when the
// last field is above 100, 毎月, 末日 and 第n?曜(日) rules. `monthDayYear`
// lets the last field take four digits. Nullopt when no date was read.
std::optional<PackedDate> ParseDateText(std::u16string_view text, bool monthDayYear = false);

// "h:mm": sets the time of day of `d`, keeping its date; false (and `d`
// unchanged) for anything else.
bool ParseTimeText(PackedDate& d, std::u16string_view text);

} // namespace zl
