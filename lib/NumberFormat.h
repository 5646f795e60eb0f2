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

// An entry's amount in a list with one amount column: its magnitude in the
// "#,### " form, after `inMark` when the money comes in ("+500 " for a
// refund of an expense with the mark "+"), so that a figure reads alike in
// every list whatever its sign; 0 gives the empty text.
std::u16string FormatSidedAmount(double value, bool moneyIn, std::u16string_view inMark);

// A balance as every list and report shows it, in the form of the other
// sums beside it: grouped digits and one trailing blank, a negative balance
// led by a minus ("-8,879,623 "); 0 gives the empty text, or "0 " when
// zeroShown.
std::u16string FormatBalance(double value, bool zeroShown = false);

} // namespace zl
