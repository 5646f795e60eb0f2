#pragma once

#include "lib/PackedDate.h"
#include "store/records/BookChanges.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zl {

class M_TAG;
class TagList;

// Every dated entry of each item, in book order (oldest first), so that an
// item's history is found without a walk over the book. Made by one walk on
// first use; each change notice then refreshes only the days it touched of
// the items it touched.
class ItemEntryIndex {
public:
    explicit ItemEntryIndex(TagList& records) : records_(records) {}

    // The item's dated entries (budgets left out) in book order; valid until
    // the next change.
    std::span<M_TAG* const> EntriesOf(std::int32_t item);
    // Follows a change of the book (before its listeners are told).
    void Apply(const BookChange& change);

private:
    struct Place {
        std::int32_t item = 0;
        std::int32_t key = 0;
    };
    void Build();
    void Forget();
    Place PlaceOfSlot(std::int32_t id) const;
    void NoteSlot(std::int32_t id, Place place);
    // Takes the item's entries with exactly this sort key from its key run.
    void RefreshKey(Place place);

    TagList& records_;
    bool built_ = false;
    std::uint64_t revision_ = 0; // the record list's revision it follows
    std::unordered_map<std::int32_t, std::vector<M_TAG*>> byItem_;
    std::vector<Place> slots_; // by record id: the item and sort key indexed
};

// The dates a history period covers, both included.
struct HistoryRange {
    PackedDate first = 0;
    PackedDate last = 0;
};
// The period choices (their values are also stored in the view settings).
namespace HistoryPeriod {
constexpr std::uint32_t kAll = 0;
constexpr std::uint32_t kThisYear = 1;
constexpr std::uint32_t kLastYear = 2;
constexpr std::uint32_t kThreeYears = 36;
constexpr std::uint32_t kFiveYears = 60;
} // namespace HistoryPeriod
// From the period's start to 4000-12-31 (future entries included), except
// last year, which ends on its December 31. Any other value n reaches back n
// months from today.
HistoryRange HistoryPeriodRange(std::uint32_t period, PackedDate today);

// The item's entries dated within the range, newest first.
std::vector<M_TAG*> CollectItemHistory(ItemEntryIndex& index, std::int32_t item,
                                       HistoryRange range);
// The item's newest entry dated before the range's first day, or null.
M_TAG* EntryBeforeRange(ItemEntryIndex& index, std::int32_t item, HistoryRange range);

// One entry as the statistics read it: the stored quantity is negative for
// an estimate.
struct Purchase {
    PackedDate date = 0;
    std::int32_t amount = 0;
    std::int32_t quantity = 0;
};
Purchase PurchaseOf(const M_TAG& entry);

// The price statistics of an item's history, by unit price (unit mode) or by
// amount.
struct PurchaseStats {
    double total = 0;       // every entry's amount
    std::int64_t count = 0; // the quantity bought (unit mode) or the purchases
    std::int64_t average = 0;
    std::int32_t bottom = 0;
    std::int32_t top = 0;
    int bottomRow = 1; // rows counted from 1 (the newest)
    int topRow = 1;
    double bottomSaving = 0;  // had everything been bought at the bottom price
    double averageSaving = 0; // had nothing been bought above the average
    // Purchases per day, when they can be estimated.
    std::optional<double> perDay;
};
// `history` newest first; `before` the item's entry just before the oldest
// one listed (it lets a short history still give an estimate).
PurchaseStats ComputePurchaseStats(std::span<const Purchase> history, bool unitMode,
                                   std::optional<Purchase> before);

// The eight captions of the statistics buttons (average, quantity, bottom,
// total, top, estimate, average saving, bottom saving); `itemKind` 0 for an
// expense item, 1 income, 2 an account's transfers.
std::array<std::u16string, 8> PurchaseCaptions(const PurchaseStats& stats, bool unitMode,
                                               int itemKind, bool empty);

// The title over the history: " " + name + what the history is of.
std::u16string HistoryTitle(std::u16string_view itemName, int itemKind);

// The amount and the unit-price cells of a history row.
std::u16string HistoryAmountText(const Purchase& purchase);
std::u16string HistoryUnitText(const Purchase& purchase);

} // namespace zl
