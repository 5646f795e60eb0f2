/*
 * Budgets are ledger-kind records whose kind holds the item id and whose sort key is the month's
 * date with day 0, so every budget of a month sits in one run of the record list. BudgetsOfMonth
 * finds that run and BudgetsOfItem narrows it. The BookLedger methods build on these: they create,
 * overwrite, delete, add to, copy between months or clear those records. Each one opens a
 * dzCARGO::ChangeScope first. SetBudgetAmount keeps the record's value and its body amount equal.
 */
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <vector>

namespace zl {
namespace {
// The sums in AddToBudget are clamped to ±2,000,000,000, which lies inside the int32 range
// (2,147,483,647), so the cast back to int32 cannot wrap.
constexpr std::int64_t kBudgetLimit = 2'000'000'000;
constexpr std::uint32_t kUsedByBudget = 129;

// Day 0 stands for the whole month, so every date in one month maps to the same packed date and so
// to the same sort key.
PackedDate BudgetDate(PackedDate month) {
    return PackDate(DateYear(month), DateMonth(month), 0);
}

// The book's budget records of the month (of every item), in list order.
std::vector<M_TAG*> BudgetsOfMonth(TagList& records, PackedDate month) {
    std::vector<M_TAG*> found;
    const std::int32_t key = AsSortKey(BudgetDate(month));
    // The walk starts at the first record with the month's key and stops at the first record with
    // a different key. Free records and records that are not of a ledger kind are skipped.
    for (M_TAG* node = records.FirstWithKey(key); node != nullptr && node->sortKey == key;
         node = node->next)
        if (!node->IsFree() && IsLedgerKind(node->kind))
            found.push_back(node);
    return found;
}

std::vector<M_TAG*> BudgetsOfItem(TagList& records, std::int32_t itemId, PackedDate month) {
    std::vector<M_TAG*> found = BudgetsOfMonth(records, month);
    std::erase_if(found, [itemId](const M_TAG* node) { return node->kind != itemId; });
    return found;
}

// The amount in the record's value and in its body.
void SetBudgetAmount(M_TAG& budget, std::int32_t amount) {
    // The record's value and the body's amount are both set; the body is rewritten only when it
    // can be read, and the record is marked dirty either way.
    budget.SetValue(amount);
    if (std::optional<DvData> body = ReadEntryBody(&budget)) {
        body->amount = amount;
        WriteEntryBody(budget, *body);
    }
    budget.MarkDirty();
}
} // namespace

M_TAG* BookLedger::FindBudget(std::int32_t itemId, PackedDate month) {
    const std::vector<M_TAG*> found = BudgetsOfItem(records_, itemId, month);
    // One item can have several budgets in a month; the first one in list order is returned.
    return found.empty() ? nullptr : found.front();
}

M_TAG* BookLedger::CreateBudget(TNode* item, PackedDate month, std::int32_t amount) {
    std::unique_ptr<M_TAG> budget = PrepareEntry(item, amount, 1, BudgetDate(month));
    if (budget == nullptr)
        return nullptr;
    // A budget without a readable body gets a default one. Its entry flags become only kBudget.
    DvData body = ReadEntryBody(budget.get()).value_or(DvData{});
    body.entryFlags = DvData::kBudget;
    WriteEntryBody(*budget, body);
    book_.AddItemUsage(item, kUsedByBudget);
    return book_.AddRecord(std::move(budget));
}

void BookLedger::SetBudget(TNode* item, PackedDate month, std::int32_t amount) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr)
        return;
    const std::vector<M_TAG*> budgets = BudgetsOfItem(records_, item->id, month);
    if (budgets.empty()) {
        if (amount != 0)
            CreateBudget(item, month, amount);
        return;
    }
    // Every duplicate budget of the item gets the same amount, or is removed when the amount is 0.
    for (M_TAG* budget : budgets) {
        if (amount != 0)
            SetBudgetAmount(*budget, amount);
        else if (!DeleteEntry(budget, false))
            book_.DeleteRecord(budget); // a record without an entry body
    }
}

void BookLedger::AddToBudget(TNode* item, PackedDate month, std::int32_t amount) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr || amount == 0)
        return;
    M_TAG* budget = FindBudget(item->id, month);
    if (budget == nullptr) {
        CreateBudget(item, month, amount);
        return;
    }
    // The sum is taken in int64 and then clamped, e.g. 1,999,999,000 + 5,000 = 2,000,004,000
    // becomes 2,000,000,000.
    const std::int64_t sum =
        std::clamp<std::int64_t>(std::int64_t{budget->value} + amount, -kBudgetLimit, kBudgetLimit);
    SetBudgetAmount(*budget, static_cast<std::int32_t>(sum));
}

int BookLedger::CopyBudgetMonth(PackedDate from, std::span<const PackedDate> to) {
    const dzCARGO::ChangeScope scope(book_);
    struct Source {
        TNode* item;
        std::int32_t amount;
    };
    std::vector<Source> sources;
    // The sources are collected before any writes. Zero budgets and budgets whose item no longer
    // exists are left out.
    for (M_TAG* budget : BudgetsOfMonth(records_, from)) {
        TNode* item = tree_.FindById(budget->kind);
        if (budget->value != 0 && item != nullptr)
            sources.push_back({item, budget->value});
    }
    for (const PackedDate month : to) {
        // A target month that is the source month is skipped, whatever its day.
        if (DateEqual(BudgetDate(month), BudgetDate(from)))
            continue;
        for (const Source& source : sources)
            SetBudget(source.item, month, source.amount);
    }
    // This counts the source budgets, not the records written.
    return static_cast<int>(sources.size());
}

int BookLedger::ClearBudgets(std::span<const PackedDate> months) {
    const dzCARGO::ChangeScope scope(book_);
    int cleared = 0;
    std::vector<std::int32_t> items;
    for (const PackedDate month : months) {
        for (M_TAG* budget : BudgetsOfMonth(records_, month)) {
            // The item is recorded even when its delete fails.
            items.push_back(budget->kind);
            if (book_.DeleteRecord(budget))
                ++cleared;
        }
    }
    // Duplicate items are removed, so each item's usage is refreshed once, after all the
    // deletions.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (const std::int32_t id : items)
        if (TNode* item = tree_.FindById(id))
            book_.ItemNames().UpdateItemUsage(item, false);
    return cleared;
}

} // namespace zl
