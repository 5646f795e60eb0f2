/*
 * Keeps an ordered list of record nodes that it does not own, with two running 64-bit sums. Each
 * add builds an Entry that records what the node adds to which sum, and its class; Tally applies
 * it. Remove, Reclassify and Balance undo or redo the sums from those records, so the sums always
 * equal the total of the entries' recorded parts.
 */
#include "store/book/ListTbl.h"

#include "lib/Tree.h"
#include "store/records/Tag.h"

#include <algorithm>

namespace zl {
namespace {
// The values that node.item->Kind() is compared with in Classify.
constexpr int kItemExpense = 0;
constexpr int kItemIncome = 1;
constexpr int kItemTransfer = 2;

std::int64_t Magnitude(std::int32_t amount) {
    // The amount is widened before negating, so -2147483648 becomes 2147483648 without
    // overflowing.
    const std::int64_t wide = amount;
    return wide < 0 ? -wide : wide;
}
} // namespace

ListTbl::ListTbl() {
    entries_.reserve(kInitialCapacity);
}

void ListTbl::Clear() {
    entries_.clear();
    expenseSum_ = 0;
    incomeSum_ = 0;
    header = 0;
    flag = 0;
    accountId = 0;
    current_ = 0;
}

bool ListTbl::MoneyIn(bool incomeItem, std::int64_t amount) {
    // Example: 500 on an income item or -300 on an expense item is money in. A zero amount counts
    // as in only on an expense item.
    return incomeItem == (amount > 0);
}

ListTbl::Class ListTbl::Classify(const M_TAG& node, int mode, std::int32_t accountId) {
    if (node.item == nullptr)
        return kNoItem;
    // A transfer item's entry is a transfer in only in kAccountMode when its kind is the list's
    // account item. Unknown item kinds count as expense.
    switch (node.item->Kind()) {
    case kItemTransfer:
        return mode == kAccountMode && node.kind == accountId ? kTransferIn : kTransfer;
    case kItemExpense:
        return MoneyIn(false, node.value) ? kIncome : kExpense;
    case kItemIncome:
        return MoneyIn(true, node.value) ? kIncome : kExpense;
    default:
        return kExpense;
    }
}

ListTbl::Entry ListTbl::BySign(M_TAG* node) const {
    if (node == nullptr)
        return {};
    // Adds the signed value as stored, on the side given by the income bit; a null node adds
    // nothing.
    return {node, node->value, (node->flags2 & kTagIncome) != 0};
}

ListTbl::Entry ListTbl::ByClass(M_TAG* node, int mode) const {
    // The caller must pass a non-null node. The sum takes the magnitude, and only kIncome and
    // kTransferIn go to the income side.
    const Class c = Classify(*node, mode, accountId);
    return {node, Magnitude(node->value), c == kIncome || c == kTransferIn, c};
}

void ListTbl::Tally(const Entry& entry, int sign) {
    (entry.toIncome ? incomeSum_ : expenseSum_) += sign * entry.added;
}

int ListTbl::Add(M_TAG* node) {
    entries_.push_back(BySign(node));
    Tally(entries_.back(), 1);
    return Count();
}

int ListTbl::AddClassified(M_TAG* node, int mode) {
    if (node == nullptr)
        return 0;
    entries_.push_back(ByClass(node, mode));
    Tally(entries_.back(), 1);
    return Count();
}

int ListTbl::AddTransferWithin(M_TAG* node) {
    entries_.push_back({node, 0, true, kTransferWithin});
    return Count();
}

int ListTbl::Append(M_TAG* node) {
    if (node != nullptr)
        entries_.push_back({node, 0, false});
    return Count();
}

bool ListTbl::Remove(int position) {
    if (position < 1 || position > Count())
        return false;
    const auto at = entries_.begin() + (position - 1);
    // Takes back the recorded part, not the node's current value, so a record edited since it was
    // added still leaves the sums exact.
    Tally(*at, -1);
    entries_.erase(at);
    return true;
}

void ListTbl::Reclassify(int mode) {
    expenseSum_ = 0;
    incomeSum_ = 0;
    for (Entry& entry : entries_) {
        // Null entries, which only Add can append, keep their zero part.
        if (entry.node == nullptr)
            continue;
        entry = ByClass(entry.node, mode);
        Tally(entry, 1);
    }
}

std::int64_t ListTbl::Balance(bool recompute) {
    if (recompute) {
        expenseSum_ = 0;
        incomeSum_ = 0;
        for (Entry& entry : entries_) {
            // Only the parts are replaced; entries from AddTransferWithin and Append then count by
            // their sign like any other entry.
            const Entry bySign = BySign(entry.node);
            entry.added = bySign.added;
            entry.toIncome = bySign.toIncome;
            Tally(entry, 1);
        }
    }
    return incomeSum_ - expenseSum_;
}

M_TAG* ListTbl::Get(int position) const {
    if (position < 1 || position > Count())
        return nullptr;
    return entries_[static_cast<std::size_t>(position - 1)].node;
}

ListTbl::Class ListTbl::ClassAt(int position) const {
    if (position < 1 || position > Count())
        return kExpense;
    return entries_[static_cast<std::size_t>(position - 1)].listClass;
}

int ListTbl::SetCurrent(M_TAG* node) {
    current_ = 0;
    if (node != nullptr) {
        // Only the first match is found; positions are 1-based, so 0 means the node is absent.
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [node](const Entry& e) { return e.node == node; });
        if (it != entries_.end())
            current_ = static_cast<int>(it - entries_.begin()) + 1;
    }
    return current_;
}

} // namespace zl
