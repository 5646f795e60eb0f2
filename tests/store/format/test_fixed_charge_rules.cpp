/*
 * Checks the calendar rules for fixed charges: where a charge's day falls in an accounting period,
 * what entry a charge produces, card closing and payment dates, moving a date to a business day,
 * and the tax rate for a date. The period tests copy a date into a variable, pass it to
 * GetAccountingMonthRange to get the period's first day, and then pass that same variable on as
 * the period's last day to FixedCharge::DateInPeriod. An absent result means the charge does not
 * fall in that period.
 */
#include "store/format/FixedChargeRecord.h"

#include <gtest/gtest.h>

#include <set>

namespace zl {
namespace {

// Shorthand for a packed calendar date.
constexpr PackedDate D(int y, int m, int d) {
    return PackDate(y, m, d);
}
// Zero stands for "no date", so value_or(kNone) lets absent results be compared like dates.
constexpr PackedDate kNone = 0;

// As the cases use them: closingDay 0 is the month end. cycleMonth 0 is every month, 1..12 one
// month a year, 13 the even months and 14 the odd months. cycleDay 0 is the month end, and a day
// past the month's length falls back to its last day.
struct ChargeCase {
    const char* name;
    int closingDay;
    int cycleMonth;
    int cycleDay;
    PackedDate periodDate; // any day of the accounting month
    PackedDate expected;   // kNone: not in that period
};

TEST(FixedChargeDate, FallsInTheAccountingMonth) {
    // Example: with closing 25, the period holding 10 May runs from 26 April to 25 May, so day 28
    // gives 28 April. With closing 28 in 2023, the period holding 10 March starts on 1 March, and
    // day 30 of the short February before it does not exist, so the charge lands on 1 March. A
    // yearly January charge with closing 25 falls in the period holding 30 December 2024, on 10
    // January 2025.
    const ChargeCase cases[] = {
        {"every 15th", 0, 0, 15, D(2024, 6, 3), D(2024, 6, 15)},
        {"day 31 in February", 0, 0, 31, D(2023, 2, 10), D(2023, 2, 28)},
        {"day 31 in a leap February", 0, 0, 31, D(2024, 2, 10), D(2024, 2, 29)},
        {"day 31 in a 30-day month", 0, 0, 31, D(2024, 4, 1), D(2024, 4, 30)},
        {"month end", 0, 0, 0, D(2024, 11, 20), D(2024, 11, 30)},
        {"closing 25, day 28: the month before", 25, 0, 28, D(2024, 5, 10), D(2024, 4, 28)},
        {"closing 25, day 20", 25, 0, 20, D(2024, 5, 10), D(2024, 5, 20)},
        {"closing 25, month end", 25, 0, 0, D(2024, 5, 10), D(2024, 4, 30)},
        {"closing 25, day 28 across a year end", 25, 0, 28, D(2025, 1, 5), D(2024, 12, 28)},
        {"closing 28, day 30 after a short February", 28, 0, 30, D(2023, 3, 10), D(2023, 3, 1)},
        {"yearly May, its period", 0, 5, 10, D(2024, 5, 31), D(2024, 5, 10)},
        {"yearly May, another period", 0, 5, 10, D(2024, 6, 1), kNone},
        {"yearly May 28 with closing 25", 25, 5, 28, D(2024, 6, 1), D(2024, 5, 28)},
        {"yearly May 28, the period before", 25, 5, 28, D(2024, 5, 20), kNone},
        {"yearly December across a year end", 25, 12, 28, D(2025, 1, 10), D(2024, 12, 28)},
        {"yearly December, the period before", 25, 12, 28, D(2024, 12, 10), kNone},
        {"yearly January across a year end", 25, 1, 10, D(2024, 12, 30), D(2025, 1, 10)},
        {"yearly February 30", 0, 2, 30, D(2025, 2, 1), D(2025, 2, 28)},
        {"even months, June", 0, 13, 5, D(2024, 6, 9), D(2024, 6, 5)},
        {"even months, May", 0, 13, 5, D(2024, 5, 9), kNone},
        {"odd months, May", 0, 14, 5, D(2024, 5, 9), D(2024, 5, 5)},
        {"month code 15", 0, 15, 5, D(2024, 5, 9), kNone},
    };
    for (const ChargeCase& c : cases) {
        PackedDate last = c.periodDate;
        const PackedDate first = GetAccountingMonthRange(last, c.closingDay);
        const auto date = FixedCharge::DateInPeriod(
            PackDate(kNoParticularYear, c.cycleMonth, c.cycleDay), first, last, c.closingDay);
        EXPECT_EQ(date.value_or(kNone), c.expected) << c.name;
    }
}

TEST(FixedChargeDate, MonthlyChargeOncePerPeriod) {
    // With every closing day, a monthly charge lands once in each period.
    for (int closing : {0, 10, 25, 28})
        for (int day : {0, 1, 15, 28, 29, 30, 31}) {
            // Dates already seen, keyed by DateKey, so two periods that gave the same day would
            // fail the insert.
            std::set<std::uint32_t> seen;
            PackedDate d = D(2023, 1, 15);
            // d steps one month at a time from 15 January 2023, giving 24 consecutive periods.
            for (int month = 0; month < 24; ++month, DateNextMonth(d)) {
                PackedDate last = d;
                const PackedDate first = GetAccountingMonthRange(last, closing);
                const auto date =
                    FixedCharge::DateInPeriod(PackDate(44, 0, day), first, last, closing);
                ASSERT_TRUE(date.has_value()) << closing << " " << day << " " << month;
                EXPECT_TRUE(seen.insert(DateKey(*date)).second);
            }
        }
}

// EntryBody puts the occurrence date in place of the cycle date and turns the kFixedCharge flag
// into kBySystem. It copies item, shop, account, tag, tax, quantity and amount. statementWord,
// extra40 and memoId are left at zero in the entry.
TEST(FixedChargeBody, EntryAndSwitches) {
    DvData charge;
    charge.date = PackDate(44, 0, 27);
    charge.itemId = 40000123;
    charge.shopId = 5;
    charge.accountId = 9;
    charge.entryFlags = DvData::kFixedCharge;
    charge.tagId = 3;
    charge.statementWord = static_cast<std::int32_t>(charge.date);
    charge.extra40 = {1, 1, 2, 0, 0, 0, 0, 0};
    charge.includedTax = 80;
    charge.memoId = 77;
    charge.quantity = -1;
    charge.amount = 1080;

    // The expected entry is built from defaults, so any field the entry should not carry must stay
    // zero.
    const DvData entry = FixedCharge::EntryBody(charge, D(2024, 5, 27));
    DvData expected;
    expected.date = D(2024, 5, 27);
    expected.itemId = 40000123;
    expected.shopId = 5;
    expected.accountId = 9;
    expected.entryFlags = DvData::kBySystem;
    expected.tagId = 3;
    expected.includedTax = 80;
    expected.quantity = -1;
    expected.amount = 1080;
    EXPECT_EQ(entry, expected);
    EXPECT_EQ(FixedCharge::HolidayShift(charge), 2);

    // The two switches are read from the raw bytes. Setting either the byte at kActiveAt or the
    // one at kAutomaticAt to 0 stops automatic entry.
    auto bytes = charge.ToBytes();
    EXPECT_TRUE(FixedCharge::EntersAutomatically(bytes));
    bytes[FixedCharge::kActiveAt] = 0; // switched off
    EXPECT_FALSE(FixedCharge::EntersAutomatically(bytes));
    bytes[FixedCharge::kActiveAt] = 1;
    bytes[FixedCharge::kAutomaticAt] = 0;
    EXPECT_FALSE(FixedCharge::EntersAutomatically(bytes));
}

// paymentMonth counts months after the closing month, where 0 is the same month. Closing day 0 and
// payment day 0 are both the month end.
struct CardCase {
    int closingDay, paymentMonth, paymentDay;
    PackedDate purchase, closing, payment;
};

TEST(CardSchedule, ClosingAndPaymentDates) {
    // Example: with closing 15, a purchase on 20 March closes on 15 April and is paid on 10 May,
    // one month later. A purchase on the closing day itself closes that same day.
    const CardCase cases[] = {
        {15, 1, 10, D(2026, 3, 20), D(2026, 4, 15), D(2026, 5, 10)},
        {15, 1, 10, D(2026, 3, 15), D(2026, 3, 15), D(2026, 4, 10)},
        {0, 1, 0, D(2025, 1, 31), D(2025, 1, 31), D(2025, 2, 28)},
        {0, 1, 0, D(2024, 1, 1), D(2024, 1, 31), D(2024, 2, 29)},
        {20, 1, 10, D(2024, 12, 25), D(2025, 1, 20), D(2025, 2, 10)},
        {25, 2, 5, D(2024, 11, 26), D(2024, 12, 25), D(2025, 2, 5)},
        {0, 2, 0, D(2024, 12, 31), D(2024, 12, 31), D(2025, 2, 28)},
        {15, 0, 27, D(2024, 3, 10), D(2024, 3, 15), D(2024, 3, 27)},
    };
    for (const CardCase& c : cases) {
        const PackedDate closing = CardSchedule::ClosingDate(c.purchase, c.closingDay);
        EXPECT_EQ(closing, c.closing) << DateKey(c.purchase);
        EXPECT_EQ(CardSchedule::PaymentDate(closing, c.paymentMonth, c.paymentDay), c.payment)
            << DateKey(c.purchase);
    }
}

TEST(BusinessDay, ShiftsOverWeekendsAndDaysOff) {
    // 2026: 3-6 May off; 29 December to 3 January off.
    const std::set<std::uint32_t> off = {
        DateKey(D(2026, 5, 3)),   DateKey(D(2026, 5, 4)),   DateKey(D(2026, 5, 5)),
        DateKey(D(2026, 5, 6)),   DateKey(D(2026, 12, 29)), DateKey(D(2026, 12, 30)),
        DateKey(D(2026, 12, 31)), DateKey(D(2027, 1, 1)),   DateKey(D(2027, 1, 2)),
        DateKey(D(2027, 1, 3)),
    };
    const auto isOff = [&](PackedDate d) { return off.count(DateKey(d)) != 0; };
    // Mode 0 keeps the date, 1 moves forward and 2 moves back, skipping weekends as well as the
    // days isOff reports.
    struct Case {
        PackedDate from;
        int mode;
        PackedDate to;
    } cases[] = {
        {D(2026, 5, 2), 1, D(2026, 5, 7)},   // Saturday into the holidays
        {D(2026, 5, 6), 2, D(2026, 5, 1)},   // back over the holidays and the weekend
        {D(2026, 5, 2), 0, D(2026, 5, 2)},   // kept
        {D(2026, 5, 8), 1, D(2026, 5, 8)},   // a business day stays
        {D(2026, 5, 9), 2, D(2026, 5, 8)},   // Saturday back to Friday
        {D(2026, 5, 10), 2, D(2026, 5, 8)},  // Sunday back to Friday
        {D(2026, 5, 10), 1, D(2026, 5, 11)}, // Sunday on to Monday
        {D(2026, 12, 31), 1, D(2027, 1, 4)}, // over the year end
        {D(2027, 1, 3), 2, D(2026, 12, 28)}, // more than six days back
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftToBusinessDay(c.from, c.mode, isOff), c.to)
            << DateKey(c.from) << " " << c.mode;
}

// A search that would run past either end of the calendar returns its starting date. 2024 is a
// leap year, so giving up after a year means 366 days later.
TEST(BusinessDay, StopsAtTheEndOfTheCalendar) {
    const auto always = [](PackedDate) { return true; };
    EXPECT_EQ(ShiftToBusinessDay(D(4000, 12, 31), 1, always), D(4000, 12, 31));
    EXPECT_EQ(ShiftToBusinessDay(D(1753, 1, 1), 2, always), D(1753, 1, 1));
    // Nothing but days off: the search gives up after a year.
    EXPECT_EQ(DateDiffDays(ShiftToBusinessDay(D(2024, 1, 1), 1, always), D(2024, 1, 1)), 366);
}

// Classes 1 and 4 follow the standard rate for the date. Classes 2 and 3 stay at 0.08 from 1
// October 2019. Class 0, negative classes and dates before 1 April 1989 give 0.
TEST(TaxRate, ByDateAndClass) {
    struct Case {
        PackedDate date;
        int taxClass;
        double rate;
    } cases[] = {
        {D(1989, 3, 31), 1, 0},    {D(1989, 4, 1), 1, 0.03},  {D(1997, 3, 31), 1, 0.03},
        {D(1997, 4, 1), 1, 0.05},  {D(2014, 3, 31), 1, 0.05}, {D(2014, 4, 1), 1, 0.08},
        {D(2019, 9, 30), 1, 0.08}, {D(2019, 10, 1), 1, 0.10}, {D(2019, 9, 30), 2, 0.08},
        {D(2019, 10, 1), 2, 0.08}, {D(2019, 10, 1), 3, 0.08}, {D(2024, 5, 1), 0, 0},
        {D(2024, 5, 1), 4, 0.10},  {D(2024, 5, 1), -1, 0},    {D(2014, 4, 1), 2, 0.08},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TaxRateOn(c.date, c.taxClass), c.rate)
            << DateKey(c.date) << " class " << c.taxClass;
}

} // namespace
} // namespace zl
