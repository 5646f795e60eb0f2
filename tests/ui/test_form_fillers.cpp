/*
 * Tests the form helpers that fill combo boxes with a book's accounts and grids with nodes of its
 * item tree. FillersTest builds a fresh current book on the master item tree under a fixed clock,
 * adds three accounts (one hidden) to the three the create path makes, and every test reads from
 * that book. The combo tests check which accounts are listed for a kind and mode, their order, the
 * selected index, the tag and the drop-down height. The grid tests check which tree rows are
 * shown, what object each row carries, and how a fill with a null node reuses the grid's tag.
 */
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kExpenseRoot = 40000002;  // 支出の部, open
constexpr std::int32_t kFoodCategory = 40001200; // 食費
constexpr std::int32_t kGroceries = 40001201;    // 食料品, a leaf
constexpr std::int32_t kDailyGoods = 40001300;   // 日用品
constexpr std::int32_t kUtilities = 40001400;    // 水道光熱費

using Names = std::vector<std::u16string>;

// The open book, made by the create path on the master item tree, with
// 現金支払 (cash), メインの金融機関 (bank) and クレジットカード (card), then
// Suica (electronic money), サブ銀行 (bank) and a hidden bank.
class FillersTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    // A fixed clock gives every run the same current date while the book is created.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    dzCARGO* book = nullptr;
    M_TAG* suica = nullptr;
    M_TAG* subBank = nullptr;
    M_TAG* hidden = nullptr;

    void SetUp() override {
        // The book is made current before anything is loaded, because the fillers and TearDown
        // work on the current book.
        book = MakeCurrentBook();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"book.dvb"))));
        suica = NewAccount(u"Suica", RecordKind::ElectronicMoneyAccount);
        subBank = NewAccount(u"サブ銀行", RecordKind::BankAccount);
        hidden = NewAccount(u"隠し口座", RecordKind::BankAccount);
        ASSERT_NE(hidden, nullptr);
        // Hidden is set before BuildAccountLists, so the hidden account is left out of the visible
        // lists every test checks.
        hidden->SetFlag(kTagHidden, true);
        // Six counts the three accounts from the create path and the three added here, the hidden
        // one included.
        ASSERT_EQ(book->Accounts().BuildAccountLists(), 6);
    }
    // FillersWithoutABookLeaveEverythingEmpty closes its book early and makes a new current one so
    // this still has a book to close.
    void TearDown() override {
        book->Close();
        DeleteCurrentBook();
    }

    M_TAG* NewAccount(std::u16string_view name, std::int32_t kind) {
        // Returns null when the account cannot be made; SetUp checks this for the hidden account.
        return book->Accounts().CreateAccount(name, kind, 0, nullptr, nullptr);
    }
    TNode* Item(std::int32_t id) { return book->ItemTree().FindById(id); }
    // An account's item id is kept in its value field.
    TNode* ItemOf(const M_TAG* account) { return Item(account->value); }
    // Marks a node open, which makes the item grid fillers list its shown children under it.
    static void Open(TNode* node) { node->flagsB |= NodeFlagB::kOpen; }

    static Names ComboNames(const QComboBox& combo) {
        Names names;
        for (int i = 0; i < combo.count(); ++i)
            names.push_back(combo.itemText(i).toStdU16String());
        return names;
    }
    // Rows start at from so the fixed header rows are skipped.
    static Names ColumnTexts(const Grid& grid, int col, int from) {
        Names texts;
        for (int row = from; row < grid.RowCount(); ++row)
            texts.push_back(grid.Text(col, row).toStdU16String());
        return texts;
    }
    static std::vector<TNode*> ColumnObjects(const Grid& grid, int col, int from) {
        std::vector<TNode*> objects;
        for (int row = from; row < grid.RowCount(); ++row)
            objects.push_back(grid.ObjectPointer<TNode>(col, row));
        return objects;
    }
    static Names TextsOf(const std::vector<TNode*>& nodes) {
        Names texts;
        for (const TNode* node : nodes)
            texts.push_back(node->Text().Str());
        return texts;
    }
    // The shown children of the expense root: its categories.
    std::vector<TNode*> ExpenseCategories() {
        std::vector<TNode*> categories;
        // Only shown children are walked, so a hidden category is not counted.
        for (TNode* c = Item(kExpenseRoot)->FirstShownChild(); c != nullptr;
             c = c->NextShownSibling())
            categories.push_back(c);
        return categories;
    }
};

