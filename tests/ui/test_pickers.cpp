/*
 * Drives the item search, the item picker, the price dialog, the shop list and the shop, account
 * and tag picker with simulated keys, clicks and input-method commits, then checks what each
 * dialog shows and what it leaves in the book. Every test starts from SetUp, which builds a fresh
 * book on the master item tree, adds a category holding five items, finds an income item and
 * clears the shop and tag records a new book has; TearDown closes and deletes that book. Modal
 * dialogs opened by a click are driven through OnNextDialog. Message boxes and line prompts are
 * answered by the responder members, which must be primed before the click that raises them.
 */
#include "lib/LineInput.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/ShopManagement.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/EntryChoosers.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/dialogs/EntryPickers.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/dialogs/ItemSearchDialog.h"
#include "ui/dialogs/PriceDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/dialogs/ShopListDialog.h"
#include "ui/pages/InputPanel.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::Utf8;

// The open book on the master item tree, made on 2024-05-01, with a few
// items of our own in a category of its own.
class PickersTest : public ::testing::Test {
protected:
    // Holds the master tree and the book file for the duration of one test.
    test::TempDir dir;
    // Answers message boxes; a test calls Expect with the answer, and sometimes the text, before
    // the click that raises the box.
    test::Responder responder;
    // Answers single-line text prompts, such as a new shop or tag name, with the text given to
    // ExpectAnswer.
    test::LineInputResponder lineInput;
    // Fixes today's date, so the shop list's periods and its "after today" exclusion give the same
    // sums on every run.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // Made in SetUp, closed in TearDown and then released by DeleteCurrentBook, so no test may
    // keep it past its own end.
    dzCARGO* book = nullptr;
    TNode* category = nullptr;
    TNode* milk = nullptr;
    TNode* milkTea = nullptr;
    TNode* bread = nullptr;
    TNode* drinks = nullptr; // an item with items of its own
    TNode* juice = nullptr;
    TNode* refund = nullptr; // an income item

