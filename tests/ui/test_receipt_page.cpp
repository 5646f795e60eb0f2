/*
 * Drives the main window's receipt page with Qt key and mouse events on a book generated in a
 * temporary folder, and checks both the page's grids and the entries read back from the book file.
 * Each test opens the book through OpenBook and builds lines with the pickers, the item quick
 * search or the grids' own keys. It writes them with Write and usually calls Reopen, so that
 * EntriesWithAmounts reads what reached the file rather than what is only in memory. Modal dialogs
 * are answered either by the Responder, whose expectations must be set before the click that shows
 * them, or by a zero-delay timer that runs inside the dialog's own event loop.
 */
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/ShownWindow.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/dialogs/PriceDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;

// Ids compared with the itemId of written entries and looked up in the item tree after a reopen.
constexpr std::int32_t kSweets = 40001208; // お菓子
constexpr std::int32_t kDrinks = 40001209; // 飲み物
// Made the book's current date in OpenBook; EntriesWithAmounts keeps only entries whose sort key
// is this day, so the book's other entries are left out.
constexpr PackedDate kReceiptDay = PackDate(2024, 5, 1);
// The confirmation shown by the write button; Write and the failing-save test both answer it with
// Yes.
constexpr char16_t kWriteQuestion[] = u"レシータデータを書き込んでよろしいですか？";

// Builds the QString from the view's pointer and length, so the view need not end in a null
// character.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The main window on a generated book, on the receipt page.
class ReceiptPageTest : public ::testing::Test {
protected:
    // Each test starts from the default user settings, whatever an earlier test changed in them.
    void SetUp() override { Process().settings = DefaultUserSettings(); }
    // Clears any write fault plan first, so that a test stopped by a failed assertion cannot make
    // the next test's saves fail, then closes whatever book is still open.
    void TearDown() override {
        platform::ClearWriteFaultPlan();
        CloseBook();
    }

    void OpenBook() {
        const std::u16string path = dir.File(u"家計簿.dvb");
        // The book file is generated only on the first opening; Reopen calls this again with made_
        // set, so the second opening reads the file the receipt was written to.
        if (!made_) {
            ASSERT_EQ(BookMaker::MakeBookFile(path, 300), "");
            made_ = true;
        }
        dzCARGO* book = MakeCurrentBook();
        // Open must answer 1 and LoadBook must succeed; a failure here stops the test before the
        // window is shown.
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
        // Lines made on the page are booked on this day, which EntriesWithAmounts filters on and
        // the first test checks in each entry's date.
        book->SetCurrentDate(kReceiptDay);
        // The fields take the typed keys themselves: the calculator is off.
        book->GetViewSettings().inputStyle &= ~TEditGoodsForm::kCalculatorOn;
        ASSERT_TRUE(test::ShowActive(form));
        // Switches the window to the receipt page, whose line grid must then be visible.
        QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnRInput"), Qt::LeftButton);
        ASSERT_TRUE(Lines()->isVisible());
    }
    void CloseBook() {
        // Does nothing when no book is current, so TearDown is harmless after a test that closed
        // the book itself.
        if (dzCARGO* book = CurrentBook()) {
            book->Close();
            DeleteCurrentBook();
        }
    }
    void Reopen() {
        CloseBook();
        // The window goes through the no-book state between the close and the new opening.
        form.ShowNoFileState();
        OpenBook();
    }

    Grid* Lines() { return test::Control<Grid>(form, "rInputGrid"); }
    // The daily page has grids of the same names: these are the receipt page's.
    Grid* Picker(const char* name) {
        return test::Control<Grid>(*test::Control(form, "TabSheetReceipt"), name);
    }
    QLineEdit* Edit(const char* name) { return test::Control<QLineEdit>(form, name); }
    QString Label(const char* name) { return test::Control<QLabel>(form, name)->text(); }
    QString Total() { return Edit("EditRTotal")->text(); }
    // Lines added on the page but not yet written; a successful Write brings the count back to 0.
    int Pending() { return CurrentBook()->Ledger().PendingReceiptLines().Count(); }

