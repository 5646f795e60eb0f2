/*
 * Builds the geometry and texts the view commands need, and runs two commands on the current book:
 * entering the automatic fixed charges of the accounting month that holds the book's current date,
 * and switching the daily grid between one day and the whole month. Both do nothing without a
 * book. The fixed-charge command counts first, then either explains why there is nothing to enter,
 * says the book is full, or asks, and it writes only on a Yes.
 */
#include "ui/main/ViewCommands.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "store/book/dzCargo.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/Page.h"
#include "ui/widgets/Grid.h"

#include <QAction>

namespace zl {
namespace {

// The daily entry sub-page is shown: its day grid is the active one.
bool DailyEntryShown(const TWTallvaneForm& form) {
    const Grid* grid = form.ActiveGrid();
    return grid != nullptr && grid->objectName() == QStringLiteral("sInputGrid");
}

} // namespace

QRect CenteredWindowRect(const QRect& bounds) {
    // Worked example: bounds 1920×1080 give height 950 (0.88 × 1080 = 950.4) and width 1539; the
    // window sits at (190, 65). On a 1024-wide monitor the 1539 would not fit, so the width
    // becomes 819.
    const int height = static_cast<int>(0.88 * bounds.height());
    int width = static_cast<int>(1.62 * height);
    if (width > bounds.width())
        width = static_cast<int>(0.8 * bounds.width());
    return {bounds.left() + (bounds.width() - width) / 2,
            bounds.top() + (bounds.height() - height) / 2, width, height};
}

namespace {

// "12月分" and "記入対象期間：..." of the accounting month holding the date.
struct FixedChargePeriod {
    std::u16string month;
    std::u16string span;
};

FixedChargePeriod FixedChargePeriodOf(PackedDate date, int closingDay) {
    // `last` starts as the date and is handed to the range call by reference, which gives back the
    // first day and leaves `last` as the month's last day, the two ends the span shows.
    PackedDate last = date;
    const PackedDate first = GetAccountingMonthRange(last, closingDay);
    MString month;
    month.AppendInt(AccountingMonthOf(last, closingDay));
    return {month.Str() + u"月分",
            u"記入対象期間：" + FormatDate(first, u"W") + u"～" + FormatDate(last, u"W")};
}

} // namespace

std::u16string FixedChargeQuestion(PackedDate date, int closingDay, int due, int inBook) {
    const FixedChargePeriod period = FixedChargePeriodOf(date, closingDay);
    std::u16string question =
        period.month + u"の固定費を記入します。よろしいですか？\n\n" + period.span;
    // The count and the warning about entering twice are added only when some of the due charges
    // are in the book already; otherwise the question names just the month and its period.
    if (inBook > 0)
        question += u"\n\n　記入する固定費：" + GroupedDigits(due) +
                    u"件（うち既に家計簿にあるもの：" + GroupedDigits(inBook) +
                    u"件）\n既に家計簿にあるもの（日付・品名・金額・口座が同じ自動記入データ）は、"
                    u"「はい」で記入すると二重になります。";
    return question;
}

std::u16string NothingToEnterNotice(PackedDate date, int closingDay, int automatic) {
    // No automatic charge at all: the period is not worked out, since the text names none.
    if (automatic == 0)
        return u"自動入力に設定された固定費がないため、記入する固定費はありません。\n\n"
               u"記入する固定費は、「固定費の編集」で「自動入力」にチェックを付けてください。";
    const FixedChargePeriod period = FixedChargePeriodOf(date, closingDay);
    return period.month + u"に記入する固定費はありません。\n\n" + period.span +
           u"\n\n自動入力に設定された固定費のどれも、この期間に支払日がありません"
           u"（品名がなくなった固定費も記入しません）。";
}

void ActionFixedInputExecute(TWTallvaneForm& form) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    const PackedDate date = book->CurrentDate();
    const int closingDay = book->GetViewSettings().closingDay;
    const BookFixedCharges::FixedChargeCount count =
        book->FixedCharges().CountFixedChargesInBook(date);
    if (count.due == 0) {
        // Nothing to ask about: say why nothing is entered.
        ShowMessageBox(NothingToEnterNotice(date, closingDay, count.automatic), u"Zemlark",
                       kMessageInfo);
    } else if (!book->HasRoomFor(0, count.due)) {
        ShowMessageBox(kBookFullMessage, u"Zemlark", kMessageInfo);
    } else if (ShowMessageBox(FixedChargeQuestion(date, closingDay, count.due, count.inBook),
                              u"Zemlark", kMessageAskYesNo) == 1) {
        const int written = book->FixedCharges().AutoEnterFixedCosts(date);
        form.UpdateWatchPanel();
        // Fewer written than counted means the book filled up part-way; the watch panel has been
        // refreshed for what did go in.
        if (written < count.due)
            ShowMessageBox(kBookFullMessage, u"Zemlark", kMessageInfo);
    }
    // Runs after every branch, also when nothing was entered.
    if (form.DailyOrSummaryShown())
        form.MainPageChange();
}

void ActionViewMonthExecute(TWTallvaneForm& form) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    ViewSettings& view = book->GetViewSettings();
    // Any non-zero value counts as on and becomes 0; `changed` marks the view settings as needing
    // to be stored.
    view.monthView = view.monthView != 0 ? 0 : 1;
    view.changed = 1;
    form.SetMonthViewChecked(view.monthView != 0);
    // The daily page lists its rows afresh from the top.
    if (DailyEntryShown(form))
        if (Page* page = form.CurrentPage())
            page->MonthViewChanged();
}

} // namespace zl
