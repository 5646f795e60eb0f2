#include "store/format/FixedChargeRecord.h"

#include <array>

namespace zl {
namespace FixedCharge {
namespace {
// One day past a month end comes back to the month's last day.
PackedDate OnDay(int year, int month, int day) {
    PackedDate date = PackDate(year, month, 1);
    DateSetDay(date, day);
    return date;
}

bool Within(PackedDate date, PackedDate first, PackedDate last) {
    return !DateLess(date, first) && !DateGreater(date, last);
}

// A charge of every month (or of the even or odd ones) in the period named
// by the last day's month. With a closing day, a cycle day past it falls in
// the month before; with none the day stays in the month, clamped to its end.
std::optional<PackedDate> MonthlyDate(int cycleMonth, int cycleDay, PackedDate first,
                                      PackedDate last, int closingDay) {
    const int month = DateMonth(last);
    if ((cycleMonth == kEvenMonths && month % 2 != 0) ||
        (cycleMonth == kOddMonths && month % 2 == 0))
        return std::nullopt;
    PackedDate date = PackDate(DateYear(last), month, 1);
    const int dayInMonth = cycleDay == 0 ? DaysInMonthOf(date) : cycleDay;
    if (closingDay != 0 && dayInMonth > closingDay)
        DatePrevMonth(date);
    DateSetDay(date, cycleDay);
    // The day does not exist in the short month before the period began.
    if (DateLess(date, first))
        date = first;
    return date;
}
} // namespace

bool EntersAutomatically(std::span<const std::uint8_t> body) {
    return IsActive(body) && body.size() > kAutomaticAt && body[kAutomaticAt] != 0;
}

bool IsActive(std::span<const std::uint8_t> body) {
    return body.size() > kActiveAt && body[kActiveAt] != 0;
}

int HolidayShift(const DvData& charge) {
    return charge.extra40[kHolidayShiftAt - 40];
}

std::optional<PackedDate> DateInPeriod(PackedDate cycle, PackedDate first, PackedDate last,
                                       int closingDay) {
    const int month = DateMonth(cycle);
    const int day = DateDay(cycle);
    if (month == kEveryMonth || month == kEvenMonths || month == kOddMonths) {
        auto date = MonthlyDate(month, day, first, last, closingDay);
        if (date && Within(*date, first, last))
            return date;
        return std::nullopt;
    }
    // A yearly date: the period may run over a year end.
    for (int year : {DateYear(last), DateYear(first)}) {
        const PackedDate date = OnDay(year, month, day);
        if (Within(date, first, last))
            return date;
    }
    return std::nullopt;
}

DvData EntryBody(const DvData& charge, PackedDate date) {
    DvData entry;
    entry.date = date;
    entry.itemId = charge.itemId;
    entry.shopId = charge.shopId;
    entry.accountId = charge.accountId;
    entry.entryFlags = DvData::kBySystem;
    entry.tagId = charge.tagId;
    entry.includedTax = charge.includedTax;
    entry.quantity = charge.quantity;
    entry.amount = charge.amount;
    return entry;
}
} // namespace FixedCharge

namespace CardSchedule {
PackedDate ClosingDate(PackedDate date, int closingDay) {
    PackedDate closing = PackDate(DateYear(date), DateMonth(date), DateDay(date));
    GetAccountingMonthRange(closing, closingDay);
    return closing;
}

PackedDate PaymentDate(PackedDate closing, int paymentMonth, int paymentDay) {
    PackedDate payment = PackDate(DateYear(closing), DateMonth(closing), 1);
    DateAddMonths(payment, paymentMonth);
    DateSetDay(payment, paymentDay);
    return payment;
}
} // namespace CardSchedule

namespace {
bool IsWeekend(PackedDate date) {
    return DayOfWeek(date) >= 5;
}
// Long enough for any run of days off; DateNextDay stops at 4000-12-31.
constexpr int kShiftLimit = 366;
} // namespace

PackedDate ShiftToBusinessDay(PackedDate date, int mode,
                              const std::function<bool(PackedDate)>& isDayOff) {
    if (mode != kNextBusinessDay && mode != kPreviousBusinessDay)
        return date;
    const bool forward = mode == kNextBusinessDay;
    for (int step = 0; step < kShiftLimit && (IsWeekend(date) || isDayOff(date)); ++step) {
        const PackedDate before = date;
        forward ? DateNextDay(date) : DatePrevDay(date);
        if (date == before)
            break; // the calendar ends here
    }
    return date;
}

namespace {
struct TaxPeriod {
    PackedDate from;
    std::array<double, 3> rates; // standard, reduced, second reduced
};
constexpr TaxPeriod kTaxPeriods[] = {
    {PackDate(2019, 10, 1), {0.10, 0.08, 0.08}},
    {PackDate(2014, 4, 1), {0.08, 0.08, 0.08}},
    {PackDate(1997, 4, 1), {0.05, 0.05, 0.05}},
    {PackDate(1989, 4, 1), {0.03, 0.03, 0.03}},
};
} // namespace

double TaxRateOn(PackedDate date, int taxClass) {
    if (taxClass <= 0)
        return 0;
    const int column = taxClass > 3 ? 0 : taxClass - 1;
    for (const TaxPeriod& period : kTaxPeriods)
        if (!DateLess(date, period.from))
            return period.rates[static_cast<std::size_t>(column)];
    return 0;
}

} // namespace zl
