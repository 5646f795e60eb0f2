#pragma once

#include "store/book/Totals.h"
#include "store/records/TagList.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace zl {

// The sums of the book's dated entries month by month (by item and by
// account), kept up to date from the records the list says were touched, so
// that a balance is the sum of the months before plus a walk of one month.
// The first refresh after the list was built reads every body once, in file
// order; later ones look only at the touched records.
class MonthSums {
public:
    // What else looks at every body while the sums are built anew: called
    // with the part of the pass (below `PartsOfARebuild`), from as many
    // threads at once as there are parts.
    using BodyVisitor =
        std::function<void(std::size_t part, const M_TAG&, std::span<const std::uint8_t>)>;
    // False when a body could not be read (the sums are then rebuilt next
    // time). When the sums are built anew, `alsoVisit` sees every record in
    // use with its body in the same pass.
    bool Refresh(TagList& records, const BodyVisitor& alsoVisit = nullptr);
    // The parts a rebuild of these records cuts its pass into.
    static std::size_t PartsOfARebuild(const TagList& records) { return records.PartsForAPass(); }
    // The sums of every dated entry in the months before the month of the key
    // (a sort key with its day and time cleared).
    LedgerSums BeforeMonth(std::int32_t monthKey);
    // The same for one item and one account, without copying the sums.
    struct OneSide {
        double item = 0;
        double account = 0;
    };
    OneSide BeforeMonth(std::int32_t monthKey, std::int32_t itemId, std::int32_t accountId) const;
    // The sums of the dated entries of the month of the key alone; null when
    // the month has none.
    const LedgerSums* OfMonth(std::int32_t monthKey) const;

    // The month a sort key falls in.
    static std::int32_t MonthKeyOf(std::int32_t sortKey);

private:
    // What one record adds to the sums now: its amount to its item, and
    // (with an account) the amount, signed by income or expense, to the
    // account. One for every slot of the book: kept to 16 bytes.
    struct Counted {
        std::int32_t amount = 0;
        std::int32_t item = 0;
        std::int32_t account = 0;
        // The month key (its low bits, the day and time, always 0) with the
        // marks below in those bits.
        std::int32_t monthAndMarks = 0;
        static constexpr std::int32_t kCounted = 1;
        static constexpr std::int32_t kHasAccount = 2;
        static constexpr std::int32_t kIncome = 4;
        static constexpr std::int32_t kMarks = 7;
        bool IsCounted() const { return (monthAndMarks & kCounted) != 0; }
        std::int32_t Month() const { return monthAndMarks & ~kMarks; }
        double AccountSide() const {
            if ((monthAndMarks & kHasAccount) == 0)
                return 0;
            return (monthAndMarks & kIncome) != 0 ? double(amount) : -double(amount);
        }
        bool operator==(const Counted&) const = default;
    };
    struct Month {
        std::int32_t key;
        LedgerSums own;
        LedgerSums before; // valid for the first `validBefore_` months
    };
    void Rebuild(TagList& records, bool& read, const BodyVisitor& alsoVisit);
    static Counted WhatCounts(const M_TAG& node, std::span<const std::uint8_t> body);
    // Adds what a record counts to the months (kept in order); the month's place.
    static std::size_t AddTo(std::vector<Month>& months, const Counted& c);
    // Adds the sums of other months, each into its month.
    static void Merge(std::vector<Month>& into, const std::vector<Month>& from);
    static std::size_t PositionIn(const std::vector<Month>& months, std::int32_t key);
    bool CountsAsBefore(std::int32_t id, const Counted& now) const;
    void Count(const M_TAG& node, std::span<const std::uint8_t> body);
    void Uncount(std::int32_t id);
    std::size_t MonthIndex(std::int32_t key, bool make);
    // Where the month of the key is or would go.
    std::size_t PositionOf(std::int32_t key) const;

    std::vector<Month> months_;
    // By record id; a deque, so that a fresh slot never copies the others.
    std::deque<Counted> counted_;
    std::size_t validBefore_ = 0;
    bool built_ = false;
};

} // namespace zl
