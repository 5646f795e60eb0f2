/*
 * Sums the dated ledger records into per-item and per-account totals and leaves them in
 * TotalsBlock slots on the item tree's nodes, and it also answers account balances and purchase
 * prices. Each pass first resets the tree's node buffers. A BlockFinder then looks up each item's
 * block once, and AccountBlocks sends an entry's account side to the block of its account's item
 * node. The monthly pass and the balance queries take whole months from monthSums_ when Refresh
 * succeeds and walk only the entries the month sums cannot cover. The roll-ups read whatever
 * blocks the last pass left.
 */
#include "store/book/BookTotals.h"

#include "lib/ByteOrder.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zl {

namespace {

// DayAfterKey adds this step to a day's key to reach a key above every time of that day.
constexpr std::uint32_t kOneDay = 1u << 10;
// ClampMonths keeps months at or below kSlots-3, so the end slot in RollUp never passes kSlots
// when the first month slot is 3.
constexpr int kLastDaySlot = TotalsBlock::kSlots - 1;
constexpr int kBottomPriceYears = 3;
constexpr int kLastPriceYears = 5;

// The sort key of the start of the date's day.
std::int32_t DayKey(PackedDate date) {
    // Clearing the time and flag bits gives a key at or below every entry of that day, so a range
    // starting here takes in the whole day.
    return AsSortKey(date & ~(kDateTimeMask | kDateFlagBit));
}
// A key above every moment of the date's day and not above the next day.
std::int32_t DayAfterKey(PackedDate date) {
    return AsSortKey(static_cast<std::uint32_t>(DayKey(date)) + kOneDay);
}
// Budget records carry day 0, and the passes use this to keep them apart from dated entries.
int DayOfKey(std::int32_t key) {
    return DateDay(static_cast<PackedDate>(key));
}

// Callers read the account, quantity and shop fields at DvData offsets, so a body shorter than
// DvData::kSize gives null, and they then skip or default.
const std::uint8_t* EntryBody(M_TAG& entry) {
    const std::span<std::uint8_t> body = ReadRecordBody(&entry);
    return body.size() >= DvData::kSize ? body.data() : nullptr;
}

// What an entry moves for the account it names: income in, the rest out.
double AccountSide(const M_TAG& entry) {
    // The item side keeps the raw value, while the account side is signed here, so one expense of
    // 500 adds 500 to its item and -500 to its account.
    return (entry.flags2 & kTagIncome) != 0 ? double(entry.value) : -double(entry.value);
}

std::int32_t Magnitude(std::int32_t n) {
    // std::abs(INT32_MIN) overflows, so it maps to INT32_MAX instead.
    return n == INT32_MIN ? INT32_MAX : std::abs(n);
}

// Visits the ledger records (budgets too) whose keys lie in [from, to).
template <class Visit>
void ForEachLedgerRecord(TagList& records, std::int32_t from, std::int32_t to, Visit&& visit) {
    // The walk starts no lower than FirstDatedKey, so undated records are never visited, and it
    // stops at the first key at or above `to`, which relies on the list being in sort-key order.
    for (M_TAG* node = records.FirstAtOrAfter(std::max(from, RecordKind::FirstDatedKey));
         node != nullptr && node->sortKey < to; node = node->next) {
        // Free slots and non-ledger kinds are skipped, but budget records (day 0) still pass here.
        if (!node->IsFree() && IsLedgerKind(node->kind))
            visit(*node);
    }
}

// The same for entries with a day.
template <class Visit>
void ForEachDatedEntry(TagList& records, std::int32_t from, std::int32_t to, Visit&& visit) {
    ForEachLedgerRecord(records, from, to, [&](M_TAG& node) {
        if (DayOfKey(node.sortKey) != 0)
            visit(node);
    });
}

// What a dated ledger record adds to its item and to its account.
template <class OnItem, class OnAccount>
void AddSides(M_TAG& entry, OnItem&& onItem, OnAccount&& onAccount) {
    // Budget records add nothing to either side.
    if (DayOfKey(entry.sortKey) == 0)
        return;
    onItem(entry.kind, entry.value);
    // The account side is added only when the body is long enough to hold the account id.
    if (const std::uint8_t* body = EntryBody(entry))
        onAccount(GetI32(body + DvData::kAccountAt), AccountSide(entry));
}

template <class Visit> void ForEachDescendant(const TNode& base, Visit&& visit) {
    for (const TNode* node : NodesBelow(&base))
        visit(*node);
}

// The blocks of one pass by item id, looked up once each: anywhere in the
// tree, or only below one node (none at all when that node is missing).
class BlockFinder {
public:
    // With `anywhere` false and no node to search under, usable_ is false and every lookup gives
    // an empty block.
    BlockFinder(Tree& tree, const TNode* under, bool anywhere)
        : tree_(tree), under_(under), usable_(anywhere || under != nullptr) {}

