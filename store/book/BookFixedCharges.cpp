#include "store/book/BookFixedCharges.h"

#include "lib/ByteOrder.h"
#include "lib/Tree.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <cmath>
#include <set>
#include <string>

namespace zl {
namespace {
constexpr std::u16string_view kPaymentMemoSuffix = u"月分返済";
// Budgets are kept no deeper in the item tree than this.
constexpr int kDeepestBudgetDepth = 5;

PackedDate DateOnly(PackedDate date) {
    return PackDate(DateYear(date), DateMonth(date), DateDay(date));
}

void StoreEntry(M_TAG* node, const DvData& entry) {
    WriteEntryBody(*node, entry);
    node->MarkDirty();
}

bool IsEstimate(const M_TAG& node) {
    return (node.flags & kTagEstimate) != 0;
}

// Whole yen within the limit, cut toward zero.
std::int32_t ClampOwed(double amount) {
    const double limit = BookFixedCharges::kOwedLimit;
    return static_cast<std::int32_t>(std::trunc(std::fmax(-limit, std::fmin(limit, amount))));
}

std::u16string PaymentMemo(PackedDate closing) {
    std::u16string memo;
    for (char c : std::to_string(DateMonth(closing)))
        memo += static_cast<char16_t>(c);
    return memo += kPaymentMemoSuffix;
}
} // namespace

BookFixedCharges::BookFixedCharges(dzCARGO& book)
    : book_(book), records_(book.Records()), tree_(book.ItemTree()) {}

// ---- fixed charges

// The undated records and the fixed charges (their cycle dates carry year
// 44) come before every dated record.
std::vector<DvData>
BookFixedCharges::CollectFixedCharges(bool (*applies)(std::span<const std::uint8_t> body)) {
    std::vector<DvData> charges;
    for (M_TAG* node : FixedCharges()) {
        const std::span<std::uint8_t> body = ReadRecordBody(node);
        if (!body.empty() && applies(body))
            if (auto charge = ReadEntryBody(node))
                charges.push_back(*charge);
    }
    return charges;
}

std::vector<BookFixedCharges::DueEntry> BookFixedCharges::DueFixedChargeEntries(PackedDate date) {
    const int closingDay = book_.GetViewSettings().closingDay;
    PackedDate last = DateOnly(date);
    const PackedDate first = GetAccountingMonthRange(last, closingDay);
    std::vector<DueEntry> due;
    for (const DvData& charge : CollectFixedCharges(FixedCharge::EntersAutomatically)) {
        auto day = FixedCharge::DateInPeriod(charge.date, first, last, closingDay);
        TNode* item = tree_.FindById(charge.itemId);
        if (!day || item == nullptr)
            continue;
        ShiftToBusinessDay(*day, FixedCharge::HolidayShift(charge));
        due.push_back({item, FixedCharge::EntryBody(charge, *day)});
    }
    return due;
}

int BookFixedCharges::AutoEnterFixedCosts(PackedDate date) {
    const dzCARGO::ChangeScope scope(book_);
    // Collected first: the entries join the list behind the charges.
    const std::vector<DueEntry> due = DueFixedChargeEntries(date);
    int written = 0;
    for (const DueEntry& entry : due) {
        // Adding the entry brings the card's payment up to date.
        if (book_.Ledger().AddEntry(entry.item, entry.body, {}, true) != nullptr)
            ++written;
    }
    return written;
}

BookFixedCharges::FixedChargeCount BookFixedCharges::CountFixedChargesInBook(PackedDate date) {
    const std::vector<DueEntry> due = DueFixedChargeEntries(date);
    FixedChargeCount count;
    count.automatic =
        static_cast<int>(CollectFixedCharges(FixedCharge::EntersAutomatically).size());
    count.due = static_cast<int>(due.size());
    std::set<const M_TAG*> claimed;
    auto sameCharge = [](const DvData& entry, const DvData& written) {
        return entry.entryFlags == DvData::kBySystem && entry.amount == written.amount &&
               entry.accountId == written.accountId;
    };
    for (const DueEntry& charge : due) {
        const PackedDate day = DateOnly(charge.body.date);
        for (M_TAG* node = records_.FirstAtOrAfter(AsSortKey(day));
             node != nullptr && node != records_.Tail(); node = node->next) {
            const auto nodeDate = static_cast<PackedDate>(node->sortKey);
            if (DateGreater(nodeDate, day))
                break;
            if (node->IsFree() || node->kind != charge.item->id || !DateEqual(nodeDate, day) ||
                claimed.contains(node))
                continue;
            if (const std::optional<DvData> entry = ReadEntryBody(node);
                entry && sameCharge(*entry, charge.body)) {
                claimed.insert(node);
                ++count.inBook;
                break;
            }
        }
    }
    return count;
}

int BookFixedCharges::AddFixedChargesToBudget(std::span<const PackedDate> months) {
    const dzCARGO::ChangeScope scope(book_);
    const int closingDay = book_.GetViewSettings().closingDay;
    const std::vector<DvData> charges = CollectFixedCharges(FixedCharge::IsActive);

    int added = 0;
    for (const PackedDate month : months) {
        // Day 1 lies in the accounting month the calendar month names.
        PackedDate last = PackDate(DateYear(month), DateMonth(month), 1);
        const PackedDate first = GetAccountingMonthRange(last, closingDay);
        for (const DvData& charge : charges) {
            TNode* item = tree_.FindById(charge.itemId);
            auto day = FixedCharge::DateInPeriod(charge.date, first, last, closingDay);
            if (!day || item == nullptr)
                continue;
            if (item->depth > kDeepestBudgetDepth)
                item = item->Ancestor(kDeepestBudgetDepth);
            ShiftToBusinessDay(*day, FixedCharge::HolidayShift(charge));
            const PackedDate label = AccountingMonthLabel(*day, closingDay);
            book_.Ledger().AddToBudget(item, PackDate(DateYear(label), DateMonth(label), 0),
                                       charge.amount);
            ++added;
        }
    }
    return added;
}

std::vector<M_TAG*> BookFixedCharges::FixedCharges() {
    std::vector<M_TAG*> charges;
    const auto end = AsSortKey(PackDate(kNoParticularYear + 1, 0, 0));
    for (M_TAG* node = book_.GetTargetMarker()->next;
         node != nullptr && node != records_.Tail() && node->sortKey < end; node = node->next) {
        if (node->kind == RecordKind::FixedCharge && !node->IsFree())
            charges.push_back(node);
    }
    return charges;
}

namespace {
bool SwitchOn(M_TAG* charge, std::size_t at) {
    const std::span<std::uint8_t> body = ReadRecordBody(charge);
    return body.size() > at && body[at] != 0;
}

void SetSwitch(M_TAG* charge, std::size_t at, bool on) {
    const std::span<std::uint8_t> body = ReadRecordBody(charge);
    if (body.size() <= at)
        return;
    body[at] = on ? 1 : 0;
    charge->MarkDirty();
}
} // namespace

bool BookFixedCharges::FixedChargeActive(M_TAG* charge) {
    return SwitchOn(charge, FixedCharge::kActiveAt);
}

bool BookFixedCharges::FixedChargeAutomatic(M_TAG* charge) {
    return SwitchOn(charge, FixedCharge::kAutomaticAt);
}

void BookFixedCharges::SetFixedChargeActive(M_TAG* charge, bool on) {
    const dzCARGO::ChangeScope scope(book_);
    SetSwitch(charge, FixedCharge::kActiveAt, on);
    if (!on)
        SetSwitch(charge, FixedCharge::kAutomaticAt, false);
}

void BookFixedCharges::SetFixedChargeAutomatic(M_TAG* charge, bool on) {
    const dzCARGO::ChangeScope scope(book_);
    SetSwitch(charge, FixedCharge::kAutomaticAt, on);
    if (on)
        SetSwitch(charge, FixedCharge::kActiveAt, true);
}

bool BookFixedCharges::DeleteFixedCharge(M_TAG* charge) {
    const dzCARGO::ChangeScope scope(book_);
    if (charge == nullptr || charge->IsFree() || charge->kind != RecordKind::FixedCharge)
        return false;
    TNode* item = tree_.FindById(charge->value);
    if (!book_.DeleteRecord(charge))
        return false;
    if (item != nullptr) {
        if (book_.Accounts().FindAccountByItem(item->id) == nullptr)
            item->ClearAccountMark();
        book_.ItemNames().UpdateItemUsage(item, false);
    }
    return true;
}

// ---- card payments

void BookFixedCharges::RemakeCardPayments(std::int32_t accountId) {
    const dzCARGO::ChangeScope scope(book_);
    const std::optional<CardPlan> card = CardPlanOf(accountId);
    if (!card)
        return;
    // One day of each closing period, in order: each update works out that
    // period's payment and brings the later ones up to date.
    std::vector<PackedDate> periods;
    PackedDate lastClosing = 0;
    for (M_TAG* node = book_.GetTargetMarker()->next; node != nullptr && node != records_.Tail();
         node = node->next) {
        if (node->IsFree() || !IsDatedEntry(*node) || node->kind == card->itemId)
            continue;
        const std::span<std::uint8_t> body = ReadRecordBody(node);
        if (body.size() < DvData::kSize || GetI32(body, DvData::kAccountAt) != accountId)
            continue;
        const PackedDate day = DateOnly(static_cast<PackedDate>(node->sortKey));
        if (DateYear(day) <= kNoParticularYear)
            continue; // the initial balance
        const PackedDate closing = CardSchedule::ClosingDate(day, card->terms.closingDay);
        if (periods.empty() || !DateEqual(closing, lastClosing)) {
            periods.push_back(day);
            lastClosing = closing;
        }
    }
    for (const PackedDate day : periods)
        UpdateCardPayment(accountId, day, 0);
}

std::optional<BookFixedCharges::CardPlan> BookFixedCharges::CardPlanOf(std::int32_t accountId) {
    const M_TAG* account = book_.Accounts().FindAccount(accountId);
    if (account == nullptr || account->kind != RecordKind::CreditCardAccount)
        return std::nullopt;
    const std::optional<AccountBody> body = book_.Accounts().GetAccountBody(accountId);
    if (!body)
        return std::nullopt;
    CardPlan card{accountId, account->value, body->link, CardTerms::Unpack(body->cardTerms)};
    if (card.terms.paymentMonth == CardTerms::kLoan)
        return std::nullopt;
    return card;
}

PackedDate BookFixedCharges::CardPaymentDate(const CardPlan& card, PackedDate closing) {
    PackedDate payment =
        CardSchedule::PaymentDate(closing, card.terms.paymentMonth, card.terms.paymentDay);
    ShiftToBusinessDay(payment, card.terms.holidayShift);
    return payment;
}

// The closing date whose shifted payment date is the payment's: the shift
// may have moved it into a neighbouring month (a month-end payment day
// moved onto the 1st, say), so the neighbours are tried as well.
std::optional<PackedDate> BookFixedCharges::ClosingOfPayment(const CardPlan& card,
                                                             PackedDate payment) {
    PackedDate month = PackDate(DateYear(payment), DateMonth(payment), 1);
    DateSubMonths(month, card.terms.paymentMonth);
    for (int offset : {0, -1, 1}) {
        PackedDate closing = month;
        DateAddMonths(closing, offset);
        DateSetDay(closing, card.terms.closingDay);
        if (DateEqual(CardPaymentDate(card, closing), payment))
            return closing;
    }
    return std::nullopt;
}

// Starts at the payment date through the key index: a walk from the first
// dated record made every card purchase cost a pass over the whole book.
M_TAG* BookFixedCharges::FindCardPayment(const CardPlan& card, PackedDate payment) {
    for (M_TAG* node = records_.FirstAtOrAfter(AsSortKey(DateOnly(payment)));
         node != nullptr && node != records_.Tail(); node = node->next) {
        if (node->IsFree() || node->kind != card.itemId)
            continue;
        const auto date = static_cast<PackedDate>(node->sortKey);
        if (DateEqual(date, payment))
            return node;
        if (DateGreater(date, payment))
            break;
    }
    return nullptr;
}

// What the card owes for the period that closed on `closing`: minus its
// balance before the next day, less what was paid into the card after the
// closing and before the payment itself. The payment's own amount is what
// is being worked out, so it never counts.
double BookFixedCharges::OwedForClosing(const CardPlan& card, PackedDate closing, M_TAG* payment) {
    PackedDate after = closing;
    DateNextDay(after);
    const std::int32_t afterKey = AsSortKey(after);
    double balance = book_.Totals().GetAccountBalance(card.itemId, after);
    if (payment->sortKey < afterKey) {
        LedgerSums own;
        own.Add(*payment);
        balance -= own.Item(card.itemId) + own.Account(card.accountId);
    } else {
        balance += PaidIntoCardBefore(card, afterKey, payment);
    }
    return -balance;
}

// The entries on the card's item from the key up to the payment, in list order.
double BookFixedCharges::PaidIntoCardBefore(const CardPlan& card, std::int32_t fromKey,
                                            const M_TAG* payment) {
    double paid = 0;
    for (M_TAG* node = records_.FirstAtOrAfter(fromKey);
         node != nullptr && node != payment && node != records_.Tail(); node = node->next) {
        if (IsDatedEntry(*node) && node->kind == card.itemId)
            paid += node->value;
    }
    return paid;
}

M_TAG* BookFixedCharges::SetCardPayment(M_TAG* payment, double owed) {
    M_TAG* next = payment->next;
    auto entry = ReadEntryBody(payment);
    const std::int32_t amount = ClampOwed(owed);
    if (amount == 0 || !entry) {
        if (entry && entry->memoId != 0)
            book_.DeleteObjectChain(book_.FindStringRecord(entry->memoId));
        book_.DeleteRecord(payment);
        return next;
    }
    if (entry->amount != amount || payment->value != amount) {
        entry->amount = amount;
        payment->SetValue(amount);
        StoreEntry(payment, *entry);
    }
    return next;
}

void BookFixedCharges::UpdateCardPayment(std::int32_t accountId, PackedDate date,
                                         std::int32_t delta) {
    const dzCARGO::ChangeScope scope(book_);
    const std::optional<CardPlan> card = CardPlanOf(accountId);
    if (!card)
        return;
    const PackedDate closing = CardSchedule::ClosingDate(DateOnly(date), card->terms.closingDay);
    const PackedDate paymentDate = CardPaymentDate(*card, closing);

    M_TAG* payment = FindCardPayment(*card, paymentDate);
    if (payment == nullptr) {
        TNode* item = tree_.FindById(card->itemId);
        if (item == nullptr)
            return;
        DvData body;
        body.date = paymentDate;
        body.accountId = card->debitAccountId;
        body.entryFlags = DvData::kBySystem;
        body.quantity = -1;
        body.amount = delta;
        payment = book_.Ledger().AddSystemEntry(item, body, PaymentMemo(closing));
        if (payment == nullptr)
            return;
    } else if (IsEstimate(*payment) && delta != 0) {
        if (auto entry = ReadEntryBody(payment)) {
            entry->amount = ClampOwed(double(entry->amount) + delta);
            payment->SetValue(entry->amount);
            StoreEntry(payment, *entry);
        }
    }
    if (delta != 0)
        return; // the receipt page adds its lines one by one, then asks once with 0

    M_TAG* next = payment->next;
    if (IsEstimate(*payment))
        next = SetCardPayment(payment, OwedForClosing(*card, closing, payment));
    RecalcCardPaymentsFrom(*card, next, closing);
}

void BookFixedCharges::RecalcCardPayments(std::int32_t accountId, M_TAG* record) {
    const dzCARGO::ChangeScope scope(book_);
    const std::optional<CardPlan> card = CardPlanOf(accountId);
    if (card && record != nullptr)
        RecalcCardPaymentsFrom(*card, record->next);
}

// The first of the card's payment dates on or after the day, when it lies
// within two months of it (without one, nothing is skipped). The closings
// tried cover every closing whose payment ClosingOfPayment accepts on the
// days up to it.
std::optional<PackedDate> BookFixedCharges::NextPaymentDate(const CardPlan& card, PackedDate day) {
    PackedDate month = PackDate(DateYear(day), DateMonth(day), 1);
    DateSubMonths(month, card.terms.paymentMonth);
    std::optional<PackedDate> next;
    for (int offset = -1; offset <= 3; ++offset) {
        PackedDate closing = month;
        DateAddMonths(closing, offset);
        DateSetDay(closing, card.terms.closingDay);
        const PackedDate payment = CardPaymentDate(card, closing);
        if (!DateLess(payment, day) && (!next || DateLess(payment, *next)))
            next = payment;
    }
    if (!next || MonthOrdinal(*next) - MonthOrdinal(day) > 2)
        return std::nullopt;
    return next;
}

// The record to go on from: the node itself on a day that may hold one of
// the card's payments, else the first record of the next payment date,
// found through the key index (the tail when no record is that late).
M_TAG* BookFixedCharges::SkipToPaymentDay(const CardPlan& card, M_TAG* node) {
    if (node->sortKey < 0)
        return node;
    const PackedDate day = DateOnly(static_cast<PackedDate>(node->sortKey));
    if (DateYear(day) < kFirstYear || DateYear(day) >= kLastYear)
        return node;
    const std::optional<PackedDate> next = NextPaymentDate(card, day);
    if (!next || DateEqual(*next, day))
        return node;
    M_TAG* found = records_.FirstAtOrAfter(AsSortKey(*next));
    return found != nullptr ? found : records_.Tail();
}

void BookFixedCharges::RecalcCardPaymentsFrom(const CardPlan& card, M_TAG* first,
                                              std::optional<PackedDate> changedClosing) {
    // The day whose records are walked one by one; the days between two
    // payment dates are jumped over.
    std::optional<PackedDate> walkedDay;
    for (M_TAG* node = first; node != nullptr && node != records_.Tail();) {
        const PackedDate day = DateOnly(static_cast<PackedDate>(node->sortKey));
        if (!walkedDay || !DateEqual(day, *walkedDay)) {
            M_TAG* landed = SkipToPaymentDay(card, node);
            if (landed != node) {
                node = landed;
                continue;
            }
            walkedDay = day;
        }
        if (node->IsFree() || node->kind != card.itemId || !IsEstimate(*node)) {
            node = node->next;
            continue;
        }
        // An estimate on no payment date of the card is not its payment.
        const auto closing = ClosingOfPayment(card, static_cast<PackedDate>(node->sortKey));
        if (!closing) {
            node = node->next;
            continue;
        }
        const double owed = OwedForClosing(card, *closing, node);
        // A later period's payment that the change leaves as it was, and not
        // held at the limit, has taken up all of the change: each payment
        // after it sees the change and the payments before it that made up
        // for it, so it too stays as it is.
        const bool settled = changedClosing && DateGreater(*closing, *changedClosing) &&
                             std::fabs(owed) < BookFixedCharges::kOwedLimit &&
                             ClampOwed(owed) != 0 && ClampOwed(owed) == node->value;
        node = SetCardPayment(node, owed);
        if (settled)
            return;
    }
}

// ---- business days and tax

bool BookFixedCharges::IsDayOff(PackedDate date) {
    const DayInfo info = book_.Calendar().DayInfoOf(DateOnly(date));
    return info.holidayCount > 0 || info.dayType == kDayTypeHoliday ||
           info.dayType == kDayTypePersonalHoliday;
}

void BookFixedCharges::ShiftToBusinessDay(PackedDate& date, int mode) {
    date = zl::ShiftToBusinessDay(date, mode, [this](PackedDate day) { return IsDayOff(day); });
}

double BookFixedCharges::GetTaxRate(int taxClass) const {
    return TaxRateOn(book_.CurrentDate(), taxClass);
}

} // namespace zl
