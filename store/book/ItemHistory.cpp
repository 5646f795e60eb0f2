/*
 * Builds an item's purchase history and its statistics. ItemEntryIndex groups the book's dated
 * entries by item in list order. Apply keeps it current from each book change, and it is rebuilt
 * whenever the records' revision has moved on. The history functions cut an item's list to a date
 * range by binary search and return it newest first. Each entry becomes a Purchase (date, amount,
 * quantity); ComputePurchaseStats sums a history into totals, extremes, averages and savings, and
 * the caption and text functions format these for display.
 */
#include "store/book/ItemHistory.h"

#include "lib/NumberFormat.h"
#include "store/book/Totals.h"
#include "store/records/BodyAccess.h"
#include "store/records/Tag.h"
#include "store/records/TagList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace zl {

namespace {

// Strips the time and flag bits so that entries of one day compare equal.
PackedDate DateOnly(PackedDate d) {
    return d & ~(kDateTimeMask | kDateFlagBit);
}

PackedDate DateOfEntry(const M_TAG& entry) {
    return DateOnly(static_cast<PackedDate>(entry.sortKey));
}

// The value is widened before taking the absolute value, so the most negative 32-bit quantity
// still has a magnitude.
std::int64_t Magnitude(std::int32_t value) {
    return std::llabs(static_cast<std::int64_t>(value));
}

// The price the statistics compare: the unit price or the amount.
std::int32_t ComparedPrice(const Purchase& purchase, bool unitMode) {
    return unitMode ? CalcUnitPrice(purchase.amount,
                                    static_cast<std::int32_t>(Magnitude(purchase.quantity)))
                    : purchase.amount;
}

// A zero quantity or a negative amount makes an entry count against the statistics instead of as a
// purchase.
bool IsPurchase(const Purchase& purchase) {
    return purchase.quantity != 0 && purchase.amount >= 0;
}

// How many purchases a day: the newest day's quantity is left out (its
// purchases have not been used up yet) and the span runs from the oldest
// purchase, or from the one before the history within a year.
std::optional<double> EstimatePerDay(std::span<const Purchase> history, std::int64_t count,
                                     std::optional<Purchase> before) {
    // The history is newest first, so its front is the newest day and its back the oldest.
    const PackedDate newest = DateOnly(history.front().date);
    std::size_t older = 0;
    std::int64_t bought = count;
    for (const Purchase& purchase : history) {
        if (DateEqual(purchase.date, newest))
            bought -= Magnitude(purchase.quantity);
        else
            ++older;
    }
    PackedDate first = DateOnly(history.back().date);
    // With fewer than three older entries the span is too short on its own. The entry before the
    // history must then lie within twelve months of the newest day, and its quantity and date
    // extend the span.
    if (older < 3) {
        PackedDate yearBack = newest;
        DateSubMonths(yearBack, 12);
        if (!before || DateLess(before->date, yearBack))
            return std::nullopt;
        bought += Magnitude(before->quantity);
        first = DateOnly(before->date);
    }
    // Example: count 10 with 2 bought on the newest day leaves 8, and over 40 days that is 0.2 a
    // day. A zero span or nothing bought gives no estimate.
    const std::int64_t days = DateDiffDays(newest, first);
    if (days == 0 || bought <= 0)
        return std::nullopt;
    return static_cast<double>(bought) / static_cast<double>(days);
}

// Example: Pattern(u"平均単価：", u"円") gives '平均単価：'#,###0'円', with both texts quoted around the
// number pattern.
std::u16string Pattern(std::u16string_view label, std::u16string_view after = u"") {
    std::u16string pattern = u"'";
    pattern.append(label).append(u"'#,###0");
    if (!after.empty())
        pattern.append(u"'").append(after).append(u"'");
    return pattern;
}

} // namespace

// ------------------------------------------------------------- the index

std::span<M_TAG* const> ItemEntryIndex::EntriesOf(std::int32_t item) {
    // Changes not yet told (inside an operation) would leave it behind.
    if (!built_ || records_.Revision() != revision_)
        Build();
    // An item without dated entries has no list and yields an empty span.
    const auto found = byItem_.find(item);
    if (found == byItem_.end())
        return {};
    return found->second;
}

