/*
 * Keeps month-by-month sums of the ledger entries by item and by account, plus the cumulative sums
 * of all earlier months. counted_ records, for each record slot, what that record added, so a
 * changed or removed record is taken back exactly. Refresh applies the record list's touched nodes
 * this way, or rebuilds everything on first use or when the list reports a rebuild. The cumulative
 * before sums are filled lazily: validBefore_ counts the leading months whose before sums are
 * current, and each change lowers it to the first month it could move.
 */
#include "store/book/MonthSums.h"

#include "lib/ByteOrder.h"
#include "lib/PackedDate.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>

namespace zl {
namespace {
// The bits of a date word that name the month (the day and time cleared).
constexpr std::uint32_t kMonthBits = ~std::uint32_t{0x7FFF};

// Only linked, in-use ledger records with a non-zero day are counted; a touched record that fails
// this is uncounted on refresh.
bool CountsInSums(const M_TAG& node) {
    return node.IsLinked() && !node.IsFree() && IsLedgerKind(node.kind) &&
           DateDay(static_cast<PackedDate>(node.sortKey)) != 0;
}

// Returns 0 for an id with no sum.
double Find(const std::unordered_map<std::int32_t, double>& in, std::int32_t id) {
    const auto at = in.find(id);
    return at == in.end() ? 0 : at->second;
}

void AddInto(std::unordered_map<std::int32_t, double>& into,
             const std::unordered_map<std::int32_t, double>& from) {
    for (const auto& [id, amount] : from)
        into[id] += amount;
}
} // namespace

// Clears the low 15 bits of the key, so every key within one month maps to the same month key.
std::int32_t MonthSums::MonthKeyOf(std::int32_t sortKey) {
    return AsSortKey(static_cast<std::uint32_t>(sortKey) & kMonthBits);
}

std::size_t MonthSums::PositionIn(const std::vector<Month>& months, std::int32_t key) {
    // months is kept sorted by key; an absent key gives the position it would be inserted at,
    // which may be past the end.
    const auto at =
        std::lower_bound(months.begin(), months.end(), key,
                         [](const Month& month, std::int32_t k) { return month.key < k; });
    return static_cast<std::size_t>(at - months.begin());
}

std::size_t MonthSums::PositionOf(std::int32_t key) const {
    return PositionIn(months_, key);
}

std::size_t MonthSums::MonthIndex(std::int32_t key, bool make) {
    const std::size_t index = PositionOf(key);
    const auto at = months_.begin() + static_cast<std::ptrdiff_t>(index);
    // An inserted month shifts the months after it, so their before sums from index on are no
    // longer current.
    if (make && (at == months_.end() || at->key != key)) {
        months_.insert(at, Month{key, {}, {}});
        validBefore_ = std::min(validBefore_, index);
    }
    return index;
}

// Leaves validBefore_ alone, since this also fills the per-part vectors of a rebuild; Count
// adjusts it and Rebuild resets it.
std::size_t MonthSums::AddTo(std::vector<Month>& months, const Counted& c) {
    const std::int32_t key = c.Month();
    const std::size_t index = PositionIn(months, key);
    const auto at = months.begin() + static_cast<std::ptrdiff_t>(index);
    if (at == months.end() || at->key != key)
        months.insert(at, Month{key, {}, {}});
    LedgerSums& own = months[index].own;
    own.byItem[c.item] += c.amount;
    if ((c.monthAndMarks & Counted::kHasAccount) != 0)
        own.byAccount[c.account] += c.AccountSide();
    return index;
}

void MonthSums::Merge(std::vector<Month>& into, const std::vector<Month>& from) {
    for (const Month& month : from) {
        const std::size_t index = PositionIn(into, month.key);
        const auto at = into.begin() + static_cast<std::ptrdiff_t>(index);
        if (at == into.end() || at->key != month.key)
            into.insert(at, Month{month.key, {}, {}});
        AddInto(into[index].own.byItem, month.own.byItem);
        AddInto(into[index].own.byAccount, month.own.byAccount);
    }
}

MonthSums::Counted MonthSums::WhatCounts(const M_TAG& node, std::span<const std::uint8_t> body) {
    // One Counted is kept per record slot, so its size sets the memory the marks take.
    static_assert(sizeof(Counted) == 16);
    Counted c;
    c.item = node.kind;
    c.amount = node.value;
    c.monthAndMarks = MonthKeyOf(node.sortKey) | Counted::kCounted;
    // A body shorter than DvData::kSize gives no account and no income mark, so only the item sum
    // takes the amount.
    if (body.size() >= DvData::kSize) {
        c.account = GetI32(body.data() + DvData::kAccountAt);
        c.monthAndMarks |= Counted::kHasAccount;
        if ((node.flags2 & kTagIncome) != 0)
            c.monthAndMarks |= Counted::kIncome;
    }
    return c;
}

void MonthSums::Count(const M_TAG& node, std::span<const std::uint8_t> body) {
    if (!CountsInSums(node) || node.id < 0)
        return;
    // Grows the slot marks, so an id past the size of the last rebuild can still be counted.
    const auto id = static_cast<std::size_t>(node.id);
    if (counted_.size() <= id)
        counted_.resize(id + 1);
    Counted& c = counted_[id];
    c = WhatCounts(node, body);
    const std::size_t before = months_.size();
    const std::size_t index = AddTo(months_, c);
    // A new month moves the cumulative sums of those after it.
    validBefore_ = std::min(validBefore_, months_.size() != before ? index : index + 1);
}

void MonthSums::Uncount(std::int32_t id) {
    if (id < 0 || static_cast<std::size_t>(id) >= counted_.size())
        return;
    Counted& c = counted_[static_cast<std::size_t>(id)];
    if (!c.IsCounted())
        return;
    // The mark is cleared first, so uncounting the same id twice takes the amount off only once.
    c.monthAndMarks &= ~Counted::kCounted;
    const std::int32_t month = c.Month();
    // Looked up without inserting: a missing month means there is nothing to take back.
    const std::size_t index = MonthIndex(month, false);
    if (index >= months_.size() || months_[index].key != month)
        return;
    LedgerSums& own = months_[index].own;
    own.byItem[c.item] -= c.amount;
    if (c.AccountSide() != 0)
        own.byAccount[c.account] -= c.AccountSide();
    // Only this month's own sums changed, so only the months after it carry a stale before sum.
    validBefore_ = std::min(validBefore_, index + 1);
}

bool MonthSums::CountsAsBefore(std::int32_t id, const Counted& now) const {
    if (id < 0 || static_cast<std::size_t>(id) >= counted_.size())
        return false;
    // Any difference from the stored marks means the record must be taken out and counted again.
    return counted_[static_cast<std::size_t>(id)] == now;
}

// The pass is cut into parts read side by side: each part sums its own
// months, which are added together at the end (the sums are of whole
// amounts, so the order of the additions does not change them), and writes
// only its own slots' marks.
void MonthSums::Rebuild(TagList& records, bool& read, const BodyVisitor& alsoVisit) {
    months_.clear();
    // A negative slot count leaves no marks, and nodes whose ids fall outside the marks are not
    // counted in this pass.
    counted_.assign(static_cast<std::size_t>(std::max(records.SlotCount(), 0)), Counted{});
    validBefore_ = 0;
    const std::size_t parts = PartsOfARebuild(records);
    // One month vector per part; they are merged into months_ in part order after the pass.
    std::vector<std::vector<Month>> partMonths(parts);
    read = records.ForEachBodyInParts(
        parts, [&](std::size_t part, const M_TAG& node, std::span<const std::uint8_t> body) {
            if (CountsInSums(node) && node.id >= 0 &&
                static_cast<std::size_t>(node.id) < counted_.size()) {
                Counted& c = counted_[static_cast<std::size_t>(node.id)];
                c = WhatCounts(node, body);
                AddTo(partMonths[part], c);
            }
            // alsoVisit sees every record body, whether counted or not.
            if (alsoVisit)
                alsoVisit(part, node, body);
        });
    for (const std::vector<Month>& months : partMonths)
        Merge(months_, months);
}

bool MonthSums::Refresh(TagList& records, const BodyVisitor& alsoVisit) {
    bool rebuilt = false;
    // rebuilt reports a rebuild of the record list; the touched nodes are then not used, since
    // everything is summed again.
    std::vector<M_TAG*> touched = records.TakeTouchedNodes(rebuilt);
    if (rebuilt || !built_) {
        bool read = false;
        Rebuild(records, read, alsoVisit);
        // When the pass reports false, built_ stays false, so the next Refresh rebuilds again.
        built_ = read;
        return read;
    }
    for (M_TAG* node : touched) {
        // A record that is freed, unlinked or no longer a dated ledger entry is taken out of its
        // month.
        if (!CountsInSums(*node)) {
            Uncount(node->id);
            continue;
        }
        const std::span<const std::uint8_t> bytes = ReadRecordBody(node);
        // A record touched but counting as before (a batch that marks
        // every entry changed) leaves the sums and their carry alone.
        if (CountsAsBefore(node->id, WhatCounts(*node, bytes)))
            continue;
        // Uncount, then Count, moves the record's amount, even into another month.
        Uncount(node->id);
        Count(*node, bytes);
    }
    return true;
}

LedgerSums MonthSums::BeforeMonth(std::int32_t monthKey) {
    const std::size_t index = MonthIndex(monthKey, false);
    // The first month has nothing before it.
    if (!months_.empty() && validBefore_ == 0) {
        months_[0].before = LedgerSums{};
        validBefore_ = 1;
    }
    // Each month's before is the previous month's before plus its own. Example: January own 100
    // and February own 50 give March a before of 150.
    for (const std::size_t need = std::min(index + 1, months_.size()); validBefore_ < need;
         ++validBefore_) {
        Month& month = months_[validBefore_];
        const Month& previous = months_[validBefore_ - 1];
        month.before = previous.before;
        AddInto(month.before.byItem, previous.own.byItem);
        AddInto(month.before.byAccount, previous.own.byAccount);
    }
    // An absent key lands on the next month, whose before already covers every earlier month.
    if (index < months_.size())
        return months_[index].before;
    // Past the last month, the total of all months is the last month's before plus its own.
    LedgerSums all = months_.empty() ? LedgerSums{} : months_.back().before;
    if (!months_.empty()) {
        AddInto(all.byItem, months_.back().own.byItem);
        AddInto(all.byAccount, months_.back().own.byAccount);
    }
    return all;
}

MonthSums::OneSide MonthSums::BeforeMonth(std::int32_t monthKey, std::int32_t itemId,
                                          std::int32_t accountId) const {
    // Only reads: starts from the last current before sum at or below the month, then adds the own
    // sums from there.
    const std::size_t index = PositionOf(monthKey);
    OneSide sums;
    std::size_t from = 0;
    if (validBefore_ > 0) {
        // Example: validBefore_ 2 and index 5 start from month 1's before and add the own sums of
        // months 1 to 4.
        from = std::min(index, validBefore_ - 1);
        sums = {Find(months_[from].before.byItem, itemId),
                Find(months_[from].before.byAccount, accountId)};
    }
    // Added in month order, as the cumulative sums are, so both agree to the bit.
    for (std::size_t at = from; at < index; ++at) {
        sums.item += Find(months_[at].own.byItem, itemId);
        sums.account += Find(months_[at].own.byAccount, accountId);
    }
    return sums;
}

const LedgerSums* MonthSums::OfMonth(std::int32_t monthKey) const {
    const std::size_t index = PositionOf(monthKey);
    // Matches the exact month only; null when no entry was counted there.
    return index < months_.size() && months_[index].key == monthKey ? &months_[index].own : nullptr;
}

} // namespace zl
