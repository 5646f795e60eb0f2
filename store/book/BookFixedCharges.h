#pragma once

#include "lib/PackedDate.h"
#include "store/format/AccountBody.h"
#include "store/format/DvData.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zl {

class M_TAG;
class TNode;
class TagList;
class Tree;
class dzCARGO;

// The book's fixed charges, the estimated payments of its cards, the
// consumption tax and the business days.
// Reached as book.FixedCharges(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the accounts (cards and their
// payment accounts), the ledger (the entries it writes), the item names,
// the totals (what a card owes) and the calendar (days off).
class BookFixedCharges {
public:
    static constexpr std::int32_t kOwedLimit = 2'000'000'000;

    explicit BookFixedCharges(dzCARGO& book);

    // Writes the entries of the automatic fixed charges that fall into the
    // accounting month holding the date; the number written. Each run
    // writes them again.
    int AutoEnterFixedCosts(PackedDate date);
    // How many charges are set to be entered automatically, what the
    // automatic entry for the date would write of them, and how many of
    // those entries the book holds already: an entry written by the system
    // (flags 16) with the charge's item, day, amount and account. Each entry
    // of the book answers for one charge only. Looks up each charge's day
    // in the record index.
    struct FixedChargeCount {
        int automatic = 0; // the charges set to be entered automatically
        int due = 0;
        int inBook = 0;
    };
    FixedChargeCount CountFixedChargesInBook(PackedDate date);
    // Adds each active fixed charge to the budget of the accounting month
    // its payment day (moved off days off) falls in, for every month given
    // (day 0); the number of amounts added.
    int AddFixedChargesToBudget(std::span<const PackedDate> months);
    // The fixed charges (kind 71, year 44) in record-list order.
    std::vector<M_TAG*> FixedCharges();
    // Switching a charge off also ends its automatic entry; switching the
    // automatic entry on also switches the charge on.
    void SetFixedChargeActive(M_TAG* charge, bool on);
    void SetFixedChargeAutomatic(M_TAG* charge, bool on);
    static bool FixedChargeActive(M_TAG* charge);
    static bool FixedChargeAutomatic(M_TAG* charge);
    // Deletes the charge; its item keeps the account mark only while an
    // account uses it, and its usage is counted again.
    bool DeleteFixedCharge(M_TAG* charge);
    // The card's estimated payments made afresh: one for every closing
    // period that holds an entry on the card.
    void RemakeCardPayments(std::int32_t accountId);
    // Creates, grows or recomputes (delta 0) the estimated payment of a card
    // for the closing period holding the date, then recomputes the card's
    // later payments; nothing for other accounts and loans.
    void UpdateCardPayment(std::int32_t accountId, PackedDate date, std::int32_t delta);
    // Recomputes the card's estimated payments that follow the record.
    void RecalcCardPayments(std::int32_t accountId, M_TAG* record);
    // Mode 0 keeps the date, 1 moves it to the next business day, 2 to the
    // previous one.
    void ShiftToBusinessDay(PackedDate& date, int mode);
    // Any holiday of the day information, personal holidays included.
    bool IsDayOff(PackedDate date);
    // The rate of the tax class on the current date.
    double GetTaxRate(int taxClass) const;

private:
    // An entry the automatic entry writes: the charge's entry on its day.
    struct DueEntry {
        TNode* item = nullptr;
        DvData body;
    };
    // The entries of the automatic fixed charges in the accounting month
    // holding the date, in list order; charges whose item is gone are left out.
    std::vector<DueEntry> DueFixedChargeEntries(PackedDate date);
    // The book's fixed charges whose body `applies` accepts, in list order.
    std::vector<DvData> CollectFixedCharges(bool (*applies)(std::span<const std::uint8_t> body));
    struct CardPlan {
        std::int32_t accountId = 0;
        std::int32_t itemId = 0;
        std::int32_t debitAccountId = 0;
        CardTerms terms;
    };
    std::optional<CardPlan> CardPlanOf(std::int32_t accountId);
    PackedDate CardPaymentDate(const CardPlan& card, PackedDate closing);
    std::optional<PackedDate> ClosingOfPayment(const CardPlan& card, PackedDate payment);
    M_TAG* FindCardPayment(const CardPlan& card, PackedDate payment);
    double OwedForClosing(const CardPlan& card, PackedDate closing, M_TAG* payment);
    double PaidIntoCardBefore(const CardPlan& card, std::int32_t fromKey, const M_TAG* payment);
    std::optional<PackedDate> NextPaymentDate(const CardPlan& card, PackedDate day);
    M_TAG* SkipToPaymentDay(const CardPlan& card, M_TAG* node);
    // Gives the payment the amount owed, or deletes it when nothing is;
    // the record after it in either case.
    M_TAG* SetCardPayment(M_TAG* payment, double owed);
    // Works out the card's estimated payments from `first` on. After a change
    // in the period that closes on `changedClosing`, it stops at the first
    // later payment that stays as it was; without one, it goes to the end.
    void RecalcCardPaymentsFrom(const CardPlan& card, M_TAG* first,
                                std::optional<PackedDate> changedClosing = std::nullopt);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
};

} // namespace zl
