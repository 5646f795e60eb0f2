/*
 * Tests the main window's edit commands on a small saved book. The commands are copy, paste, undo,
 * remove, move up and down, and edit, used on the day grid and on the tables page's ledger list.
 * Commands are run by triggering their named QActions, and their enabled or visible state is
 * checked as part of the behaviour. The helpers select grid rows, read the day's amounts by
 * walking rows until one has no entry, and reopen the book from disk to show that changes were
 * saved. LedgerEditTest builds on the fixture with a bank entry selected in an account's ledger.
 */
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/ShownWindow.h"
#include "tools/BookMaker.h"
#include "ui/main/EditCommands.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/pages/DailyPage.h"
#include "ui/pages/TablesPage.h"
#include "ui/widgets/Grid.h"

#include "ui/dialogs/EntryEditor.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;
constexpr std::int32_t kFood = 40001201; // 食料品

// The main window on a small book: on 2024/05/15 two cash purchases, A (500,
// memo "Aのメモ") and B (800), and one on the 16th; the daily page shows the 15th.
class EditCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Process().settings = DefaultUserSettings();
        // The master tree is loaded into the book before CreateBook writes the file.
        dzCARGO* book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
        // The first account is used as cash; Add puts entries there unless another account is
        // given.
        cash = book->Accounts().Accounts()[0]->id;
        book->SetCurrentDate(PackDate(2024, 5, 15));
        // a and b keep the ids of the two entries on the 15th; the entry on the 16th is not on the
        // shown day and is never looked up.
        a = Add(PackDate(2024, 5, 15), 500, u"Aのメモ");
        b = Add(PackDate(2024, 5, 15), 800, u"");
        Add(PackDate(2024, 5, 16), 300, u"");
        // The book is saved before the window is shown, so Reopen and the undo-across-reopen test
        // start from stored data.
        ASSERT_TRUE(book->SaveBook(true));
        Show();
    }
    void TearDown() override { CloseBook(); }

    dzCARGO& Book() { return *CurrentBook(); }
    // account 0 selects the cash account. Every entry is a user entry for one unit of kFood.
    // Returns the new entry's id, or 0 after recording a failure if AddEntry returns null.
    std::int32_t Add(PackedDate date, std::int32_t amount, std::u16string_view memo,
                     std::int32_t account = 0) {
        DvData body;
        body.date = date;
        body.itemId = kFood;
        body.accountId = account != 0 ? account : cash;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        M_TAG* entry = Book().Ledger().AddEntry(nullptr, body, memo, true);
        EXPECT_NE(entry, nullptr);
        return entry != nullptr ? entry->id : 0;
    }
    void Show() { ASSERT_TRUE(test::ShowActive(form)); }
    void CloseBook() {
        if (dzCARGO* book = CurrentBook()) {
            book->Close();
            DeleteCurrentBook();
        }
    }
    void Reopen() {
        // Saves before closing, so what is loaded back is what the commands left.
        ASSERT_TRUE(Book().SaveBook(true));
        CloseBook();
        // The window drops to the no-file state before a new book object is made.
        form.ShowNoFileState();
        dzCARGO* book = MakeCurrentBook();
        // Open must return 1 before LoadBook is called.
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
        // Sets the 15th again, so the daily page shows the same day as before.
        book->SetCurrentDate(PackDate(2024, 5, 15));
        Show();
    }
    Grid* DayGrid() { return test::Control<Grid>(form, "sInputGrid"); }
    void Select(int row) {
        // Focus comes first because the commands act only when the grid has the keyboard (see
        // CommandsNeedTheGridToHaveTheKeyboard).
        DayGrid()->setFocus();
        DayGrid()->SetCurrentCell(2, row);
    }
    // The entry selected in the shown grid: the day grid's or the ledger list's.
    M_TAG* Selected() {
        auto* tables = test::Control<TablesPage>(form, "TabSheetView");
        // When the tables page is current, its list's entry is returned. Otherwise the day page's
        // entry for the grid row is returned, and a row of -1 is clamped to 0.
        if (form.CurrentPage() == tables)
            return tables->CurrentEntry();
        return test::Control<DailyPage>(form, "TabSheetSingleInpt")
            ->EntryOfRow(std::max(0, DayGrid()->Row()));
    }
    // The amounts of the day grid's entries, top down.
    std::vector<std::int32_t> DayAmounts() {
        std::vector<std::int32_t> amounts;
        // Starts at row 1 and stops at the first row with no entry. The selection is left on that
        // empty row, which later steps rely on when they do not select again.
        for (int row = 1;; ++row) {
            Select(row);
            M_TAG* entry = Selected();
            if (entry == nullptr)
                return amounts;
            amounts.push_back(ReadEntryBody(entry)->amount);
        }
    }
    M_TAG* Record(std::int32_t id) { return Book().Records().FindById(id); }
    std::u16string MemoOf(M_TAG* entry) {
        // memoId 0 means the entry has no memo, which gives an empty string.
        const std::int32_t memo = ReadEntryBody(entry)->memoId;
        return memo != 0 ? Book().GetString(memo) : std::u16string();
    }

    test::TempDir dir;
    std::u16string path = dir.File(u"家計簿.dvb");
    test::Responder responder;
    // Today is 2024-05-20, after the entries' days.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 20)};
    TWTallvaneForm form;
    std::int32_t cash = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
};

