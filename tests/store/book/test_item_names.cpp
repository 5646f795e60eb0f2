/*
 * Tests how a book keeps its item names in step with the shared item tree: tax classes, saved item
 * states, private items stored as book records, provisional items for unknown ids, lookup by name,
 * reassigning entries, renaming, importing a master tree, and converting old-format books. Every
 * test runs on ItemBookTest. Its SetUp writes a tree file from kBookTree and creates a book with
 * one cash account. Load then opens the book, loads the tree and loads the book, in that order.
 * Most tests change the book through ItemNames(), close it, and Load again to check what the file
 * kept.
 */
#include "lib/ByteOrder.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zl {
namespace {

using platform::MessageAnswer;

// One node of a tree to build, listed in pre-order: AddNodes hangs each entry under the latest
// node already added whose depth is one less, so the order of a NodeSpec array decides the shape.
struct NodeSpec {
    int depth;
    const char16_t* name;
    std::int32_t id;
};

// 家計簿の分類
//   収入 > 給与
//   支出の部 > 食費 > 野菜, 外食 > ランチ; 日用品 > 洗剤
//   その他
constexpr NodeSpec kBookTree[] = {
    {1, u"家計簿の分類", 40000001}, {2, u"収入", 40000008},   {3, u"給与", 40000020},
    {2, u"支出の部", 40000002},     {3, u"食費", 40000030},   {4, u"野菜", 40000031},
    {4, u"外食", 40000032},         {5, u"ランチ", 40000033}, {3, u"日用品", 40000040},
    {4, u"洗剤", 40000041},         {2, u"その他", 40002500},
};

// Rescans the whole tree for every spec, so each node sees all earlier ones. For example, 野菜
// (depth 4) finds 食費 as the last depth-3 node, and 日用品 (depth 3) finds 支出の部 rather than 収入,
// because 支出の部 comes later in pre-order.
void AddNodes(Tree& tree, std::span<const NodeSpec> nodes) {
    for (const NodeSpec& spec : nodes) {
        TNode* parent = tree.Root();
        // The walk starts at the root itself, so a spec whose depth-1 level matches the root's
        // depth attaches there; otherwise parent keeps its default of the root.
        for (TNode* n = tree.Root(); n != nullptr;) {
            if (n->depth == spec.depth - 1)
                parent = n;
            // Pre-order step: go down to the first child if there is one, else skip to whatever
            // follows this node's subtree.
            n = n->FirstChild() != nullptr ? n->FirstChild() : Tree::NextAfterSubtree(n);
        }
        // The last node one level up in pre-order is the parent.
        TNode* node = parent->AppendChild(tree.NewNode(spec.name, spec.id));
        // Matched by text, so any tree built here, the master in the import test included, marks
        // its 収入 node and no other.
        if (node->Text().View() == u"収入")
            node->flagsA |= 1; // the income kind, inherited below
    }
}

// The revision is written with the tree. The fixture uses 10 and the master file uses 20, which
// the book's tree reports after an import.
void WriteTreeFile(const std::u16string& path, std::span<const NodeSpec> nodes, int revision) {
    Tree tree;
    AddNodes(tree, nodes);
    tree.SetRevision(revision);
    ASSERT_TRUE(tree.WriteFile(MString(path)));
}

// The record header and the DvData body carry the same item, date and amount, so code reading
// either one sees the same entry. The date doubles as the sort key, and a day of 0 is used below
// for budget entries.
M_TAG* AddLedger(dzCARGO& book, std::int32_t item, PackedDate date, std::int32_t amount,
                 std::int32_t memoId = 0) {
    M_TAG* node = book.NewRecord();
    node->SetKind(item);
    node->SetSortKey(static_cast<std::int32_t>(date));
    node->SetValue(amount);
    node->SetKey3(1);
    DvData data;
    data.date = date;
    data.itemId = item;
    data.entryFlags = DvData::kByUser;
    data.memoId = memoId;
    data.quantity = 1;
    data.amount = amount;
    const auto bytes = data.ToBytes();
    // The body is copied from the serialized bytes before the record is added to the book.
    node->SetBody({bytes.begin(), bytes.end()});
    return book.AddRecord(node);
}

std::vector<M_TAG*> OfKind(dzCARGO& book, std::int32_t kind) {
    return book.GetRecordArray(kind);
}

// Reads the first 64 bytes of the record body as DvData; the body must be at least that long.
DvData BodyOf(M_TAG* node) {
    return DvData::FromBytes(std::span<const std::uint8_t, 64>(ReadRecordBody(node).data(), 64));
}

class ItemBookTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    // Fixed at 2024-05-01, the month the ledger entries in these tests fall in.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string path = dir.File(u"家計簿.dvb");
    std::u16string treePath = dir.File(u"items.dvf");

