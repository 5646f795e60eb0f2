/*
 * Sums what each shop and shop group was used for over a date window, tells whether any entry
 * names a shop or tag, and moves shops between groups. Dated entries are found by walking the
 * record list from the record after the target marker up to the tail record. ForEachEntryBody
 * extends that walk with the usual-goods records. A shop's group is a number in its body, and a
 * group record carries its own number, which ComputeShopUsage uses to add each shop's totals into
 * its group after summing the shops.
 */
#include "store/book/ShopManagement.h"

#include "lib/ByteOrder.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"

#include <unordered_map>

namespace zl {
namespace {

// Every record that holds an entry body: fixed charges, dated entries and
// budgets (they follow the target marker), then the usual goods.
template <typename Visit> void ForEachEntryBody(dzCARGO& book, Visit visit) {
    // The walk stops at the tail record or a null link. A visitor that returns true ends the whole
    // search, including the usual-goods pass.
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        // Free slots and records that are neither fixed charges nor dated entries are skipped, and
        // so are bodies that cannot be read as entries.
        if (node->IsFree() || (node->kind != RecordKind::FixedCharge && !IsDatedEntry(*node)))
            continue;
        if (const std::optional<DvData> body = ReadEntryBody(node))
            if (visit(*node, *body))
                return;
    }
    for (M_TAG* goods : book.RecordsWithKey(RecordKind::UsualGoods)) {
        if (goods->IsFree())
            continue;
        if (const std::optional<DvData> body = ReadEntryBody(goods))
            if (visit(*goods, *body))
                return;
    }
}

} // namespace

UsageRange UsageRangeOf(int period, PackedDate today) {
    UsageRange range;
    // The date key is shifted left by 10 bits and then moved on one day, so that today falls
    // before `end`.
    range.end = DateKey(today) << 10;
    DateNextDay(range.end);
    // The whole-book period, or any other value, leaves `first` at 0, which means no lower bound.
    if (period == kUsageSixMonths || period == kUsageOneYear) {
        range.first = range.end;
        // Counts back six or twelve months from `end`; entries on `first` are included and entries
        // on `end` are not.
        DateSubMonths(range.first, period == kUsageSixMonths ? 6 : 12);
    }
    return range;
}

std::vector<ShopUsage> ComputeShopUsage(dzCARGO& book, const std::vector<M_TAG*>& records,
                                        const UsageRange& range) {
    std::vector<ShopUsage> usage(records.size());
    std::unordered_map<std::int32_t, std::size_t> shopAt;
    std::unordered_map<std::int32_t, std::size_t> groupAt;
    // Group records are indexed by their group number and shops by record id. When two records
    // share a key, emplace keeps the first, so the later one gets nothing added.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::span<std::uint8_t> body = ReadFullBody(records[i]);
        if (IsGroupRecord(body))
            groupAt.emplace(GroupNumberOf(body), i);
        else
            shopAt.emplace(records[i]->id, i);
    }
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        if (!IsDatedEntry(*node))
            continue;
        // The entry's sort key is read as its date.
        const auto date = static_cast<PackedDate>(node->sortKey);
        if ((range.first != 0 && DateLess(date, range.first)) || !DateLess(date, range.end))
            continue;
        const std::optional<DvData> body = ReadEntryBody(node);
        // Entries with no shop, or whose shop is not among the given records, add nothing.
        if (!body || body->shopId == 0)
            continue;
        const auto shop = shopAt.find(body->shopId);
        if (shop == shopAt.end())
            continue;
        ShopUsage& figures = usage[shop->second];
        // An income entry is a refund: it lowers the amount and is not counted as a purchase. For
        // example, a 1000 purchase and a 300 refund at one shop give amount 700 and count 1.
        if ((node->flags2 & kTagIncome) != 0) {
            figures.amount -= body->amount;
        } else {
            figures.amount += body->amount;
            ++figures.count;
        }
    }
    // A second pass adds each grouped shop's figures into its group's row. A group's own row is
    // still zero here, because group records never enter `shopAt`.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::span<std::uint8_t> body = ReadFullBody(records[i]);
        if (IsGroupRecord(body) || GroupNumberOf(body) == 0)
            continue;
        const auto group = groupAt.find(GroupNumberOf(body));
        if (group == groupAt.end())
            continue;
        usage[group->second].amount += usage[i].amount;
        usage[group->second].count += usage[i].count;
    }
    return usage;
}

bool ShopOrTagInUse(dzCARGO& book, const M_TAG& record) {
    // Records of any other kind are never reported as in use.
    if (record.kind != RecordKind::Shop && record.kind != RecordKind::Tag)
        return false;
    const bool shop = record.kind == RecordKind::Shop;
    bool used = false;
    // The visitor returns true on the first match, which ends the walk with `used` left true;
    // without a match the last visit leaves it false.
    ForEachEntryBody(book, [&](const M_TAG&, const DvData& body) {
        used = (shop ? body.shopId : body.tagId) == record.id;
        return used;
    });
    return used;
}

void SetShopGroup(dzCARGO& book, M_TAG* record, std::int16_t group) {
    const std::span<std::uint8_t> body = ReadFullBody(record);
    // Nothing happens for an empty body, a group record, or a shop already in that group. Only a
    // real change opens a scope and marks the record dirty.
    if (body.empty() || IsGroupRecord(body) || GroupNumberOf(body) == group)
        return;
    const dzCARGO::ChangeScope scope(book);
    PutI16(body, ShopRecord::kGroupNumberOffset, group);
    record->MarkDirty();
}

void UngroupShops(dzCARGO& book, std::int16_t group) {
    // SetShopGroup opens its own scope inside this one for each shop it changes.
    const dzCARGO::ChangeScope scope(book);
    for (M_TAG* shop : book.RecordsWithKey(RecordKind::Shop)) {
        const std::span<std::uint8_t> body = ReadFullBody(shop);
        // Free slots, empty bodies and group records are skipped; SetShopGroup would skip the last
        // two anyway.
        if (!shop->IsFree() && !body.empty() && !IsGroupRecord(body) &&
            GroupNumberOf(body) == group)
            SetShopGroup(book, shop, 0);
    }
}

} // namespace zl