TEST_F(EditCommandsTest, CopyPastesANewEntryOnAnEmptyRowAndOverAnEntryWhichUndoRestores) {
    ASSERT_EQ(DayAmounts(), (std::vector<std::int32_t>{500, 800}));
    // Nothing has been copied yet, so Paste is disabled.
    EXPECT_FALSE(test::Action(form, "ActionPaste")->isEnabled());
    Select(1);
    ASSERT_TRUE(test::Action(form, "ActionCopy")->isEnabled());
    test::Action(form, "ActionCopy")->trigger();
    EXPECT_TRUE(test::Action(form, "ActionPaste")->isEnabled());

    Select(3); // the empty row under the entries
    // Copy needs an entry under the cursor, so it is disabled on the empty row.
    EXPECT_FALSE(test::Action(form, "ActionCopy")->isEnabled());
    test::Action(form, "ActionPaste")->trigger();
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{500, 800, 500}));
    Select(3);
    EXPECT_EQ(MemoOf(Selected()), u"Aのメモ");
    // Masking with ~kDateTimeMask drops the time bits from the sort key, leaving only the day to
    // compare.
    EXPECT_EQ(static_cast<PackedDate>(Selected()->sortKey) & ~kDateTimeMask, PackDate(2024, 5, 15));

    Select(2); // over B: its content becomes A's, its day stays
    test::Action(form, "ActionPaste")->trigger();
    EXPECT_EQ(ReadEntryBody(Record(b))->amount, 500);
    ASSERT_TRUE(test::Action(form, "ActionUndo")->isEnabled());
    Select(2);
    // The undo reverts only the paste over B; the entry made by the first paste stays, as the next
    // check shows.
    test::Action(form, "ActionUndo")->trigger();
    EXPECT_EQ(ReadEntryBody(Record(b))->amount, 800);
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{500, 800, 500}));
}

TEST_F(EditCommandsTest, UndoOfARemovalPutsTheEntryBackWhereItWasInItsDay) {
    Add(PackDate(2024, 5, 15), 900, u"");
    const std::vector<std::int32_t> day{500, 800, 900};
    ASSERT_EQ(DayAmounts(), day);
    // Each row in turn is removed and restored, so undo must return the entry to its own place,
    // whether first, middle or last.
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        Select(row);
        // Tells the responder to answer Yes to a question containing the item name.
        responder.Expect(MessageAnswer::Yes, u"品名：食料品");
        test::Action(form, "ActionRemove")->trigger();
        ASSERT_EQ(DayAmounts().size(), 2u);
        Select(1);
        test::Action(form, "ActionUndo")->trigger();
        EXPECT_EQ(DayAmounts(), day);
    }
}

TEST_F(EditCommandsTest, RemoveAsksAndUndoBringsTheEntryBackAcrossAReopen) {
    Select(1);
    // Answering No leaves both entries in place.
    responder.Expect(MessageAnswer::No, u"削除してよろしいですか？\n\n品名：食料品");
    test::Action(form, "ActionRemove")->trigger();
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{500, 800}));
    Select(1);
    responder.Expect(MessageAnswer::Yes, u"品名：食料品");
    test::Action(form, "ActionRemove")->trigger();
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{800}));
    Select(1);
    test::Action(form, "ActionUndo")->trigger();
    // After one undo nothing is left to undo.
    EXPECT_FALSE(test::Action(form, "ActionUndo")->isEnabled()); // one step only
    const std::vector<std::int32_t> back = DayAmounts();
    EXPECT_EQ(back, (std::vector<std::int32_t>{500, 800})); // back in its place
    Reopen();
    EXPECT_EQ(DayAmounts(), back);
    // The memo is searched over both rows, so the check holds wherever A was put back.
    bool memoBack = false;
    for (int row = 1; row <= 2; ++row) {
        Select(row);
        memoBack |= MemoOf(Selected()) == u"Aのメモ";
    }
    EXPECT_TRUE(memoBack);
}

