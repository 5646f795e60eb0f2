// The item-name tree page driven through its controls on a real book with
// the shipped item tree: items added, named, used, locked, hidden, moved by
// the level buttons and by dropping, their data moved to another item, the
// refusals, and the tree file written and read back after the book reopens.
// Drops go through the model's drop entry point (dropMimeData) after a real
// press on the dragged row: an offscreen drag cannot be driven with QTest.
#include "ui/pages/ItemTreePage.h"

#include "tests/ui/FindControl.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/pages/ItemTreeModel.h"
#include "ui/widgets/ImageCollection.h"

#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;

// Ids in the master tree: 食費 is a category holding 食料品 and 米・パン, 日用品 is another category, 支出の部 is
// a system item and 給与 an income item.
constexpr std::int32_t kFood = 40001200;      // 食費 (a category)
constexpr std::int32_t kGroceries = 40001201; // 食料品
constexpr std::int32_t kBread = 40001202;     // 米・パン
constexpr std::int32_t kDaily = 40001300;     // 日用品
constexpr std::int32_t kExpense = 40000002;   // 支出の部
constexpr std::int32_t kSalary = 40001101;    // 給与 (income)
// Name of the tree file that the book writes beside itself in the temporary directory;
// ReadTreeFile reads it back.
constexpr char16_t kItemFile[] = u"dv品名ファイル.dvf";