    // Each ASSERT here ends SetUp at once, so a missing master tree or an empty account list stops
    // the test before any member is used half-built.
    void SetUp() override {
        book = MakeCurrentBook();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"book.dvb"))));
        Tree& tree = book->ItemTree();
        TNode* firstCategory = nullptr;
        // Walks depth 3 from its start and takes the first node of kind 0 that is neither
        // protected nor hidden; the new category is placed after it.
        for (TNode* n = tree.IterateAtDepth(3, true); n != nullptr;
             n = tree.IterateAtDepth(3, false))
            if (n->Kind() == 0 && (n->flagsA & NodeFlagA::kProtected) == 0 && !n->IsHidden()) {
                firstCategory = n;
                break;
            }
        ASSERT_NE(firstCategory, nullptr);
        category = tree.InsertNewAfter(firstCategory, u"テスト費");
        ASSERT_NE(category, nullptr);
        // Items are added in this order, so the category lists milk, milk tea, bread and drinks,
        // with juice under drinks.
        milk = Store(tree.AddNewChild(category, u"ミルク"));
        milkTea = Store(tree.AddNewChild(category, u"ロイヤルミルクティー"));
        bread = Store(tree.AddNewChild(category, u"パン"));
        drinks = Store(tree.AddNewChild(category, u"飲み物"));
        juice = Store(tree.AddNewChild(drinks, u"ジュース"));
        // The category record is stored after its children exist, and the category array is
        // rebuilt so the pickers' category list includes it.
        book->ItemNames().StoreItemRecord(category);
        book->ItemNames().BuildCategoryArray();
        // Takes the first pickable node at depth 4 or deeper whose kind is 1; the loop condition
        // stops the walk as soon as one is found.
        for (TNode* n = tree.Iterate(true); n != nullptr && refund == nullptr;
             n = tree.Iterate(false))
            if (n->depth >= 4 && n->Kind() == 1 && IsPickable(n))
                refund = n;
        ASSERT_NE(refund, nullptr);
        // Entry books every row on the first account, so at least one account must exist.
        ASSERT_GE(book->Accounts().BuildAccountLists(), 1);
        // The shop groups and tags a new book comes with are not ours.
        for (const std::int32_t kind : {RecordKind::Shop, RecordKind::Tag})
            for (M_TAG* record : book->RecordsWithKey(kind))
                book->DeleteRecord(record);
        // The named arrays are rebuilt after the deletions, so the pickers start with no shops,
        // groups or tags.
        book->Shops().BuildNamedArray(RecordKind::Shop);
        book->Shops().BuildNamedArray(RecordKind::Tag);
    }
    void TearDown() override {
        book->Close();
        DeleteCurrentBook();
    }

    // Writes the record for a freshly added node and passes the node through, so SetUp can add and
    // store in one expression.
    TNode* Store(TNode* node) {
        EXPECT_NE(node, nullptr);
        book->ItemNames().StoreItemRecord(node);
        return node;
    }
    // Uses the same test as the category search: not hidden and not protected.
    static bool IsPickable(const TNode* n) {
        return !n->IsHidden() && (n->flagsA & NodeFlagA::kProtected) == 0;
    }
    // Books one user-made entry on the first account; tax is the included tax, so an amount of
    // 1080 with a tax of 80 is 1000 before tax.
    M_TAG* Entry(TNode* item, PackedDate date, std::int32_t amount, std::int32_t shop,
                 std::int32_t tax = 0, std::int32_t quantity = 1) {
        DvData body;
        body.date = date;
        body.itemId = item->id;
        body.shopId = shop;
        body.accountId = book->Accounts().Accounts().front()->id;
        body.entryFlags = DvData::kByUser;
        body.amount = amount;
        body.includedTax = tax;
        body.quantity = quantity;
        M_TAG* entry = book->Ledger().AddEntry(item, body, u"", true);
        EXPECT_NE(entry, nullptr);
        return entry;
    }
    // Rebuilds the shop array after each creation so that a picker or list opened later sees the
    // new shop in its group.
    M_TAG* Shop(std::u16string_view name, std::int16_t group = 0) {
        M_TAG* shop = book->Shops().CreateShopOrTag(RecordKind::Shop, name);
        EXPECT_NE(shop, nullptr);
        SetShopGroup(*book, shop, group);
        book->Shops().BuildShopArray();
        return shop;
    }
    // A group is a shop record of the group kind; GroupNumber gives the number that Shop expects
    // as its group argument.
    M_TAG* Group(std::u16string_view name) {
        M_TAG* group = book->Shops().CreateShopOrTag(BookShops::kShopGroupKind, name);
        book->Shops().BuildShopArray();
        return group;
    }
    static std::int16_t GroupNumber(M_TAG* record) { return GroupNumberOf(ReadFullBody(record)); }

    // Clears the edit first with select-all and Delete, so the typed text replaces what was there
    // rather than being appended to it.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(edit, text);
            return;
        }
        // Japanese text arrives as the input method commits it.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
    }
    // Clicks the centre of the cell's visual rectangle on the viewport; the row and column are
    // model indexes, so the cell must be scrolled into view.
    static void ClickCell(Grid& grid, int col, int row, bool twice = false) {
        const QRect cell = grid.visualRect(grid.model()->index(row, col));
        if (twice)
            QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        else
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Starts below the fixed rows, so header rows never appear in the texts.
    static std::vector<std::string> Column(const Grid& grid, int col) {
        std::vector<std::string> texts;
        for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
            texts.push_back(grid.Text(col, row).toStdString());
        return texts;
    }
    static std::vector<std::string> Rows(const QListWidget& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.count(); ++i)
            texts.push_back(list.item(i)->text().toStdString());
        return texts;
    }
    // Saves a picture of the widget beside the test executable, named after the given name, for
    // eyeballing layouts; no test checks it.
    static void Shoot(QWidget& widget, const char* name) {
        widget.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                           QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    // Runs `step` on the modal dialog the next click opens.
    static void OnNextDialog(std::function<void(QWidget*)> step) {
        // The zero-delay timer fires inside the event loop that the modal dialog runs, so the step
        // runs while the click that opened the dialog is still blocked; the step must close the
        // dialog, or that click never returns. An ASSERT failing in the step leaves only the
        // lambda.
        QTimer::singleShot(0, [step = std::move(step)] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            step(dialog);
        });
    }
};

// ---------------------------------------------------------------- the item search

