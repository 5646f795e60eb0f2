#pragma once

#include "store/format/DvData.h"

#include <cstdint>

namespace zl::test {

// The body of an entry as the input panel makes it: the user's, of the
// item, account and amount on the day.
inline DvData UserEntryBody(PackedDate date, std::int32_t item, std::int32_t accountId,
                            std::int32_t amount, std::int32_t quantity = 1) {
    DvData body;
    body.date = date;
    body.itemId = item;
    body.accountId = accountId;
    body.entryFlags = DvData::kByUser;
    body.quantity = quantity;
    body.amount = amount;
    return body;
}

} // namespace zl::test