// The visible accounts in list order; the hidden bank is never among them.
const Names kAllVisible{u"現金支払", u"メインの金融機関", u"クレジットカード", u"Suica",
                        u"サブ銀行"};

// Mode and kind pick the accounts; selected is the index the combo must end on, -1 for an empty
// combo.
struct OrderComboCase {
    const char* name;
    std::int32_t kind;
    int mode;
    Names names;
    int selected;
};

class OrderComboTest : public FillersTest, public ::testing::WithParamInterface<OrderComboCase> {};

TEST_P(OrderComboTest, ListsAccountsInOrderByKindAndMode) {
    const OrderComboCase& c = GetParam();
    QComboBox combo;
    // A stale item and tag 77 are set first to prove the filler replaces the items and resets the
    // tag to 0.
    combo.addItem("stale");
    SetTagOf(&combo, 77);
    // Filling must not emit currentIndexChanged, so handlers connected to the combo do not run
    // during a refill.
    QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);

    FillAccountOrderCombo(&combo, c.kind, c.mode);

    EXPECT_EQ(ComboNames(combo), c.names);
    EXPECT_EQ(combo.currentIndex(), c.selected);
    EXPECT_EQ(TagOf(&combo), 0);
    EXPECT_EQ(changes.count(), 0);
    for (int i = 0; i < combo.count(); ++i) {
        // The item is the order record; the account is kept beside it.
        M_TAG* order = ComboRecord(&combo, i);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->kind, RecordKind::AccountOrder);
        M_TAG* account = ComboAccount(&combo, i);
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(order->value, account->id);
        EXPECT_EQ(book->Accounts().GetAccountName(account->id),
                  c.names[static_cast<std::size_t>(i)]);
    }
}