TEST_F(EditCommandsTest, CommandsNeedTheGridToHaveTheKeyboard) {
    Select(1);
    test::Action(form, "ActionCopy")->trigger();
    // With focus in the memo field, remove asks nothing and paste adds nothing, so no answer is
    // given to the responder.
    test::Control<QWidget>(form, "EditMemo")->setFocus();
    test::Action(form, "ActionRemove")->trigger(); // no question: the grid is not the target
    test::Action(form, "ActionPaste")->trigger();
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{500, 800}));
}

TEST_F(EditCommandsTest, MoveUpAndDownStayWithinTheDayAndTheOrderIsSaved) {
    Select(1);
    // Moving the first row up and the last row down change nothing, since moves stay within the
    // day.
    test::Action(form, "ActionMoveUp")->trigger(); // the first row stays
    Select(2);
    test::Action(form, "ActionMoveDown")->trigger(); // so does the last
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{500, 800}));
    Select(2);
    ASSERT_TRUE(test::Action(form, "ActionMoveUp")->isEnabled());
    test::Action(form, "ActionMoveUp")->trigger();
    // The moved entry keeps the selection at its new row.
    EXPECT_EQ(Selected(), Record(b)); // the moved entry stays selected
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{800, 500}));
    // Reopening shows that the new order was saved.
    Reopen();
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{800, 500}));
    Select(1);
    test::Action(form, "ActionMoveDown")->trigger();
    EXPECT_EQ(DayAmounts(), (std::vector<std::int32_t>{500, 800}));
}

TEST_F(EditCommandsTest, PasteOntoAStatementEntryKeepsItsMemoInFront) {
    // b is turned into an imported entry with a memo of its own before A is pasted over it.
    DvData body = ReadEntryBody(Record(b)).value();
    body.entryFlags = DvData::kImported;
    ASSERT_NE(Book().Ledger().ApplyEntryEdit(Record(b), body, nullptr), nullptr);
    ASSERT_NE(Book().Ledger().SetEntryMemo(Record(b), u"明細"), nullptr);
    Select(1);
    test::Action(form, "ActionCopy")->trigger();
    Select(2);
    test::Action(form, "ActionPaste")->trigger();
    // The statement entry's own memo stays first, with A's memo appended after 、.
    EXPECT_EQ(MemoOf(Record(b)), u"明細、Aのメモ");
}

TEST_F(EditCommandsTest, AnEntryInTheCopyBufferIsNotPastedIntoTheCalendar) {
    Select(1);
    test::Action(form, "ActionCopy")->trigger();
    // ActionView4 shows the calendar. used counts the occupied record slots before the paste, and
    // the same count afterwards shows that no record was made.
    test::Action(form, "ActionView4")->trigger();
    QWidget* calendar = test::Control<QWidget>(form, "CalGrid");
    calendar->setFocus();
    const std::int32_t used = Book().Records().SlotCount() - Book().Records().FreeCount();
    test::Action(form, "ActionPaste")->trigger();
    EXPECT_EQ(Book().Records().SlotCount() - Book().Records().FreeCount(), used);
}