    // The click goes to the viewport, so the cell's centre is mapped from grid coordinates into
    // the viewport's.
    static void ClickCell(Grid* grid, int col, int row,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->viewport()->mapFrom(grid, grid->CellRect(col, row).center()));
    }
    // Scans row by row, clicks the first cell whose text equals text and reports whether one was
    // found; callers assert on the result.
    static bool ClickText(Grid* grid, const QString& text) {
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c)
                if (grid->Text(c, r) == text) {
                    ClickCell(grid, c, r);
                    return true;
                }
        return false;
    }
    // Each character goes as a key press with no key code, so the field sees only its text;
    // selectAll first makes the typed text replace what was there.
    void TypeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    // The amount typed and booked with Enter, Enter.
    void EnterAmount(const QString& amount) {
        TypeInto(Edit("EditMoney"), amount);
        QTest::keyClick(Edit("EditMoney"), Qt::Key_Return);
        QTest::keyClick(Edit("EditValue"), Qt::Key_Return);
    }
    // A line through the pickers: the category, its child, the amount.
    void AddByPickers(std::u16string_view category, std::u16string_view item,
                      const QString& amount) {
        ASSERT_TRUE(ClickText(Picker("ItemGrid"), Q(category)));
        ASSERT_TRUE(ClickText(Picker("AccountGrid"), Q(item)));
        ASSERT_EQ(Edit("EditGoods")->text(), Q(item));
        EnterAmount(amount);
    }
    // A line through the item quick search.
    void AddByName(std::u16string_view name, const QString& amount) {
        TypeInto(Edit("EditGoods"), Q(name));
        auto* found = test::Control<QListWidget>(form, "ListGoods");
        ASSERT_GT(found->count(), 0);
        // Typing part of a name fills ListGoods with candidates; Down moves into the list, and
        // Return there takes the highlighted one and must leave the keyboard in EditMoney.
        QTest::keyClick(Edit("EditGoods"), Qt::Key_Down);
        QTest::keyClick(found, Qt::Key_Return);
        ASSERT_TRUE(Edit("EditMoney")->hasFocus());
        // keyClicks sends real key codes, unlike TypeInto, as a user's typing would.
        QTest::keyClicks(Edit("EditMoney"), amount);
        QTest::keyClick(Edit("EditMoney"), Qt::Key_Return);
        QTest::keyClick(Edit("EditValue"), Qt::Key_Return);
    }
    void Write() {
        // The expectation is set before the click because the question is shown while the click is
        // being handled.
        responder.Expect(MessageAnswer::Yes, kWriteQuestion);
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnWriteRecipt"), Qt::LeftButton);
    }
    // The first shop of the shop chooser becomes the receipt's.
    void ChooseFirstShop() {
        // QTest::mouseClick does not return while the chooser is open, so its row is picked from a
        // zero-delay timer that runs inside the chooser's event loop.
        QTimer::singleShot(0, [] {
            auto* notes = qobject_cast<TSelectNoteForm*>(QApplication::activeModalWidget());
            ASSERT_NE(notes, nullptr);
            auto* list = test::Control<QListWidget>(*notes, "List");
            for (int r = 0; r < list->count(); ++r)
                if (list->item(r)->data(Qt::UserRole).value<void*>() != nullptr) {
                    notes->ChooseRow(r);
                    return;
                }
        });
        QTest::mouseClick(test::Control<QToolButton>(form, "BtnShop"), Qt::LeftButton);
        // The chooser took activation; the window is made active again before further keys are
        // sent to it.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // The tax class list opened on the line's mark and its row chosen with Enter.
    void ChooseTaxClassRow(int line, int listRow) {
        // Column 0 opens the tax class list only while ChkTaxRate is checked, as the tax class
        // test shows.
        ClickCell(Lines(), 0, line);
        auto* list = test::Control<QListWidget>(form, "LstTaxRate");
        ASSERT_TRUE(list->isVisible());
        list->setCurrentRow(listRow);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_FALSE(list->isVisible());
    }
    void SplitOutsideTax(const QString& tax) {
        // The panel must be showing before the tax is typed; BtnCalcTax then spreads the typed
        // amount over the lines.
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnSetTax"), Qt::LeftButton);
        ASSERT_TRUE(test::Control<QWidget>(form, "PnlSetTax")->isVisible());
        TypeInto(Edit("EditTax"), tax);
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnCalcTax"), Qt::LeftButton);
    }
    // The bodies of the book's entries on the receipt day with these amounts.
    std::vector<DvData> EntriesWithAmounts(std::vector<std::int32_t> amounts) {
        std::vector<DvData> found;
        dzCARGO& book = *CurrentBook();
        // Walks the book's entry list from the node after the target marker, keeping ledger
        // entries of the receipt day whose body can be read and whose flags are exactly kByUser.
        for (M_TAG* node = book.GetTargetMarker()->next; node != nullptr; node = node->next) {
            if (!IsLedgerKind(node->kind) || node->sortKey != AsSortKey(kReceiptDay))
                continue;
            const std::optional<DvData> body = ReadEntryBody(node);
            if (!body || body->entryFlags != DvData::kByUser)
                continue;
            const auto at = std::find(amounts.begin(), amounts.end(), body->amount);
            if (at == amounts.end())
                continue;
            amounts.erase(at);
            found.push_back(*body);
        }
        // Entries come back in list order, not in the order of amounts; callers check sizes, or
        // fields that every entry found must share.
        return found;
    }
    std::vector<QString> Column(int col) {
        std::vector<QString> texts;
        // Row 0 holds the headings; rows 1 to Tag() hold one line each, Tag() being read as the
        // number of lines.
        for (int r = 1; r <= static_cast<int>(Lines()->Tag()); ++r)
            texts.push_back(Lines()->Text(col, r));
        return texts;
    }

    test::TempDir dir;
    test::Responder responder;
    // A fixed clock keeps whatever the window derives from the current time the same on every run.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 20)};
    // Declared after responder and clock, so the window is destroyed before them.
    TWTallvaneForm form;
    bool made_ = false;
};

