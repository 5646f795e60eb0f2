#pragma once

#include <cstdint>
#include <vector>

namespace zl {

class M_TAG;

// A list of record nodes with an expense and an income sum: every list of
// entries the user sees (search results, the shown ledger, usual goods,
// conversion rules, shops of a group, pending receipt lines). Positions are
// 1-based. The list does not own the nodes.
//
// Each entry remembers what it added to which sum, so that Remove takes off
// exactly that, whichever way the entry was added, and the class the list
// gave it: the class is the list's, not the record's, since one entry is on
// several lists at once (a transfer on the ledgers of both its accounts,
// each from its own side). Sums are 64-bit: amounts of up to 2,000,000,000
// each never overflow them.
class ListTbl {
public:
    static constexpr std::size_t kInitialCapacity = 2000;
    // Classify mode in which transfers into the list's account are income.
    static constexpr int kAccountMode = 38;

    // Entry classes given by AddClassified and Reclassify.
    enum Class : std::int32_t {
        kExpense = 0,
        kIncome = 1, // also a refund of an expense
        kTransfer = 2,
        kTransferIn = 3, // a transfer into the list's account
        kNoItem = 4,     // the entry's item is not known
        // A move from the list's account into itself: shown as a transfer
        // in, it changes no balance and no sum, as in the account's balance.
        kTransferWithin = 5,
    };

    ListTbl();

    // Empties the list; sums and every word 0.
    void Clear();
    // Appends the node (a null one too); a node's amount goes to the income
    // sum when its income bit is set, else to the expense sum. The count.
    int Add(M_TAG* node);
    // Classifies the node, keeps the class beside it and adds its absolute
    // amount to the income sum (classes 1 and 3) or the expense sum; 0 for a
    // null node, else the count.
    int AddClassified(M_TAG* node, int mode);
    // Appends a move from the list's account into itself (kTransferWithin),
    // adding to neither sum; the count.
    int AddTransferWithin(M_TAG* node);
    // Appends a non-null node without touching the sums; the count. Entries
    // added by Add and Append have class kExpense until Reclassify.
    int Append(M_TAG* node);
    // Removes the entry at the position and takes back what it added.
    bool Remove(int position);
    // Zeroes both sums and classifies every entry again.
    void Reclassify(int mode);
    // Income sum - expense sum; with `recompute` both sums are first summed
    // again from the income bits (the classes stay).
    std::int64_t Balance(bool recompute);

    // The node at the position; null outside 1..Count().
    M_TAG* Get(int position) const;
    M_TAG* At(int position) const { return Get(position); }
    // The class the list gave the entry at the position; kExpense outside
    // 1..Count().
    Class ClassAt(int position) const;
    // Makes the node's position current (0 for null or absent); returns it.
    int SetCurrent(M_TAG* node);
    int Current() const { return current_; }

    int Count() const { return static_cast<int>(entries_.size()); }
    std::int64_t ExpenseSum() const { return expenseSum_; }
    std::int64_t IncomeSum() const { return incomeSum_; }

    // Whether an amount on an income item (else an expense item) is money
    // coming in: a positive income, or a negative expense (a refund). Every
    // list that shows an amount's side asks this.
    static bool MoneyIn(bool incomeItem, std::int64_t amount);
    // The class an entry gets in the mode, for a list of the account.
    static Class Classify(const M_TAG& node, int mode, std::int32_t accountId);

    // Words for the list's user; 0 after Clear.
    std::uint32_t header = 0;
    std::int32_t flag = 0;
    // The account whose transfers count as transfers in (kAccountMode).
    std::int32_t accountId = 0;

private:
    struct Entry {
        M_TAG* node = nullptr;
        std::int64_t added = 0; // what the entry added to its sum
        bool toIncome = false;
        Class listClass = kExpense; // the class this list gave the node
    };

    Entry BySign(M_TAG* node) const;
    Entry ByClass(M_TAG* node, int mode) const;
    void Tally(const Entry& entry, int sign);

    std::vector<Entry> entries_;
    std::int64_t expenseSum_ = 0;
    std::int64_t incomeSum_ = 0;
    int current_ = 0;
};

} // namespace zl