    TotalsBlock Of(std::int32_t itemId) {
        if (!usable_)
            return {};
        // try_emplace caches each id, so a second entry of the same item reuses the block without
        // another NodeBuffer call.
        auto [it, fresh] = found_.try_emplace(itemId);
        if (fresh)
            it->second = TotalsBlock(tree_.NodeBuffer(itemId, under_));
        return it->second;
    }

private:
    Tree& tree_;
    const TNode* under_;
    bool usable_;
    std::unordered_map<std::int32_t, TotalsBlock> found_;
};

// The account side of the passes: the accounts of the account array and
// the blocks of their item nodes.
class AccountBlocks {
public:
    // The map goes from account id to the account record's value, which Of then uses as an item
    // id. emplace keeps the first record if two share an id.
    AccountBlocks(const std::vector<M_TAG*>& accounts, BlockFinder& blocks) : blocks_(blocks) {
        for (const M_TAG* account : accounts) {
            if (account != nullptr)
                itemOf_.emplace(account->id, account->value);
        }
    }

    TotalsBlock Of(std::int32_t accountId) {
        auto it = itemOf_.find(accountId);
        // An account id not in the array gives an empty block.
        return it == itemOf_.end() ? TotalsBlock() : blocks_.Of(it->second);
    }
    // The block of the account the entry names.
    TotalsBlock OfEntry(M_TAG& entry) {
        const std::uint8_t* body = EntryBody(entry);
        return body != nullptr ? Of(GetI32(body + DvData::kAccountAt)) : TotalsBlock();
    }

private:
    BlockFinder& blocks_;
    std::unordered_map<std::int32_t, std::int32_t> itemOf_;
};

// What came before the range, into one slot: items below "貯蓄・投資" and
// the accounts.
void AddCarryOver(const LedgerSums& before, BlockFinder& savings, AccountBlocks& accounts,
                  int slot) {
    // Item sums go through the savings finder, so only nodes it reaches below the accounts root
    // take carry-over.
    for (const auto& [itemId, sum] : before.byItem)
        savings.Of(itemId).Add(slot, sum);
    for (const auto& [accountId, sum] : before.byAccount)
        accounts.Of(accountId).Add(slot, sum);
}

int ClampMonths(int months) {
    return std::clamp(months, 0, kLastDaySlot - 2);
}

} // namespace

// ---------------------------------------------------------------- values

double TotalsBlock::SlotOf(const TNode& node, int slot) {
    // A node whose byte text is not exactly one block reads as 0 in every slot.
    if (!HasBlock(node))
        return 0;
    return Read(reinterpret_cast<const std::uint8_t*>(node.ByteText().data()), slot);
}

bool TotalsBlock::HasBlock(const TNode& node) {
    return node.ByteText().size() == kBytes;
}

// A quantity below 2 (0, 1 or negative) leaves the amount as the price. Otherwise
// |amount/quantity| is rounded half up with a floor of 1. For example 1000/3 gives 333, and 1/3
// gives 0.83, which truncates to 0 and becomes 1.
std::int32_t CalcUnitPrice(std::int32_t amount, std::int32_t quantity) {
    if (quantity < 2)
        return amount;
    const double price = std::trunc(std::fabs(double(amount) / quantity) + 0.5);
    return price < 1 ? 1 : static_cast<std::int32_t>(price);
}

void LedgerSums::Add(M_TAG& entry) {
    AddSides(
        entry, [&](std::int32_t item, double amount) { byItem[item] += amount; },
        [&](std::int32_t account, double amount) { byAccount[account] += amount; });
}

