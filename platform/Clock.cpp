/*
 * Gives the program its local time, read from the system's real-time clock unless SetFixedNow has
 * stored a fixed time, which Now then returns as it stands. The fixed time is one function-local
 * static shared by Now and SetFixedNow. MakeLocalTime builds a time from its parts and works out
 * the weekday itself.
 */
#include "platform/Clock.h"

#include <ctime>

namespace zl::platform {
namespace {
std::optional<LocalTime>& FixedTime() {
    static std::optional<LocalTime> fixed;
    return fixed;
}

int WeekdayOf(int year, int month, int day) {
    // Sakamoto's rule, 0 = Sunday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, so a leap day falls at the end of
    // the counted year.
    if (month < 3)
        year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}
} // namespace

LocalTime Now() {
    if (FixedTime())
        return *FixedTime();
    // One call gives both the seconds and the nanoseconds, so the milliseconds belong to the same
    // second that localtime_r breaks down.
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    std::tm parts{};
    localtime_r(&clock.tv_sec, &parts);
    LocalTime now;
    now.year = parts.tm_year + 1900;
    now.month = parts.tm_mon + 1;
    now.day = parts.tm_mday;
    now.hour = parts.tm_hour;
    now.minute = parts.tm_min;
    now.second = parts.tm_sec;
    // tv_nsec stays below one billion, so dividing by one million gives 0..999.
    now.millisecond = static_cast<int>(clock.tv_nsec / 1'000'000);
    now.weekday = parts.tm_wday;
    return now;
}

void SetFixedNow(std::optional<LocalTime> fixed) {
    FixedTime() = fixed;
}

LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond) {
    LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = millisecond;
    t.weekday = WeekdayOf(year, month, day);
    return t;
}

} // namespace zl::platform