// One written line keeps receipt serial 0; a receipt of several lines takes the view settings'
// serial plus one, and all its lines share it.
TEST_F(ReceiptPageTest, OneLineIsWrittenWithSerialZeroAndThreeLinesShareOneNewSerial) {
    OpenBook();
    AddByPickers(u"食費", u"お菓子", QStringLiteral("1357"));
    ASSERT_EQ(Pending(), 1);
    EXPECT_EQ(Lines()->Text(0, 1), QStringLiteral("1"));
    EXPECT_EQ(Lines()->Text(1, 1), Q(u"食費"));
    EXPECT_EQ(Lines()->Text(2, 1), Q(u"お菓子"));
    // Amounts are shown with thousands separators and a trailing space.
    EXPECT_EQ(Lines()->Text(3, 1), QStringLiteral("1,357 "));
    EXPECT_EQ(Total(), QStringLiteral("1,357 "));
    // The focus goes back to the grid the item came from, the item stays.
    EXPECT_TRUE(Picker("AccountGrid")->hasFocus());
    EXPECT_EQ(Edit("EditGoods")->text(), Q(u"お菓子"));

    ChooseFirstShop();
    const QString account = Label("AccountName");
    const QString shop = Label("ShopName");
    // A shop must be chosen here for the written entry to carry a non-zero shop id.
    ASSERT_NE(shop, Q(u"お店：指定しない"));
    Write();
    // Writing empties the lines and the total, keeps the account and resets the shop to none.
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(Total(), QStringLiteral("0 "));
    EXPECT_TRUE(Lines()->Text(2, 1).isEmpty());
    EXPECT_EQ(Label("AccountName"), account);
    EXPECT_EQ(Label("ShopName"), Q(u"お店：指定しない"));

    // Three lines, a digit key on the item grid starting the third amount.
    const std::int32_t serialBefore = CurrentBook()->GetViewSettings().receiptSerial;
    AddByName(u"お菓", QStringLiteral("2468"));
    AddByName(u"飲み", QStringLiteral("1111"));
    ASSERT_TRUE(ClickText(Picker("AccountGrid"), Q(u"飲み物")));
    // A digit on the item grid moves to EditMoney with that digit already in it, so the 222 typed
    // next makes 2222; the total is 2468 + 1111 + 2222 = 5801.
    QTest::keyClick(Picker("AccountGrid"), Qt::Key_2);
    ASSERT_TRUE(Edit("EditMoney")->hasFocus());
    QTest::keyClicks(Edit("EditMoney"), QStringLiteral("222"));
    QTest::keyClick(Edit("EditMoney"), Qt::Key_Return);
    QTest::keyClick(Edit("EditValue"), Qt::Key_Return);
    ASSERT_EQ(Pending(), 3);
    EXPECT_EQ(Column(0), (std::vector<QString>{"1", "2", "3"}));
    EXPECT_EQ(Total(), QStringLiteral("5,801 "));
    Write();

    Reopen();
    const std::vector<DvData> single = EntriesWithAmounts({1357});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].receiptSerial, 0);
    EXPECT_EQ(single[0].itemId, kSweets);
    EXPECT_NE(single[0].shopId, 0);
    EXPECT_NE(single[0].accountId, 0);
    const std::vector<DvData> three = EntriesWithAmounts({2468, 1111, 2222});
    ASSERT_EQ(three.size(), 3u);
    for (const DvData& line : three) {
        EXPECT_EQ(line.receiptSerial, serialBefore + 1);
        EXPECT_EQ(line.accountId, single[0].accountId) << "the account stays for the next receipt";
        EXPECT_EQ(line.shopId, 0);
        EXPECT_EQ(line.date, kReceiptDay);
    }
    // Writing a line of 飲み物 marks that item as in use.
    EXPECT_TRUE(CurrentBook()->ItemTree().FindById(kDrinks)->IsInUse());
}