TEST_F(PickersTest, HalfAndFullWidthKanaFindTheSameItems) {
    TSearchResultForm form(*book, MString(u""), nullptr, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Half-width katakana is typed first and the results are kept; the full-width spelling must
    // then give exactly the same list, in the same order.
    Type(test::Control<QLineEdit>(form, "NewGoods"), QStringLiteral("ﾐﾙｸ"));
    const std::vector<TNode*> halfWidth = form.Results();
    Type(test::Control<QLineEdit>(form, "NewGoods"), QStringLiteral("ミルク"));
    EXPECT_EQ(form.Results(), halfWidth);
    EXPECT_NE(std::find(halfWidth.begin(), halfWidth.end(), milk), halfWidth.end());
    EXPECT_NE(std::find(halfWidth.begin(), halfWidth.end(), milkTea), halfWidth.end());
    EXPECT_EQ(std::find(halfWidth.begin(), halfWidth.end(), bread), halfWidth.end());
    // The row shows its number, the name and the place.
    const int row = static_cast<int>(std::find(halfWidth.begin(), halfWidth.end(), milkTea) -
                                     halfWidth.begin()) +
                    1;
    // Grid rows count the results from 1, so a result at index 2 sits in row 3, and its first cell
    // reads "3" followed by two spaces.
    EXPECT_EQ(test::Control<Grid>(form, "Grid")->Text(0, row),
              QString::number(row) + QStringLiteral("  "));
    EXPECT_EQ(test::Control<Grid>(form, "Grid")->Text(2, row), QStringLiteral("テスト費"));
    EXPECT_EQ(test::Control<QLabel>(form, "LblResult")->text(),
              QStringLiteral(" 検索結果(ミルク) から選択"));
    Shoot(form, "item-search");
}

TEST_F(PickersTest, WordsSeparatedByAnIdeographicSpaceFindEither) {
    // The two words are joined by an ideographic space, and an item matching either word is found;
    // milk matches neither word, so it is left out.
    TSearchResultForm form(*book, MString(u"ロイヤルミルクティー　パン"), nullptr, false);
    const std::vector<TNode*>& found = form.Results();
    EXPECT_NE(std::find(found.begin(), found.end(), milkTea), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), bread), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), milk), found.end());
}

TEST_F(PickersTest, AnExactNameSelectsItsRowAndOffersNoRegistration) {
    TSearchResultForm form(*book, MString(u"ミルク"), nullptr, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // An exact name match moves the grid's current row onto that item, so Select is enabled and
    // registering the name again is refused.
    EXPECT_EQ(test::Control<Grid>(form, "Grid")->Text(1, test::Control<Grid>(form, "Grid")->Row()),
              QStringLiteral("ミルク"));
    EXPECT_TRUE(test::Control<QPushButton>(form, "BtnSelect")->isEnabled());
    EXPECT_FALSE(test::Control<QPushButton>(form, "BtnAddNew")->isEnabled());
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnSelect"), Qt::LeftButton);
    EXPECT_EQ(form.Result(), milk);
}

// Ok takes the selected row, so it is enabled whenever the selected row
// holds an item: a search with one result, or the row the keys moved to;
// the typed name can still be registered.
TEST_F(PickersTest, OkAgreesWithTheSelectedRow) {
    struct Search {
        const char16_t* typed;
        int downs; // Down keys in the grid before Ok
    };
    // The first query matches one item, and the second matches several, checked with no Down key
    // and with one; the Down key count is also the index of the result that Ok must return.
    for (const Search& search :
         {Search{u"ロイヤルミルクテ", 0}, Search{u"ミル", 0}, Search{u"ミル", 1}}) {
        SCOPED_TRACE(Utf8(search.typed));
        TSearchResultForm form(*book, MString(u""), nullptr, false);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Type(test::Control<QLineEdit>(form, "NewGoods"), QString::fromUtf16(search.typed));
        // Ensures the result that Ok should return exists before the Down keys are pressed.
        ASSERT_GT(form.Results().size(), static_cast<std::size_t>(search.downs));
        auto* grid = test::Control<Grid>(form, "Grid");
        auto* ok = test::Control<QPushButton>(form, "BtnSelect");
        EXPECT_EQ(grid->Row(), 1);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(test::Control<QPushButton>(form, "BtnCngPos")->isEnabled());
        grid->setFocus();
        for (int n = 0; n < search.downs; ++n)
            QTest::keyClick(grid, Qt::Key_Down);
        // Each Down moves one row from row 1, so row 1 plus the number of Downs is the row that Ok
        // takes.
        ASSERT_EQ(grid->Row(), 1 + search.downs);
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(form.Result(), form.Results()[static_cast<std::size_t>(search.downs)]);
    }
}

TEST_F(PickersTest, NothingFoundShowsOneRowAndAsksForAPlace) {
    TSearchResultForm form(*book, MString(u""), nullptr, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Type(test::Control<QLineEdit>(form, "NewGoods"), QStringLiteral("ｚｚｑ"));
    // With no match the grid still holds one row: a placeholder text in the name column, which
    // Select must not take.
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 1),
              std::vector<std::string>{Utf8(u"検索結果無")});
    EXPECT_FALSE(test::Control<QPushButton>(form, "BtnSelect")->isEnabled());
    EXPECT_TRUE(test::Control<QPushButton>(form, "BtnCngPos")->isEnabled());
    EXPECT_FALSE(test::Control<QPushButton>(form, "BtnAddNew")->isEnabled());
    EXPECT_EQ(test::Control<QLabel>(form, "PosLabel")->text(),
              QStringLiteral("品名を登録する場合は、右のボタンで登録場所を選択してください。"));
}