class ItemTreePageTest : public ::testing::Test {
protected:
    // Each test gets a new book with the master tree and a shown page bound to it; Enter is called
    // after the page is exposed, and it leaves the first category chosen and open.
    void SetUp() override {
        path = dir.File(u"家計簿.dvb");
        book = std::make_unique<dzCARGO>();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
        page = std::make_unique<ItemTreePage>();
        page->SetBook(book.get());
        page->resize(1000, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->Enter();
    }
    void TearDown() override {
        // The page goes first so it no longer refers to the book when the book is closed.
        page.reset();
        if (book)
            book->Close();
    }

    TNode* Node(std::int32_t id) { return book->ItemTree().FindById(id); }
    TNode* Named(std::u16string_view name) { return book->ItemTree().FindByText(name); }
    QTreeView& View() { return *test::Control<QTreeView>(*page, "ItemTreeView"); }
    ItemTreeModel& Model() { return page->Model(); }

    // Picks a point 8 pixels inside the row's right edge on its vertical centre, so a press lands
    // on the text and not on the state icon at the row's left, which toggles hiding.
    QPoint TextPoint(const TNode* node) {
        page->SelectNode(node);
        const QRect row = View().visualRect(Model().IndexOf(node));
        return {row.right() - 8, row.center().y()};
    }
    // A left press on the row's text, with the keys held.
    void Press(const TNode* node, Qt::KeyboardModifiers keys = {}) {
        const QPoint at = TextPoint(node);
        QTest::mousePress(View().viewport(), Qt::LeftButton, keys, at);
        QTest::mouseRelease(View().viewport(), Qt::LeftButton, keys, at);
    }
    void Click(const char* button) {
        QTest::mouseClick(test::Control<QToolButton>(*page, button), Qt::LeftButton);
    }
    void Select(const TNode* node) {
        Press(node);
        // Fails the test at once if the press did not choose the node, so later steps act on a
        // known selection.
        ASSERT_EQ(page->SelectedNode(), node);
    }
    // What the view's drop of `dragged` on `target` hands to the model.
    bool DropOn(TNode* dragged, TNode* target, ItemDrop drop) {
        // The press carries the modifier the view uses to pick the drop mode: Shift for moving
        // data to another item, none for a move.
        Press(dragged, drop == ItemDrop::Reassign ? Qt::ShiftModifier : Qt::KeyboardModifiers{});
        std::unique_ptr<QMimeData> data(Model().mimeData({Model().IndexOf(dragged)}));
        const QModelIndex at = Model().IndexOf(target);
        // After drops at row + 1 under the target's parent, so the item follows the target; Under
        // drops on the target itself with row −1; Reassign is the same shape as a link action.
        switch (drop) {
        case ItemDrop::After:
            return Model().dropMimeData(data.get(), Qt::MoveAction, at.row() + 1, 0, at.parent());
        case ItemDrop::Under:
            return Model().dropMimeData(data.get(), Qt::MoveAction, -1, 0, at);
        case ItemDrop::Reassign:
            return Model().dropMimeData(data.get(), Qt::LinkAction, -1, 0, at);
        }
        return false;
    }
    // A new item below the category, named through the name edit.
    TNode* AddBelow(std::int32_t categoryId, const QString& name) {
        // ToolButton32 adds a child of the chosen category and chooses it, with the name edit
        // focused.
        Select(Node(categoryId));
        Click("ToolButton32");
        TNode* added = page->SelectedNode();
        EXPECT_EQ(added->Parent(), Node(categoryId));
        EXPECT_EQ(added->Text().Str(), u"新しい品名");
        QLineEdit* edit = test::Control<QLineEdit>(*page, "EditNodeName");
        EXPECT_TRUE(edit->hasFocus());
        edit->selectAll();
        // insert puts the whole name in at once, as an input method does, instead of typing key by
        // key; Return then commits it.
        edit->insert(name); // what an input method commits
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(QString::fromStdU16String(added->Text().Str()), name);
        return added;
    }
    void AddEntry(const TNode* item, PackedDate date, std::int32_t amount) {
        DvData body;
        body.date = date;
        body.itemId = item->id;
        body.accountId = book->Accounts().Accounts().front()->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        ASSERT_NE(book->Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    }
    double MonthTotal(std::int32_t itemId, PackedDate first, PackedDate last) {
        // Totals are summed for the period before the item's pair is read.
        book->Totals().SumPeriodTotals(first, last, true);
        return book->Totals().GetTotalPair(Node(itemId), false, false)[1];
    }
    void SaveAndReopen() {
        // The page is left and detached before the book closes, and attached and entered again on
        // the reopened book, so it never refers to a closed book; Open must return 1.
        page->Leave();
        ASSERT_TRUE(book->SaveBook(true));
        page->SetBook(nullptr);
        book->Close();
        book = std::make_unique<dzCARGO>();
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
        page->SetBook(book.get());
        page->Enter();
    }
    // The tree file as the library reads it.
    std::unique_ptr<Tree> ReadTreeFile() {
        // A separate Tree loaded from the file shows what was actually written, apart from the
        // book's tree in memory.
        auto tree = std::make_unique<Tree>();
        EXPECT_TRUE(tree->Load(MString(dir.File(kItemFile)), false));
        return tree;
    }

    test::TempDir dir;
    test::Responder responder;
    std::u16string path;
    std::unique_ptr<dzCARGO> book;
    std::unique_ptr<ItemTreePage> page;
};

TEST_F(ItemTreePageTest, FillShowsTheTreeAndItsFile) {
    // the first category of the first part is open and chosen
    EXPECT_EQ(page->SelectedNode()->Text().Str(), u"収入");
    EXPECT_TRUE(View().isExpanded(Model().IndexOf(Named(u"収入"))));
    EXPECT_EQ(test::Control<QLineEdit>(*page, "EditNodeName")->text(), QStringLiteral("収入"));
    EXPECT_FALSE(test::Control<QLineEdit>(*page, "EditNodeName")->isEnabled());
    EXPECT_TRUE(test::Control<QCheckBox>(*page, "ItemSysCheck")->isChecked());
    int listed = 0;
    // Counts every node below the root that is not marked run-time; the label's number is that
    // count less six.
    for (const TNode* n : NodesBelow(book->ItemTree().Root()))
        listed += (n->flagsB & NodeFlagB::kRunTime) == 0 ? 1 : 0;
    EXPECT_EQ(test::Control<QLabel>(*page, "NodeVolLabel")->text(),
              QStringLiteral("登録品名数：%1").arg(listed - 1 - 5));
    EXPECT_TRUE(test::Control<QLabel>(*page, "TreeNameLabel")
                    ->text()
                    .contains(QStringLiteral("品名ファイル.dvf")));
    EXPECT_TRUE(test::Control<QToolButton>(*page, "SpBtnSaveTreeFile")->isEnabled());
    // No tree file has been chosen, so there is nothing to clear.
    EXPECT_FALSE(test::Control<QPushButton>(*page, "BtnClearTreeFile")->isEnabled());
}

TEST_F(ItemTreePageTest, ItemAddedNamedUsedLockedAndHiddenAcrossReopen) {
    TNode* added = AddBelow(kFood, QStringLiteral("パスタ"));
    const std::int32_t id = added->id;
    EXPECT_TRUE(IsUserItem(*added));
    EXPECT_TRUE(added->IsPrivate());
    AddEntry(added, PackDate(2024, 5, 3), 480);

    // in use: it cannot be hidden
    Select(added);
    // The entry booked in May puts the item in use, so hiding is refused with this message and the
    // item stays shown.
    responder.Expect(MessageAnswer::Ok, u"使用中の品名のあるノードは非表示にできません。");
    Click("ToolButton39");
    EXPECT_FALSE(added->IsHidden());

    QCheckBox* lock = test::Control<QCheckBox>(*page, "CheckLock");
    ASSERT_TRUE(lock->isEnabled());
    ASSERT_TRUE(lock->isVisible());
    // The click lands 8 pixels from the left, on the check box itself, and it locks the item.
    QTest::mouseClick(lock, Qt::LeftButton, {}, {8, lock->height() / 2});
    EXPECT_TRUE(lock->isChecked());
    EXPECT_TRUE(added->IsLocked());

    // another item is hidden by its state icon, then shown again and hidden
    TNode* bread = Node(kBread);
    page->SelectNode(bread);
    const QRect row = View().visualRect(Model().IndexOf(bread));
    // A click 10 pixels from the row's left hits the state icon, which hides the item and switches
    // its icon to 7; ToolButton39 then toggles hiding off and on again.
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, {row.left() + 10, row.center().y()});
    EXPECT_TRUE((bread->state & NodeState::kHidden) != 0);
    EXPECT_EQ(ItemStateIcon(*bread), 7);
    Click("ToolButton39");
    EXPECT_FALSE(bread->IsHidden());
    Click("ToolButton39");
    EXPECT_TRUE(bread->IsHidden());

    // Name, lock, parent, hiding and the May total of 480 must all survive the save and reopen.
    SaveAndReopen();
    TNode* again = Node(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Text().Str(), u"パスタ");
    EXPECT_TRUE(again->IsLocked());
    EXPECT_EQ(again->Parent()->id, kFood);
    EXPECT_TRUE(Node(kBread)->IsHidden());
    EXPECT_EQ(MonthTotal(id, PackDate(2024, 5, 1), PackDate(2024, 5, 31)), 480);

    // the user's items live in the book's records, not in the shared tree file
    const std::unique_ptr<Tree> file = ReadTreeFile();
    EXPECT_EQ(file->FindById(id), nullptr);
    ASSERT_NE(file->FindById(kBread), nullptr);
}

TEST_F(ItemTreePageTest, RenameToAnotherItemsNameTellsWhereItIs) {
    TNode* added = AddBelow(kDaily, QStringLiteral("電池"));
    QLineEdit* edit = test::Control<QLineEdit>(*page, "EditNodeName");
    edit->selectAll();
    edit->insert(QStringLiteral("食料品"));
    // The clash is reported with the path of the item already carrying the name, and the rename is
    // not applied.
    responder.Expect(MessageAnswer::Ok, u"登録先：食費/食料品");
    QTest::mouseClick(test::Control<QPushButton>(*page, "ItemNameCngBtn"), Qt::LeftButton);
    EXPECT_EQ(added->Text().Str(), u"電池");
    // its own name again renames it without a word
    edit->selectAll();
    edit->insert(QStringLiteral("電池"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(added->Text().Str(), u"電池");
    // a private item keeps what its record holds
    EXPECT_EQ(edit->maxLength(), 20);
}

TEST_F(ItemTreePageTest, ItemMovedByDropAndLevelButtonsAcrossReopen) {
    TNode* added = AddBelow(kFood, QStringLiteral("ナッツ"));
    const std::int32_t id = added->id;
    AddEntry(added, PackDate(2024, 5, 3), 300);

    // dropped on the text of an item of another category: after it
    ASSERT_TRUE(DropOn(added, Node(40001302), ItemDrop::After));
    EXPECT_EQ(added->Parent()->id, kDaily);
    EXPECT_EQ(added->PrevSibling()->id, 40001302);
    EXPECT_EQ(page->SelectedNode(), added);

    // one level down: under the item before it; one level up again
    Click("ToolButton38");
    EXPECT_EQ(added->Parent()->id, 40001302);
    EXPECT_EQ(added->depth, 5);
    EXPECT_EQ(ItemImageIndex(*Node(40001302)), 12);
    Click("ToolButton37");
    EXPECT_EQ(added->Parent()->id, kDaily);
    EXPECT_EQ(ItemImageIndex(*Node(40001302)), 11);
    // ToolButton35 moves the item before its sibling and ToolButton36 back after it.
    Click("ToolButton35");
    EXPECT_EQ(added->NextSibling()->id, 40001302);
    Click("ToolButton36");
    EXPECT_EQ(added->PrevSibling()->id, 40001302);

    // dropped on an item with Ctrl's mode: under it
    Press(added, Qt::ControlModifier);
    std::unique_ptr<QMimeData> data(Model().mimeData({Model().IndexOf(added)}));
    ASSERT_TRUE(
        Model().dropMimeData(data.get(), Qt::MoveAction, -1, 0, Model().IndexOf(Node(40001306))));
    EXPECT_EQ(added->Parent()->id, 40001306);
    EXPECT_EQ(added->depth, 5);

    // an item of the shared tree, in use, goes to another category and a level down
    AddEntry(Node(kBread), PackDate(2024, 5, 4), 200);
    // A shared item that is in use can still move: after 40001303 and then a level down, under it.
    ASSERT_TRUE(DropOn(Node(kBread), Node(40001303), ItemDrop::After));
    Click("ToolButton38");
    EXPECT_EQ(Node(kBread)->Parent()->id, 40001303);

    SaveAndReopen();
    EXPECT_EQ(Node(id)->Parent()->id, 40001306);
    EXPECT_EQ(Node(id)->depth, 5);
    EXPECT_EQ(Node(kBread)->Parent()->id, 40001303);
    EXPECT_EQ(MonthTotal(id, PackDate(2024, 5, 1), PackDate(2024, 5, 31)), 300);
    EXPECT_EQ(MonthTotal(kBread, PackDate(2024, 5, 1), PackDate(2024, 5, 31)), 200);
    // Only the shared item's new place, under 40001303 under 日用品 at depth 5, is written to the
    // tree file.
    const std::unique_ptr<Tree> file = ReadTreeFile();
    const TNode* bread = file->FindById(kBread);
    ASSERT_NE(bread, nullptr);
    EXPECT_EQ(bread->Parent()->id, 40001303);
    EXPECT_EQ(bread->Parent()->Parent()->id, kDaily);
    EXPECT_EQ(bread->depth, 5);
    EXPECT_EQ(file->FindById(id), nullptr); // the user's item is the book's own
}

TEST_F(ItemTreePageTest, AllDataOfAnItemMoveToAnotherAcrossReopen) {
    TNode* pasta = AddBelow(kFood, QStringLiteral("パスタ"));
    const std::int32_t id = pasta->id;
    AddEntry(pasta, PackDate(2024, 5, 3), 1000);
    AddEntry(pasta, PackDate(2024, 5, 20), 500);
    AddEntry(pasta, PackDate(2024, 6, 2), 250);
    AddEntry(Node(kBread), PackDate(2024, 5, 10), 300);
    const PackedDate may1 = PackDate(2024, 5, 1), may31 = PackDate(2024, 5, 31);
    const PackedDate june1 = PackDate(2024, 6, 1), june30 = PackDate(2024, 6, 30);
    // by hand: May 1000 + 500 on パスタ and 300 on 米・パン; June 250 on パスタ
    EXPECT_EQ(MonthTotal(id, may1, may31), 1500);
    EXPECT_EQ(MonthTotal(kBread, may1, may31), 300);
    EXPECT_EQ(MonthTotal(kBread, june1, june30), 0);

    // the old name stays out of the memos (No)
    responder.Expect(MessageAnswer::No,
                     u"[パスタ] として記帳したデータを全て [米・パン] に付け替えます。");
    ASSERT_TRUE(DropOn(pasta, Node(kBread), ItemDrop::Reassign));
    EXPECT_EQ(pasta->Parent()->id, kFood); // not moved in the tree
    EXPECT_EQ(MonthTotal(id, may1, may31), 0);
    // After the move, May on 米・パン is 300 + 1500 = 1800, June is 0 + 250 = 250, and パスタ has 0.
    EXPECT_EQ(MonthTotal(kBread, may1, may31), 1800);
    EXPECT_EQ(MonthTotal(kBread, june1, june30), 250);

    SaveAndReopen();
    EXPECT_EQ(MonthTotal(id, may1, may31), 0);
    EXPECT_EQ(MonthTotal(kBread, may1, may31), 1800);
    EXPECT_EQ(MonthTotal(kBread, june1, june30), 250);
    // now unused, the item can go
    Select(Node(id));
    // ToolButton33 deletes the chosen item; it now succeeds because no entry uses it any more.
    Click("ToolButton33");
    EXPECT_EQ(Node(id), nullptr);
    SaveAndReopen();
    EXPECT_EQ(Node(id), nullptr);
    EXPECT_EQ(ReadTreeFile()->FindById(id), nullptr);
}

struct DeleteRefusal {
    const char* name;
    // With an id of 0 the test makes a new user item and locks it instead of looking one up.
    std::int32_t id; // 0: a new item of the user's, locked
    std::u16string message;
};

class ItemTreeDeleteTest : public ItemTreePageTest,
                           public ::testing::WithParamInterface<DeleteRefusal> {};

TEST_P(ItemTreeDeleteTest, RefusedWithTheReason) {
    TNode* node = GetParam().id != 0 ? Node(GetParam().id) : AddBelow(kFood, QStringLiteral("鍵"));
    if (GetParam().id == 0)
        test::Control<QCheckBox>(*page, "CheckLock")->click();
    Select(node);
    responder.Expect(MessageAnswer::Ok, GetParam().message);
    Click("ToolButton33");
    // The node must still be in the book's tree after the refused delete.
    EXPECT_EQ(book->ItemTree().Contains(node), node);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ItemTreeDeleteTest,
    ::testing::Values(
        DeleteRefusal{"SystemItem", kExpense, u"この品名はシステムで予約されています。"},
        DeleteRefusal{"DefaultItem", kGroceries, u"削除できるのはユーザー登録品名だけです。"},
        DeleteRefusal{"LockedUserItem", 0, u"この品名はロックされています。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreePageTest, UserItemWithChildOrInUseIsKept) {
    TNode* parent = AddBelow(kFood, QStringLiteral("親"));
    Select(parent);
    Click("ToolButton32");
    TNode* child = page->SelectedNode();
    Select(parent);
    // The first refusal is for the child alone; once the child is used, the delete is refused with
    // the message for items in use or locked.
    responder.Expect(MessageAnswer::Ok, u"子ノード品名があります。");
    Click("ToolButton33");
    AddEntry(child, PackDate(2024, 5, 1), 100);
    responder.Expect(MessageAnswer::Ok,
                     u"この品名または子ノード品名が使用中かロックされています。");
    Click("ToolButton33");
    EXPECT_EQ(book->ItemTree().Contains(parent), parent);
}

TEST_F(ItemTreePageTest, DropsRefusedWhileDragging) {
    TNode* groceries = Node(kGroceries);
    TNode* salary = Node(kSalary);
    struct Case {
        const char* what;
        const TNode* target;
        const TNode* dragged;
        ItemDrop drop;
        bool refused;
    };
    // 米・パン is hidden first so that one case moves data to a hidden item.
    Node(kBread)->Hide();
    const Case cases[] = {
        {"on an item of its kind", Node(kBread), groceries, ItemDrop::After, false},
        {"on the expense part", Node(kExpense), groceries, ItemDrop::Under, true},
        {"on an income item", salary, groceries, ItemDrop::After, true},
        {"a category under an item", groceries, Node(kDaily), ItemDrop::Under, false},
        {"a system item", groceries, Node(kExpense), ItemDrop::After, true},
        {"data to a hidden item", Node(kBread), groceries, ItemDrop::Reassign, true},
        {"data to a shown item", Node(40001203), groceries, ItemDrop::Reassign, false},
    };
    // ItemDropRefused is checked directly with the target first and the dragged node second,
    // without a drag.
    for (const Case& c : cases)
        EXPECT_EQ(ItemDropRefused(*c.target, *c.dragged, c.drop), c.refused) << c.what;

    // the view's own drop on a descendant is told and moves nothing
    responder.Expect(MessageAnswer::Ok, u"は移動しようとしている[食費]の子ノードです。");
    // Drop takes the target first: dragging 食費 after its own child 食料品 is refused with the
    // message, and the tree is unchanged.
    EXPECT_FALSE(Model().Drop(groceries, Node(kFood), ItemDrop::After));
    EXPECT_EQ(groceries->Parent()->id, kFood);
}

TEST_F(ItemTreePageTest, ItemAddedAfterTheChosenOneInItsGroup) {
    Select(Node(kGroceries));
    // ToolButton31 adds a sibling right after the chosen item and chooses it, with the name edit
    // focused.
    Click("ToolButton31");
    TNode* added = page->SelectedNode();
    ASSERT_NE(added, Node(kGroceries));
    EXPECT_EQ(added->PrevSibling()->id, kGroceries);
    EXPECT_EQ(added->NextSibling()->id, kBread);
    EXPECT_EQ(added->Text().Str(), u"新しい品名");
    EXPECT_TRUE(added->IsPrivate());
    EXPECT_TRUE(test::Control<QLineEdit>(*page, "EditNodeName")->hasFocus());
    // the count follows the add and the delete at once
    QLabel* count = test::Control<QLabel>(*page, "NodeVolLabel");
    // The count is the number after the full-width colon in the label.
    const int before = count->text().section(u'：', 1).toInt();
    Click("ToolButton31");
    EXPECT_EQ(count->text(), QStringLiteral("登録品名数：%1").arg(before + 1));
    Click("ToolButton33");
    EXPECT_EQ(count->text(), QStringLiteral("登録品名数：%1").arg(before));
    // nothing is added beside a system item
    Select(Node(kExpense));
    const TNode* next = Node(kExpense)->NextSibling();
    const TNode* first = Node(kExpense)->FirstChild();
    Click("ToolButton31");
    Click("ToolButton32");
    EXPECT_EQ(page->SelectedNode(), Node(kExpense));
    EXPECT_EQ(Node(kExpense)->NextSibling(), next);
    EXPECT_EQ(Node(kExpense)->FirstChild(), first);
    EXPECT_NE(Node(kExpense)->LastChild()->Text().Str(), u"新しい品名");
}

TEST_F(ItemTreePageTest, PicturesFollowTheItem) {
    TNode* added = AddBelow(kFood, QStringLiteral("親"));
    Select(added);
    Click("ToolButton32");
    TNode* child = page->SelectedNode();
    Select(Node(kDaily));
    // Hides 日用品 so the last two cases cover a hidden category and an item below it.
    Click("ToolButton39");
    struct Case {
        const char* what;
        const TNode* node;
        int image;
        int stateIcon;
    };
    const Case cases[] = {
        {"the top", book->ItemTree().FirstTopNode(), 10, 0},
        {"a category", Node(kFood), 10, 8},
        {"a default item", Node(kGroceries), 11, 8},
        {"a user item with a child", added, 14, 8},
        {"a user item", child, 13, 8},
        {"a hidden category", Node(kDaily), 10, 7},
        {"below a hidden category", Node(40001301), 11, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemImageIndex(*c.node), c.image) << c.what;
        EXPECT_EQ(ItemStateIcon(*c.node), c.stateIcon) << c.what;
    }
}

// A picture drawn for its name leaves some side of its square clear; the
// letter tile an image without a picture falls back to fills every side.
bool LetterTile(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    // Samples the middle of each of the four edges; one transparent pixel among them means a drawn
    // picture.
    const int w = image.width(), h = image.height();
    for (const QPoint at :
         {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
        if (qAlpha(image.pixel(at)) == 0)
            return false;
    return true;
}

TEST_F(ItemTreePageTest, ToolBarAndNodesShowPicturesNotLetters) {
    std::vector<QImage> seen;
    for (const char* name : {"SpBtnSaveTreeFile", "ToolButton31", "ToolButton32", "ToolButton33",
                             "ToolButton35", "ToolButton36", "ToolButton37", "ToolButton38"}) {
        const QPixmap pixmap = test::Control<QToolButton>(*page, name)->icon().pixmap(16, 16);
        EXPECT_FALSE(LetterTile(pixmap)) << name;
        const QImage image = pixmap.toImage();
        // Each button's image must differ from those of the buttons checked before it.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), image), 0) << name << " looks like another";
        seen.push_back(image);
    }
    const ImageList& nodes = TImageForm::Instance().List(ImageListId::MainImgListCtrl);
    for (const int image : {10, 11, 12, 13, 14, 15})
        EXPECT_FALSE(LetterTile(nodes.Pixmap(image))) << "node picture " << image;
}

TEST_F(ItemTreePageTest, WindowCommandsAndChangesFromElsewhere) {
    TNode* added = AddBelow(kFood, QStringLiteral("試し"));
    const std::int32_t id = added->id;
    // Edit command state for a newly added last child: it can be removed and moved up, but not
    // moved down.
    EditCommandState state = page->EditState();
    EXPECT_TRUE(state.remove);
    EXPECT_TRUE(state.moveUp);
    EXPECT_FALSE(state.moveDown);
    page->MoveUpCommand();
    EXPECT_EQ(added->NextSibling()->id, 40001211);
    EXPECT_TRUE(page->EditState().moveDown);
    page->RemoveCommand();
    EXPECT_EQ(Node(id), nullptr);
    // Removing it chooses a default item, which cannot be removed.
    EXPECT_FALSE(page->EditState().remove); // a default item is chosen now

    // an item made by another part of the program while the page is shown
    TNode* other = nullptr;
    {
        // The item is added, stored and flagged as a change inside a change scope, as other parts
        // of the program do; the model is checked only after the scope has ended.
        const dzCARGO::ChangeScope scope(*book);
        other = book->ItemTree().AddNewChild(Node(kDaily), u"他から");
        book->ItemNames().StoreItemRecord(other);
        book->PendingChange().itemsChanged = true;
    }
    const QModelIndex shown = Model().IndexOf(other);
    ASSERT_TRUE(shown.isValid());
    // The new item must be found at the same row when its index is rebuilt from 日用品's index.
    EXPECT_EQ(Model().NodeAt(Model().index(shown.row(), 0, Model().IndexOf(Node(kDaily)))), other);
}

TEST_F(ItemTreePageTest, LeavingRebuildsTheCategoriesOtherPagesShow) {
    const auto shown = [&](std::int32_t id) {
        const std::vector<TNode*>& list = book->ItemNames().Categories();
        return std::find(list.begin(), list.end(), Node(id)) != list.end();
    };
    // The category list is built first so that 日用品 is known to be in it before it is hidden.
    book->ItemNames().BuildCategoryArray();
    ASSERT_TRUE(shown(kDaily));
    struct Listener : BookListener {
        int itemNotices = 0;
        // Adds 1 for each change notice that carries item changes.
        void BookChanged(const BookChange& change) override { itemNotices += change.itemsChanged; }
    } listener;
    book->AddListener(&listener);
    Select(Node(kDaily));
    Click("ToolButton39");
    // The list is rebuilt on leaving the page, not when the item is hidden.
    page->Leave();
    EXPECT_FALSE(shown(kDaily));
    EXPECT_GE(listener.itemNotices, 1);
    book->RemoveListener(&listener);
}

TEST_F(ItemTreePageTest, TreeFileThatCannotBeWrittenIsToldAndTheTreeKept) {
    // The move makes the tree in memory differ from the file, with 米・パン under 日用品.
    ASSERT_TRUE(DropOn(Node(kBread), Node(40001301), ItemDrop::After));
    // the save's temporary file cannot be made
    const std::filesystem::path blocker =
        std::filesystem::path(dir.File(kItemFile)).concat(".saving");
    std::filesystem::create_directory(blocker);
    responder.Expect(MessageAnswer::Ok, u"品名ファイルを保存できませんでした。");
    Click("SpBtnSaveTreeFile");
    EXPECT_EQ(Node(kBread)->Parent()->id, kDaily);
    // The failed save keeps the move in memory while the file still has the old parent, 食費.
    EXPECT_EQ(ReadTreeFile()->FindById(kBread)->Parent()->id, kFood);

    std::filesystem::remove(blocker);
    Click("SpBtnSaveTreeFile");
    EXPECT_EQ(ReadTreeFile()->FindById(kBread)->Parent()->id, kDaily);
}

TEST_F(ItemTreePageTest, TreeFileHeldByAnotherIsNotWritten) {
    page->Leave();
    page->SetBook(nullptr);
    book->Close();
    // another run holds the file for writing: this book's tree only reads it
    Tree other;
    ASSERT_TRUE(other.Load(MString(dir.File(kItemFile)), false));
    book = std::make_unique<dzCARGO>();
    ASSERT_EQ(book->Open(MString(path)), 1);
    ASSERT_TRUE(book->LoadBook());
    ASSERT_TRUE(book->ItemTree().HeldFileReadOnly());
    page->SetBook(book.get());
    page->Enter();
    EXPECT_FALSE(test::Control<QToolButton>(*page, "SpBtnSaveTreeFile")->isEnabled());
    EXPECT_TRUE(
        test::Control<QLabel>(*page, "TreeNameLabel")
            ->text()
            .contains(QStringLiteral("※書込禁止(他のユーザーが使用中のため更新できません)")));
}

TEST_F(ItemTreePageTest, ChoosingTheTreeFile) {
    // The replacement dialog takes its answers in order from this queue and checks the dialog's
    // title each time; the previous presenter is restored at the end.
    std::deque<std::optional<std::u16string>> answers;
    const FileDialogPresenter previous =
        SetFileDialogPresenter([&](QWidget*, const FileDialogRequest& request) {
            EXPECT_EQ(request.title, u"品名ファイルの選択");
            std::optional<std::u16string> answer = answers.front();
            answers.pop_front();
            return answer;
        });
    // a file that is no tree file is refused by its load; the book keeps its own
    const std::u16string notTree = dir.File(u"壊れた.dvf");
    ASSERT_TRUE(test::WriteFileBytes(notTree, "not an item tree"));
    answers.push_back(notTree);
    responder.Expect(MessageAnswer::Ok, u"ファイルが破壊されています");
    QTest::mouseClick(test::Control<QPushButton>(*page, "BtnSelectTreeFile"), Qt::LeftButton);
    // The broken file's load fails, so the book keeps no chosen tree-file path.
    EXPECT_FALSE(book->GetItemFilePath().has_value());

    const std::u16string other = dir.File(u"別の品名.dvf");
    // A valid tree file to choose is written by the book's own tree.
    ASSERT_TRUE(book->ItemTree().WriteFile(MString(other)));
    answers.push_back(other);
    responder.Expect(MessageAnswer::Yes, u"次回からこの品名ファイルを使用しますか？");
    QTest::mouseClick(test::Control<QPushButton>(*page, "BtnSelectTreeFile"), Qt::LeftButton);
    EXPECT_EQ(book->GetItemFilePath(), other);
    // Choosing and answering Yes only records the path; the tree in use stays the one beside the
    // book until the next open.
    EXPECT_EQ(book->ItemTree().Path().Str(), dir.File(kItemFile)); // used from the next open
    ASSERT_TRUE(test::Control<QPushButton>(*page, "BtnClearTreeFile")->isEnabled());

    responder.Expect(MessageAnswer::Ok, u"品名ファイル指定を解除しました。");
    QTest::mouseClick(test::Control<QPushButton>(*page, "BtnClearTreeFile"), Qt::LeftButton);
    EXPECT_FALSE(book->GetItemFilePath().has_value());
    EXPECT_FALSE(test::Control<QPushButton>(*page, "BtnClearTreeFile")->isEnabled());
    SetFileDialogPresenter(previous);
}

TEST_F(ItemTreePageTest, Screenshot) {
    TNode* added = AddBelow(kFood, QStringLiteral("パスタ"));
    AddEntry(added, PackDate(2024, 5, 3), 480);
    Node(kBread)->Hide();
    page->SelectNode(added);
    // The short wait lets pending layout and painting run before the page is grabbed.
    QTest::qWait(30);
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/item-tree.png")));
}

} // namespace
} // namespace zl