    // Runs before every test, so each one starts from an unmodified tree file at revision 10 and a
    // freshly created book.
    void SetUp() override {
        WriteTreeFile(treePath, kBookTree, 10);
        dzCARGO book;
        ASSERT_TRUE(book.CreateBook(MString(path)));
        // This small tree has no account groups: give the book its one account.
        M_TAG* account = book.CreateUndatedRecord(RecordKind::CashAccount, {});
        // 40000020 is the id of 給与 in kBookTree.
        account->SetValue(40000020);
        // Closing writes the new book to the file so that Load can reopen it.
        book.Close();
    }
    // The tree is loaded after Open and before LoadBook, so the book's records are read with the
    // tree already in place. EXPECT rather than ASSERT means a failed step still returns the book
    // object.
    std::unique_ptr<dzCARGO> Load() {
        auto book = std::make_unique<dzCARGO>();
        EXPECT_EQ(book->Open(MString(path)), 1);
        EXPECT_TRUE(book->ItemTree().Load(MString(treePath), false));
        EXPECT_TRUE(book->LoadBook());
        return book;
    }
    // Looks a node up by its text in the book's own tree, which includes private items added to
    // the book.
    static TNode* Node(dzCARGO& book, std::u16string_view name) {
        return book.ItemTree().FindByText(name);
    }
};

TEST_F(ItemBookTest, TaxClassesAreSetOnceAndSurviveAReopen) {
    {
        auto book = Load();
        // On the first load, classes follow the node's place: 洗剤 under 日用品 gets 1, 野菜 under 食費
        // gets 2, ランチ under 外食 gets 1, and 給与 under 収入 gets 0.
        EXPECT_EQ(Node(*book, u"洗剤")->TaxClass(), 1);
        EXPECT_EQ(Node(*book, u"野菜")->TaxClass(), 2);
        EXPECT_EQ(Node(*book, u"ランチ")->TaxClass(), 1) << "外食 comes after 食費";
        EXPECT_EQ(Node(*book, u"給与")->TaxClass(), 0);
        // Changed after the first assignment. After the reopen, 野菜 still reads 1 and the others
        // are unchanged, so loading does not assign classes again.
        Node(*book, u"野菜")->SetTaxClass(1); // the user's own choice
        book->Close();
    }
    auto book = Load();
    EXPECT_EQ(Node(*book, u"野菜")->TaxClass(), 1);
    EXPECT_EQ(Node(*book, u"洗剤")->TaxClass(), 1);
    EXPECT_EQ(Node(*book, u"ランチ")->TaxClass(), 1);
    book->Close();
}

// Saved states take 12-byte slots after a 4-byte start, five slots per record, followed by a zero
// id. A full record pushes the zero into a new record. For example, 5 nodes give 2 records with
// the zero at offset 4 of the second, and 11 nodes give 3 records (5, 5, 1) with the zero at 4 +
// 12 × 1 = 16.
TEST_F(ItemBookTest, ItemStatesTakeFiveNodesARecordAndEndWithAZeroId) {
    struct Case {
        std::size_t nodes;
        std::size_t records;
    };
    for (const Case c : {Case{0, 1}, Case{4, 1}, Case{5, 2}, Case{11, 3}, Case{2, 1}}) {
        auto book = Load();
        Tree& tree = book->ItemTree();
        // Every node's tax class, state and usage are zeroed first, so nodes differ only in the
        // state set by the next loop.
        for (TNode* n = tree.FirstTopNode(); n != nullptr;
             n = n->FirstChild() != nullptr ? n->FirstChild() : Tree::NextAfterSubtree(n)) {
            n->SetTaxClass(0);
            n->state = 0;
            n->usage = 0;
        }
        std::size_t marked = 0;
        // The comma expression counts each step, so exactly the first c.nodes nodes in pre-order
        // get kOnList. The case of 11 marks all of kBookTree.
        for (TNode* n = tree.FirstTopNode(); n != nullptr && marked < c.nodes;
             n = n->FirstChild() != nullptr ? n->FirstChild() : Tree::NextAfterSubtree(n), ++marked)
            n->state = NodeState::kOnList;
        book->ItemNames().SaveItemStates();
        const auto records = OfKind(*book, RecordKind::ItemStates);
        ASSERT_EQ(records.size(), c.records) << c.nodes << " nodes";
        const std::uint8_t* last = ReadRecordBody(records.back()).data();
        EXPECT_EQ(GetI32(last + 4 + 12 * (c.nodes % 5)), 0);
        book->Close();
    }
}

