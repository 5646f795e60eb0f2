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
// that keep balances quick. The book forwards its totals calls here.
class BookTotals {
public:
    explicit BookTotals(dzCARGO& book);

    void SumMonthlyTotals(PackedDate first, PackedDate last, bool carry);
    void SumDailyTotals(PackedDate first, PackedDate last);
    void SumMonthlyBudget(PackedDate first, PackedDate last);
    void SumPeriodTotals(PackedDate first, PackedDate last, bool periodOnly);
    void RollUpMonthTotals(TNode* node, std::span<double, TotalsBlock::kSlots> row, int months);
    void RollUpTotalsWithCarry(TNode* node, std::span<double, TotalsBlock::kSlots> row, int months,
                               bool withDescendants);
    std::array<double, 2> GetTotalPair(const TNode* node, bool withSubtree, bool both);
    TotalsBlock GetNodeTotals(std::int32_t itemId);
    double GetAccountBalance(std::int32_t accountItemId, PackedDate before);
    std::int32_t GetBottomPrice(std::int32_t itemId, PackedDate last, PackedDate first);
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