TEST_F(PickersTest, ANewNameIsRegisteredAfterTheCurrentItem) {
    // Passing milk and true asks for a new name to be registered after milk, which the place label
    // then reports.
    TSearchResultForm form(*book, MString(u""), milk, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Type(test::Control<QLineEdit>(form, "NewGoods"), QStringLiteral("豆乳"));
    EXPECT_EQ(test::Control<QLabel>(form, "PosLabel")->text(),
              QStringLiteral("テスト費/ミルク の次に登録します。"));
    ASSERT_TRUE(test::Control<QPushButton>(form, "BtnAddNew")->isEnabled());
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnAddNew"), Qt::LeftButton);
    TNode* added = form.Result();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Text().View(), u"豆乳");
    // The new node follows milk directly and is marked private.
    EXPECT_EQ(added->PrevSibling(), milk);
    EXPECT_TRUE(added->IsPrivate());
}

TEST_F(PickersTest, AHiddenItemChosenIsShownAgain) {
    bread->Hide();
    TSearchResultForm form(*book, MString(u"パン"), nullptr, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Choosing a hidden item first shows a notice that its hidden setting is cleared; after Ok the
    // item is visible again.
    responder.Expect(MessageAnswer::Ok, u"「非表示設定」を解除します。");
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnSelect"), Qt::LeftButton);
    EXPECT_EQ(form.Result(), bread);
    EXPECT_FALSE(bread->IsHidden());
}

// ---------------------------------------------------------------- the item picker

TEST_F(PickersTest, ThePickerOpensAtTheCurrentItemAndLeftClosesItsParent) {
    QLineEdit target(QStringLiteral("前の品名"));
    // The target edit is changed while browsing and restored on Cancel, so it starts with a
    // distinct text to check against.
    TSelGoodsForm form(*book, juice, &target);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(test::Control<QComboBox>(form, "ItemsComboBox")->currentText(),
              QStringLiteral("テスト費"));
    EXPECT_EQ(form.Chosen(), juice);
    EXPECT_EQ(target.text(), QStringLiteral("ジュース"));
    // The picker opens on juice's category, with drinks open, so juice appears as the fifth row.
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 0),
              (std::vector<std::string>{Utf8(u"ミルク"), Utf8(u"ロイヤルミルクティー"),
                                        Utf8(u"パン"), Utf8(u"飲み物"), Utf8(u"ジュース")}));
    Shoot(form, "item-picker");
    test::Control<Grid>(form, "Grid")->setFocus();
    // Left on a child selects its parent and closes it, dropping juice's row; Right on the parent
    // opens it again.
    QTest::keyClick(test::Control<Grid>(form, "Grid"), Qt::Key_Left);
    EXPECT_EQ(form.Chosen(), drinks);
    EXPECT_FALSE(drinks->IsOpen());
    EXPECT_EQ(test::Control<Grid>(form, "Grid")->RowCount(), 4);
    QTest::keyClick(test::Control<Grid>(form, "Grid"), Qt::Key_Right);
    EXPECT_TRUE(drinks->IsOpen());
    EXPECT_EQ(test::Control<Grid>(form, "Grid")->RowCount(), 5);
    // Cancel gives the edit its text back.
    QTest::mouseClick(test::Control<QPushButton>(form, "CancelBtn"), Qt::LeftButton);
    EXPECT_EQ(form.Result(), nullptr);
    EXPECT_EQ(target.text(), QStringLiteral("前の品名"));
}

