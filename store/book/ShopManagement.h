#pragma once

#include "lib/PackedDate.h"

#include <cstdint>
#include <vector>

namespace zl {

class M_TAG;
class dzCARGO;

// What a shop (or a shop group) was used for over a period.
struct ShopUsage {
    std::int64_t amount = 0; // purchases less refunds
    std::int32_t count = 0;  // purchases
};

// The periods the shop list offers.
enum ShopUsagePeriod : int { kUsageSixMonths = 0, kUsageOneYear = 1, kUsageWholeBook = 2 };

// The dates a period covers: from `first` (0: no start) up to, not
// including, `end`, which is the day after today.
struct UsageRange {
    PackedDate first = 0;
    PackedDate end = 0;
};
UsageRange UsageRangeOf(int period, PackedDate today);

// The usage of each shop and group record, in the order given: every dated
// entry in the range at a shop of the book adds its amount and one purchase,
// an income entry (a refund) takes its amount off and is no purchase; a
// group adds up its shops. One walk over the book's entries.
std::vector<ShopUsage> ComputeShopUsage(dzCARGO& book, const std::vector<M_TAG*>& records,
                                        const UsageRange& range);

// Whether anything of the book names the shop (70) or tag (73): a dated
// entry, a fixed charge or a usual-goods record.
bool ShopOrTagInUse(dzCARGO& book, const M_TAG& record);

// Puts a shop (or tag) into the group of that number (0: none) and marks it
// changed; a group record keeps its own number.
void SetShopGroup(dzCARGO& book, M_TAG* record, std::int16_t group);
// Every shop of the group goes to no group.
void UngroupShops(dzCARGO& book, std::int16_t group);

} // namespace zl