TEST_F(ReceiptPageTest, ADiscountLineShowsAMinusAndLowersTheTotal) {
    OpenBook();
    AddByName(u"お菓", QStringLiteral("1000"));
    // This item's line is shown with a minus and subtracted: 1,000 - 200 leaves 800.
    AddByName(u"臨時収", QStringLiteral("200"));
    ASSERT_EQ(Pending(), 2);
    EXPECT_EQ(Lines()->Text(3, 1), QStringLiteral("1,000 "));
    EXPECT_EQ(Lines()->Text(3, 2), QStringLiteral("-200 "));
    EXPECT_EQ(Total(), QStringLiteral("800 "));
    // A discount typed as a negative price lowers the total as well, with
    // one minus.
    AddByName(u"お菓", QStringLiteral("-100"));
    ASSERT_EQ(Pending(), 3);
    EXPECT_EQ(Lines()->Text(3, 3), QStringLiteral("-100 "));
    EXPECT_EQ(Total(), QStringLiteral("700 "));
    Write();
    Reopen();
    // The discount line is stored as 200 and the negative price as -100, and both are found by
    // those amounts.
    EXPECT_EQ(EntriesWithAmounts({1000, 200, -100}).size(), 3u);
}

TEST_F(ReceiptPageTest, LinesWhoseItemLeftTheTreeAreListedOnceEach) {
    OpenBook();
    AddByName(u"お菓", QStringLiteral("1000"));
    AddByName(u"お菓", QStringLiteral("300"));
    ASSERT_EQ(Pending(), 2);
    dzCARGO& book = *CurrentBook();
    // Taking the item out of the tree leaves both pending lines on a node that is no longer in it.
    const std::unique_ptr<TNode> gone =
        book.ItemTree().Unlink(book.ItemTree().FindByText(u"お菓子"));
    ASSERT_NE(gone, nullptr);
    // Back on the page, the lines are listed again and their item is made
    // a provisional one.
    responder.Expect(MessageAnswer::Ok, u"登録されていない品名がありました。");
    // Going to the daily page and back makes the receipt page list its pending lines again.
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnSInput"), Qt::LeftButton);
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnRInput"), Qt::LeftButton);
    ASSERT_TRUE(Lines()->isVisible());
    // Tag() stays at 2 and the third row is empty: neither line was listed twice.
    EXPECT_EQ(Lines()->Tag(), 2);
    EXPECT_EQ(Lines()->Text(2, 1), Q(u"品名不明"));
    EXPECT_EQ(Lines()->Text(3, 1), QStringLiteral("1,000 "));
    EXPECT_EQ(Lines()->Text(3, 2), QStringLiteral("300 "));
    EXPECT_TRUE(Lines()->Text(3, 3).isEmpty());
    // The entries of the book still point at the node taken out.
    CloseBook();
}

