#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zl {

// An item-conversion rule (kind 74): a statement row whose description holds
// the text, or whose amount is the number, and whose direction the rule
// covers, is posted under the rule's item. The body is a named record's
// (the text at 4, the item id at 60) with the number, mask and settle flag
// beside it.
struct ConversionRule {
    static constexpr std::size_t kTextAt = 4;
    static constexpr std::size_t kAmountAt = 8;
    static constexpr std::size_t kMaskAt = 56;
    static constexpr std::size_t kSettleAt = 58;
    static constexpr std::size_t kItemAt = 60;
    static constexpr std::uint32_t kNumberMark = 0xFFFFFFFFu;
    static constexpr std::size_t kTextUnits = 25;
    // Direction masks: the bits of a statement row's direction.
    static constexpr std::uint16_t kWithdrawals = 1;
    static constexpr std::uint16_t kDeposits = 2;
    static constexpr std::uint16_t kBoth = 3;
    // Usage bits an item gets from a rule.
    static constexpr std::uint32_t kRuleUsage = 529;

    bool isNumber = false;
    std::u16string text;     // text rules
    std::int32_t amount = 0; // number rules
    std::uint16_t mask = 0;
    bool settle = false; // a matching row settles a scheduled entry of the item
    std::int32_t itemId = 0;

    static ConversionRule FromBody(std::span<const std::uint8_t> body);
    // The number, mask and settle flag into a body whose text and item the
    // named record holds already.
    void PutRuleFields(std::span<std::uint8_t> body) const;
};

} // namespace zl
