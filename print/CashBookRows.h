#pragma once

#include "lib/PackedDate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;

// One entry as the cash books show it, gathered from the book without
// any widget, so that a list on screen can show the same lines.
struct CashBookLine {
    PackedDate date = 0;
    std::u16string category; // "(口座移動)" for money moved into the account
    std::u16string item;     // with "　×n" for a quantity above 1
    std::int32_t amount = 0; // the magnitude: `income` tells its side
    bool income = false;     // the amount goes to "入金", else to "出金"
    std::u16string account;
    std::u16string shop;
    std::u16string memo;
    double balance = 0; // the account cash book's balance after the line
};

// The entries dated on the day, in the book's order.
std::vector<CashBookLine> DailyCashBookLines(dzCARGO& book, PackedDate day);

// One account's entries of a period with the running balance.
struct AccountLedger {
    std::u16string accountName;
    double openingBalance = 0; // before the first day
    std::vector<CashBookLine> lines;
};

// The entries from `first` to `last` (both included) that book on the
// account or move money into it; the balance starts from what the book
// holds before the first day.
AccountLedger AccountLedgerOf(dzCARGO& book, const M_TAG& account, PackedDate first,
                              PackedDate last);

// The category and item texts of an entry. An item the tree lacks is made
// a provisional item named as the book knows it (it stays in the tree).
struct EntryItemTexts {
    std::u16string category;
    std::u16string item;
};
EntryItemTexts ItemTextsOf(dzCARGO& book, M_TAG& entry);

} // namespace zl