TEST_F(ReceiptPageTest, ATaxClassChangeMarksEveryLineOfTheItemAndIsKept) {
    OpenBook();
    AddByName(u"お菓", QStringLiteral("100"));
    AddByName(u"飲み", QStringLiteral("200"));
    AddByName(u"お菓", QStringLiteral("300"));
    // With the classes hidden the first column numbers the lines and opens nothing.
    ClickCell(Lines(), 0, 1);
    EXPECT_FALSE(test::Control<QListWidget>(form, "LstTaxRate")->isVisible());

    // Checking ChkTaxRate turns column 0 into tax class marks under a heading of its own.
    QTest::mouseClick(test::Control<QCheckBox>(form, "ChkTaxRate"), Qt::LeftButton);
    EXPECT_EQ(Lines()->Text(0, 0), Q(u"税率"));
    ChooseTaxClassRow(2, 0); // 飲み物: the standard rate
    ChooseTaxClassRow(1, 1); // お菓子: the reduced rate
    EXPECT_EQ(Column(0), (std::vector<QString>{Q(u"※"), Q(u"　"), Q(u"※")}));
    ChooseTaxClassRow(3, 2); // お菓子 again: tax included
    EXPECT_EQ(Column(0), (std::vector<QString>{Q(u"内"), Q(u"　"), Q(u"内")}));
    // お菓子 is set back to row 1 before writing; after the reopen its TaxClass() is 2, and 飲み物's,
    // set from row 0, is 1.
    ChooseTaxClassRow(1, 1);
    Write();

    Reopen();
    // The checkbox state is kept across the reopen.
    EXPECT_TRUE(test::Control<QCheckBox>(form, "ChkTaxRate")->isChecked());
    EXPECT_EQ(CurrentBook()->ItemTree().FindById(kSweets)->TaxClass(), 2);
    EXPECT_EQ(CurrentBook()->ItemTree().FindById(kDrinks)->TaxClass(), 1);
    QTest::mouseClick(test::Control<QCheckBox>(form, "ChkTaxRate"), Qt::LeftButton);
    EXPECT_EQ(Lines()->Text(0, 0), Q(u"番号"));
}

