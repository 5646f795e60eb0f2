#pragma once

#include "lib/PackedDate.h"
#include "store/book/MonthSums.h"
#include "store/book/Totals.h"

#include <array>
#include <cstdint>
#include <span>

namespace zl {

class dzCARGO;
class TagList;
class TNode;
class Tree;

// The totals and balances of the open book: the passes that leave sums on
// the item nodes, account balances, purchase prices, and the month sums
// that keep balances quick.
// Reached as book.Totals(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the accounts (the account blocks of a pass).
class BookTotals {
public:
    explicit BookTotals(dzCARGO& book);

    // Every pass frees all blocks of the tree first and leaves its sums on
    // the item nodes (TotalsBlock). Ranges run from the first day to the end
    // of the last; an account's side goes to its item node's block.
    // Accounting months into slots 3..14; with `carry`, what came before the
    // first day into slot 2 (items below "貯蓄・投資" and accounts).
    void SumMonthlyTotals(PackedDate first, PackedDate last, bool carry);
    // Days 1..31 into slots 3..33.
    void SumDailyTotals(PackedDate first, PackedDate last);
    // Each budget record sets its calendar month's slot (the later one wins).
    void SumMonthlyBudget(PackedDate first, PackedDate last);
    // The period into slots 0 and 1; without `periodOnly` slot 0 is the
    // running balance (what came before counted for items below
    // "貯蓄・投資" and accounts).
    void SumPeriodTotals(PackedDate first, PackedDate last, bool periodOnly);
    // Adds the subtree's slots 3..months+2 into the row, sets the node's year
    // total (slot 0) from its own months and adds the row's months to row[0].
    void RollUpMonthTotals(TNode* node, std::span<double, TotalsBlock::kSlots> row, int months);
    // The same from slot 2 (the carry-over is not part of the year total);
    // the descendants only with `withDescendants`.
    void RollUpTotalsWithCarry(TNode* node, std::span<double, TotalsBlock::kSlots> row, int months,
                               bool withDescendants);
    // (slot 0 when `both`, slot 1) of the node, with its subtree when asked.
    std::array<double, 2> GetTotalPair(const TNode* node, bool withSubtree, bool both);
    // The item's block, made when missing; empty for an id the tree lacks.
    TotalsBlock GetNodeTotals(std::int32_t itemId);
    // The balance of the account on that item from every dated entry whose
    // sort key (date with time) lies below `before`; 0 when no account has
    // the item.
    double GetAccountBalance(std::int32_t accountItemId, PackedDate before);
    // The lowest unit price of the item's purchases from `first` (0: three
    // years ago) to `last` (0: today); 0 when none.
    std::int32_t GetBottomPrice(std::int32_t itemId, PackedDate last, PackedDate first);
    // The latest purchase of the item (at the shop, 0: any) within five
    // years: its unit price in mode 1, else its amount; a negative mode is the
    // book's input style. 0 when none.
    std::int32_t GetLastPrice(const TNode* item, int mode, std::int32_t shopId);

    // The month sums of the dated entries; the load's body pass builds them.
    MonthSums& Sums() { return monthSums_; }

private:
    // Frees every block of the tree before a pass.
    void ReleaseTotals();
    TotalsBlock BlockOfNode(TNode& node);
    // What the dated entries before the key add up to.
    LedgerSums SumsBefore(std::int32_t key);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
    // Kept up to date by every change.
    MonthSums monthSums_;
};

} // namespace zl
