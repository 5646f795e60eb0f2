#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zl {

class M_TAG;

// The body of a household-indicator record (kind 48): what one bar of the
// watch panel shows.
struct IndicatorBody {
    static constexpr std::int32_t kMonthExpense = 40'000'002;
    static constexpr std::int32_t kMonthIncome = 40'000'008;
    static constexpr std::int32_t kSavings = 40'000'032;

    std::int32_t itemId = 0; // one of the three above, or an account's item
    int which = 0;           // indicator 0 or 1
    bool shown = false;
    bool upToToday = false; // the total as of today, not at the period's end
    bool withSubtree = false;
    bool balance = false; // the balance, not the period's flow
    double amount = 0;    // the set amount ("目標金額")

    static std::optional<IndicatorBody> FromBytes(std::span<const std::uint8_t> body);
    void ToBytes(std::span<std::uint8_t, 64> body) const;
};

// The record's body; nullopt for a missing record or a short body.
std::optional<IndicatorBody> ReadIndicatorBody(M_TAG* record);

} // namespace zl