TEST_F(ItemBookTest, PrivateItemsComeBackInTheirPlaces) {
    {
        auto book = Load();
        Tree& tree = book->ItemTree();
        TNode* goods = Node(*book, u"日用品");
        TNode* pet = tree.AddNewChild(goods, u"ペット用品");
        // Each new private item is stored as a book record right after it is placed in the tree.
        book->ItemNames().StoreItemRecord(pet);
        TNode* food = tree.AddNewChild(pet, u"ペットフード");
        book->ItemNames().StoreItemRecord(food);
        // A first child in front of shared items: its record follows the parent's.
        TNode* first = goods->InsertFirstChild(tree.NewNode(u"先頭", 0));
        book->ItemNames().StoreItemRecord(first);
        TNode* toy = tree.InsertNewAfter(food, u"おもちゃ");
        book->ItemNames().StoreItemRecord(toy);
        // 日用品's subtree has class 1, as 洗剤 shows in the first test.
        EXPECT_EQ(food->TaxClass(), 1) << "from the parent";
        book->Close();
    }
    auto book = Load();
    Tree& tree = book->ItemTree();
    TNode* goods = Node(*book, u"日用品");
    ASSERT_NE(goods, nullptr);
    std::u16string names;
    for (TNode* c = goods->FirstChild(); c != nullptr; c = c->NextSibling())
        names += c->Text().Str() + u",";
    EXPECT_EQ(names, u"先頭,洗剤,ペット用品,");
    TNode* pet = Node(*book, u"ペット用品");
    ASSERT_NE(pet, nullptr);
    EXPECT_TRUE(pet->IsPrivate());
    ASSERT_NE(pet->FirstChild(), nullptr);
    EXPECT_EQ(pet->FirstChild()->Text().Str(), u"ペットフード");
    ASSERT_NE(pet->FirstChild()->NextSibling(), nullptr);
    EXPECT_EQ(pet->FirstChild()->NextSibling()->Text().Str(), u"おもちゃ");
    // 日用品 is at depth 3 and ペット用品 at 4, so its child comes back at depth 5.
    EXPECT_EQ(pet->FirstChild()->depth, 5);

    // Every record follows the records of its private parent and previous sibling.
    const auto records = OfKind(*book, RecordKind::PrivateItem);
    std::vector<std::int32_t> order;
    for (M_TAG* r : records)
        order.push_back(r->value);
    auto at = [&](std::u16string_view name) {
        return std::find(order.begin(), order.end(), Node(*book, name)->id) - order.begin();
    };
    EXPECT_LT(at(u"ペット用品"), at(u"ペットフード"));
    EXPECT_LT(at(u"ペットフード"), at(u"おもちゃ"));
    // The tree file never holds them.
    Tree shared;
    ASSERT_TRUE(shared.Load(MString(treePath), false));
    EXPECT_EQ(shared.FindByText(u"ペット用品"), nullptr);
    // The book's tree, unlike the file, still has the shared items next to the private ones.
    EXPECT_NE(tree.FindByText(u"洗剤"), nullptr);
    book->Close();
}