TEST_F(PickersTest, AClickOnAnItemWithItemsOpensItAndOkTakesTheChoice) {
    // With no current item and no target edit the search button is hidden.
    TSelGoodsForm form(*book, nullptr, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(test::Control<QPushButton>(form, "BtnSearch")->isVisible());
    const int index =
        test::Control<QComboBox>(form, "ItemsComboBox")->findText(QStringLiteral("テスト費"));
    ASSERT_GE(index, 0);
    test::Control<QComboBox>(form, "ItemsComboBox")->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to make the picker load the category.
    emit test::Control<QComboBox>(form, "ItemsComboBox")->activated(index);
    EXPECT_EQ(form.Chosen(), category);
    EXPECT_EQ(form.Highlight(), TSelGoodsForm::kHighlightIdle);
    // In the list milk, milk tea, bread and drinks, row 3 is drinks; clicking it chooses and opens
    // it, which puts juice at row 4.
    ClickCell(*test::Control<Grid>(form, "Grid"), 0, 3);
    EXPECT_EQ(form.Chosen(), drinks);
    EXPECT_TRUE(drinks->IsOpen());
    EXPECT_EQ(form.Highlight(), TSelGoodsForm::kHighlightInUse);
    ClickCell(*test::Control<Grid>(form, "Grid"), 0, 4);
    QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
    EXPECT_EQ(form.Result(), juice);
    EXPECT_EQ(test::Control<QLineEdit>(form, "EditGoods")->text(), QStringLiteral("ジュース"));
}

// ---------------------------------------------------------------- the price dialog

TEST_F(PickersTest, ThePriceSplitsTheAmountAndStoresThePriceWithTax) {
    // price is the figure shown before tax, which is amount minus tax, and stored is the new price
    // plus the new tax; for example, 1080 and 80 show 1000, then 2000 and 160 store 2160.
    struct Case {
        std::int32_t amount, tax, quantity;
        const char* price;
        const char* newPrice;
        const char* newTax;
        std::int32_t stored;
    };
    // 8% and 10% of consumption tax.
    for (const Case& c : {Case{1080, 80, 2, "1000", "2000", "160", 2160},
                          Case{1100, 100, 1, "1000", "3000", "300", 3300}}) {
        M_TAG* entry = Entry(milk, PackDate(2024, 4, 10), c.amount, 0, c.tax, c.quantity);
        // The dialog works on a copy of the body; form.Body is read afterwards to see what Ok
        // produced.
        const DvData body = *ReadEntryBody(entry);
        TEditPriceForm form(body);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(test::Control<QLabel>(form, "LblPrice")->text(), QStringLiteral("税抜価格"));
        EXPECT_EQ(test::Control<QLineEdit>(form, "EditPrice")->text().toStdString(), c.price);
        EXPECT_EQ(test::Control<QLineEdit>(form, "EditTax")->text().toInt(), c.tax);
        // The quantity field keeps the entry's quantity, which the stored amount below does not
        // multiply.
        EXPECT_EQ(test::Control<QLineEdit>(form, "EditValue")->text().toInt(), c.quantity);
        Type(test::Control<QLineEdit>(form, "EditPrice"), QString::fromLatin1(c.newPrice));
        Type(test::Control<QLineEdit>(form, "EditTax"), QString::fromLatin1(c.newTax));
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnOK"), Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.Body().amount, c.stored);
        EXPECT_EQ(form.Body().includedTax, QString::fromLatin1(c.newTax).toInt());
    }
}

TEST_F(PickersTest, ThePriceDialogRefusesAZeroQuantityAndAnAmountTooLarge) {
    DvData body;
    body.amount = 500;
    body.quantity = 1;
    TEditPriceForm form(body);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A body with no included tax shows the price with tax included and hides the tax panel.
    EXPECT_EQ(test::Control<QLabel>(form, "LblPrice")->text(), QStringLiteral("税込価格"));
    EXPECT_FALSE(test::Control<QFrame>(form, "PnlTax")->isVisible());
    // A quantity of zero is refused with a message box, and the dialog stays open.
    Type(test::Control<QLineEdit>(form, "EditValue"), QStringLiteral("0"));
    responder.Expect(MessageAnswer::Ok);
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnOK"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    // The price split returns no body at all when the amount is too large, rather than a wrapped
    // value.
    EXPECT_EQ(WithPriceSplit(body, {2'000'000'000, 1, 1}), std::nullopt);
}

TEST_F(PickersTest, ThePriceOfABookEntryChangesThroughTheBook) {
    // The entry starts at 1080 with a tax of 80 and a quantity of 2; the dialog changes it to 2000
    // plus 160.
    M_TAG* entry = Entry(milk, PackDate(2024, 4, 10), 1080, 0, 80, 2);
    OnNextDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TEditPriceForm*>(dialog);
        ASSERT_NE(form, nullptr);
        Type(test::Control<QLineEdit>(*form, "EditPrice"), QStringLiteral("2000"));
        Type(test::Control<QLineEdit>(*form, "EditTax"), QStringLiteral("160"));
        QTest::mouseClick(test::Control<QPushButton>(*form, "BtnOK"), Qt::LeftButton);
    });
    // Opens the dialog modally on the entry and writes the change back through the book; it
    // returns true only after a change is stored.
    ASSERT_TRUE(ShowEditPriceDialog(nullptr, entry));
    const DvData body = *ReadEntryBody(entry);
    EXPECT_EQ(body.amount, 2160);
    EXPECT_EQ(body.includedTax, 160);
    EXPECT_EQ(body.quantity, 2);
    // A null entry opens nothing and gives false.
    EXPECT_FALSE(ShowEditPriceDialog(nullptr, nullptr));
}

// ---------------------------------------------------------------- the shop list

TEST_F(PickersTest, TheShopListShowsTheUsageOfThePeriod) {
    // The market belongs to the group and the corner shop to none; the entries fall inside and
    // outside each period, relative to the fixed clock.
    M_TAG* group = Group(u"スーパー");
    M_TAG* market = Shop(u"駅前店", GroupNumber(group));
    M_TAG* corner = Shop(u"角の店");
    Entry(milk, PackDate(2024, 4, 30), 1000, market->id);
    Entry(bread, PackDate(2023, 12, 1), 500, market->id);
    Entry(refund, PackDate(2024, 4, 1), 200, market->id); // a refund
    Entry(milk, PackDate(2023, 9, 1), 300, market->id);   // only within the year
    Entry(milk, PackDate(2022, 1, 1), 4000, corner->id);  // only in the whole book
    Entry(milk, PackDate(2024, 5, 2), 9000, corner->id);  // after today
    TSetShopForm form(*book);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The group row is listed before its shop and sums that shop's figures, so both rows carry the
    // same totals.
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 1),
              (std::vector<std::string>{Utf8(u"※スーパー"), Utf8(u"駅前店"), Utf8(u"角の店")}));
    // The first period counts the milk and bread entries, 1000 plus 500, less the 200 refund,
    // giving 1,300 from two entries; the refund reduces the sum without being counted.
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 2),
              (std::vector<std::string>{"1,300 ", "1,300 ", " "}));
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 3),
              (std::vector<std::string>{"2 ", "2 ", " "}));
    test::Control<QComboBox>(form, "TermComboBox")->setCurrentIndex(1);
    // The year adds the 300 entry, giving 1,600; the corner shop still has nothing.
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 2),
              (std::vector<std::string>{"1,600 ", "1,600 ", " "}));
    test::Control<QComboBox>(form, "TermComboBox")->setCurrentIndex(2);
    // The whole book adds the corner shop's 4000 but never the 9000 dated after today.
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 2),
              (std::vector<std::string>{"1,600 ", "1,600 ", "4,000 "}));
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 3),
              (std::vector<std::string>{"3 ", "3 ", "1 "}));
    // Sorting by value puts the corner shop's 4,000 first and then the group with its shop at
    // 1,600.
    QTest::mouseClick(test::Control<QPushButton>(form, "SortValueBtn"), Qt::LeftButton);
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 1),
              (std::vector<std::string>{Utf8(u"角の店"), Utf8(u"※スーパー"), Utf8(u"駅前店")}));
    Shoot(form, "shop-list");
    // Ok keeps the order in the book.
    QTest::mouseClick(test::Control<QPushButton>(form, "OkBtn"), Qt::LeftButton);
    const std::vector<M_TAG*>& shops = book->Shops().ShopArray();
    // Ok saves the sorted order into the book's shop array.
    EXPECT_EQ(std::vector<M_TAG*>(shops.begin(), shops.end()),
              (std::vector<M_TAG*>{corner, group, market}));
    // The figures are the dialog's own: nothing is left in the records.
    EXPECT_EQ(market->value, 0);
    EXPECT_EQ(market->key3, 0);
}