TEST_F(ReceiptPageTest, TheOutsideTaxIsSplitKeptOnASecondSplitAndTakenBackByZero) {
    OpenBook();
    AddByName(u"お菓", QStringLiteral("105"));
    AddByName(u"飲み", QStringLiteral("105"));
    AddByName(u"お菓", QStringLiteral("1000"));
    QTest::mouseClick(test::Control<QCheckBox>(form, "ChkTaxRate"), Qt::LeftButton);
    ChooseTaxClassRow(1, 1); // お菓子 8 %
    ChooseTaxClassRow(2, 0); // 飲み物 10 %

    // The proposal: 10 % of 105 cut to 10, then 8 % of 1,105 added and cut.
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnSetTax"), Qt::LeftButton);
    EXPECT_EQ(Edit("EditTax")->text(), QStringLiteral("98"));
    EXPECT_EQ(test::Control<QLabel>(form, "SText1")->text(), Q(u"8%課税対象額        1105 "));
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnCancelTax"), Qt::LeftButton);
    // 8 + 11 + 80 is above 98 with 0.5: the offset 0.4 gives 8 + 10 + 80.
    SplitOutsideTax(QStringLiteral("98"));
    // 105 + 8, 105 + 10 and 1,000 + 80; the total is 113 + 115 + 1,080 = 1,308.
    EXPECT_EQ(Column(3), (std::vector<QString>{"113 ", "115 ", "1,080 "}));
    EXPECT_EQ(Total(), QStringLiteral("1,308 "));
    // A second split taxes only the new line.
    AddByName(u"お菓", QStringLiteral("50"));
    // Only the new line of 50 is taxed, 4 making 54; the three earlier lines keep what the first
    // split gave them.
    SplitOutsideTax(QStringLiteral("4"));
    EXPECT_EQ(Column(3), (std::vector<QString>{"113 ", "115 ", "1,080 ", "54 "}));
    Write();

    AddByName(u"お菓", QStringLiteral("2000"));
    AddByName(u"飲み", QStringLiteral("3000"));
    // 8 % of 2,000 is 160 and 10 % of 3,000 is 300, together the 460 typed.
    SplitOutsideTax(QStringLiteral("460"));
    EXPECT_EQ(Column(3), (std::vector<QString>{"2,160 ", "3,300 "}));
    // Letters are not taken, and the emptied field counts as 0: every
    // assigned tax is taken back.
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnSetTax"), Qt::LeftButton);
    QTest::keyClick(Edit("EditTax"), Qt::Key_Delete);
    TypeInto(Edit("EditTax"), QStringLiteral("abc"));
    EXPECT_EQ(Edit("EditTax")->text(), QString());
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnCalcTax"), Qt::LeftButton);
    EXPECT_EQ(Column(3), (std::vector<QString>{"2,000 ", "3,000 "}));
    Write();

    Reopen();
    // Written amounts include the split tax, so the entries are found by 113, 115, 1,080 and 54,
    // and their includedTax values are the shares 8, 10, 80 and 4.
    const std::vector<DvData> split = EntriesWithAmounts({113, 115, 1080, 54});
    ASSERT_EQ(split.size(), 4u);
    std::vector<std::int32_t> taxes;
    for (const DvData& line : split)
        taxes.push_back(line.includedTax);
    std::sort(taxes.begin(), taxes.end());
    EXPECT_EQ(taxes, (std::vector<std::int32_t>{4, 8, 10, 80}));
    // Taxes taken back by 0 leave the bare amounts and an includedTax of 0.
    const std::vector<DvData> taken = EntriesWithAmounts({2000, 3000});
    ASSERT_EQ(taken.size(), 2u);
    for (const DvData& line : taken)
        EXPECT_EQ(line.includedTax, 0);
}

TEST_F(ReceiptPageTest, ShiftClicksChangeALinesMemoAndPriceBeforeItIsWritten) {
    OpenBook();
    AddByName(u"お菓", QStringLiteral("300"));
    AddByName(u"飲み", QStringLiteral("120"));
    // A shift-click on the memo column opens the grid's in-cell editor for that line.
    ClickCell(Lines(), 4, 1, Qt::ShiftModifier);
    QLineEdit* editor = Lines()->Editor();
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, Q(u"おやつ"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Lines()->Text(4, 1), Q(u"おやつ"));

    // The price dialog is modal, so it is filled in from a zero-delay timer while the shift-click
    // on the price column waits.
    QTimer::singleShot(0, [] {
        auto* prices = qobject_cast<TEditPriceForm*>(QApplication::activeModalWidget());
        ASSERT_NE(prices, nullptr);
        test::Control<QLineEdit>(*prices, "EditPrice")->setText(QStringLiteral("250"));
        QTest::mouseClick(test::Control<QPushButton>(*prices, "BtnOK"), Qt::LeftButton);
    });
    ClickCell(Lines(), 3, 2, Qt::ShiftModifier);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(Lines()->Text(3, 2), QStringLiteral("250 "));
    // 300 + 250 = 550.
    EXPECT_EQ(Total(), QStringLiteral("550 "));
    Write();

    Reopen();
    const std::vector<DvData> written = EntriesWithAmounts({300, 250});
    ASSERT_EQ(written.size(), 2u);
    for (const DvData& line : written) {
        // Only the お菓子 line was given the memo.
        if (line.itemId == kSweets) {
            EXPECT_EQ(CurrentBook()->GetString(line.memoId), u"おやつ");
        }
    }
}

