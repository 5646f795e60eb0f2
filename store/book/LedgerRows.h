#pragma once

#include "lib/PackedDate.h"
#include "store/book/ListTbl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;
class TNode;

// What one ledger list gathers: the entries of an account, a shop, a tag
// (any tag when none is named) or a category (its items and itself).
struct LedgerChoice {
    enum Mode : int {
        kAccount = ListTbl::kAccountMode, // 38
        kShop = 70,
        kTag = 73,
        kCategory = 75,
    };
    int mode = kAccount;
    M_TAG* record = nullptr;   // the account, shop or tag; null: any tag
    TNode* category = nullptr; // kCategory
};

// Clears the list and gathers, in book order (a walk over the period only), every dated entry of
// the period (both days included) that belongs to the choice, classified for it. An account's list
// also takes the transfers into the account; its header is the account and its account id the
// account's item.
void CollectLedger(dzCARGO& book, const LedgerChoice& choice, PackedDate first, PackedDate last,
                   ListTbl& list);

// The texts of one ledger row, from the entry's class (given by the collect).
struct LedgerRowText {
    std::u16string category;
    std::u16string item;
    std::u16string income;  // "#,### " for an income or a transfer in
    std::u16string expense; // the same for an expense or a transfer out
    std::u16string account;
    std::u16string shop;
    std::u16string memo; // the tag's name, then the memo
};
LedgerRowText DescribeLedgerEntry(dzCARGO& book, M_TAG& entry);

// Whether the entry's money comes in by the class its list gave it (an
// income, a refund of an expense, a transfer in): the "入金" side of every
// ledger, shown or printed.
bool LedgerMoneyIn(const M_TAG& entry);

// Income adds, expense takes off: the balance after each entry in list order.
std::vector<std::int64_t> RunningBalances(const std::vector<M_TAG*>& entries, std::int64_t opening);

// The signed amount an entry adds to its list's balance.
std::int64_t SignedLedgerAmount(const M_TAG& entry);

// Sorts the rows by the ledger's sort state: |state| is the column (1 date,
// newest first; 2 and 3 the item's place in the tree; 4 and 5 the signed
// amount, smallest first; 6 the account name; 7 the shop name; 8 the tag and
// memo); a negative state reverses the order. Rows of equal keys keep book
// order either way. State 0 leaves the rows as they are (book order).
void SortLedgerRows(dzCARGO& book, std::vector<M_TAG*>& rows, int state);

} // namespace zl