TEST_F(PickersTest, TheShopListSaysWhenThereAreNoShops) {
    TSetShopForm form(*book);
    // With no shops the grid shows a single placeholder row; the dialog does not need to be shown
    // for this.
    EXPECT_EQ(Column(*test::Control<Grid>(form, "Grid"), 1),
              std::vector<std::string>{Utf8(u"お店は未登録")});
}

// ---------------------------------------------------------------- the shop, account and tag picker

TEST_F(PickersTest, TheAccountPickerHasNoEditControlsAndListsVisibleAccounts) {
    M_TAG* hidden =
        book->Accounts().CreateAccount(u"隠し口座", RecordKind::BankAccount, 0, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    // The account is hidden after creation, and the lists are rebuilt so that the hidden flag
    // takes effect.
    hidden->SetFlag(kTagHidden, true);
    book->Accounts().BuildAccountLists();
    TSelectNoteForm form(*book, TSelectNoteForm::kAccounts, 0, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("口座の選択"));
    EXPECT_FALSE(test::Control<QFrame>(form, "PnlHeader")->isVisible());
    EXPECT_FALSE(test::Control<QWidget>(form, "PnlEdit")->isVisible());
    const std::vector<std::string> rows = Rows(*test::Control<QListWidget>(form, "List"));
    EXPECT_EQ(rows.front(), Utf8(u"-- 選択しない --"));
    // The list holds a "choose nothing" row followed by one row for each visible account, so row 1
    // is the first visible account.
    EXPECT_EQ(rows.size(), book->Accounts().VisibleAccounts().size() + 1);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), Utf8(u"隠し口座")), rows.end());
    test::Control<QListWidget>(form, "List")->setCurrentRow(1);
    QTest::keyClick(test::Control<QListWidget>(form, "List"), Qt::Key_Return);
    EXPECT_EQ(form.ChosenId(), book->Accounts().VisibleAccounts().front()->id);
}

