#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <unordered_map>

namespace zl {

class M_TAG;
class TNode;

// The sums a pass leaves on one item node: 34 doubles (yen, signed) in the
// node's work buffer. Slot 0 the year total or running balance, 1 the period
// total, 2 the carry-over, 3.. accounting months 1..12, budget months 1..12
// or days 1..31 (slot = month or day + 2).
//
// A view: it points into the node's buffer, which the next pass (or a
// deletion in the tree) frees. Hold none across a pass.
class TotalsBlock {
public:
    static constexpr int kSlots = 34;
    static constexpr std::size_t kBytes = kSlots * sizeof(double);
    static constexpr int kYearSlot = 0;
    static constexpr int kBalanceSlot = 0;
    static constexpr int kPeriodSlot = 1;
    static constexpr int kCarrySlot = 2;
    static constexpr int kFirstMonthSlot = 3;

    TotalsBlock() = default;
    // Empty unless the bytes are a whole block.
    explicit TotalsBlock(std::span<std::uint8_t> bytes)
        : bytes_(bytes.size() == kBytes ? bytes.data() : nullptr) {}

    explicit operator bool() const { return bytes_ != nullptr; }
    // 0 for an empty block or a slot out of range.
    double operator[](int slot) const { return Read(bytes_, slot); }
    void Set(int slot, double value) {
        if (bytes_ != nullptr && InRange(slot))
            std::memcpy(bytes_ + Offset(slot), &value, sizeof value);
    }
    void Add(int slot, double value) { Set(slot, (*this)[slot] + value); }

    // The slot of a node's block without making one: 0 when it has none.
    static double SlotOf(const TNode& node, int slot);
    // Whether the node carries a block.
    static bool HasBlock(const TNode& node);

private:
    static constexpr bool InRange(int slot) { return slot >= 0 && slot < kSlots; }
    static constexpr std::size_t Offset(int slot) {
        return static_cast<std::size_t>(slot) * sizeof(double);
    }
    static double Read(const std::uint8_t* bytes, int slot) {
        double value = 0;
        if (bytes != nullptr && InRange(slot))
            std::memcpy(&value, bytes + Offset(slot), sizeof value);
        return value;
    }

    std::uint8_t* bytes_ = nullptr;
};

// The unit price of a purchase: the amount itself for a quantity below 2,
// else |amount / quantity| rounded half up, at least 1.
std::int32_t CalcUnitPrice(std::int32_t amount, std::int32_t quantity);

// What dated ledger entries add up to, by item id (amounts as stored) and by
// account record id (income added, the rest subtracted).
struct LedgerSums {
    std::unordered_map<std::int32_t, double> byItem;
    std::unordered_map<std::int32_t, double> byAccount;

    // Adds one ledger record; records without a day (budgets) add nothing.
    void Add(M_TAG& entry);
    double Item(std::int32_t id) const;
    double Account(std::int32_t id) const;
};

} // namespace zl
