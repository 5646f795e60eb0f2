#pragma once

#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/TagList.h"

#include <memory>

namespace zl::test {

// A detached fixed charge (kind 71) on the item, dated on its cycle date;
// `active` marks it for automatic entry, `shift` is its holiday shift.
inline std::unique_ptr<M_TAG> MakeFixedCharge(PackedDate cycle, std::int32_t item,
                                              std::int32_t account, std::int32_t amount,
                                              std::uint8_t active = 1, std::uint8_t shift = 0) {
    DvData data;
    data.date = cycle;
    data.itemId = item;
    data.accountId = account;
    data.entryFlags = DvData::kFixedCharge;
    data.statementWord = static_cast<std::int32_t>(cycle);
    data.extra40 = {active, 1, shift, 0, 0, 0, 0, 0};
    data.quantity = -1;
    data.amount = amount;
    auto node = TagList::MakeDetached();
    const auto bytes = data.ToBytes();
    node->SetBody({bytes.begin(), bytes.end()});
    node->SetKind(RecordKind::FixedCharge);
    node->SetValue(item);
    node->SetSortKey(AsSortKey(cycle));
    return node;
}

} // namespace zl::test