TEST_F(ItemBookTest, AnEntryOfAMissingItemGetsAProvisionalItemThatReloads) {
    constexpr std::int32_t kGone = 40009999;
    {
        auto book = Load();
        // 40009999 is not an id in kBookTree, so the entry points at no item.
        M_TAG* entry = AddLedger(*book, kGone, PackDate(2024, 5, 1), 300);
        responder.Expect(MessageAnswer::Ok, u"登録されていない品名がありました。");
        // The first lookup of the unknown item raises the one expected message and builds the
        // placeholder node. That node keeps the entry's id and sits under a 仮登録品名 group below
        // 支出の部.
        TNode* item = book->ItemNames().GetEntryItem(entry);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Text().Str(), u"品名不明");
        EXPECT_EQ(item->id, kGone);
        EXPECT_EQ(item->Parent()->Text().Str(), u"仮登録品名");
        EXPECT_EQ(item->Parent()->Parent()->Text().Str(), u"支出の部");
        EXPECT_EQ(book->ItemNames().GetEntryItem(entry), item) << "cached; no second message";
        EXPECT_TRUE(book->ItemNames().FindItemByName(u"仮登録品名", false)->flagsA &
                    NodeFlagA::kProtected);
        book->Close();
    }
    auto book = Load();
    TNode* item = book->ItemTree().FindById(kGone);
    ASSERT_NE(item, nullptr);
    // The placeholder is saved with the book and found under the provisional parent by id after
    // reopening.
    EXPECT_EQ(item->Parent()->id, BookItemNames::kProvisionalParentId);
    book->Close();
}

TEST_F(ItemBookTest, FindItemByNameMapsBlankAndReservedNamesToTheRoot) {
    auto book = Load();
    // Empty text, text made only of ASCII space, ideographic space U+3000 and tab, and the two
    // reserved names all resolve to 40000001, the depth-1 node of kBookTree.
    for (std::u16string_view name : {u"", u" \u3000\t", u"残高調整", u"仮登録の口座"})
        EXPECT_EQ(book->ItemNames().FindItemByName(name, false)->id, 40000001);
    EXPECT_EQ(book->ItemNames().FindItemByName(u"洗剤", false)->id, 40000041);
    // An ordinary name that is not in the tree gives nullptr, not the root.
    EXPECT_EQ(book->ItemNames().FindItemByName(u"ない品名", false), nullptr);
    book->Close();
}

TEST_F(ItemBookTest, ReassigningMergesBudgetsAndRecordsTheOldNameInMemos) {
    auto book = Load();
    TNode* from = Node(*book, u"野菜");
    TNode* to = Node(*book, u"洗剤");
    // Day 0 of May: the three records dated this way are budgets.
    const PackedDate may = PackDate(2024, 5, 0);
    AddLedger(*book, from->id, may, 1000);
    AddLedger(*book, from->id, may, 2000);
    AddLedger(*book, to->id, may, 500);
    M_TAG* plain = AddLedger(*book, from->id, PackDate(2024, 5, 3), 120);
    const std::u16string longMemo(49, u'メ');
    M_TAG* memoString = book->CreateString(longMemo, 50);
    M_TAG* withMemo = AddLedger(*book, from->id, PackDate(2024, 5, 4), 80, memoString->id);

    // The third argument is false, so no question is asked here, unlike in the cancel test.
    EXPECT_TRUE(book->ItemNames().ReassignItem(to, from, false));

    std::vector<M_TAG*> budgets;
    // Walks every record after the target marker, skipping freed ones, and keeps those dated on
    // the budget day.
    for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr; n = n->next)
        if (!n->IsFree() && n->sortKey == static_cast<std::int32_t>(may))
            budgets.push_back(n);
    ASSERT_EQ(budgets.size(), 1u);
    EXPECT_EQ(budgets[0]->kind, to->id);
    // The budgets merge: 1000 + 2000 moved from 野菜 plus the 500 already on 洗剤 give one record of
    // 3500.
    EXPECT_EQ(budgets[0]->value, 3500);
    EXPECT_EQ(BodyOf(budgets[0]).amount, 3500);

    EXPECT_EQ(plain->kind, to->id);
    EXPECT_EQ(BodyOf(plain).itemId, to->id);
    // The plain entry had no memo, so its new memo is just the old item name.
    EXPECT_EQ(book->GetString(BodyOf(plain).memoId), u"野菜");
    // A memo that the old name does not fit is cut, never dropped.
    EXPECT_EQ(book->GetString(BodyOf(withMemo).memoId), longMemo + u"、");
    EXPECT_EQ(from->usage, 0u);
    EXPECT_EQ(to->usage & 0x85u, 0x85u);
    book->Close();
}

