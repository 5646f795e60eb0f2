#pragma once

#include <string>

namespace zl {

// The whole number with a comma between each group of three digits
// ("-1,234,567"); the value is rounded half away from zero first.
std::u16string GroupedDigits(double value);

// An amount in the printed "#,### " form: grouped digits and one trailing
// blank; 0 gives the empty text.
std::u16string FormatAmountBlank(double value);

} // namespace zl
