/*
 * Tests ListTbl's classification and running sums over entries built on in-memory item nodes. Each
 * test makes a fresh Entries and ListTbl, adds entries by AddClassified (by item kind, sign and
 * mode), Add (by the income bit) or Append (no sums), then checks the class at a 1-based position,
 * the 64-bit expense and income sums, Remove, Reclassify, null entries and Clear.
 */
#include "lib/Tree.h"
#include "store/book/ListTbl.h"
#include "store/records/Tag.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace zl {
namespace {

constexpr int kPlainMode = 0;
// Set as the list's accountId; a transfer whose item id equals it becomes kTransferIn only under
// ListTbl::kAccountMode, while kBankItem + 1 stays a plain transfer.
constexpr std::int32_t kBankItem = 40000100;

// Entries over three item nodes of the three kinds.
class Entries {
public:
    // The flagsA values set the four item nodes apart; which value leads to which class is fixed
    // only by the expected results in AddClassifiedSumsByClass.
    Entries() {
        expense_.flagsA = 0;
        income_.flagsA = 1;
        transfer_.flagsA = 2;
        other_.flagsA = 5;
    }
    enum Item { kExpense, kIncome, kTransfer, kOther, kUnknown };

    // Each call appends a new node, so no two calls share one; incomeBit sets kTagIncome, which
    // Add sums by.
    M_TAG* Make(Item item, std::int32_t amount, std::int32_t itemId = 40000001,
                bool incomeBit = false) {
        // A deque keeps earlier elements in place when it grows at the end, so pointers returned
        // by earlier calls stay valid.
        M_TAG& node = nodes_.emplace_back();
        node.SetKind(itemId);
        node.SetValue(amount);
        node.SetFlags2(incomeBit ? kTagIncome : 0);
        node.item = ItemNode(item);
        return &node;
    }

private:
    TNode* ItemNode(Item item) {
        switch (item) {
        case kExpense:
            return &expense_;
        case kIncome:
            return &income_;
        case kTransfer:
            return &transfer_;
        case kOther:
            return &other_;
        case kUnknown:
            // An entry without an item node is classed kNoItem and counted by its magnitude as an
            // expense, whether its amount is -250 or 300.
            return nullptr;
        }
        return nullptr;
    }
    TNode expense_{u"食費", 40000001};
    TNode income_{u"給与", 40000002};
    TNode transfer_{u"口座", 40000003};
    TNode other_{u"その他", 40000004};
    std::deque<M_TAG> nodes_;
};

struct ClassCase {
    const char* name;
    Entries::Item item;
    std::int32_t amount;
    int mode;
    std::int32_t itemId;
    ListTbl::Class expected;
    std::int64_t expense;
    std::int64_t income;
};

// Sums take the amount's magnitude: a -500 refund on an expense node is income 500, a -700
// transfer is an expense of 700, and under kAccountMode a 700 transfer to the list's own account
// is income 700.
TEST(ListTbl, AddClassifiedSumsByClass) {
    const ClassCase cases[] = {
        {"expense", Entries::kExpense, 800, kPlainMode, 40000001, ListTbl::kExpense, 800, 0},
        {"refund of an expense", Entries::kExpense, -500, kPlainMode, 40000001, ListTbl::kIncome, 0,
         500},
        {"income", Entries::kIncome, 3000, kPlainMode, 40000002, ListTbl::kIncome, 0, 3000},
        {"negative income", Entries::kIncome, -300, kPlainMode, 40000002, ListTbl::kExpense, 300,
         0},
        {"transfer", Entries::kTransfer, -700, kPlainMode, kBankItem, ListTbl::kTransfer, 700, 0},
        {"transfer, other mode", Entries::kTransfer, 700, 37, kBankItem, ListTbl::kTransfer, 700,
         0},
        {"transfer into the account", Entries::kTransfer, 700, ListTbl::kAccountMode, kBankItem,
         ListTbl::kTransferIn, 0, 700},
        {"transfer of another account", Entries::kTransfer, 700, ListTbl::kAccountMode,
         kBankItem + 1, ListTbl::kTransfer, 700, 0},
        {"other item kind", Entries::kOther, -90, kPlainMode, 40000004, ListTbl::kExpense, 90, 0},
        {"item not cached", Entries::kUnknown, -250, kPlainMode, 40000001, ListTbl::kNoItem, 250,
         0},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        Entries entries;
        ListTbl list;
        list.accountId = kBankItem;
        M_TAG* node = entries.Make(c.item, c.amount, c.itemId);
        EXPECT_EQ(list.AddClassified(node, c.mode), 1);
        EXPECT_EQ(list.ClassAt(1), c.expected);
        EXPECT_EQ(list.ExpenseSum(), c.expense);
        EXPECT_EQ(list.IncomeSum(), c.income);
    }
}

// Three amounts of 2,000,000,000 already pass the int32 range, so both sums must be 64-bit.
TEST(ListTbl, SumsDoNotOverflow) {
    Entries entries;
    ListTbl list;
    for (int i = 0; i < 3; ++i) {
        list.AddClassified(entries.Make(Entries::kExpense, 2'000'000'000), kPlainMode);
        list.Add(entries.Make(Entries::kIncome, 2'000'000'000, 40000002, true));
    }
    // INT32_MIN on an expense node is a refund whose magnitude, 2,147,483,648, has no int32 form;
    // income ends at 8,147,483,648, and Balance(false) is income minus expense.
    list.AddClassified(entries.Make(Entries::kExpense, INT32_MIN), kPlainMode);
    EXPECT_EQ(list.ExpenseSum(), 6'000'000'000);
    EXPECT_EQ(list.IncomeSum(), 6'000'000'000 + 2'147'483'648);
    EXPECT_EQ(list.Balance(false), 2'147'483'648);
}

// Positions are 1-based and close up after a Remove. Before it, expense is 1200 + 40 (the unknown
// item) = 1240 and income is 500 + 900 = 1400; the appended 7777 is in neither sum.
TEST(ListTbl, RemoveTakesBackWhatWasAdded) {
    Entries entries;
    ListTbl list;
    list.AddClassified(entries.Make(Entries::kExpense, 1200), kPlainMode);
    list.AddClassified(entries.Make(Entries::kExpense, -500), kPlainMode); // a refund
    list.AddClassified(entries.Make(Entries::kUnknown, -40), kPlainMode);
    list.Add(entries.Make(Entries::kIncome, 900, 40000002, true));
    list.Append(entries.Make(Entries::kExpense, 7777));
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.ExpenseSum(), 1240);
    EXPECT_EQ(list.IncomeSum(), 1400);

    EXPECT_TRUE(list.Remove(2)); // the refund
    EXPECT_EQ(list.ExpenseSum(), 1240);
    EXPECT_EQ(list.IncomeSum(), 900);
    EXPECT_TRUE(list.Remove(2)); // the unknown item
    EXPECT_TRUE(list.Remove(3)); // the appended entry, which added nothing
    EXPECT_EQ(list.ExpenseSum(), 1200);
    EXPECT_EQ(list.IncomeSum(), 900);
    EXPECT_FALSE(list.Remove(0));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_EQ(list.Count(), 2);
}

// Expected totals: refund -500 gives income 500, unknown 300 gives expense 300, transfer 1000 to
// kBankItem gives income 1000, and income 2000 brings income to 3500.
TEST(ListTbl, ReclassifyMatchesAddClassified) {
    Entries entries;
    ListTbl byClass;
    ListTbl bySign;
    byClass.accountId = bySign.accountId = kBankItem;
    const struct {
        Entries::Item item;
        std::int32_t amount;
        std::int32_t id;
    } rows[] = {{Entries::kExpense, -500, 40000001},
                {Entries::kUnknown, 300, 40000001},
                {Entries::kTransfer, 1000, kBankItem},
                {Entries::kIncome, 2000, 40000002}};
    for (const auto& r : rows) {
        M_TAG* node = entries.Make(r.item, r.amount, r.id, r.item == Entries::kIncome);
        byClass.AddClassified(node, ListTbl::kAccountMode);
        bySign.Add(node);
    }
    bySign.Reclassify(ListTbl::kAccountMode);
    EXPECT_EQ(bySign.ExpenseSum(), byClass.ExpenseSum());
    EXPECT_EQ(bySign.IncomeSum(), byClass.IncomeSum());
    EXPECT_EQ(byClass.ExpenseSum(), 300);
    EXPECT_EQ(byClass.IncomeSum(), 3500);
    EXPECT_EQ(bySign.ClassAt(2), ListTbl::kNoItem);
    for (int i = 1; i <= byClass.Count(); ++i)
        EXPECT_EQ(bySign.ClassAt(i), byClass.ClassAt(i)) << i;

    // Recomputed by the income bits, signed; Remove stays consistent after it.
    EXPECT_EQ(bySign.Balance(true), 2000 - (-500 + 300 + 1000));
    bySign.Remove(1);
    // After Balance(true) the expense sum is the signed -500 + 300 + 1000 = 800; removing the -500
    // entry at position 1 raises it to 1300.
    EXPECT_EQ(bySign.ExpenseSum(), 1300);
}

// A null entry gets a position from Add, but AddClassified returns 0 and Append adds none either,
// since b still lands at 3; Get out of range yields null.
TEST(ListTbl, PositionsAndNullEntries) {
    Entries entries;
    ListTbl list;
    M_TAG* a = entries.Make(Entries::kExpense, 100);
    M_TAG* b = entries.Make(Entries::kExpense, 200);
    EXPECT_EQ(list.Add(a), 1);
    EXPECT_EQ(list.Add(nullptr), 2);
    EXPECT_EQ(list.AddClassified(nullptr, kPlainMode), 0);
    EXPECT_EQ(list.Append(nullptr), 2);
    EXPECT_EQ(list.Add(b), 3);
    EXPECT_EQ(list.ExpenseSum(), 300);
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Get(1), a);
    EXPECT_EQ(list.Get(2), nullptr);
    EXPECT_EQ(list.At(3), b);
    EXPECT_EQ(list.Get(4), nullptr);
    // SetCurrent gives the position of a held entry, and 0 for null or a node the list does not
    // hold.
    EXPECT_EQ(list.SetCurrent(b), 3);
    EXPECT_EQ(list.SetCurrent(entries.Make(Entries::kExpense, 1)), 0);
    EXPECT_EQ(list.SetCurrent(nullptr), 0);

    list.header = 7;
    list.flag = 1;
    list.accountId = 9;
    list.SetCurrent(a);
    // Clear resets header, flag, accountId and the current position, besides the entries and sums.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ExpenseSum(), 0);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(list.header, 0u);
    EXPECT_EQ(list.flag, 0);
    EXPECT_EQ(list.accountId, 0);
}

} // namespace
} // namespace zl