TEST_F(PickersTest, TheEntryEditorOpensTheInstalledAccountPicker) {
    // Registers the pickers the entry editor opens; SetEntryChoosers with nothing at the end
    // removes them again.
    InstallEntryPickers();
    M_TAG* account = book->Accounts().VisibleAccounts().front();
    TEditGoodsForm form(*book);
    form.SetRecord(nullptr);
    form.SetMode(TEditGoodsForm::kEntry);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    OnNextDialog([](QWidget* dialog) {
        auto* picker = qobject_cast<TSelectNoteForm*>(dialog);
        ASSERT_NE(picker, nullptr);
        // Row 1 is the first visible account, the one the button text must show after the picker
        // closes.
        picker->ChooseRow(1);
    });
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnAccount"), Qt::LeftButton);
    EXPECT_EQ(test::Control<QPushButton>(form, "BtnAccount")->text(),
              QString::fromStdU16String(book->Accounts().GetAccountName(account->id)));
    SetEntryChoosers({});
}

TEST_F(PickersTest, ChoosingNoneGivesNoShop) {
    M_TAG* shop = Shop(u"八百屋");
    TSelectNoteForm form(*book, RecordKind::Shop, shop->id, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Opening on an existing shop selects its row, which is row 1 below the "choose nothing" row.
    EXPECT_EQ(test::Control<QListWidget>(form, "List")->currentRow(), 1);
    // Clicking row 0 accepts the dialog at once, with id 0 for no shop.
    QTest::mouseClick(test::Control<QListWidget>(form, "List")->viewport(), Qt::LeftButton, {},
                      test::Control<QListWidget>(form, "List")
                          ->visualItemRect(test::Control<QListWidget>(form, "List")->item(0))
                          .center());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ChosenId(), 0);
}

TEST_F(PickersTest, AShopMadeInThePickerIsUsedAtOnce) {
    QWidget host;
    auto* panel = new InputPanel(&host, &host);
    panel->SetBook(book);
    panel->SetDailyMode(true);
    host.resize(900, 160);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The prompt raised by BtnCreate in the picker asks for the shop's name and receives this
    // answer.
    lineInput.ExpectAnswer(u"魚屋", u"お店の名前");
    OnNextDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TSelectNoteForm*>(dialog);
        ASSERT_NE(form, nullptr);
        // A shop made in the picker becomes the current row, so Return chooses it and the panel's
        // shop button takes its name.
        QTest::mouseClick(test::Control<QPushButton>(*form, "BtnCreate"), Qt::LeftButton);
        EXPECT_EQ(test::Control<QListWidget>(*form, "List")->currentItem()->text(),
                  QStringLiteral("魚屋"));
        QTest::keyClick(test::Control<QListWidget>(*form, "List"), Qt::Key_Return);
    });
    QTest::mouseClick(test::Control<QToolButton>(*panel, "BtnShop"), Qt::LeftButton);
    M_TAG* fish = book->Shops().FindNamedRecord(u"魚屋", RecordKind::Shop);
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(test::Control<QToolButton>(*panel, "BtnShop")->text(), QStringLiteral("魚屋"));
    panel->SetInputItem(milk);
    Type(test::Control<QLineEdit>(*panel, "EditMoney"), QStringLiteral("350"));
    QTest::mouseClick(test::Control<QPushButton>(*panel, "InputBtn"), Qt::LeftButton);
    // The record just before the tail is the entry InputBtn has just booked; it must carry the new
    // shop and the amount typed.
    M_TAG* last = book->GetTailRecord()->prev;
    ASSERT_TRUE(IsDatedEntry(*last));
    EXPECT_EQ(ReadEntryBody(last)->shopId, fish->id);
    EXPECT_EQ(ReadEntryBody(last)->amount, 350);
}

