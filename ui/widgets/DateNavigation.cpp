/*
 * Builds the main window's date captions, moves the date one press of a month button, and works
 * out a watch bar's text and width. DateModeCaption formats the book's current date by date mode.
 * StepMonthButton first lines the current date up with the date last shown through
 * AlignWithShownDate, then moves it by the MonthStepOfMode count of months.
 */
#include "ui/widgets/DateNavigation.h"

#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "store/book/dzCargo.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zl {
namespace {

// Each char is widened to one UTF-16 unit, so this is only meant for ASCII text such as the digits
// from std::to_string.
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Starts from day 1 of the source's year and month, then sets the day of date on it through
// DateSetDay.
PackedDate WithYearMonthOf(PackedDate date, PackedDate source) {
    PackedDate moved = PackDate(DateYear(source), DateMonth(source), 1);
    DateSetDay(moved, DateDay(date));
    return moved;
}

} // namespace

std::u16string DateModeCaption(const dzCARGO& book, int mode) {
    const PackedDate date = book.CurrentDate();
    const int closingDay = book.GetViewSettings().closingDay;
    switch (mode) {
    case kDateModeDay: {
        std::u16string text = FormatDate(date, u"WL");
        text.append(u"(").append(WeekdayName(date, 0)).append(u")");
        return text;
    }
    case kDateModeHalfYear:
        return book.Calendar().FormatFiscalYear(true, true);
    case kDateModeMonth:
        return FormatDate(date, u"ML");
    case kDateModeYear:
        return book.Calendar().FormatFiscalYear(true, false);
    case kDateModeSixMonthView:
        return book.Calendar().FormatFiscalYear(false, true);
    default:
        break;
    }
    // The label month carries its own year: with a closing day a late
    // December date belongs to January of the next year.
    std::u16string text = FormatDate(AccountingMonthLabel(date, closingDay), u"ML");
    if (closingDay != 0)
        text += u"度";
    return text;
}

std::u16string DailyTabCaption(const dzCARGO& book) {
    std::u16string text = FormatDate(book.CurrentDate(), u"MW", book.YearStartDate());
    text.append(u"期");
    return text;
}

// Modes above 12 are read in tens. Example: mode 60 gives 6 months, mode 12 gives 12, mode 6 gives
// 6, and modes 0, 1 and 10 give 1.
int MonthStepOfMode(int mode) {
    int n = mode > 12 ? mode / 10 : mode;
    if (n <= 1 || n == 10)
        return 1;
    return n;
}

PackedDate AlignWithShownDate(PackedDate current, PackedDate shown, bool forward) {
    const int shownMonth = MonthOrdinal(shown);
    const int currentMonth = MonthOrdinal(current);
    // When both dates are in the same month there is nothing to line up, and the current date is
    // stepped as it is.
    if (shownMonth == currentMonth)
        return current;
    const bool shownLater = shownMonth > currentMonth;
    // Back from a later shown month, or forward from an earlier one: the
    // shown month with the current day; otherwise the shown date itself.
    if (shownLater != forward)
        return WithYearMonthOf(current, shown);
    PackedDate aligned = 0;
    AssignDateOnly(aligned, shown);
    return aligned;
}

PackedDate StepMonthButton(PackedDate current, PackedDate shown, int mode, bool forward) {
    PackedDate date = AlignWithShownDate(current, shown, forward);
    const int n = MonthStepOfMode(mode);
    if (n == 1)
        forward ? DateNextMonth(date) : DatePrevMonth(date);
    else
        forward ? DateAddMonths(date, n) : DateSubMonths(date, n);
    return date;
}

std::u16string FormatYenWithBlank(double value) {
    std::u16string text(u" ");
    text.append(GroupedDigits(value));
    text.append(u"円");
    return text;
}

WatchBarView WatchBarFor(const std::u16string& label, double value, double setAmount,
                         int panelWidth) {
    WatchBarView view;
    view.caption = label;
    view.caption.append(FormatYenWithBlank(value));
    // A set amount within ±980 gets no percentage and no bar, so a zero set amount is never
    // divided by.
    if (std::fabs(setAmount) <= 980)
        return view;
    // Adds 0.5 and then truncates. Example: 1,234 against 2,000 gives 61.7 + 0.5, truncated to 62;
    // on a 300-pixel panel the width is trunc(300 × 62 / 100) = 186.
    const long long percent = static_cast<long long>(std::trunc(value / setAmount * 100 + 0.5));
    const long long width =
        static_cast<long long>(std::trunc(static_cast<double>(panelWidth) * percent / 100));
    // Only the bar width is clamped, so a share above 100 % or below zero stays inside the panel.
    // The caption keeps the unclamped percentage.
    view.width = static_cast<int>(std::clamp<long long>(width, 0, panelWidth));
    view.caption.append(u" (設定額の約").append(Ascii(std::to_string(percent))).append(u"%)");
    return view;
}

} // namespace zl