TEST_F(ItemBookTest, ReassignAsksAndCancelChangesNothing) {
    auto book = Load();
    TNode* from = Node(*book, u"野菜");
    M_TAG* entry = AddLedger(*book, from->id, PackDate(2024, 5, 3), 120);
    responder.Expect(MessageAnswer::Cancel,
                     u"[野菜] として記帳したデータを全て [洗剤] に付け替えます。");
    // With the question on and Cancel given, ReassignItem returns false and the entry keeps its
    // item.
    EXPECT_FALSE(book->ItemNames().ReassignItem(Node(*book, u"洗剤"), from, true));
    EXPECT_EQ(entry->kind, from->id);
    book->Close();
}

TEST_F(ItemBookTest, RenameIsCappedAtWhatTheTreeFileHolds) {
    auto book = Load();
    TNode* item = Node(*book, u"洗剤");
    std::u16string name(126, u'a');
    name += u"\U0001F600"; // a pair across the limit of 127
    book->ItemNames().RenameItem(item, name);
    EXPECT_EQ(item->Text().Str(), std::u16string(126, u'a'));
    // An empty name leaves the current 126-unit name unchanged.
    book->ItemNames().RenameItem(item, u"");
    EXPECT_EQ(item->Text().Length(), 126u);
    book->Close();
}

TEST_F(ItemBookTest, MasterImportAddsNewItemsAndFoldsPrivateOnes) {
    constexpr std::int32_t kPetFood = 40000102;
    std::int32_t oldPetFoodId = 0;
    {
        auto book = Load();
        Tree& tree = book->ItemTree();
        TNode* goods = Node(*book, u"日用品");
        // A private item given the same name as a master item added below, with a private child
        // and one entry of its own.
        TNode* petFood = tree.AddNewChild(goods, u"ペットフード");
        book->ItemNames().StoreItemRecord(petFood);
        oldPetFoodId = petFood->id;
        TNode* kibble = tree.AddNewChild(petFood, u"ドライ");
        book->ItemNames().StoreItemRecord(kibble);
        book->ItemNames().StoreItemRecord(tree.AddNewChild(goods, u"趣味"));
        // Its master namesake is of another kind: no replacement.
        book->ItemNames().StoreItemRecord(
            tree.AddNewChild(goods, u"とても長い名前のプライベートな品名です"));
        AddLedger(*book, petFood->id, PackDate(2024, 5, 2), 900);
        // Marks the item as used, which the import must carry over to the master twin.
        book->ItemNames().UpdateItemUsage(petFood, true);
        book->Close();
    }
    std::vector<NodeSpec> master(std::begin(kBookTree), std::end(kBookTree));
    master.push_back({2, u"新分類", 40000100});
    master.push_back({3, u"その他", 40000101}); // the name of an older top-level node
    master.push_back({3, u"ペットフード", kPetFood});
    master.push_back({3, u"趣味", 40000103});
    // Hand-placed: ペットフード and 趣味 under 日用品.
    const std::u16string masterPath = dir.File(u"master.msr");
    {
        Tree tree;
        // Leaves out the last two specs: AddNodes would hang those depth-3 items under the last
        // depth-2 node, 新分類, so they are appended to 日用品 by hand.
        AddNodes(tree, std::span<const NodeSpec>(master.data(), master.size() - 2));
        TNode* goods = tree.FindByText(u"日用品");
        goods->AppendChild(tree.NewNode(u"ペットフード", kPetFood));
        goods->AppendChild(tree.NewNode(u"趣味", 40000103));
        // The master's namesake of the long private name goes under 給与, in the 収入 branch.
        tree.FindByText(u"給与")->AppendChild(
            tree.NewNode(u"とても長い名前のプライベートな品名です", 40000104));
        tree.SetRevision(20);
        ASSERT_TRUE(tree.WriteFile(MString(masterPath)));
    }
    {
        auto book = Load();
        ASSERT_TRUE(book->ItemNames().ImportMasterItems(MString(masterPath)));
        Tree& tree = book->ItemTree();
        EXPECT_EQ(tree.Revision(), 20);
        // The book's header records the new tree revision as well.
        EXPECT_EQ(book->Header().ItemTreeIdentity()[2], 20u);
        TNode* other = tree.FindById(40000101);
        ASSERT_NE(other, nullptr) << "a name met elsewhere does not hide a new item";
        // 新分類 and its child その他 come from the master even though a top-level その他 already exists.
        EXPECT_EQ(other->Parent()->id, 40000100);

        TNode* petFood = tree.FindById(kPetFood);
        ASSERT_NE(petFood, nullptr);
        EXPECT_FALSE(petFood->IsPrivate());
        // The master ペットフード replaces the private one: the old id is gone, ドライ and the in-use mark
        // move across, and the ledger entry is counted under the master id.
        EXPECT_EQ(tree.FindById(oldPetFoodId), nullptr) << "the private twin is gone";
        ASSERT_NE(petFood->FirstChild(), nullptr);
        EXPECT_EQ(petFood->FirstChild()->Text().Str(), u"ドライ");
        EXPECT_TRUE(petFood->IsInUse());
        EXPECT_EQ(book->CountRecords(kPetFood), 1) << "the entry moved";
        EXPECT_EQ(book->CountRecords(oldPetFoodId), 0);

        EXPECT_EQ(tree.FindById(40000103)->IsPrivate(), false);
        int hobbies = 0;
        for (TNode* c = Node(*book, u"日用品")->FirstChild(); c != nullptr; c = c->NextSibling())
            hobbies += c->Text().View() == u"趣味";
        EXPECT_EQ(hobbies, 1);
        // Without a twin: the name keeps its mark within the record's 20 units.
        TNode* lonely = Node(*book, u"とても長い名前のプライベートな品名で**");
        ASSERT_NE(lonely, nullptr);
        EXPECT_TRUE(lonely->IsPrivate());
        EXPECT_EQ(tree.FindById(40000104)->Parent()->Text().Str(), u"給与");
        book->Close();
    }
    auto book = Load();
    EXPECT_NE(Node(*book, u"とても長い名前のプライベートな品名で**"), nullptr);
    // The private ペットフード and 趣味 no longer have records after the import.
    EXPECT_EQ(OfKind(*book, RecordKind::PrivateItem).size(), 2u) << "ドライ and the renamed one";
    responder.Expect(MessageAnswer::Ok, u"追加された品名はありません。");
    // A second import of the same master finds nothing to add, reports that, and still returns
    // true.
    EXPECT_TRUE(book->ItemNames().ImportMasterItems(MString(masterPath)));
    book->Close();
}

