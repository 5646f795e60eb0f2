#include "lib/NumberFormat.h"

#include <cmath>
#include <string>

namespace zl {

std::u16string GroupedDigits(double value) {
    const long long whole = std::llround(value);
    const unsigned long long magnitude =
        whole < 0 ? 0ULL - static_cast<unsigned long long>(whole) : whole;
    const std::string digits = std::to_string(magnitude);
    std::u16string text;
    if (whole < 0)
        text.push_back(u'-');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(u',');
        text.push_back(static_cast<char16_t>(digits[i]));
    }
    return text;
}

std::u16string FormatAmountBlank(double value) {
    if (std::llround(value) == 0)
        return {};
    std::u16string text = GroupedDigits(value);
    text.push_back(u' ');
    return text;
}

} // namespace zl