TEST_F(ReceiptPageTest, AtTheLargeFontItemsAndMemosAreShownInFull) {
    constexpr int kMemo = 4;
    OpenBook();
    // Switches the window to the large font before any line is made.
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnFon3"), Qt::LeftButton);
    AddByName(u"トイレ", QStringLiteral("398"));
    AddByName(u"お菓", QStringLiteral("120"));
    ClickCell(Lines(), 4, 2, Qt::ShiftModifier);
    ASSERT_NE(Lines()->Editor(), nullptr);
    TypeInto(Lines()->Editor(), Q(u"駅前のドラッグストアの特売でまとめ買い"));
    QTest::keyClick(Lines()->Editor(), Qt::Key_Return);
    ASSERT_EQ(Lines()->Text(2, 1), Q(u"トイレットペーパー・ティッシュ"));
    const QFontMetrics metrics(Lines()->font());
    // Each item, price and memo text must fit its column's width at this font.
    for (const int column : {2, 3, 4})
        for (int row = 1; row <= 2; ++row)
            EXPECT_LE(metrics.horizontalAdvance(Lines()->Text(column, row)),
                      Lines()->ColWidth(column))
                << "column " << column << " row " << row;
    // Scrolled sideways, the headings stay over their columns.
    Lines()->SetLeftCol(kMemo);
    ASSERT_GT(Lines()->horizontalScrollBar()->value(), 0);
    int headings = 0;
    // Of the grid's child views, only visible ones as wide as its viewport count as heading panes;
    // exactly one must be there, lined up with the memo column.
    for (const QTableView* pane : Lines()->findChildren<QTableView*>()) {
        if (!pane->isVisible() || pane->width() != Lines()->viewport()->width())
            continue;
        ++headings;
        EXPECT_EQ(pane->x() + pane->columnViewportPosition(kMemo),
                  Lines()->viewport()->x() + Lines()->columnViewportPosition(kMemo));
    }
    EXPECT_EQ(headings, 1);
    // The image is saved next to the test executable.
    ASSERT_TRUE(form.grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/receipt-large-font.png")));
}

TEST_F(ReceiptPageTest, AReceiptWhoseSaveFailsStaysInTheBookForTheNextSave) {
    OpenBook();
    AddByName(u"お菓", QStringLiteral("4321"));
    AddByName(u"飲み", QStringLiteral("1234"));
    // The first write fails as on a full disk.
    platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
    responder.Expect(MessageAnswer::Yes, kWriteQuestion);
    // Both files are told about: nothing reached the full disk.
    responder.Expect(MessageAnswer::Ok, u"品名ファイルを保存できませんでした。");
    responder.Expect(MessageAnswer::Ok, u"家計簿ファイルの保存に失敗しました。");
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnWriteRecipt"), Qt::LeftButton);
    platform::ClearWriteFaultPlan();
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(EntriesWithAmounts({4321, 1234}).size(), 2u) << "linked, in memory";
    // With the fault plan cleared, the next save writes the entries that the failed one left
    // linked in memory.
    ASSERT_TRUE(CurrentBook()->SaveBook(false));
    Reopen();
    EXPECT_EQ(EntriesWithAmounts({4321, 1234}).size(), 2u);
}

TEST_F(ReceiptPageTest, Screenshot) {
    OpenBook();
    AddByPickers(u"食費", u"お菓子", QStringLiteral("398"));
    AddByName(u"飲み", QStringLiteral("158"));
    AddByName(u"臨時収", QStringLiteral("50"));
    QTest::mouseClick(test::Control<QCheckBox>(form, "ChkTaxRate"), Qt::LeftButton);
    // The category picked first still shows its children.
    EXPECT_EQ(Picker("AccountGrid")->Text(0, 7), Q(u"お菓子"));
    // A short wait lets pending painting finish before the window is grabbed.
    QTest::qWait(50);
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/receipt.png");
    ASSERT_TRUE(form.grab().save(path));
}

} // namespace
} // namespace zl