// Drops all lists and slot places; the next EntriesOf rebuilds them.
void ItemEntryIndex::Forget() {
    built_ = false;
    byItem_.clear();
    slots_.clear();
}

void ItemEntryIndex::Build() {
    Forget();
    // There is one slot per record id, so Apply can find where an entry stood even after its
    // fields have changed.
    slots_.resize(static_cast<std::size_t>(std::max(records_.SlotCount(), 0)) + 1);
    // Entries of one item often follow each other: the last list found is
    // tried first.
    std::int32_t lastItem = 0;
    std::vector<M_TAG*>* lastList = nullptr;
    // Each item's list follows the record list's order, which RefreshKey and the range searches
    // take to be key order.
    for (M_TAG* node = records_.Head()->next; node != nullptr; node = node->next) {
        if (!IsDatedEntry(*node))
            continue;
        const std::int32_t item = node->kind;
        if (lastList == nullptr || item != lastItem) {
            lastList = &byItem_[item];
            lastItem = item;
        }
        lastList->push_back(node);
        NoteSlot(node->id, {item, node->sortKey});
    }
    built_ = true;
    revision_ = records_.Revision();
}

// Ids outside the table give an empty Place, whose item 0 means the id holds no indexed entry.
ItemEntryIndex::Place ItemEntryIndex::PlaceOfSlot(std::int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= slots_.size())
        return {};
    return slots_[static_cast<std::size_t>(id)];
}

void ItemEntryIndex::NoteSlot(std::int32_t id, Place place) {
    if (id < 0)
        return;
    const auto at = static_cast<std::size_t>(id);
    if (at >= slots_.size())
        slots_.resize(std::max(at + 1, slots_.size() * 2));
    slots_[at] = place;
}

void ItemEntryIndex::Apply(const BookChange& change) {
    if (!built_)
        return;
    // A change to everything or to the order is not patched. The index is dropped instead and
    // rebuilt on the next EntriesOf.
    if (change.everything || change.orderChanged) {
        Forget();
        return;
    }
    // Every (item, key) pair that an id left or entered is gathered, so each run is rebuilt once
    // however many ids share it.
    std::set<std::pair<std::int32_t, std::int32_t>> touched;
    for (const auto* ids : {&change.added, &change.changed, &change.removed}) {
        for (const std::int32_t id : *ids) {
            M_TAG* node = records_.SlotNode(id);
            // The node's fields may have changed already: it leaves its old
            // place by address, so the rest stay in key order.
            if (const Place was = PlaceOfSlot(id); was.item != 0) {
                touched.insert({was.item, was.key});
                if (const auto found = byItem_.find(was.item); found != byItem_.end())
                    std::erase(found->second, node);
            }
            Place now;
            if (node != nullptr && IsDatedEntry(*node)) {
                now = {node->kind, node->sortKey};
                touched.insert({now.item, now.key});
            }
            NoteSlot(id, now);
        }
    }
    for (const auto& [item, key] : touched)
        RefreshKey({item, key});
    // Taking the revision here keeps EntriesOf from rebuilding what Apply has already patched.
    revision_ = records_.Revision();
}

// Replaces the item's run of entries with one key by that key's entries as the record list now
// holds them. The old run is found by two binary searches on the sort key. The fresh run is
// gathered from the first to the last record with that key.
void ItemEntryIndex::RefreshKey(Place place) {
    std::vector<M_TAG*>& entries = byItem_[place.item];
    const auto keyOf = [](const M_TAG* node) { return static_cast<std::int32_t>(node->sortKey); };
    const auto begin = std::partition_point(
        entries.begin(), entries.end(), [&](const M_TAG* node) { return keyOf(node) < place.key; });
    const auto end = std::partition_point(
        begin, entries.end(), [&](const M_TAG* node) { return keyOf(node) == place.key; });
    std::vector<M_TAG*> run;
    M_TAG* last = records_.LastWithKey(place.key);
    for (M_TAG* node = records_.FirstWithKey(place.key); node != nullptr; node = node->next) {
        if (node->kind == place.item && IsDatedEntry(*node))
            run.push_back(node);
        if (node == last)
            break;
    }
    const auto at = entries.erase(begin, end);
    entries.insert(at, run.begin(), run.end());
    // An item left without entries loses its list, so EntriesOf returns an empty span for it.
    if (entries.empty())
        byItem_.erase(place.item);
}

