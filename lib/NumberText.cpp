/*
 * Writes a signed whole number as decimal digits with a comma before each group of three counted
 * from the right; the caller chooses whether zero is "0" or empty.
 */
#include "lib/NumberText.h"

namespace zl {

std::u16string FormatGrouped(std::int64_t value, bool zeroAsEmpty) {
    if (value == 0)
        return zeroAsEmpty ? std::u16string() : std::u16string(u"0");
    // The magnitude is negated in unsigned arithmetic, so even the lowest int64 value has one.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::u16string text;
    if (value < 0)
        text.push_back(u'-');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(u',');
        text.push_back(static_cast<char16_t>(digits[i]));
    }
    return text;
}

} // namespace zl