// ---- old books

// Narrow text into a body field.
void PutNarrow(M_TAG* node, std::size_t offset, std::u16string_view text) {
    // Encodes to CP932 bytes, as old books stored text.
    const std::string bytes = platform::EncodeCp932(text).value();
    std::uint8_t* body = ReadRecordBody(node).data();
    // Clears 42 bytes at the offset before copying; the encoded text is expected to fit within
    // them.
    std::fill(body + offset, body + offset + 42, 0);
    std::copy(bytes.begin(), bytes.end(), body + offset);
    // Marks the record dirty so that Close writes the patched body.
    node->MarkDirty();
}

class OldBookTest : public ItemBookTest {
protected:
    // A book of the old format: narrow texts and receipts by time code.
    void MakeOldBook() {
        auto book = Load();
        M_TAG* account = book->CreateUndatedRecord(RecordKind::CashAccount, {});
        account->SetValue(40000020);
        PutNarrow(account, 12, u"お財布");
        M_TAG* shop = book->CreateNamedRecord(u"x", RecordKind::Shop, 0);
        PutNarrow(shop, 4, u"八百屋さん");
        // Sets a 16-bit field in the shop body, which conversion is expected to reset to 0.
        PutI16(ReadRecordBody(shop).data() + 58, 3);
        M_TAG* memo = book->CreateString(u"x");
        PutNarrow(memo, 4, u"特売の日");
        const std::int32_t vegetables = 40000031;
        // The low bits added to a date are the time code. The two entries on 4/2 with code 5 share
        // one receipt after conversion.
        AddLedger(*book, vegetables, PackDate(2024, 4, 2) | 5, 100, memo->id);
        AddLedger(*book, vegetables, PackDate(2024, 4, 2) | 5, 200);
        AddLedger(*book, vegetables, PackDate(2024, 4, 2) | 7, 300);
        AddLedger(*book, vegetables, PackDate(2024, 4, 3) | 5, 400);
        AddLedger(*book, vegetables, PackDate(2024, 4, 4), 500);
        // A balance-adjust entry, which conversion handles apart from ordinary entries.
        AddLedger(*book, BookAccounts::kBalanceAdjustItemId, PackDate(2024, 4, 5), 9000);
        AddLedger(*book, vegetables, PackDate(2024, 4, 0), 3000);
        book->Close();
        std::string bytes = test::ReadFileBytes(path);
        // Patches four bytes at offset 80 of the closed file, after which the next Load takes the
        // old-format path.
        PutI32(reinterpret_cast<std::uint8_t*>(bytes.data()) + 80, 20101107);
        ASSERT_TRUE(test::WriteFileBytes(path, bytes));
    }
};

