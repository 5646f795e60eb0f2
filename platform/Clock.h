#pragma once

#include <optional>

namespace zl::platform {

// Local wall-clock time as the book and the calendars see it.
struct LocalTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0; // 0..999
    int weekday = 0;     // 0 Sunday .. 6 Saturday
};

// "Now" for the whole program; tests fix it.
LocalTime Now();

// Fixes the clock at a time (nullopt: back to the system clock).
void SetFixedNow(std::optional<LocalTime> fixed);

// Fixes the clock for one scope.
class FixedClock {
public:
    explicit FixedClock(const LocalTime& at) { SetFixedNow(at); }
    ~FixedClock() { SetFixedNow(std::nullopt); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    void Set(const LocalTime& at) { SetFixedNow(at); }
};

// A local time on a given day at noon, with its weekday worked out.
LocalTime MakeLocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0,
                        int millisecond = 0);

} // namespace zl::platform