// An id with no entries reads 0, and the map is left unchanged.
double LedgerSums::Item(std::int32_t id) const {
    auto it = byItem.find(id);
    return it == byItem.end() ? 0 : it->second;
}

double LedgerSums::Account(std::int32_t id) const {
    auto it = byAccount.find(id);
    return it == byAccount.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- the part

BookTotals::BookTotals(dzCARGO& book)
    : book_(book), records_(book.Records()), tree_(book.ItemTree()) {}

void BookTotals::ReleaseTotals() {
    // Every pass calls this before its first lookup, so sums from an earlier pass never mix into
    // the new one.
    tree_.SetNodeBufferSize(TotalsBlock::kBytes);
}

TotalsBlock BookTotals::BlockOfNode(TNode& node) {
    std::span<std::uint8_t> bytes = tree_.NodeBuffer(node.id, &node);
    if (bytes.empty()) {
        // No pass ran yet: the tree has no work buffers to free.
        tree_.SetNodeBufferSize(TotalsBlock::kBytes);
        bytes = tree_.NodeBuffer(node.id, &node);
    }
    return TotalsBlock(bytes);
}

// Looking up the block through BlockOfNode makes it when the node has none yet.
TotalsBlock BookTotals::GetNodeTotals(std::int32_t itemId) {
    TNode* node = tree_.FindById(itemId);
    return node != nullptr ? BlockOfNode(*node) : TotalsBlock();
}

// ---------------------------------------------------------------- passes

void BookTotals::SumMonthlyTotals(PackedDate first, PackedDate last, bool carry) {
    ReleaseTotals();
    BlockFinder items(tree_, nullptr, true);
    // The savings finder only reaches below the accounts root node. If that root is missing, the
    // account sides and the carry-over add nothing.
    BlockFinder savings(tree_, tree_.FindByText(BookAccounts::kAccountsRootName), false);
    AccountBlocks accounts(book_.Accounts().Accounts(), savings);
    // Closing day 0 means accounting months follow the calendar month ends (see `closing` below).
    const int closingDay = book_.GetViewSettings().closingDay;
    const std::int32_t from = DayKey(first);
    // The first of the next day, so that a month ending the range ends where it does.
    PackedDate after = last & ~(kDateTimeMask | kDateFlagBit);
    DateNextDay(after);
    const std::int32_t to = DayKey(after);
    auto walk = [&](std::int32_t walkFrom, std::int32_t walkTo) {
        ForEachDatedEntry(records_, walkFrom, walkTo, [&](M_TAG& entry) {
            // Accounting months land in slots 3..14, so accounting month 4 goes to slot 6.
            const int slot =
                AccountingMonthOf(static_cast<PackedDate>(entry.sortKey), closingDay) + 2;
            items.Of(entry.kind).Add(slot, entry.value);
            accounts.OfEntry(entry).Add(slot, AccountSide(entry));
        });
    };
    // Sign -1 takes a part back out, which is how a month's sums are split at the closing day.
    auto add = [&](const LedgerSums& sums, int slot, double sign) {
        for (const auto& [itemId, sum] : sums.byItem)
            items.Of(itemId).Add(slot, sign * sum);
        for (const auto& [accountId, sum] : sums.byAccount)
            accounts.Of(accountId).Add(slot, sign * sum);
    };
    // When the month sums cannot be brought up to date, the whole range is walked entry by entry.
    if (!monthSums_.Refresh(records_)) {
        walk(from, to);
    } else {
        // Whole calendar months come from the month sums. A closing day
        // splits a month between two accounting months: only its shorter
        // part is walked, the month's sums less that part give the other.
        for (PackedDate month = PackDate(DateYear(first), DateMonth(first), 1); DayKey(month) < to;
             DateNextMonth(month)) {
            PackedDate next = month;
            DateNextMonth(next);
            const std::int32_t start = DayKey(month);
            const std::int32_t end = DayKey(next);
            // A month cut by the range edges is walked. For a range starting on 15 March, March is
            // walked from the 15th to the end of March or to `to`.
            if (start < from || end > to) {
                walk(std::max(start, from), std::min(end, to));
                continue;
            }
            const LedgerSums* sums = monthSums_.OfMonth(MonthSums::MonthKeyOf(start));
            // A month with no sums has no dated entries, so it adds nothing.
            if (sums == nullptr)
                continue;
            const int days = DaysInMonthOf(month);
            // A closing day past the month's end counts as the month's end. Closing day 31 in a
            // 30-day month gives 30, and the whole month goes to one slot.
            const int closing = closingDay == 0 ? days : std::min(closingDay, days);
            const int headSlot = AccountingMonthOf(month, closingDay) + 2;
            if (closing == days) {
                add(*sums, headSlot, 1);
                continue;
            }
            const int tailSlot =
                AccountingMonthOf(PackDate(DateYear(month), DateMonth(month), days), closingDay) +
                2;
            // The split is the key of the first day after the closing day.
            const std::int32_t split =
                DayKey(PackDate(DateYear(month), DateMonth(month), closing + 1));
            // Whichever part is shorter gets walked. In a 31-day month with closing day 25, the
            // tail (days 26-31, 6 days) is walked: the head slot gets the month less the tail and
            // the tail slot gets the tail. With closing day 5 the head (days 1-5) is walked
            // instead.
            const bool walkTail = days - closing <= closing;
            LedgerSums part;
            ForEachDatedEntry(records_, walkTail ? split : start, walkTail ? end : split,
                              [&](M_TAG& entry) { part.Add(entry); });
            add(*sums, walkTail ? headSlot : tailSlot, 1);
            add(part, walkTail ? headSlot : tailSlot, -1);
            add(part, walkTail ? tailSlot : headSlot, 1);
        }
    }
    // Carry-over goes through the same finders, so only items below the accounts root and accounts
    // take it.
    if (carry)
        AddCarryOver(SumsBefore(DayKey(first)), savings, accounts, TotalsBlock::kCarrySlot);
}

void BookTotals::SumDailyTotals(PackedDate first, PackedDate last) {
    ReleaseTotals();
    BlockFinder blocks(tree_, nullptr, true);
    AccountBlocks accounts(book_.Accounts().Accounts(), blocks);
    // DayAfterKey takes in every entry of the last day, whatever its time.
    ForEachDatedEntry(records_, DayKey(first), DayAfterKey(last), [&](M_TAG& entry) {
        // Day 1 goes to slot 3 and day 31 to slot 33.
        const int slot = DayOfKey(entry.sortKey) + 2;
        blocks.Of(entry.kind).Add(slot, entry.value);
        // Account blocks here are looked up anywhere in the tree, not only below the accounts root
        // as in the other passes.
        accounts.OfEntry(entry).Add(slot, AccountSide(entry));
    });
}

void BookTotals::SumMonthlyBudget(PackedDate first, PackedDate last) {
    ReleaseTotals();
    BlockFinder items(tree_, nullptr, true);
    // From the first of a month, that month's budget (day 0) counts.
    PackedDate start = first & ~(kDateTimeMask | kDateFlagBit);
    // Day 0 sorts before day 1, so this lowered start takes in that month's budget record.
    if (DateDay(start) == 1)
        start = PackDate(DateYear(start), DateMonth(start), 0);
    ForEachLedgerRecord(records_, AsSortKey(start), DayKey(last), [&](M_TAG& record) {
        if (DayOfKey(record.sortKey) == 0)
            items.Of(record.kind)
                .Set(DateMonth(static_cast<PackedDate>(record.sortKey)) + 2, record.value);
    });
}

void BookTotals::SumPeriodTotals(PackedDate first, PackedDate last, bool periodOnly) {
    ReleaseTotals();
    BlockFinder items(tree_, nullptr, true);
    BlockFinder savings(tree_, tree_.FindByText(BookAccounts::kAccountsRootName), false);
    AccountBlocks accounts(book_.Accounts().Accounts(), savings);
    ForEachDatedEntry(records_, DayKey(first), DayAfterKey(last), [&](M_TAG& entry) {
        TotalsBlock item = items.Of(entry.kind);
        // Both slots get the same amount. Only the balance slot later takes the carry-over.
        item.Add(TotalsBlock::kBalanceSlot, entry.value);
        item.Add(TotalsBlock::kPeriodSlot, entry.value);
        TotalsBlock account = accounts.OfEntry(entry);
        account.Add(TotalsBlock::kBalanceSlot, AccountSide(entry));
        account.Add(TotalsBlock::kPeriodSlot, AccountSide(entry));
    });
    if (!periodOnly)
        AddCarryOver(SumsBefore(DayKey(first)), savings, accounts, TotalsBlock::kBalanceSlot);
}

// ---------------------------------------------------------------- roll-ups

namespace {

// Adds slots first..months+2 of the subtree (the descendants when asked,
// then the node) into the row; the node's slot 0 becomes the sum of its own
// months and row[0] grows by the row's months.
void RollUp(const TNode& node, TotalsBlock own, std::span<double, TotalsBlock::kSlots> row,
            int months, int first, bool withDescendants) {
    // end is past the last month slot: first=2 with months=12 covers slots 2..14.
    const int end = TotalsBlock::kFirstMonthSlot + ClampMonths(months);
    if (withDescendants) {
        // Descendants are added before the node, and any without a full block are skipped.
        ForEachDescendant(node, [&](const TNode& below) {
            if (!TotalsBlock::HasBlock(below))
                return;
            for (int slot = first; slot < end; ++slot)
                row[slot] += TotalsBlock::SlotOf(below, slot);
        });
    }
    own.Set(TotalsBlock::kYearSlot, 0);
    double year = 0;
    // The carry slot (2) goes into the row but not into the year total, which counts only slots
    // from kFirstMonthSlot on.
    for (int slot = first; slot < end; ++slot) {
        row[slot] += own[slot];
        if (slot >= TotalsBlock::kFirstMonthSlot)
            year += own[slot];
    }
    own.Set(TotalsBlock::kYearSlot, year);
    // row[0] grows by all of the row's month slots, including amounts from earlier calls, so
    // calling this for several nodes on one row piles their months up more than once.
    for (int slot = TotalsBlock::kFirstMonthSlot; slot < end; ++slot)
        row[TotalsBlock::kYearSlot] += row[slot];
}

} // namespace

void BookTotals::RollUpMonthTotals(TNode* node, std::span<double, TotalsBlock::kSlots> row,
                                   int months) {
    // A null node leaves the row as it is. Otherwise the node's block is made if it has none.
    if (node != nullptr)
        RollUp(*node, BlockOfNode(*node), row, months, TotalsBlock::kFirstMonthSlot, true);
}

void BookTotals::RollUpTotalsWithCarry(TNode* node, std::span<double, TotalsBlock::kSlots> row,
                                       int months, bool withDescendants) {
    if (node != nullptr)
        RollUp(*node, BlockOfNode(*node), row, months, TotalsBlock::kCarrySlot, withDescendants);
}

std::array<double, 2> BookTotals::GetTotalPair(const TNode* node, bool withSubtree, bool both) {
    std::array<double, 2> pair{0, 0};
    if (node == nullptr)
        return pair;
    auto add = [&](const TNode& n) {
        // pair[0] stays 0 unless `both` is set.
        if (both)
            pair[0] += TotalsBlock::SlotOf(n, TotalsBlock::kBalanceSlot);
        pair[1] += TotalsBlock::SlotOf(n, TotalsBlock::kPeriodSlot);
    };
    add(*node);
    if (withSubtree)
        ForEachDescendant(*node, add);
    return pair;
}

// ---------------------------------------------------------------- balances

LedgerSums BookTotals::SumsBefore(std::int32_t key) {
    // When the month sums are current, the months before the key's month come from them and only
    // that month is walked up to the key. Otherwise every dated entry from FirstDatedKey is
    // walked.
    const bool current = monthSums_.Refresh(records_);
    const std::int32_t month = MonthSums::MonthKeyOf(key);
    LedgerSums sums = current ? monthSums_.BeforeMonth(month) : LedgerSums{};
    ForEachDatedEntry(records_, current ? month : RecordKind::FirstDatedKey, key,
                      [&](M_TAG& entry) { sums.Add(entry); });
    return sums;
}

double BookTotals::GetAccountBalance(std::int32_t accountItemId, PackedDate before) {
    const M_TAG* account = book_.Accounts().FindAccountByItem(accountItemId);
    if (account == nullptr)
        return 0;
    // Only the flag bit is cleared, so the time stays and entries earlier on the same day count.
    const std::int32_t key = AsSortKey(before & ~kDateFlagBit);
    const bool current = monthSums_.Refresh(records_);
    const std::int32_t month = MonthSums::MonthKeyOf(key);
    // OneSide is taken from the month sums for just this item and account, so the walk adds to the
    // same two fields.
    MonthSums::OneSide sums =
        current ? monthSums_.BeforeMonth(month, accountItemId, account->id) : MonthSums::OneSide{};
    ForEachDatedEntry(records_, current ? month : RecordKind::FirstDatedKey, key,
                      [&](M_TAG& entry) {
                          AddSides(
                              entry,
                              [&](std::int32_t item, double amount) {
                                  // Entries booked to the account's own item add to the item side.
                                  // Entries naming the account add their account side, and the
                                  // result is the sum of both.
                                  if (item == accountItemId)
                                      sums.item += amount;
                              },
                              [&](std::int32_t id, double amount) {
                                  if (id == account->id)
                                      sums.account += amount;
                              });
                      });
    return sums.account + sums.item;
}

// ---------------------------------------------------------------- prices

std::int32_t BookTotals::GetBottomPrice(std::int32_t itemId, PackedDate last, PackedDate first) {
    const PackedDate today = Today();
    // A date of 0 means the default: today for `last` and three years back for `first`.
    if (last == 0)
        last = today;
    if (first == 0) {
        first = today;
        DateSubYears(first, kBottomPriceYears);
    }
    const std::int32_t firstKey = DayKey(first);
    std::int32_t lowest = 0;
    bool found = false;
    // The walk runs backward from the last record before the end of `last`'s day, and stops at the
    // list head or at the first key below `first`'s day.
    for (M_TAG* node = records_.LastBefore(DayAfterKey(last));
         node != nullptr && node != records_.Head() && node->sortKey >= firstKey;
         node = node->prev) {
        // Budget records, other items and negative values are not purchases here.
        if (node->IsFree() || node->kind != itemId || DayOfKey(node->sortKey) == 0 ||
            node->value < 0)
            continue;
        const std::uint8_t* body = EntryBody(*node);
        // A short body counts as quantity 1, so the price is the amount itself.
        const std::int32_t quantity = body != nullptr ? GetI32(body + DvData::kQuantityAt) : 1;
        const std::int32_t price = CalcUnitPrice(node->value, Magnitude(quantity));
        if (!found || price < lowest)
            lowest = price;
        found = true;
    }
    return lowest;
}

std::int32_t BookTotals::GetLastPrice(const TNode* item, int mode, std::int32_t shopId) {
    if (item == nullptr)
        return 0;
    if (mode < 0)
        mode = book_.GetViewSettings().inputStyle & 0x0F;
    PackedDate oldest = Today();
    DateSubYears(oldest, kLastPriceYears);
    const std::int32_t oldestKey = DayKey(oldest);
    // The walk goes newest first, so the first matching entry gives the result.
    for (M_TAG* node = records_.Tail()->prev;
         node != nullptr && node != records_.Head() && node->sortKey >= oldestKey;
         node = node->prev) {
        if (node->IsFree() || node->kind != item->id || DayOfKey(node->sortKey) == 0)
            continue;
        const std::uint8_t* body = EntryBody(*node);
        // With a shop id set, entries with no readable body or another shop are skipped.
        if (body == nullptr || (shopId != 0 && GetI32(body + DvData::kShopAt) != shopId))
            continue;
        const std::int32_t amount = node->value;
        // A negative amount is skipped, and the walk goes on to older entries.
        if (amount < 0)
            continue;
        // An estimate's quantity is negative: its unit price is that of |quantity|.
        return mode == 1 ? CalcUnitPrice(amount, Magnitude(GetI32(body + DvData::kQuantityAt)))
                         : amount;
    }
    return 0;
}

} // namespace zl