TEST_F(PickersTest, GroupsFilterTheShopsAndARemovedGroupLeavesItsShopsUnclassified) {
    M_TAG* group = Group(u"スーパー");
    M_TAG* market = Shop(u"駅前店", GroupNumber(group));
    Shop(u"角の店");
    // Opening on the market with editing enabled selects the market's group, so the list shows the
    // group and its indented shop.
    TSelectNoteForm form(*book, RecordKind::Shop, market->id, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(test::Control<QPushButton>(form, "BtnGroup")->text(), QStringLiteral("スーパー"));
    EXPECT_EQ(Rows(*test::Control<QListWidget>(form, "List")),
              (std::vector<std::string>{Utf8(u"-- 選択しない --"), Utf8(u"スーパー"),
                                        Utf8(u"　駅前店")}));
    Shoot(form, "shop-picker");
    test::Control<QListWidget>(form, "List")->setCurrentRow(1);
    // Removing the group asks for confirmation; after Yes its shops lose their group number and
    // the list turns flat.
    responder.Expect(MessageAnswer::Yes, u"削除していいですか？");
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnRemove"), Qt::LeftButton);
    EXPECT_EQ(GroupNumber(market), 0);
    EXPECT_EQ(
        Rows(*test::Control<QListWidget>(form, "List")),
        (std::vector<std::string>{Utf8(u"-- 選択しない --"), Utf8(u"駅前店"), Utf8(u"角の店")}));
    EXPECT_EQ(Rows(*test::Control<QListWidget>(form, "ListGroup")),
              (std::vector<std::string>{Utf8(u"-- 選択しない --"), Utf8(u"** 未分類のお店 **")}));
    // The group list now offers only "choose nothing" and the unclassified shops; choosing the
    // latter lists both shops below the "choose nothing" row.
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnGroup"), Qt::LeftButton);
    test::Control<QListWidget>(form, "ListGroup")->setCurrentRow(1);
    QTest::keyClick(test::Control<QListWidget>(form, "ListGroup"), Qt::Key_Return);
    EXPECT_EQ(test::Control<QPushButton>(form, "BtnGroup")->text(),
              QStringLiteral("** 未分類のお店 **"));
    EXPECT_EQ(Rows(*test::Control<QListWidget>(form, "List")).size(), 3u);
}

TEST_F(PickersTest, AUsedShopCannotBeRemoved) {
    M_TAG* shop = Shop(u"八百屋");
    // The entry uses the shop, so removal is refused with a notice and the shop stays listed.
    Entry(milk, PackDate(2024, 4, 1), 100, shop->id);
    TSelectNoteForm form(*book, RecordKind::Shop, shop->id, true);
    responder.Expect(MessageAnswer::Ok, u"使用している項目です。");
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnRemove"), Qt::LeftButton);
    EXPECT_EQ(book->Shops().FindListedRecord(shop->id, RecordKind::Shop), shop);
}

TEST_F(PickersTest, AShopMovedDownStaysThereNextTime) {
    M_TAG* first = Shop(u"一番店");
    M_TAG* second = Shop(u"二番店");
    {
        TSelectNoteForm form(*book, RecordKind::Shop, first->id, true);
        // Down moves the selected first shop below the second, and Close saves that order to the
        // shop array.
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnDown"), Qt::LeftButton);
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnClose"), Qt::LeftButton);
    }
    TSelectNoteForm again(*book, RecordKind::Shop, 0, false);
    EXPECT_EQ(
        Rows(*test::Control<QListWidget>(again, "List")),
        (std::vector<std::string>{Utf8(u"-- 選択しない --"), Utf8(u"二番店"), Utf8(u"一番店")}));
    EXPECT_EQ(book->Shops().ShopArray().front(), second);
}

TEST_F(PickersTest, TagsAreMadeAndRenamedInThePicker) {
    // The tag picker has no groups, so its group button is hidden.
    TSelectNoteForm form(*book, RecordKind::Tag, 0, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("タグの選択"));
    EXPECT_FALSE(test::Control<QPushButton>(form, "BtnGroup")->isVisible());
    lineInput.ExpectAnswer(u"医療費", u"タグの名称");
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnCreate"), Qt::LeftButton);
    // Edit renames the current row, which is the tag just made, so the list holds only the new
    // name.
    lineInput.ExpectAnswer(u"通院", u"タグの編集");
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnEdit"), Qt::LeftButton);
    EXPECT_EQ(Rows(*test::Control<QListWidget>(form, "List")),
              (std::vector<std::string>{Utf8(u"-- 選択しない --"), Utf8(u"通院")}));
    ASSERT_NE(book->Shops().FindNamedRecord(u"通院", RecordKind::Tag), nullptr);
}

} // namespace
} // namespace zl
