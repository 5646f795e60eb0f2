/*
 * Builds the ledger lists of the book. CollectLedger walks the period of the sort-key-ordered
 * record list and fills a ListTbl with the entries that belong to an account, shop, tag or
 * category, each classified by that list. LedgerRowsOf copies the list's nodes with their classes
 * into rows. DescribeLedgerEntry turns a row into texts, SortLedgerRows reorders the rows by a
 * column, and RunningBalances totals them. Each later step reads the class kept in the row, not
 * the record, so rows must come from the list that classified them.
 */
#include "store/book/LedgerRows.h"

#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zl {
namespace {

// Depth of the tree ancestor that names an item's category; the category filter and the category
// text both use it.
constexpr int kCategoryDepth = 3;

// True when the item is the category itself, or when its ancestor at kCategoryDepth is the
// category.
bool OfCategory(const TNode* item, const TNode* category) {
    return item == category || (item != nullptr && item->Ancestor(kCategoryDepth) == category);
}

bool Belongs(dzCARGO& book, M_TAG& entry, const DvData& body, const LedgerChoice& choice,
             std::int32_t accountItemId) {
    // Account: the entry is booked on the account, or its kind is the account's item, which takes
    // in the transfers into it. Tag: with no tag chosen, any entry that has a tag belongs. An
    // unknown mode matches nothing.
    switch (choice.mode) {
    case LedgerChoice::kAccount:
        return choice.record != nullptr &&
               (body.accountId == choice.record->id || entry.kind == accountItemId);
    case LedgerChoice::kShop:
        return choice.record != nullptr && body.shopId == choice.record->id;
    case LedgerChoice::kTag:
        return body.tagId != 0 && (choice.record == nullptr || body.tagId == choice.record->id);
    case LedgerChoice::kCategory:
        return OfCategory(book.ItemNames().GetEntryItem(&entry), choice.category);
    default:
        return false;
    }
}

std::u16string AmountText(const M_TAG& entry) {
    // The value is widened to double before std::abs, so even the most negative stored value gives
    // its magnitude.
    return FormatAmountBlank(std::abs(static_cast<double>(entry.value)));
}

std::u16string ItemWithQuantity(const TNode& item, std::int32_t quantity) {
    std::u16string text = item.Text().Str();
    // A quantity of 3 or -3 appends the × mark and the number; 1, 0 and -1 leave the item name
    // alone.
    if (std::abs(quantity) > 1)
        text += u"　×" + FormatFloat(quantity, u"#,###");
    return text;
}

} // namespace

void CollectLedger(dzCARGO& book, const LedgerChoice& choice, PackedDate first, PackedDate last,
                   ListTbl& list) {
    list.Clear();
    // Stays 0 unless an account is chosen; a non-zero value also turns on the transfer-within test
    // below.
    std::int32_t accountItemId = 0;
    if (choice.mode == LedgerChoice::kAccount && choice.record != nullptr) {
        if (const auto account = book.Accounts().GetAccountBody(choice.record->id))
            accountItemId = account->itemId;
        // ListTbl::Classify compares an entry's kind with this id to class a transfer into this
        // account as kTransferIn.
        list.accountId = accountItemId;
    }
    // The record list is in sort-key order: the walk starts at the period's
    // first day, not at the start of the book.
    M_TAG* const tail = book.GetTailRecord();
    for (M_TAG* node = book.Records().FirstAtOrAfter(AsSortKey(first));
         node != nullptr && node != tail; node = node->next) {
        if (!IsDatedEntry(*node))
            continue;
        const auto day = static_cast<PackedDate>(node->sortKey);
        if (DateLess(day, first))
            continue;
        // Records follow in sort-key order, so the first day past the period ends the walk.
        if (DateGreater(day, last))
            break;
        const std::optional<DvData> body = ReadEntryBody(node);
        if (!body || !Belongs(book, *node, *body, choice, accountItemId))
            continue;
        book.ItemNames().GetEntryItem(node);
        // An entry booked to this account's item from this same account moves money within the
        // account. It is kept as kTransferWithin, so it shows in the list but adds to no sum.
        if (accountItemId != 0 && node->kind == accountItemId &&
            body->accountId == choice.record->id)
            list.AddTransferWithin(node);
        else
            list.AddClassified(node, choice.mode);
    }
}

std::vector<LedgerRow> LedgerRowsOf(const ListTbl& list) {
    std::vector<LedgerRow> rows;
    rows.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 1; i <= list.Count(); ++i)
        rows.push_back({list.Get(i), list.ClassAt(i)});
    return rows;
}