// ------------------------------------------------------------ the history

HistoryRange HistoryPeriodRange(std::uint32_t period, PackedDate today) {
    today = DateOnly(today);
    // The range normally runs from today to the last day of year kLastYear. Only the last-year
    // period ends on its own year's last day.
    HistoryRange range{today, PackDate(kLastYear, 12, 31)};
    const int year = DateYear(today);
    switch (period) {
    case HistoryPeriod::kAll:
        range.first = 0;
        break;
    case HistoryPeriod::kThisYear:
        range.first = PackDate(year, 1, 1);
        break;
    case HistoryPeriod::kLastYear:
        range.first = PackDate(year - 1, 1, 1);
        range.last = PackDate(year - 1, 12, 31);
        break;
    // Any other period counts months back from today: period 3 starts the range three months
    // before today.
    default:
        DateSubMonths(range.first, static_cast<int>(period));
        break;
    }
    return range;
}

namespace {

// The index's entries of the item within the range, oldest first.
std::span<M_TAG* const> EntriesInRange(ItemEntryIndex& index, std::int32_t item,
                                       HistoryRange range) {
    const std::span<M_TAG* const> all = index.EntriesOf(item);
    const auto from = std::partition_point(all.begin(), all.end(), [&](const M_TAG* node) {
        return DateLess(DateOfEntry(*node), range.first);
    });
    const auto to = std::partition_point(from, all.end(), [&](const M_TAG* node) {
        return !DateGreater(DateOfEntry(*node), range.last);
    });
    return all.subspan(static_cast<std::size_t>(from - all.begin()),
                       static_cast<std::size_t>(to - from));
}

} // namespace

std::vector<M_TAG*> CollectItemHistory(ItemEntryIndex& index, std::int32_t item,
                                       HistoryRange range) {
    const std::span<M_TAG* const> entries = EntriesInRange(index, item, range);
    return {entries.rbegin(), entries.rend()};
}

M_TAG* EntryBeforeRange(ItemEntryIndex& index, std::int32_t item, HistoryRange range) {
    const std::span<M_TAG* const> all = index.EntriesOf(item);
    const auto from = std::partition_point(all.begin(), all.end(), [&](const M_TAG* node) {
        return DateLess(DateOfEntry(*node), range.first);
    });
    // The last entry dated before the range, or null when there is none.
    return from == all.begin() ? nullptr : *(from - 1);
}

Purchase PurchaseOf(const M_TAG& entry) {
    // The entry's value is the amount and its third key the quantity.
    return {DateOfEntry(entry), entry.value, entry.key3};
}

// ------------------------------------------------------------ statistics

PurchaseStats ComputePurchaseStats(std::span<const Purchase> history, bool unitMode,
                                   std::optional<Purchase> before) {
    PurchaseStats stats;
    int row = 0;
    for (const Purchase& purchase : history) {
        // Rows are 1-based positions in the history, as topRow and bottomRow report them.
        ++row;
        stats.total += purchase.amount;
        const std::int64_t quantity = Magnitude(purchase.quantity);
        // A non-purchase's amount still goes into the total, while its quantity, or one, is taken
        // off the count.
        if (!IsPurchase(purchase)) {
            stats.count -= unitMode ? quantity : 1;
            continue;
        }
        stats.count += unitMode ? quantity : 1;
        const std::int32_t price = ComparedPrice(purchase, unitMode);
        if (price > stats.top) {
            stats.top = price;
            stats.topRow = row;
        }
        // The first price fills an empty bottom even when it is zero; a later nonzero lower price
        // replaces it.
        if (stats.bottom == 0 || (price != 0 && price < stats.bottom)) {
            stats.bottom = price;
            stats.bottomRow = row;
        }
    }
    // When non-purchases outweigh purchases or the history is empty, count and total are zeroed
    // and nothing else is computed.
    if (stats.count <= 0) {
        stats.count = 0;
        stats.total = 0;
        return stats;
    }
    // Rounded half up: a total of 1001 over count 2 gives 500.5 + 0.5, floored to 501.
    stats.average =
        static_cast<std::int64_t>(std::floor(stats.total / static_cast<double>(stats.count) + 0.5));
    // What buying everything counted at the bottom price would have saved: total 1000, count 3 and
    // bottom 300 give 100.
    stats.bottomSaving = stats.total - static_cast<double>(stats.bottom) * stats.count;
    for (const Purchase& purchase : history) {
        if (!IsPurchase(purchase))
            continue;
        const std::int32_t price = ComparedPrice(purchase, unitMode);
        // Each purchase above the average adds its excess, multiplied by its quantity in unit
        // mode.
        if (price > stats.average)
            stats.averageSaving += static_cast<double>(price - stats.average) *
                                   (unitMode ? Magnitude(purchase.quantity) : 1);
    }
    // The per-day estimate is made only for unit counts above one.
    if (unitMode && stats.count > 1)
        stats.perDay = EstimatePerDay(history, stats.count, before);
    return stats;
}