TEST_F(OldBookTest, ConvertsWithACopyAndKeepsEveryEntry) {
    MakeOldBook();
    const std::string oldBytes = test::ReadFileBytes(path);
    auto book = Load();
    // Before converting, Load saves the untouched old file beside the book under this name.
    const std::u16string copy = dir.File(u"家計簿(ShiftJIS).DVB");
    EXPECT_EQ(test::ReadFileBytes(copy), oldBytes);

    EXPECT_EQ(
        NamedRecordText({ReadRecordBody(book->GetRecordArray(RecordKind::Shop).back()).data(), 64}),
        u"八百屋さん");
    // Conversion resets the field set to 3 in MakeOldBook.
    EXPECT_EQ(GetI16(ReadRecordBody(book->GetRecordArray(RecordKind::Shop).back()).data() + 58), 0);
    EXPECT_EQ(
        BodyText({ReadRecordBody(book->GetRecordArray(RecordKind::CashAccount).back()).data(), 64},
                 12, 20),
        u"お財布");

    std::vector<M_TAG*> entries;
    for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr; n = n->next)
        if (!n->IsFree() && IsLedgerKind(n->kind))
            entries.push_back(n);
    ASSERT_EQ(entries.size(), 7u);
    std::vector<std::pair<std::int32_t, std::int32_t>> serials; // amount, serial
    for (M_TAG* e : entries) {
        const DvData d = BodyOf(e);
        serials.emplace_back(d.amount, d.receiptSerial);
        if (e->kind == BookAccounts::kBalanceAdjustItemId) {
            // After conversion, only the balance adjustment keeps a nonzero value, 1020, in the
            // low 10 bits of its sort key. Every other entry has those bits cleared in both the
            // header and the body.
            EXPECT_EQ(static_cast<std::uint32_t>(e->sortKey) & 0x3FF, 1020u);
        } else {
            EXPECT_EQ(static_cast<std::uint32_t>(e->sortKey) & 0x3FF, 0u);
            EXPECT_EQ(d.date & 0x3FF, 0u);
        }
        if (e->value == 3000) {
            // The day-0 entry becomes a budget.
            EXPECT_EQ(d.entryFlags, DvData::kBudget);
        }
        if (e->value == 100) {
            EXPECT_EQ(book->GetString(d.memoId), u"特売の日");
        }
    }
    std::sort(serials.begin(), serials.end());
    // Serials go by date and time code: 4/2 code 5 gives 1 for both 100 and 200, 4/2 code 7 gives
    // 2, and 4/3 code 5 gives 3. Entries without a code, the budget and the balance adjustment get
    // 0.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {100, 1}, {200, 1}, {300, 2}, {400, 3}, {500, 0}, {3000, 0}, {9000, 0}};
    EXPECT_EQ(serials, expected);
    // The book's next serial continues from the highest one given, 3.
    EXPECT_EQ(book->GetViewSettings().receiptSerial, 3);
    book->Close();

    // Converted once: the next load changes nothing and copies nothing.
    auto again = Load();
    EXPECT_FALSE(again->OldFormat());
    again->Close();
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(dir.File(u"家計簿(ShiftJIS)(1).DVB"))));
}

TEST_F(OldBookTest, ASecondConversionGetsANumberedCopy) {
    MakeOldBook();
    const std::string oldBytes = test::ReadFileBytes(path);
    // A copy already exists under the plain name, so conversion must not overwrite it.
    ASSERT_TRUE(test::WriteFileBytes(dir.File(u"家計簿(ShiftJIS).DVB"), "earlier copy"));
    auto book = Load();
    book->Close();
    EXPECT_EQ(test::ReadFileBytes(dir.File(u"家計簿(ShiftJIS).DVB")), "earlier copy");
    // The new copy takes the first numbered name, (1).
    EXPECT_EQ(test::ReadFileBytes(dir.File(u"家計簿(ShiftJIS)(1).DVB")), oldBytes);
}

} // namespace
} // namespace zl
