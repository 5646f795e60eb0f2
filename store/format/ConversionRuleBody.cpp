/*
 * Reads an item-conversion rule out of a record body, and writes back only the fields a rule adds
 * to a named record's body.
 */
#include "store/format/ConversionRuleBody.h"

#include "lib/ByteOrder.h"

namespace zl {

ConversionRule ConversionRule::FromBody(std::span<const std::uint8_t> body) {
    ConversionRule rule;
    // A number rule fills the first text word with all ones instead of text; its amount at 8 then
    // sits where the text would continue.
    rule.isNumber = GetU32(body, kTextAt) == kNumberMark;
    if (rule.isNumber) {
        rule.amount = GetI32(body, kAmountAt);
    } else {
        for (std::size_t i = 0; i < kTextUnits; ++i) {
            const char16_t unit = static_cast<char16_t>(GetU16(body, kTextAt + 2 * i));
            if (unit == 0)
                break;
            rule.text += unit;
        }
    }
    rule.mask = GetU16(body, kMaskAt);
    rule.settle = GetU16(body, kSettleAt) == 1;
    rule.itemId = GetI32(body, kItemAt);
    return rule;
}

void ConversionRule::PutRuleFields(std::span<std::uint8_t> body) const {
    if (isNumber) {
        PutU32(body, kTextAt, kNumberMark);
        PutI32(body, kAmountAt, amount);
    }
    PutU16(body, kMaskAt, mask);
    PutU16(body, kSettleAt, settle ? 1 : 0);
}

} // namespace zl
