#pragma once

#include "lib/PackedDate.h"
#include "store/format/DvData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace zl {

// A fixed charge (kind 71): a DvData whose date is the cycle date (year 44;
// month 0 every month, 1..12 once a year, 13 even months, 14 odd months;
// day 0 the month end) and whose bytes 40..43 hold its switches.
namespace FixedCharge {
constexpr std::size_t kActiveAt = 40;
constexpr std::size_t kAutomaticAt = 41;
constexpr std::size_t kHolidayShiftAt = 42;
constexpr std::size_t kAmountKindAt = 43;
constexpr int kEveryMonth = 0;
constexpr int kEvenMonths = 13;
constexpr int kOddMonths = 14;

// Whether the charge is written when a period begins: it applies and its
// automatic entry is on.
bool EntersAutomatically(std::span<const std::uint8_t> body);
// Whether the charge applies at all (its active switch).
bool IsActive(std::span<const std::uint8_t> body);
int HolidayShift(const DvData& charge);

// The day the cycle date falls on in the accounting month first..last
// (closing day c, 0 the calendar month); nullopt when it falls on none. A
// day past a month's end is that month's last day.
std::optional<PackedDate> DateInPeriod(PackedDate cycle, PackedDate first, PackedDate last,
                                       int closingDay);

// The estimated entry a charge writes on `date`: its item, amount, quantity,
// account, shop, tag and tax, written by the system, without memo.
DvData EntryBody(const DvData& charge, PackedDate date);
} // namespace FixedCharge

// Card payments: the closing date of the period holding `date` (closing day
// 0: the month end), and the payment date of a closing date before any
// holiday shift (payment month 0..2 months on, day 0 the month end).
namespace CardSchedule {
PackedDate ClosingDate(PackedDate date, int closingDay);
PackedDate PaymentDate(PackedDate closing, int paymentMonth, int paymentDay);
} // namespace CardSchedule

// Business days: Monday to Friday on no day off. Mode 0 keeps the date, 1
// moves it to the next business day, 2 to the previous one; `isDayOff`
// tells the holidays (weekends aside). A date that finds no business day
// within a year stays where the search stopped.
constexpr int kNextBusinessDay = 1;
constexpr int kPreviousBusinessDay = 2;
PackedDate ShiftToBusinessDay(PackedDate date, int mode,
                              const std::function<bool(PackedDate)>& isDayOff);

// The consumption-tax rate on the date for an item tax class: 0 none, 1
// standard, 2 reduced, 3 second reduced; classes above 3 count as 1.
double TaxRateOn(PackedDate date, int taxClass);

} // namespace zl