LedgerRowText DescribeLedgerEntry(dzCARGO& book, const LedgerRow& row) {
    LedgerRowText text;
    M_TAG& entry = *row.entry;
    const std::optional<DvData> body = ReadEntryBody(&entry);
    // An unreadable body leaves every text empty.
    if (!body)
        return text;
    const TNode* item = book.ItemNames().GetEntryItem(&entry);
    // Expense and income rows show the item's category and the item with its quantity. A transfer
    // out names the receiving item, and a transfer in or within names the account the money came
    // from. Any other class reads the name from the full body; the category caption depends on
    // whether CreateProvisionalItem returns an item.
    switch (row.listClass) {
    case ListTbl::kExpense:
    case ListTbl::kIncome:
        text.category = item->AncestorText(kCategoryDepth).Str();
        text.item = ItemWithQuantity(*item, body->quantity);
        break;
    case ListTbl::kTransfer:
        text.category = u"［出金］";
        text.item = item->Text().Str() + u"へ";
        break;
    case ListTbl::kTransferIn:
    case ListTbl::kTransferWithin:
        text.category = u"［入金］";
        text.item = book.Accounts().GetAccountName(body->accountId) + u"から";
        break;
    default:
        text.item = book.ItemNames().GetEntryItemName(ReadFullBody(&entry));
        text.category = book.ItemNames().CreateProvisionalItem(text.item, body->itemId) != nullptr
                            ? u"仮登録品名"
                            : u"(未登録)";
        break;
    }
    (LedgerMoneyIn(row) ? text.income : text.expense) = AmountText(entry);
    text.account = book.Accounts().GetAccountName(body->accountId);
    text.shop = book.Shops().GetShopName(body->shopId);
    // 73 is the same value as LedgerChoice::kTag; a missing tag text leaves the memo empty so far.
    text.memo = book.Shops().GetShopOrTagText(body->tagId, 73).value_or(std::u16string());
    const std::u16string memo = book.GetString(body->memoId);
    if (!memo.empty())
        text.memo += (text.memo.empty() ? u"" : u" ") + memo;
    return text;
}

bool LedgerMoneyIn(const LedgerRow& row) {
    // Classes 1, 3 and 5 (income, transfer in, transfer within) are odd, so they count as money
    // in; classes 0, 2 and 4 count as money out.
    return row.listClass % 2 == 1;
}

std::int64_t SignedLedgerAmount(const LedgerRow& row) {
    // A move within the account changes no balance, matching the zero it adds to the list's sums.
    if (row.listClass == ListTbl::kTransferWithin)
        return 0;
    const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(row.entry->value));
    return LedgerMoneyIn(row) ? magnitude : -magnitude;
}

std::vector<std::int64_t> RunningBalances(const std::vector<LedgerRow>& rows,
                                          std::int64_t opening) {
    // Example: an opening of 1000, an income row of 500 and an expense row of 200 give the
    // balances 1500, then 1300.
    std::vector<std::int64_t> balances;
    balances.reserve(rows.size());
    for (const LedgerRow& row : rows) {
        opening += SignedLedgerAmount(row);
        balances.push_back(opening);
    }
    return balances;
}

void SortLedgerRows(dzCARGO& book, std::vector<LedgerRow>& rows, int state) {
    const int column = std::abs(state);
    if (column == 0)
        return;
    // Reversed, rows of equal keys stay in book order too: a day's entries
    // read in one order in every list.
    const bool reversed = state < 0;
    // Text keys are made once per row, never per comparison.
    std::vector<std::pair<std::u16string, LedgerRow>> keyed;
    std::function<bool(const M_TAG*, const M_TAG*)> less;
    switch (column) {
    case 1:
        // The greater sort key comes first, so column 1 lists the newest entries first.
        less = [](const M_TAG* a, const M_TAG* b) { return a->sortKey > b->sortKey; };
        break;
    case 2:
    case 3:
        less = [&book](const M_TAG* a, const M_TAG* b) {
            const TNode* x = book.ItemTree().FindById(a->kind);
            const TNode* y = book.ItemTree().FindById(b->kind);
            // Items missing from the tree get the largest serial, so they come after every item
            // that is found.
            const std::uint32_t sx = x != nullptr ? x->serial : UINT32_MAX;
            const std::uint32_t sy = y != nullptr ? y->serial : UINT32_MAX;
            return sx < sy;
        };
        break;
    case 4:
    case 5:
        less = [](const M_TAG* a, const M_TAG* b) { return a->value < b->value; };
        break;
    default:
        // Columns 6 and 7 key on the account and shop names; column 8 and any larger column key on
        // the tag-and-memo text.
        for (const LedgerRow& row : rows) {
            const LedgerRowText text = DescribeLedgerEntry(book, row);
            keyed.emplace_back(column == 6   ? text.account
                               : column == 7 ? text.shop
                                             : text.memo,
                               row);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [reversed](const auto& a, const auto& b) {
            return reversed ? b.first < a.first : a.first < b.first;
        });
        // keyed holds one pair per row, so copying back by index replaces every row exactly once.
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].second;
        break;
    }
    // less stays empty for the text columns, which were already sorted above.
    if (less)
        std::stable_sort(rows.begin(), rows.end(),
                         [&less, reversed](const LedgerRow& a, const LedgerRow& b) {
                             // Reversing swaps the arguments instead of negating the result, so
                             // equal keys still compare false and stable_sort keeps them in their
                             // incoming order.
                             return reversed ? less(b.entry, a.entry) : less(a.entry, b.entry);
                         });
}

} // namespace zl
