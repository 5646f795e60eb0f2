#pragma once

#include "lib/PackedDate.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <ostream>
#include <vector>

namespace zl::test {

// A budget record as the book stores it: item, date word, entry flags,
// quantity, amount in the body and the record's value.
struct StoredBudget {
    std::int32_t item;
    PackedDate date;
    std::int32_t flags;
    std::int32_t quantity;
    std::int32_t amount;
    std::int32_t value;
    friend bool operator==(const StoredBudget&, const StoredBudget&) = default;
    friend std::ostream& operator<<(std::ostream& out, const StoredBudget& s) {
        return out << s.item << " " << DateYear(s.date) << "/" << DateMonth(s.date) << "/"
                   << DateDay(s.date) << " flags " << s.flags << " q " << s.quantity << " "
                   << s.amount << " (" << s.value << ")";
    }
};
using StoredBudgets = std::vector<StoredBudget>;

// A month's budget date: the month with day 0.
inline PackedDate BudgetMonth(int year, int month) {
    return PackDate(year, month, 0);
}

// What the budget page stores for an item and month.
inline StoredBudget Budget(std::int32_t item, PackedDate month, std::int32_t amount) {
    return {item, month, DvData::kBudget, 1, amount, amount};
}

// Every budget record of the book (ledger records of day 0) in list order.
inline StoredBudgets BudgetsOf(dzCARGO& book) {
    StoredBudgets found;
    for (M_TAG* n = book.GetTargetMarker()->next; n != nullptr && n != book.GetTailRecord();
         n = n->next) {
        if (n->IsFree() || !IsLedgerKind(n->kind) ||
            DateDay(static_cast<PackedDate>(n->sortKey)) != 0)
            continue;
        const DvData body = ReadEntryBody(n).value_or(DvData{});
        found.push_back(
            {n->kind, body.date, body.entryFlags, body.quantity, body.amount, n->value});
    }
    return found;
}

} // namespace zl::test