// Mode 0 lists kinds up to the given one, so bank drops the card; mode 1 lists only that kind;
// mode -1 lists all and selects the first of the kind, Suica at index 3, or index 0 when none
// exists; mode 1 with none gives an empty combo at -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderComboTest,
    ::testing::Values(
        OrderComboCase{"NoKind", 0, 0, kAllVisible, 0},
        OrderComboCase{"UpToBank",
                       RecordKind::BankAccount,
                       0,
                       {u"現金支払", u"メインの金融機関", u"Suica", u"サブ銀行"},
                       0},
        OrderComboCase{
            "BanksOnly", RecordKind::BankAccount, 1, {u"メインの金融機関", u"サブ銀行"}, 0},
        OrderComboCase{"AllFirstMoneySelected", RecordKind::ElectronicMoneyAccount, -1, kAllVisible,
                       3},
        OrderComboCase{"AllNoneOfKind", RecordKind::SavingsAccount, -1, kAllVisible, 0},
        OrderComboCase{"NoneOfKind", RecordKind::SavingsAccount, 1, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillersTest, OrderComboLeavesTheOrderRecordsAsStored) {
    QComboBox combo;
    // An account's key3 holds the id of its order record.
    M_TAG* order = book->Records().FindById(subBank->key3);
    ASSERT_NE(order, nullptr);
    // Saving first clears the dirty flag, so the check below shows the fill itself marked nothing.
    ASSERT_TRUE(book->SaveBook(false));
    // The body is copied before the fill so any write to it shows up in the comparison.
    const std::vector<std::uint8_t> before(ReadRecordBody(order).data(),
                                           ReadRecordBody(order).data() + order->BodySize());
    FillAccountOrderCombo(&combo, 0, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(ReadRecordBody(order).data(),
                                        ReadRecordBody(order).data() + order->BodySize()),
              before);
    EXPECT_EQ(order->flags & kTagDirty, 0);
}

// With exact false every kind up to kind is listed, with true only kind itself, as the cases show.
struct AccountComboCase {
    const char* name;
    std::int32_t kind;
    bool exact;
    Names names;
};

class AccountComboTest : public FillersTest,
                         public ::testing::WithParamInterface<AccountComboCase> {};

// The tag becomes the id of the first listed account, and a short list drops down at full length.
TEST_P(AccountComboTest, ListsVisibleAccountsWithTheFirstAsTag) {
    const AccountComboCase& c = GetParam();
    QComboBox combo;
    combo.addItem("stale");
    SetTagOf(&combo, 77);

    FillAccountCombo(&combo, c.kind, c.exact);

    EXPECT_EQ(ComboNames(combo), c.names);
    for (int i = 0; i < combo.count(); ++i) {
        M_TAG* account = ComboRecord(&combo, i);
        ASSERT_NE(account, nullptr);
        EXPECT_TRUE(IsAccountKind(account->kind));
        EXPECT_EQ(book->Accounts().GetAccountName(account->id),
                  c.names[static_cast<std::size_t>(i)]);
    }
    if (c.names.empty()) {
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_EQ(TagOf(&combo), 0);
    } else {
        EXPECT_EQ(combo.currentIndex(), 0);
        EXPECT_EQ(TagOf(&combo), ComboRecord(&combo, 0)->id);
        EXPECT_EQ(combo.maxVisibleItems(), combo.count());
    }
}

// UpToMoney keeps cash and Suica and drops the banks and the card; there is no investment account,
// so that case lists nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountComboTest,
    ::testing::Values(
        AccountComboCase{"NoKind", 0, false, kAllVisible},
        AccountComboCase{
            "UpToMoney", RecordKind::ElectronicMoneyAccount, false, {u"現金支払", u"Suica"}},
        AccountComboCase{
            "BanksOnly", RecordKind::BankAccount, true, {u"メインの金融機関", u"サブ銀行"}},
        AccountComboCase{"NoneOfKind", RecordKind::InvestmentAccount, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Twenty more banks make 25 visible accounts, beyond the 20-row drop-down limit both fillers
// apply.
TEST_F(FillersTest, AccountComboDropsDownAtMostTwentyRows) {
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(NewAccount(u"銀行" + std::u16string(1, static_cast<char16_t>(u'A' + i)),
                             RecordKind::BankAccount),
                  nullptr);
    book->Accounts().BuildAccountLists();
    QComboBox combo;
    FillAccountCombo(&combo, 0, false);
    EXPECT_EQ(combo.count(), 25);
    EXPECT_EQ(combo.maxVisibleItems(), 20);
    FillAccountOrderCombo(&combo, 0, 0);
    EXPECT_EQ(combo.maxVisibleItems(), 20);
}

// Id 0 selects nothing new and returns the current record; another id selects its row and returns
// it, and an unlisted id clears the selection and returns null.
TEST_F(FillersTest, SelectComboRecordFindsByRecordId) {
    QComboBox combo;
    FillAccountCombo(&combo, 0, false);
    EXPECT_EQ(SelectComboRecord(&combo, 0), ComboRecord(&combo, 0));
    EXPECT_EQ(SelectComboRecord(&combo, subBank->id), subBank);
    EXPECT_EQ(combo.currentIndex(), 4);
    // Sub bank is now selected, so id 0 returns it rather than the first row.
    EXPECT_EQ(SelectComboRecord(&combo, 0), subBank);
    // A hidden account is not listed, so it cannot be selected.
    EXPECT_EQ(SelectComboRecord(&combo, hidden->id), nullptr);
    EXPECT_EQ(combo.currentIndex(), -1);
    // With nothing selected, id 0 has no record to return.
    EXPECT_EQ(SelectComboRecord(&combo, 0), nullptr);
}

// With no current book both fillers empty what they are given instead of failing.
TEST_F(FillersTest, FillersWithoutABookLeaveEverythingEmpty) {
    book->Close();
    DeleteCurrentBook();
    QComboBox combo;
    combo.addItem("stale");
    FillAccountCombo(&combo, 0, false);
    EXPECT_EQ(combo.count(), 0);
    std::vector<TNode*> list{nullptr};
    EXPECT_EQ(CollectChildItems(list, nullptr, true, false), 0);
    EXPECT_TRUE(list.empty());
    // TearDown closes and deletes the current book, so a new one is made for it.
    book = MakeCurrentBook(); // for TearDown
}

// ---- item grids

TEST_F(FillersTest, ItemGridShowsTheOpenRowsBelowTheNode) {
    TNode* food = Item(kFoodCategory);
    Open(food);
    // Hiding one food child shows that hidden children are left out of the filled rows.
    Item(40001203)->Hide(); // 野菜・果物
    Grid grid;
    // One fixed header row and a stale row count, which the fill replaces.
    grid.SetColCount(1);
    grid.SetRowCount(3);
    grid.SetFixedRows(1);

    // The return value is the row after the last one filled: the fixed row plus one row for each
    // category and each shown child of the open food category.
    const int end = FillItemGrid(grid, Item(kExpenseRoot));

    std::vector<TNode*> expected;
    for (TNode* category : ExpenseCategories()) {
        expected.push_back(category);
        if (category == food)
            for (TNode* c = food->FirstShownChild(); c != nullptr; c = c->NextShownSibling())
                expected.push_back(c);
    }
    EXPECT_EQ(end, 1 + static_cast<int>(expected.size()));
    EXPECT_EQ(grid.RowCount(), end);
    EXPECT_EQ(ColumnObjects(grid, 0, 1), expected);
    EXPECT_EQ(ColumnTexts(grid, 0, 1), TextsOf(expected));
    EXPECT_EQ(ColumnTexts(grid, 0, 1)[1], u"食料品");
    EXPECT_EQ(ColumnTexts(grid, 0, 1)[3], u"肉・魚");
    // The tag keeps the node the grid was filled from, so a later fill with null can reuse it.
    EXPECT_EQ(reinterpret_cast<TNode*>(grid.Tag()), Item(kExpenseRoot));

    // Closing the category and refilling from the tag drops its rows.
    food->flagsB &= static_cast<std::uint8_t>(~NodeFlagB::kOpen);
    // Refilling with null takes the expense root from the tag; with food closed only the
    // categories remain.
    EXPECT_EQ(FillItemGrid(grid, nullptr), 1 + static_cast<int>(ExpenseCategories().size()));
    EXPECT_EQ(ColumnObjects(grid, 0, 1), ExpenseCategories());
}

// A leaf has no children to show, so the grid collapses to a single dash row with no object, even
// from a larger grid.
TEST_F(FillersTest, ItemGridOfALeafHoldsOneDashRow) {
    Grid grid;
    grid.SetColCount(1);
    grid.SetFixedRows(0);
    FillItemGrid(grid, Item(kExpenseRoot));
    ASSERT_GT(grid.RowCount(), 1);

    // The leaf shows no rows below it, so the fill returns 1.
    EXPECT_EQ(FillItemGrid(grid, Item(kGroceries)), 1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Text(0, 0), QString(" ----"));
    EXPECT_EQ(grid.Object(0, 0), 0u);
}

TEST_F(FillersTest, ItemGridOfTheAccountsRootShowsTheVisibleAccounts) {
    Grid grid;
    grid.SetColCount(1);
    grid.SetFixedRows(0);
    // The accounts root lists the items of the visible accounts rather than its child nodes, so
    // the hidden account's item is left out.
    FillItemGrid(grid, Item(BookAccounts::kAccountsRootItemId));
    std::vector<TNode*> expected;
    for (M_TAG* account : book->Accounts().VisibleAccounts())
        expected.push_back(ItemOf(account));
    EXPECT_EQ(ColumnObjects(grid, 0, 0), expected);
    EXPECT_EQ(ColumnTexts(grid, 0, 0), kAllVisible);
}

TEST_F(FillersTest, ItemGridKeepsItsScrollPosition) {
    Open(Item(kFoodCategory));
    Open(Item(kDailyGoods));
    Grid grid;
    grid.SetColCount(1);
    grid.SetFixedRows(0);
    // A small shown grid with two categories open has more rows than fit, so top row 6 can be
    // reached.
    grid.resize(200, 120);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    FillItemGrid(grid, Item(kExpenseRoot));
    grid.SetTopRow(6);
    ASSERT_EQ(grid.TopRow(), 6);
    FillItemGrid(grid, nullptr);
    // A refill keeps the scroll position, and the one column is widened to the viewport.
    EXPECT_EQ(grid.TopRow(), 6);
    EXPECT_EQ(grid.DefaultColWidth(), grid.viewport()->width());
}

TEST_F(FillersTest, ItemGridDropsATagWhoseNodeLeftTheTree) {
    Grid grid;
    grid.SetColCount(1);
    grid.SetFixedRows(0);
    // A new node with a child gives a tag that is then removed from the tree.
    TNode* added = book->ItemTree().AddNewChild(Item(kDailyGoods), u"新しい品名");
    ASSERT_NE(added, nullptr);
    book->ItemTree().AddNewChild(added, u"その下");
    FillItemGrid(grid, added);
    ASSERT_EQ(grid.Text(0, 0), QString::fromUtf16(u"その下"));
    ASSERT_TRUE(book->ItemTree().DeleteNode(added));

    // Once the tagged node has left the tree, a null refill does not use it and falls back to the
    // dash row.
    EXPECT_EQ(FillItemGrid(grid, nullptr), 1);
    EXPECT_EQ(grid.Text(0, 0), QString(" ----"));
}

// Texts go to the given column while the node objects go to column 0, whose texts are left empty.
TEST_F(FillersTest, ItemGridColumnPutsTheNodesInColumnZero) {
    Grid grid;
    grid.SetColCount(3);
    grid.SetFixedRows(1);
    FillItemGridColumn(grid, 1, Item(kExpenseRoot));
    EXPECT_EQ(grid.RowCount(), 1 + static_cast<int>(ExpenseCategories().size()));
    EXPECT_EQ(ColumnObjects(grid, 0, 1), ExpenseCategories());
    EXPECT_EQ(ColumnTexts(grid, 1, 1), TextsOf(ExpenseCategories()));
    // Names(n) holds n empty strings: column 0 carries objects, not texts.
    EXPECT_EQ(ColumnTexts(grid, 0, 1), Names(ExpenseCategories().size()));

    // A leaf: one row without an object and without the old texts.
    FillItemGridColumn(grid, 1, Item(kGroceries));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Object(0, 1), 0u);
    EXPECT_EQ(grid.Text(0, 1), QString());
    EXPECT_EQ(grid.Text(1, 1), QString());

    // The accounts root gives the book's account item list.
    FillItemGridColumn(grid, 1, Item(BookAccounts::kAccountsRootItemId));
    EXPECT_EQ(ColumnObjects(grid, 0, 1), book->Accounts().AccountItemList());
    // Null reuses the last node, here the accounts root.
    FillItemGridColumn(grid, 1, nullptr);
    EXPECT_EQ(ColumnObjects(grid, 0, 1), book->Accounts().AccountItemList());
}

TEST_F(FillersTest, GridColumnWithItemsWritesOnlyBelowAnOpenNode) {
    Grid grid;
    grid.SetColCount(2);
    grid.SetFixedRows(0);
    grid.SetRowCount(4);
    TNode* food = Item(kFoodCategory);
    // The arguments are start row 2 and column 1; a closed node writes nothing and returns the
    // start row unchanged.
    EXPECT_EQ(FillGridColumnWithItems(grid, food, 2, 1, false), 2);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Text(1, 2), QString());

    Open(food);
    std::vector<TNode*> children;
    for (TNode* c = food->FirstShownChild(); c != nullptr; c = c->NextShownSibling())
        children.push_back(c);
    // Open, the shown children fill column 1 from row 2, and the grid grows to the returned end
    // row.
    const int end = FillGridColumnWithItems(grid, food, 2, 1, false);
    EXPECT_EQ(end, 2 + static_cast<int>(children.size()));
    EXPECT_EQ(grid.RowCount(), end);
    EXPECT_EQ(ColumnObjects(grid, 1, 2), children);
    EXPECT_EQ(ColumnTexts(grid, 1, 2), TextsOf(children));
    // Columns other than the given one get no object.
    EXPECT_EQ(grid.Object(0, 2), 0u);

    // Used only: the rows with usage bits; the grid never shrinks.
    Item(40001204)->AddUsage(1); // 肉・魚
    EXPECT_EQ(FillGridColumnWithItems(grid, food, 0, 0, true), 1);
    EXPECT_EQ(grid.Text(0, 0), QString::fromUtf16(u"肉・魚"));
    EXPECT_EQ(grid.RowCount(), end);
}

TEST_F(FillersTest, GridColumnWithItemsOfTheOpenAccountsRootListsAccountItems) {
    Grid grid;
    grid.SetColCount(1);
    grid.SetFixedRows(0);
    TNode* root = Item(BookAccounts::kAccountsRootItemId);
    Open(root);
    const auto& items = book->Accounts().AccountItemList();
    EXPECT_EQ(FillGridColumnWithItems(grid, root, 0, 0, false), static_cast<int>(items.size()));
    EXPECT_EQ(ColumnObjects(grid, 0, 0), items);
    // The hidden account's item is a child of the root, yet the account item list leaves it out,
    // and so does the fill.
    EXPECT_EQ(ItemOf(hidden)->Parent(), root); // hidden: in the tree, not in the list
    EXPECT_EQ(std::count(items.begin(), items.end(), ItemOf(hidden)), 0);
}

// Usage on 食料品 also marks 食費 in use; 水道光熱費 has the in-use state without usage or a used child.
TEST_F(FillersTest, CollectChildItemsFiltersByUse) {
    TNode* expense = Item(kExpenseRoot);
    Open(Item(kFoodCategory));
    Item(kGroceries)->AddUsage(1);                // used, and marks 食費 in use
    Item(kUtilities)->state |= NodeState::kInUse; // in use without usage or used child

    std::vector<TNode*> list{nullptr};
    // With both flags the list begins with the node itself, and 水道光熱費 is left out by the use
    // filter, giving 3 entries; the leading null is replaced.
    EXPECT_EQ(CollectChildItems(list, expense, true, true), 3);
    EXPECT_EQ(list, (std::vector<TNode*>{expense, Item(kFoodCategory), Item(kGroceries)}));

    // With both flags false the node itself is left out and every category and every child of the
    // open 食費 is collected.
    const int all = CollectChildItems(list, expense, false, false);
    EXPECT_EQ(all, static_cast<int>(ExpenseCategories().size() +
                                    Tree::ChildArray(Item(kFoodCategory)).size()));
    EXPECT_EQ(list.front(), Item(kFoodCategory));
    EXPECT_EQ(list[1], Item(kGroceries));
}

// For the accounts root the list holds the root and then every account item, whether or not it is
// used, though the use filter is on.
TEST_F(FillersTest, CollectChildItemsOfTheAccountsRootTakesEveryAccountItem) {
    TNode* root = Item(BookAccounts::kAccountsRootItemId);
    std::vector<TNode*> list;
    // Unfiltered: the account items count whether or not they are used.
    EXPECT_EQ(CollectChildItems(list, root, true, true),
              1 + static_cast<int>(book->Accounts().AccountItemList().size()));
    EXPECT_EQ(list.front(), root);
    EXPECT_EQ(std::vector<TNode*>(list.begin() + 1, list.end()),
              book->Accounts().AccountItemList());
}

} // namespace
} // namespace zl