TEST_F(EditCommandsTest, ABalanceSettingOffersTheAdjustmentInPlaceOfEditCopyAndMove) {
    DvData body = ReadEntryBody(Record(b)).value();
    // ORing 1020 into the date sets the time code, which the ASSERT below reads back from the sort
    // key.
    body.date = PackDate(2024, 5, 15) | 1020;
    body.itemId = BookAccounts::kBalanceAdjustItemId;
    body.receiptSerial = 0;
    // A null first argument makes a new entry with this body.
    M_TAG* setting = Book().Ledger().ApplyEntryEdit(nullptr, body, nullptr);
    ASSERT_NE(setting, nullptr);
    ASSERT_EQ(DateTimeCode(static_cast<PackedDate>(setting->sortKey)), 1020);
    // Walks down the rows until the setting is selected. ASSERT_NE stops the test if the rows run
    // out first.
    for (int row = 1; Selected() != setting; ++row) {
        Select(row);
        ASSERT_NE(Selected(), nullptr);
    }
    // While the setting is selected, the balance adjustment command is shown, Edit, Copy and Move
    // are disabled, and Remove stays enabled. Selecting A's row turns this back.
    EXPECT_TRUE(test::Action(form, "ActionCalcBalance")->isVisible());
    EXPECT_FALSE(test::Action(form, "ActionEdit")->isEnabled());
    EXPECT_FALSE(test::Action(form, "ActionCopy")->isEnabled());
    EXPECT_FALSE(test::Action(form, "ActionMoveUp")->isEnabled());
    EXPECT_TRUE(test::Action(form, "ActionRemove")->isEnabled());
    Select(1);
    EXPECT_FALSE(test::Action(form, "ActionCalcBalance")->isVisible());
    EXPECT_TRUE(test::Action(form, "ActionEdit")->isEnabled());
}

// The bank's ledger on the tables page with the bank's one entry selected.
class LedgerEditTest : public EditCommandsTest {
protected:
    // The bank is the second account, and its only entry, x, is 900 on the 15th. ActionView2 shows
    // the tables page, where the bank is chosen by clicking the list item that contains its name.
    void SetUp() override {
        EditCommandsTest::SetUp();
        bank = Book().Accounts().Accounts()[1]->id;
        x = Add(PackDate(2024, 5, 15), 900, u"", bank);
        test::Action(form, "ActionView2")->trigger();
        auto* box = test::Control<QListWidget>(form, "ListSelBox");
        const QString name = QString::fromStdU16String(Book().Accounts().GetAccountName(bank));
        for (int row = 0; row < box->count(); ++row)
            if (box->item(row)->text().contains(name))
                QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                                  box->visualItemRect(box->item(row)).center());
        list = test::Control<QTableView>(form, "ListGrid");
        list->setFocus();
        // Rows are tried in column 1 until the list's current entry is x. FAIL is a fatal failure
        // in SetUp, so the test body does not run.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            list->setCurrentIndex(list->model()->index(row, 1));
            if (Selected() == Record(x))
                return;
        }
        FAIL() << "the bank's entry is not listed";
    }
    std::int32_t bank = 0;
    std::int32_t x = 0;
    QTableView* list = nullptr;
};

TEST_F(LedgerEditTest, APasteIntoAnAccountsLedgerStaysInThatAccount) {
    auto* tables = test::Control<TablesPage>(form, "TabSheetView");
    ASSERT_EQ(form.CurrentPage(), tables);
    ASSERT_TRUE(tables->IsLedgerMode());
    // A is put in the copy buffer directly, and UpdateEditActions is then needed so Paste sees it.
    Book().EditBuffers().StoreEditBuffer(Record(a), DataBuffer::kCopied); // a cash entry
    form.Edits().UpdateEditActions();
    test::Action(form, "ActionPaste")->trigger();
    const DvData body = ReadEntryBody(Record(x)).value();
    // The amount comes from A, but the account stays the bank whose ledger is shown.
    EXPECT_EQ(body.amount, 500);
    EXPECT_EQ(body.accountId, bank);
}

TEST_F(LedgerEditTest, EditFromTheLedgerChangesTheEntryAndCanBeUndone) {
    // The zero timer fires inside the modal editor's event loop. It fills EditMoney with 1234 and
    // clicks OK, while trigger() below waits for the dialog to close.
    QTimer::singleShot(0, [] {
        auto* editor = qobject_cast<TEditGoodsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        auto* money = editor->findChild<QLineEdit*>(QStringLiteral("EditMoney"));
        money->setText(QStringLiteral("1234"));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    test::Action(form, "ActionEdit")->trigger();
    EXPECT_EQ(ReadEntryBody(Record(x))->amount, 1234);
    // Focus returns to the ledger list after the editor closes.
    EXPECT_EQ(form.focusWidget(), list);
    test::Action(form, "ActionUndo")->trigger();
    EXPECT_EQ(ReadEntryBody(Record(x))->amount, 900);
}

} // namespace
} // namespace zl
