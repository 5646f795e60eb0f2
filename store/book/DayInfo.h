#pragma once

#include "lib/PackedDate.h"
#include "store/records/Tag.h"

#include <array>
#include <cstdint>

namespace zl {

// Day types of a DayInfo (the calendars paint by them): 0..6 the weekday
// (0 Monday), 7 a holiday, 11 a personal holiday.
constexpr std::uint16_t kDayTypeHoliday = 7;
constexpr std::uint16_t kDayTypePersonalHoliday = 11;

// What the calendars know about one day. The records are the book's; the
// substitute and citizens' holidays are two detached records of the program
// (SubstituteHoliday, CitizensHoliday). The pointers hold until the book's
// records change.
struct DayInfo {
    static constexpr std::size_t kMaxHolidays = 4;
    static constexpr std::size_t kMaxItems = 20;

    PackedDate date = 0;
    std::uint16_t dayType = 0;
    std::uint16_t weekdayOrHoliday = 0;
    std::uint16_t holidayCount = 0;
    std::uint16_t itemCount = 0;
    std::array<M_TAG*, kMaxHolidays> holidays{};
    M_TAG* firstAnniversary = nullptr; // anniversary, observance or personal holiday
    M_TAG* seasonalDay = nullptr;
    std::array<M_TAG*, kMaxItems> items{};
    M_TAG* diary = nullptr;
};

// The two holidays the law derives from the others: "振替休日" and
// "国民の休日", each a kind-8 event owned by the program.
M_TAG* SubstituteHoliday();
M_TAG* CitizensHoliday();

} // namespace zl