std::array<std::u16string, 8> PurchaseCaptions(const PurchaseStats& stats, bool unitMode,
                                               int itemKind, bool empty) {
    // Without a history, only the caption labels and dashes are shown.
    if (empty)
        return {u"平均価格", u"購入数量",   u"底値価格", u"購入金額",
                u"高値価格", u"推定購入数", u"--",       u"--"};
    std::array<std::u16string, 8> captions;
    const std::u16string_view click = u"円  (クリックして表示)";
    captions[0] = FormatFloat(static_cast<double>(stats.average),
                              Pattern(unitMode ? u"平均単価：" : u"平均金額：", u"円"));
    captions[1] = FormatFloat(static_cast<double>(stats.count),
                              Pattern(unitMode ? u"購入数量：" : u"購入回数："));
    captions[2] =
        FormatFloat(stats.bottom, Pattern(unitMode ? u"底値単価：" : u"底値金額：", click));
    captions[4] = FormatFloat(stats.top, Pattern(unitMode ? u"高値単価：" : u"高値金額：", click));
    captions[3] =
        FormatFloat(stats.total, Pattern(itemKind == 0 ? u"購入金額：" : u"合計金額：", u"円"));
    captions[5] = u"推定購入数：--";
    // A rate of 0.2 a day reads 6.1 a month (30.4 days) and 73.0 a year.
    if (stats.perDay) {
        captions[5] = u"推定購入数：" + FormatFloat(*stats.perDay * 30.4, u"#,##0.0") + u" /月　" +
                      FormatFloat(*stats.perDay * 365, u"#,##0.0") + u" /年間";
    }
    captions[6] = u"--";
    captions[7] = u"--";
    // The savings lines appear only for item kind 0 with a nonzero average saving.
    if (itemKind == 0 && stats.averageSaving != 0) {
        captions[6] =
            FormatFloat(stats.averageSaving, Pattern(u"平均以下で購入した場合 ", u"円お得"));
        captions[7] = FormatFloat(stats.bottomSaving, Pattern(u"底値で購入した場合 ", u"円お得"));
    }
    return captions;
}

std::u16string HistoryTitle(std::u16string_view itemName, int itemKind) {
    std::u16string title = u" ";
    title.append(itemName);
    // Kind 1 titles a deposit history, kind 2 a transfer history, and any other kind a purchase
    // history.
    title.append(itemKind == 1 ? u"の入金履歴" : itemKind == 2 ? u"への振替履歴" : u"の購入履歴");
    return title;
}

std::u16string HistoryAmountText(const Purchase& purchase) {
    // A negative quantity shows the amount in parentheses.
    if (purchase.quantity < 0)
        return FormatFloat(purchase.amount, u"'('#,###')'");
    return FormatFloat(purchase.amount, u"#,###  ");
}

std::u16string HistoryUnitText(const Purchase& purchase) {
    if (purchase.quantity < 0)
        return u"-- ";
    const std::int32_t price = CalcUnitPrice(purchase.amount, purchase.quantity);
    // A quantity above one shows the unit price followed by × and the quantity; otherwise the
    // price is shown alone.
    if (purchase.quantity > 1)
        return FormatFloat(price, u"0") + u" ×" + FormatFloat(purchase.quantity, u"0");
    return FormatFloat(price, u"#,###");
}

} // namespace zl
