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

// One row of a ledger list: the entry and the class its list gave it. The
// class is the list's own (ListTbl::ClassAt), never read off the record: the
// two ledgers of a transfer class it each from its own side, and a list reads,
// sorts, totals and exports its rows alike whichever list was gathered last.
struct LedgerRow {
    M_TAG* entry = nullptr;
    ListTbl::Class listClass = ListTbl::kExpense;
};

// The list's rows in list order, each with its class.
std::vector<LedgerRow> LedgerRowsOf(const ListTbl& list);

// The texts of one ledger row, from the row's class (given by the collect).
struct LedgerRowText {
    std::u16string category;
    std::u16string item;
    std::u16string income;  // "#,### " for an income or a transfer in
    std::u16string expense; // the same for an expense or a transfer out
    std::u16string account;
    std::u16string shop;
    std::u16string memo; // the tag's name, then the memo
};
LedgerRowText DescribeLedgerEntry(dzCARGO& book, const LedgerRow& row);

// Whether the row's money comes in by the class its list gave it (an
// income, a refund of an expense, a transfer in): the "入金" side of every
// ledger, shown or printed.
bool LedgerMoneyIn(const LedgerRow& row);

// Income adds, expense takes off: the balance after each row in list order.
std::vector<std::int64_t> RunningBalances(const std::vector<LedgerRow>& rows, std::int64_t opening);

// The signed amount a row adds to its list's balance.
std::int64_t SignedLedgerAmount(const LedgerRow& row);

// Sorts the rows by the ledger's sort state: |state| is the column (1 date,
// newest first; 2 and 3 the item's place in the tree; 4 and 5 the entry's
// signed amount as stored, smallest first; 6 the account name; 7 the shop name; 8 the tag and
// memo); a negative state reverses the order. Rows of equal keys keep book
// order either way. State 0 leaves the rows as they are (book order). Each
// row keeps its class.
void SortLedgerRows(dzCARGO& book, std::vector<LedgerRow>& rows, int state);

} // namespace zl
