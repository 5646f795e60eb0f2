#pragma once

#include "lib/PackedDate.h"

#include <QRect>

#include <string>

namespace zl {

class TWTallvaneForm;

// Where the centring command puts the window on a monitor of `bounds`:
// 0.88 of its height, 1.62 times as wide (0.8 of the monitor's width when
// that is wider than the monitor), in the middle.
QRect CenteredWindowRect(const QRect& bounds);

// The question before the fixed charges are entered for the accounting
// month that holds `date`: the month and its first and last day, and, when
// the book holds some of the entries already, how many of the `due` ones and
// that a Yes enters them again.
std::u16string FixedChargeQuestion(PackedDate date, int closingDay, int due = 0, int inBook = 0);
// What the fixed-charge entry says when it has nothing to enter for the
// date's accounting month: no charge is set to be entered automatically
// (`automatic` 0), or none of them falls into the period.
std::u16string NothingToEnterNotice(PackedDate date, int closingDay, int automatic);

// Enters the automatic fixed charges of the current accounting month after
// asking, then refreshes the pages that show them. With nothing to enter it
// asks nothing and says why.
void ActionFixedInputExecute(TWTallvaneForm& form);

// The day grid lists the whole accounting month, or the current day again.
void ActionViewMonthExecute(TWTallvaneForm& form);

} // namespace zl
