#pragma once

#include "lib/PackedDate.h"
#include "store/book/DayInfo.h"

#include <array>
#include <optional>
#include <string>

namespace zl {

class dzCARGO;
class MCanvas;

// The month calendar's days: six weeks of seven days from the book's first
// weekday. A week day is empty where the calendar shows no day: the sixth
// week shows the two cells it needs only when the month reaches into it.
struct MonthCalendarSheet {
    struct Day {
        DayInfo info;
        std::u16string label; // " 5" in the month, "6/1" outside it
        int dayType = 0;      // the colours: weekday, holiday, 14 another month
    };
    static constexpr int kWeeks = 6;
    static constexpr int kSixthWeekDays = 2;

    PackedDate month = 0; // its first day
    std::array<std::u16string, 7> weekdayNames;
    std::array<std::array<std::optional<Day>, 7>, kWeeks> weeks;
};

// The month of the book's current date. Reads the days' information
// without touching the calendar page's day slots.
MonthCalendarSheet FillMonthCalendarSheet(dzCARGO& book);

// The month calendar of the book's current date, one page: year, month
// number and name, weekday heading, and per day its number, holidays,
// personal holiday and up to four plans (more in one wrapped cell).
void PrintMonthCalendar(dzCARGO& book, MCanvas& canvas);

// The first day of the six-month block that holds the date: from the
// six-month calendar's first month (the accounting year's when 0).
PackedDate SixMonthScheduleStart(dzCARGO& book, PackedDate date);
// The day line's text: holidays, then the personal holiday or anniversary,
// then the plans and events, joined by "､".
std::u16string ScheduleDayText(const DayInfo& day);

// Six months from the block start, one line per day, one page.
void PrintSixMonthSchedule(dzCARGO& book, MCanvas& canvas);

} // namespace zl
