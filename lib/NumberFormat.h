#pragma once

#include <string>
#include <string_view>

namespace zl {

// A number through a format pattern as the program's tables and reports
// write it: up to three sections "positive;negative;zero" (the negative
// section is given the magnitude; without one a minus sign leads), '#' and
// '0' digit places ('0' forces a digit), ',' anywhere for thousands
// separators, '.' for decimals, text in single or double quotes and any
// other character as it is. Rounds half away from zero.
// "#,###" of 0 is empty; "#,##  ;'△'#,##  ;'-'  " of -1234 is "△1,234  ".
std::u16string FormatFloat(double value, std::u16string_view pattern);

// The whole number with a comma between each group of three digits
// ("-1,234,567"); the value is rounded half away from zero first.
std::u16string GroupedDigits(double value);

// An amount in the printed "#,### " form: grouped digits and one trailing
// blank; 0 gives the empty text.
std::u16string FormatAmountBlank(double value);

} // namespace zl
