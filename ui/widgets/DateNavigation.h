#pragma once

#include "lib/PackedDate.h"

#include <string>

namespace zl {

class dzCARGO;

// Date modes of the main window's date caption, kept in its caption button.
enum DateMode : int {
    kDateModeDay = 1,          // the day, with the day buttons
    kDateModeHalfYear = 6,     // the accounting year and its half
    kDateModeMonth = 10,       // the calendar month
    kDateModeYear = 12,        // the accounting year
    kDateModeSixMonthView = 60 // the six-month view's year and its half
};

// The caption of the current date of the book in a date mode; any mode not
// named above shows the accounting month ("度" with a closing day).
std::u16string DateModeCaption(const dzCARGO& book, int mode);

// The daily entry tab's caption: the accounting month with the era year + "期".
std::u16string DailyTabCaption(const dzCARGO& book);

// Months one press of a month button moves in a date mode: one for modes
// up to 1 and for 10; modes above 12 count in tens (60: six months).
int MonthStepOfMode(int mode);

// The current date lined up with the date last shown before a month step,
// comparing year and month: moving back from a date shown earlier takes the
// shown date, from one shown later the shown year and month (the day kept,
// within the month); moving forward the other way round.
PackedDate AlignWithShownDate(PackedDate current, PackedDate shown, bool forward);

// One press of a month button: aligned, then stepped (days clamped).
PackedDate StepMonthButton(PackedDate current, PackedDate shown, int mode, bool forward);

// A watch bar's text and width: the label and the value as " 12,345円";
// with a set amount above 980 in magnitude the share p of it in whole
// percent is added (" (設定額の約p%)") and the bar takes p % of the panel,
// kept within the panel; else the bar is empty.
struct WatchBarView {
    std::u16string caption;
    int width = 0;
};
WatchBarView WatchBarFor(const std::u16string& label, double value, double setAmount,
                         int panelWidth);

// "' '#,##0'円'": a blank, the whole amount with thousands separators, "円".
std::u16string FormatYenWithBlank(double value);

} // namespace zl
