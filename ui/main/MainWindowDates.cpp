// The main window's date navigation (the book's current date, stepped by
// day and month or picked) and the indicators' bars below the pages.
#include "ui/main/MainWindow.h"

#include "lib/DateText.h"
#include "store/book/dzCargo.h"
#include "store/records/IndicatorBody.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/pages/Page.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/FormHelpers.h"

#include <QLabel>
#include <QToolButton>

#include <array>
#include <optional>

namespace zl {

// Stores the new date in the open book and then refreshes the window; it does nothing when no book
// is open, so the handlers below can pass any computed date through this one check.
void TWTallvaneForm::SetCurrentBookDate(PackedDate date) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    book->SetCurrentDate(date);
    RefreshAfterDateChange();
}

// Redraws the date display first, then notifies the current page, but only while both a page and a
// book exist.
void TWTallvaneForm::RefreshAfterDateChange() {
    ShowCurrentDate(0);
    if (Page* page = CurrentPage(); page != nullptr && CurrentBook() != nullptr)
        page->CurrentDateChanged();
}

// Opens the picker at the date button with the book's current date; a button tag of zero is first
// replaced by the picker's default mode. The chosen date returns through FormDblClick and is
// applied like any other step.
void TWTallvaneForm::SpBtnSelDateClick() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TMDateForm& picker = MDateForm();
    if (TagOf(currentDateButton_) == 0)
        SetTagOf(currentDateButton_, TMDateForm::kDefaultMode);
    picker.ShowDatePickerAt(currentDateButton_, book->CurrentDate(), false,
                            [this](PackedDate picked) { FormDblClick(picked); });
}

void TWTallvaneForm::FormDblClick(PackedDate picked) {
    SetCurrentBookDate(picked);
}

// StepMonthButton gets the book's date, the shown date and the date mode; the last argument sets
// the direction, false stepping back.
void TWTallvaneForm::SpBtnLMonthClick() {
    if (dzCARGO* book = CurrentBook())
        SetCurrentBookDate(StepMonthButton(book->CurrentDate(), shownDate_, DateMode(), false));
}

// Same as the previous-month handler, with the direction set forward.
void TWTallvaneForm::SpBtnNMonthClick() {
    if (dzCARGO* book = CurrentBook())
        SetCurrentBookDate(StepMonthButton(book->CurrentDate(), shownDate_, DateMode(), true));
}

void TWTallvaneForm::SpBtnNowClick() {
    SetCurrentBookDate(Today());
}

void TWTallvaneForm::SpBtnLDayClick() {
    if (dzCARGO* book = CurrentBook()) {
        // Works on a copy: DatePrevDay moves it back in place, and only then is it stored.
        PackedDate date = book->CurrentDate();
        DatePrevDay(date);
        SetCurrentBookDate(date);
    }
}

void TWTallvaneForm::SpBtnNDayClick() {
    if (dzCARGO* book = CurrentBook()) {
        PackedDate date = book->CurrentDate();
        DateNextDay(date);
        SetCurrentBookDate(date);
    }
}

namespace {
// The three summary ids get fixed captions; any other id shows the text of its tree item.
std::u16string WatchLabel(const IndicatorBody& watched, const TNode& item) {
    switch (watched.itemId) {
    case IndicatorBody::kMonthExpense:
        return u"月支出";
    case IndicatorBody::kMonthIncome:
        return u"月収入";
    case IndicatorBody::kSavings:
        return u"貯蓄(総資産)";
    default:
        return item.Text().Str();
    }
}
} // namespace

// Recomputes both bars for the current accounting month. Returns early when no book is open, the
// panel is hidden, or neither indicator record 1 nor 2 can be read.
void TWTallvaneForm::UpdateWatchPanel() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr || watchPanel_->isHidden())
        return;
    const std::optional<IndicatorBody> watched[] = {ReadIndicatorBody(book->IndicatorRecord(1)),
                                                    ReadIndicatorBody(book->IndicatorRecord(2))};
    if (!watched[0] && !watched[1])
        return;
    // The accounting month of today; up to today when the first watch asks so.
    PackedDate last = Today();
    const PackedDate first = GetAccountingMonthRange(last, book->GetViewSettings().closingDay);
    // The flag comes from the first record when present, otherwise from the second.
    if ((watched[0] ? *watched[0] : *watched[1]).upToToday)
        last = Today();
    // Totals are summed once for the whole period, before either bar reads them.
    book->Totals().SumPeriodTotals(first, last, false);
    QLabel* const bars[] = {watchBar0_, watchBar1_};
    QLabel* const captions[] = {wBarCaption0_, wBarCaption1_};
    for (int n = 0; n < 2; ++n) {
        // Captions are cleared first, so a slot with no record or an unknown item ends up
        // captionless.
        captions[n]->clear();
        if (!watched[n])
            continue;
        // A hidden indicator collapses its bar to zero width and keeps its height.
        if (!watched[n]->shown) {
            bars[n]->resize(0, bars[n]->height());
            continue;
        }
        const TNode* item = book->ItemTree().FindById(watched[n]->itemId);
        if (item == nullptr)
            continue;
        const std::array<double, 2> totals =
            book->Totals().GetTotalPair(item, watched[n]->withSubtree, watched[n]->balance);
        // Balance indicators show the first total of the pair, others the second.
        const double value = watched[n]->balance ? totals[0] : totals[1];
        // Both rows are measured against the first bar panel's width.
        const WatchBarView view = WatchBarFor(WatchLabel(*watched[n], *item), value,
                                              watched[n]->amount, watchBarPanel0_->width());
        captions[n]->setText(QText(view.caption));
        captions[n]->resize(watchBarPanel0_->width(), bars[n]->height());
        bars[n]->resize(view.width, bars[n]->height());
    }
}

} // namespace zl
