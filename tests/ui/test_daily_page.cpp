/*
 * Drives the main window on a generated book through its daily page as a user would. Keys, clicks,
 * Shift-clicks, pastes, drops and wheel turns go to controls found by object name, and the tests
 * check the day grid, the totals, the entry records and the book's undo buffer. The DailyPageTest
 * fixture makes the book file once per test in a temporary folder and opens it as the current book
 * with the calculator off; TearDown closes it, and a reopen within a test reads the same file as
 * saved. Modal dialogs are answered by callbacks queued before the action that opens them, and
 * message boxes by the responder, which each test primes with an answer and part of the expected
 * text. CalculatorLeftTest adds a calculation left open in the calculator, and
 * CalculatorLeavingTest runs one such fixture for each way of leaving it.
 */
#include "lib/DateText.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/ShownWindow.h"
#include "tests/ui/TypedAmounts.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/dialogs/PriceDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/main/Appearance.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/pages/InputPanel.h"
#include "ui/widgets/Grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>

namespace zl {
namespace {

using platform::MessageAnswer;

// Passes the view's length, so the text does not need a terminating null, which a string_view need
// not have; the size is cast to the qsizetype that fromUtf16 takes.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The main window on a generated book, on the daily page.
class DailyPageTest : public ::testing::Test {
protected:
    // Each test starts from the default user settings, so settings changed by an earlier test in
    // the same process do not reach it.
    void SetUp() override { Process().settings = DefaultUserSettings(); }
    // Runs even when an assertion ended the test early; CloseBook does nothing when no book is
    // current, so a test that closed its book itself is not closed twice.
    void TearDown() override { CloseBook(); }

    // Makes the book file with `entries` generated entries on the first call only; once made_ is
    // set, `entries` is ignored and the file is opened as last saved, which is how OpenBook(0)
    // reopens a test's own changes. An ASSERT here returns only from this helper, so the calling
    // test goes on after a failed open.
    void OpenBook(int entries) {
        const std::u16string path = dir.File(u"家計簿.dvb");
        if (!made_) {
            ASSERT_EQ(BookMaker::MakeBookFile(path, entries), "");
            made_ = true;
        }
        // The new book is made the current book before it is opened; Open must answer 1 and
        // LoadBook true, or the helper stops.
        dzCARGO* book = MakeCurrentBook();
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
        // Every test starts on this same date, which is not the clock's fixed today.
        book->SetCurrentDate(PackDate(2024, 5, 1));
        // The fields take the typed keys themselves: the calculator is off.
        book->GetViewSettings().inputStyle &= ~TEditGoodsForm::kCalculatorOn;
        // Shown and active only after the book is loaded; the focus checks in the tests hold only
        // for widgets of an active window.
        ASSERT_TRUE(test::ShowActive(form));
    }
    // Closes the file first and then deletes the current book; with no current book it does
    // nothing.
    void CloseBook() {
        if (dzCARGO* book = CurrentBook()) {
            book->Close();
            DeleteCurrentBook();
        }
    }
    // Each helper looks its control up by name on every call and keeps no pointer, so the lookups
    // still work after a close and reopen.
    Grid* DayGrid() { return test::Control<Grid>(form, "sInputGrid"); }
    QLineEdit* Edit(const char* name) { return test::Control<QLineEdit>(form, name); }
    // Selecting all first makes the first character replace whatever the field held, so the field
    // ends with just `text` unless its own filter drops some of it. Only presses are sent, no
    // releases.
    void TypeInto(const char* name, const QString& text) {
        QLineEdit* edit = Edit(name);
        edit->setFocus();
        edit->selectAll();
        // Key events that carry the text, as an input method delivers it.
        for (const QChar ch : text) {
            // A key code of 0 leaves the field only the event's text to act on.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    // An entry typed in: part of the name, the pick, the amount, Enter, Enter.
    void AddByKeys(const QString& namePart, const QString& amount) {
        // The typed part must fill the item list; Down moves the focus into it and Return picks
        // its current row, which must send the focus on to the amount. The Return in the amount
        // and the one in the quantity then complete the add, as the first test checks by the row
        // count.
        TypeInto("EditGoods", namePart);
        ASSERT_EQ(Edit("EditGoods")->text(), namePart);
        ASSERT_GT(test::Control<QListWidget>(form, "ListGoods")->count(), 0);
        QTest::keyClick(Edit("EditGoods"), Qt::Key_Down);
        ASSERT_TRUE(test::Control<QListWidget>(form, "ListGoods")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(Edit("EditMoney")->hasFocus());
        QTest::keyClicks(Edit("EditMoney"), amount);
        QTest::keyClick(Edit("EditMoney"), Qt::Key_Return);
        QTest::keyClick(Edit("EditValue"), Qt::Key_Return);
    }
    // Shift and a click on a cell of the day grid.
    void ShiftClick(int col, int row) {
        // CellRect is in the grid's own coordinates while mouse events go to its viewport, so the
        // cell's centre is mapped from the grid to the viewport before the click.
        QTest::mouseClick(
            DayGrid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
            DayGrid()->viewport()->mapFrom(DayGrid(), DayGrid()->CellRect(col, row).center()));
    }
    // Needs the grid's in-place editor to be open already, as after a Shift-click on an editable
    // cell; the text replaces the editor's contents character by character and Return commits it.
    void TypeIntoCellEditor(const QString& text) {
        QLineEdit* editor = DayGrid()->Editor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &press);
        }
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Applies the book's edit buffer, which takes back the last recorded change; the tests expect
    // true after each change they make.
    bool Undo() { return CurrentBook()->EditBuffers().ApplyEditBuffer(nullptr, 0); }
    // Answers the next modal dialog once it runs.
    static void OnNextDialog(std::function<void(QWidget*)> step) {
        // A zero-delay timer fires only when events are next processed, as they are in the loop a
        // modal dialog runs while it is up, so the step has to be queued before the click or key
        // that opens the dialog. With no modal dialog up when it fires, the assertion fails inside
        // the lambda and the step is skipped.
        QTimer::singleShot(0, [step = std::move(step)] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            step(dialog);
        });
    }
    // The price split answered with a new price and Ok.
    static void AnswerPriceDialog(const QString& price) {
        // Must be queued before the Shift-click on an amount cell. The price is set as text rather
        // than typed, so the field's key filter plays no part here, and OK is clicked to apply it.
        OnNextDialog([price](QWidget* dialog) {
            auto* prices = qobject_cast<TEditPriceForm*>(dialog);
            ASSERT_NE(prices, nullptr);
            test::Control<QLineEdit>(*prices, "EditPrice")->setText(price);
            QTest::mouseClick(test::Control<QPushButton>(*prices, "BtnOK"), Qt::LeftButton);
        });
    }
    // Looks for the record the reference resolves to among the shown ledger's rows 1 to Tag(), the
    // count of entry rows the tests use throughout; -1 when the reference does not resolve or the
    // record is not among the shown rows.
    int RowOfEntry(const TagRef& ref) {
        dzCARGO& book = *CurrentBook();
        M_TAG* entry = book.Records().Resolve(ref);
        for (int r = 1; r <= static_cast<int>(DayGrid()->Tag()); ++r)
            if (entry != nullptr && book.Ledger().ShownLedger().Get(r) == entry)
                return r;
        return -1;
    }
    QToolButton* Tool(const char* name) { return test::Control<QToolButton>(form, name); }
    // Matches the item column (2) and the amount column (3) exactly, so the amount has to be
    // written as the grid shows it, grouping and trailing space included, as in "1,234 "; with two
    // matching rows the first is returned.
    int RowOf(const QString& itemText, const QString& amount) {
        Grid* grid = DayGrid();
        for (int r = 1; r <= static_cast<int>(grid->Tag()); ++r)
            if (grid->Text(2, r) == itemText && grid->Text(3, r) == amount)
                return r;
        return -1;
    }

    // お菓子 chosen, the value mode switched (1: unit price and quantity,
    // 2: amount and unit price) and the two number fields typed.
    void TypeNumbers(const char* first, const char* second, int mode) {
        TypeInto("EditGoods", Q(u"お菓子"));
        QTest::keyClick(Edit("EditGoods"), Qt::Key_Return);
        if (mode == 1)
            QTest::mouseClick(test::Control<QPushButton>(form, "BtnMoney"), Qt::LeftButton);
        if (mode == 2)
            QTest::mouseClick(test::Control<QPushButton>(form, "BtnValue"), Qt::LeftButton);
        TypeInto("EditMoney", QString::fromLatin1(first));
        TypeInto("EditValue", QString::fromLatin1(second));
    }

    // A new temporary folder per test, holding the book and the item-name file written beside it.
    test::TempDir dir;
    // Answers message boxes: a test primes it with Expect(answer, part of the text) before the
    // action that shows one; Pending() counts the primed ones not yet shown and Asked() lists
    // those that were.
    test::Responder responder;
    // Today is fixed at the same day for the whole test.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 20)};
    // Made before any book is open and kept through every close and reopen in a test.
    TWTallvaneForm form;
    // Set once the book file exists, so a reopen does not make it again; a test that writes the
    // file itself sets it by hand.
    bool made_ = false;
};

// On a book of 3000 generated entries, an entry added by keys is followed through the page, then
// repriced with a Shift-click and checked again after a save, close and reopen.
TEST_F(DailyPageTest, AnEntryTypedInShowsInTheDayAndTheTotalsAndSurvivesAReopen) {
    OpenBook(3000);
    dzCARGO& book = *CurrentBook();
    const int before = static_cast<int>(DayGrid()->Tag());
    Grid* totals = test::Control<Grid>(form, "TotalGrid");
    // Read before the add: column 1 of the first totals row holds a figure the add must change,
    // column 0 its label.
    const QString expenseBefore = totals->Text(1, 1);
    AddByKeys(Q(u"お菓"), QStringLiteral("1234"));
    ASSERT_EQ(static_cast<int>(DayGrid()->Tag()), before + 1);
    const int row = RowOf(Q(u"お菓子"), QStringLiteral("1,234 "));
    ASSERT_GT(row, 0);
    EXPECT_EQ(DayGrid()->Text(3, row), QStringLiteral("1,234 "));
    EXPECT_EQ(DayGrid()->Text(0, row), QStringLiteral("5/1"));
    // Row() is the grid's current row: the add leaves the cursor on the new entry.
    EXPECT_EQ(DayGrid()->Row(), row);
    EXPECT_NE(totals->Text(1, 1), expenseBefore);
    EXPECT_EQ(totals->Text(0, 1), Q(u"今月の支出計"));
    // The panel is ready for the next entry.
    EXPECT_TRUE(Edit("EditGoods")->text().isEmpty());
    // With the item field emptied, the add button is disabled.
    EXPECT_FALSE(test::Control<QPushButton>(form, "InputBtn")->isEnabled());

    // Shift and a click on the amount opens its price split.
    AnswerPriceDialog(QStringLiteral("980"));
    ShiftClick(3, row);
    // The price dialog answered with 980 replaces the amount, so the entry is now found under "980
    // ".
    EXPECT_GT(RowOf(Q(u"お菓子"), QStringLiteral("980 ")), 0);

    // The save must succeed before the close, since the reopen reads only what was written.
    ASSERT_TRUE(book.SaveBook(false));
    CloseBook();
    // The window is put in its no-book state before OpenBook(0) opens the same file again; made_
    // keeps it from being made anew.
    form.ShowNoFileState();
    OpenBook(0);
    EXPECT_GT(RowOf(Q(u"お菓子"), QStringLiteral("980 ")), 0);
}

// Two entries are saved for two items, then both items are unlinked from the item-name file beside
// the book; the reopen shows one message and lists each entry in a row of its own with its own
// amount.
TEST_F(DailyPageTest, EntriesWhoseItemsTheTreeLacksAreListedOnceEachAfterTheOpen) {
    const std::u16string path = dir.File(u"家計簿.dvb");
    ASSERT_EQ(BookMaker::MakeBookFile(path, 0), "");
    // The file is written here, not by OpenBook, so made_ is set by hand to keep OpenBook(0) from
    // making it again.
    made_ = true;
    const std::u16string items[] = {u"お菓子", u"飲み物"};
    {
        // A book object of its own, not the current book: the entries are written and the file
        // closed before the window opens it, and the object ends with the block.
        dzCARGO book;
        ASSERT_EQ(book.Open(MString(path)), 1);
        ASSERT_TRUE(book.LoadBook());
        for (const auto& [name, amount] : {std::pair{items[0], 500}, std::pair{items[1], 700}}) {
            TNode* item = book.ItemTree().FindByText(name);
            ASSERT_NE(item, nullptr);
            DvData body;
            body.date = PackDate(2024, 5, 1);
            // Each body names its item only by id, so once the items leave the tree the entries
            // hold ids the tree lacks.
            body.itemId = item->id;
            body.entryFlags = DvData::kByUser;
            body.quantity = 1;
            body.amount = amount;
            ASSERT_NE(book.Ledger().AddEntry(item, body, u"", true), nullptr);
        }
        ASSERT_TRUE(book.SaveBook(false));
        book.Close();
    }
    // The item-name file beside the book loses both items.
    {
        // The tree file is loaded, both nodes are unlinked by name and the tree is saved back; a
        // null from Unlink, such as for a name the tree does not hold, stops the test.
        Tree tree;
        ASSERT_TRUE(tree.Load(MString(dir.File(u"dv品名ファイル.dvf")), false));
        for (const std::u16string& name : items)
            ASSERT_NE(tree.Unlink(tree.FindByText(name)), nullptr);
        ASSERT_TRUE(tree.Save(nullptr));
    }
    // Primed before the open, which shows this message as it finds the unknown items.
    responder.Expect(MessageAnswer::Ok, u"登録されていない品名がありました。");
    OpenBook(0);
    dzCARGO& book = *CurrentBook();
    ListTbl& shown = book.Ledger().ShownLedger();
    // Exactly two rows, one per entry, both in the grid and in the shown ledger.
    ASSERT_EQ(DayGrid()->Tag(), 2);
    ASSERT_EQ(shown.Count(), 2);
    EXPECT_NE(shown.Get(1), shown.Get(2)) << "two rows of one entry";
    for (int r = 1; r <= 2; ++r) {
        // Both rows show the same provisional texts in columns 1 and 2, while each keeps its own
        // amount below.
        EXPECT_EQ(DayGrid()->Text(1, r), Q(u"仮登録品名")) << r;
        EXPECT_EQ(DayGrid()->Text(2, r), Q(u"品名不明")) << r;
    }
    EXPECT_EQ(DayGrid()->Text(3, 1), QStringLiteral("500 "));
    EXPECT_EQ(DayGrid()->Text(3, 2), QStringLiteral("700 "));
    // Row 3, past the two entries, has an empty item cell.
    EXPECT_TRUE(DayGrid()->Text(2, 3).isEmpty());
    // The screenshot is saved beside the test program; a failed save fails the test.
    const QString shot =
        QCoreApplication::applicationDirPath() + QStringLiteral("/daily-provisional-items.png");
    ASSERT_TRUE(form.grab().save(shot));
}

// Where a user's key goes: a shown pop-up, else the focus.
QWidget* KeyTarget() {
    // A shown pop-up takes keys before the focus widget does, and its own focused child before
    // itself, so a key reaches a field inside the pop-up.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}
void KeyToFocus(Qt::Key key) {
    // Fails, returning from this helper only, when nothing would take the key.
    QWidget* target = KeyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key);
}

TEST_F(DailyPageTest, ArrowKeysChooseInTheItemListAndEnterPicksTheChosenItem) {
    // Typing part of a name must fill the list with more than two rows. Down moves the focus into
    // it on row 0, a second Down to row 1, and Return puts row 1's text in the item field, hides
    // the list and sends the focus to the amount.
    OpenBook(300);
    auto* list = test::Control<QListWidget>(form, "ListGoods");
    TypeInto("EditGoods", Q(u"食"));
    ASSERT_GT(list->count(), 2);
    KeyToFocus(Qt::Key_Down);
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), 0);
    KeyToFocus(Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    const QString chosen = list->item(1)->text();
    KeyToFocus(Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Edit("EditGoods")->text(), chosen);
    EXPECT_TRUE(Edit("EditMoney")->hasFocus());

    // Up from the field takes the last row; Escape goes back to the field.
    TypeInto("EditGoods", Q(u"食"));
    KeyToFocus(Qt::Key_Up);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), list->count() - 1);
    KeyToFocus(Qt::Key_Escape);
    EXPECT_TRUE(Edit("EditGoods")->hasFocus());
}

// Whether the calculator covers any shown button of the input panel.
bool CoversAButton(const QWidget& calculator, const QWidget& window) {
    // Rectangles are compared in global coordinates, so widgets of different windows can be set
    // side by side; only visible buttons whose top-level window is `window` count. On the first
    // overlap it records a failure that prints both rectangles and the screen's available size,
    // and returns true.
    const QRect place(calculator.mapToGlobal(QPoint(0, 0)), calculator.size());
    const auto* panel = window.findChild<InputPanel*>();
    for (const QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->window() == &window &&
            place.intersects(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) {
            // The button's rectangle again, taken only for the failure message.
            const QRect b(button->mapToGlobal(QPoint(0, 0)), button->size());
            ADD_FAILURE() << button->objectName().toStdString() << " under the calculator "
                          << place.x() << "," << place.y() << " " << place.width() << "x"
                          << place.height() << " button " << b.x() << "," << b.y() << " "
                          << b.width() << "x" << b.height() << " screen "
                          << calculator.screen()->availableGeometry().width() << "x"
                          << calculator.screen()->availableGeometry().height();
            return true;
        }
    }
    return false;
}

TEST_F(DailyPageTest, TheCalculatorTakesTheKeysBesideTheAmountAndCoversNoButton) {
    // The calculator is switched on only when BtnCalc is not checked yet, since a click toggles
    // it. The focus goes to the quantity and back, so the amount field, which already had the
    // focus after the pick, receives a real focus change and the calculator shows beside it.
    OpenBook(300);
    TypeInto("EditGoods", Q(u"食"));
    KeyToFocus(Qt::Key_Down);
    KeyToFocus(Qt::Key_Return);
    if (!Tool("BtnCalc")->isChecked())
        QTest::mouseClick(Tool("BtnCalc"), Qt::LeftButton);
    ASSERT_TRUE(Tool("BtnCalc")->isChecked());
    Edit("EditValue")->setFocus();
    Edit("EditMoney")->setFocus();
    TMCalcForm& calc = Calculator();
    ASSERT_TRUE(calc.isVisible());
    EXPECT_TRUE(calc.windowTitle().isEmpty() ||
                !calc.windowTitle().contains(QStringLiteral("Calculator")));
    EXPECT_FALSE(CoversAButton(calc, form));
    const QRect items(Edit("EditGoods")->mapToGlobal(QPoint(0, 0)), Edit("EditGoods")->size());
    // It must not cover the item field either.
    EXPECT_FALSE(QRect(calc.mapToGlobal(QPoint(0, 0)), calc.size()).intersects(items));
    // Typed keys, the operators among them, go into the calculator.
    for (const char* key : {"1", "2", "0", "0", "+", "3", "0", "0"})
        QTest::keyClick(KeyTarget(), key[0]);
    // The engine's display shows the pending sum with its grouping and a full-width plus before
    // Return sends it.
    EXPECT_EQ(calc.Engine().Display(), u"1,200 ＋ 300  ");
    KeyToFocus(Qt::Key_Return);
    // Return works out 1200 + 300 and writes 1500, without grouping, into the amount field.
    EXPECT_EQ(Edit("EditMoney")->text(), QStringLiteral("1500"));
    // On to the quantity, with the calculator for it.
    ASSERT_TRUE(Calculator().isVisible());
    ASSERT_EQ(Calculator().Target(), Edit("EditValue"));
    EXPECT_FALSE(CoversAButton(Calculator(), form));
    // Escape closes it and leaves the field as it was.
    QTest::keyClicks(KeyTarget(), QStringLiteral("7"));
    KeyToFocus(Qt::Key_Escape);
    EXPECT_FALSE(Calculator().isVisible());
    // The quantity keeps the 1 it held: the 7 went into the calculator, and Escape dropped it.
    EXPECT_EQ(Edit("EditValue")->text(), QStringLiteral("1"));
    EXPECT_TRUE(Edit("EditValue")->hasFocus());
}

// A turn of the mouse wheel down over the widget.
void WheelDown(QWidget* widget) {
    // Sent at the widget's centre with an angle delta of -120, one notch of a standard wheel in
    // Qt's eighths of a degree, pointing down, and no pixel delta.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// After SpBtnFon3 is clicked, in a window of 1024 by 600, there must be more categories than fit,
// or nothing could scroll. A wheel turn over the totals and then over the names must each move the
// totals' top row down with the names on the same top row, and a scroll bar set back to 0 must
// bring the names along.
TEST_F(DailyPageTest, TheCategoryNamesAndTheirTotalsScrollAsOne) {
    OpenBook(300);
    QTest::mouseClick(Tool("SpBtnFon3"), Qt::LeftButton);
    form.resize(1024, 600);
    // Lets the resize reach the grids' layouts before their scroll range is read.
    QCoreApplication::processEvents();
    Grid* names = test::Control<Grid>(form, "ItmGrid");
    Grid* totals = test::Control<Grid>(form, "GoodsGrid");
    ASSERT_GT(totals->verticalScrollBar()->maximum(), 0) << "the categories fit: nothing scrolls";
    for (Grid* scrolled : {totals, names}) {
        // Read from the totals on each pass, so the second turn must scroll on from where the
        // first left off.
        const int before = totals->TopRow();
        WheelDown(scrolled->viewport());
        EXPECT_GT(totals->TopRow(), before) << scrolled->objectName().toStdString();
        EXPECT_EQ(names->TopRow(), totals->TopRow()) << scrolled->objectName().toStdString();
    }
    totals->verticalScrollBar()->setValue(0);
    EXPECT_EQ(names->TopRow(), totals->TopRow());
}

TEST_F(DailyPageTest, TheDayGridsCategoryColumnHoldsTheShownCategoryNamesOnOneLine) {
    // Day by day through two months: each day's category names.
    OpenBook(3000);
    // Each category cell of every day from the start date through 61 further steps is measured
    // with the grid's own font against column 1's width; more than ten rows must have been
    // measured, so days with no entries alone do not pass the test.
    const QFontMetrics metrics = DayGrid()->fontMetrics();
    int shown = 0;
    for (int day = 0; day < 61; ++day) {
        // The date has to be set on the book and the page refreshed by hand for the grid to show
        // the new day.
        CurrentBook()->SetCurrentDate(DateAddDays(PackDate(2024, 4, 1), day));
        form.RefreshAfterDateChange();
        for (int r = 1; r <= static_cast<int>(DayGrid()->Tag()); ++r, ++shown)
            EXPECT_LE(metrics.horizontalAdvance(DayGrid()->Text(1, r)), DayGrid()->ColWidth(1))
                << DayGrid()->Text(1, r).toStdString();
    }
    EXPECT_GT(shown, 10);
}

TEST_F(DailyPageTest, RefusedAmountsAreToldAndAddNothing) {
    // Each case types its numbers, primes its message and clicks the add button; the day's row
    // count must not change. Worked from the cases: 2000000001 alone passes the bound; 1000000 at
    // 2001 would make 2001000000; 100 in mode 2 with 150 would give a quantity under 1.
    OpenBook(300);
    const int before = static_cast<int>(DayGrid()->Tag());
    struct Case {
        const char* amount;
        const char* quantity;
        int mode; // clicks on 金額 (unit price) or 数量 (amount by unit price)
        const char16_t* message;
    };
    const Case cases[] = {
        {"2000000001", "1", 0, u"±20億を超える数値は入力できません。"},
        {"1000000", "2001", 1, u"±20億を超える金額となる数値は入力できません。"},
        {"100", "150", 2, u"数量が1未満となる値は入力できません。"},
        {"abc", "1", 0, u""},
    };
    for (const Case& c : cases) {
        TypeNumbers(c.amount, c.quantity, c.mode);
        responder.Expect(MessageAnswer::Ok, c.message);
        QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
        EXPECT_EQ(static_cast<int>(DayGrid()->Tag()), before) << c.amount;
        // The mode button a case clicked is clicked again after it, so every case types from the
        // same mode.
        if (c.mode == 1)
            QTest::mouseClick(test::Control<QPushButton>(form, "BtnMoney"), Qt::LeftButton);
        if (c.mode == 2)
            QTest::mouseClick(test::Control<QPushButton>(form, "BtnValue"), Qt::LeftButton);
    }
    // An amount of 0 ends the add without a word.
    TypeInto("EditMoney", QStringLiteral("0"));
    QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
    EXPECT_EQ(static_cast<int>(DayGrid()->Tag()), before);
}

// On a book with no room the entry is told and not made, and the panel
// keeps what was typed for another try.
TEST_F(DailyPageTest, AnEntryTheBookHasNoRoomForIsToldAndThePanelKeepsIt) {
    // On a book with every slot in use, an add with an item, amount and memo is refused by a
    // message, and all three fields keep their text.
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    const int before = static_cast<int>(DayGrid()->Tag());
    // Limiting the slots to the number in use leaves no free slot for the next record.
    book.Records().LimitSlotsTo(book.Records().SlotCount());
    const std::int32_t slotCount = book.Records().SlotCount();
    TypeInto("EditGoods", Q(u"お菓"));
    QTest::keyClick(Edit("EditGoods"), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(Edit("EditMoney"), QStringLiteral("1234"));
    TypeInto("EditMemo", Q(u"駅前で"));
    responder.Expect(MessageAnswer::Ok, u"家計簿ファイルが一杯で、これ以上記録を追加できません。");
    QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
    // Zero pending shows the message was shown.
    EXPECT_EQ(responder.Pending(), 0u);
    EXPECT_EQ(static_cast<int>(DayGrid()->Tag()), before);
    // The refused add took no slot.
    EXPECT_EQ(book.Records().SlotCount(), slotCount);
    EXPECT_EQ(Edit("EditGoods")->text(), Q(u"お菓子"));
    EXPECT_EQ(Edit("EditMoney")->text(), QStringLiteral("1234"));
    EXPECT_EQ(Edit("EditMemo")->text(), Q(u"駅前で"));
}

// The two number fields are read once: the amount and quantity the book
// gets in each value mode, a quantity worked out from a unit price rounded
// half up; the add is one step of undo.
TEST_F(DailyPageTest, TheNumberFieldsGiveTheEntrysAmountAndQuantity) {
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    struct Case {
        const char* amount;
        const char* second;
        int mode; // 1: unit price and quantity, 2: amount and unit price
        std::int32_t wantAmount, wantQuantity;
    };
    // Worked from the cases: 1500.9 is stored as 1500; in mode 1, 120 at 3 gives 360; in mode 2
    // the quantity is the amount over the unit price, so 100 at 80 is 1.25 giving 1, 1000 at 300
    // is 3.33 giving 3, and 1000 at 400 is 2.5, which rounds half up to 3; -1000 is stored as
    // typed.
    const Case cases[] = {
        {"1500", "1", 0, 1500, 1},   {"1500.9", "2", 0, 1500, 2}, {"120", "3", 1, 360, 3},
        {"100", "80", 2, 100, 1},    {"1000", "300", 2, 1000, 3}, {"1000", "400", 2, 1000, 3},
        {"-1000", "1", 0, -1000, 1},
    };
    for (const Case& c : cases) {
        TypeNumbers(c.amount, c.second, c.mode);
        QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
        // The undo buffer's record is the entry just added, and its action must be kCreated, so
        // each add is one created record.
        M_TAG* added = book.EditBuffers().UndoBuffer().Record(book.Records());
        ASSERT_NE(added, nullptr) << c.amount;
        const DvData body = ReadEntryBody(added).value_or(DvData{});
        EXPECT_EQ(body.amount, c.wantAmount) << c.amount << " " << c.second;
        EXPECT_EQ(body.quantity, c.wantQuantity) << c.amount << " " << c.second;
        EXPECT_EQ(book.EditBuffers().UndoBuffer().action, DataBuffer::kCreated);
    }
}

// A negative amount shows the side its money goes, as the ledgers do: a
// refund of an expense comes in ("+" and its magnitude), a negative income
// goes out (its magnitude), never a minus or a plus on money that left.
TEST_F(DailyPageTest, ANegativeAmountShowsTheSideItsMoneyGoes) {
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    struct Case {
        const char16_t* namePart;
        const char* amount;
        const char* shown;
    };
    // Worked from the cases: -500 on an expense item shows "+500 ", -300 on an income item "300 ",
    // and 300 on the same income "+300 ". Each row is found through the undo buffer's record
    // rather than by the text under test.
    for (const Case& c : {Case{u"お菓", "-500", "+500 "}, Case{u"臨時収", "-300", "300 "},
                          Case{u"臨時収", "300", "+300 "}}) {
        AddByKeys(Q(c.namePart), QString::fromUtf8(c.amount));
        M_TAG* added = book.EditBuffers().UndoBuffer().Record(book.Records());
        ASSERT_NE(added, nullptr) << c.amount;
        const int row = RowOfEntry(book.Records().RefOf(added));
        ASSERT_GT(row, 0) << c.amount;
        EXPECT_EQ(DayGrid()->Text(3, row), QString::fromUtf8(c.shown)) << c.amount;
    }
}

// The input panel's amount takes an amount as every amount field does,
// a minus included; its quantity, a count, takes digits only.
TEST_F(DailyPageTest, TheInputPanelTakesAnAmountAsEveryAmountFieldDoes) {
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    // Each row of the shared table types its text over the amount; kept is what the field must
    // hold after its filter, and amount what the book must store.
    for (const test::TypedAmount& t : test::kTypedAmounts) {
        SCOPED_TRACE(test::Trace(t));
        // Chooses the item and puts 1 in the quantity with an empty amount, which the table's text
        // then fills.
        TypeNumbers("", "1", 0);
        TypeInto("EditMoney", QString::fromUtf16(t.typed));
        EXPECT_EQ(Edit("EditMoney")->text(), QString::fromUtf16(t.kept));
        QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
        M_TAG* added = book.EditBuffers().UndoBuffer().Record(book.Records());
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(ReadEntryBody(added).value_or(DvData{}).amount, t.amount);
    }
    // The quantity keeps only digits: from "－２.５ｘ" the full-width minus, the point and the letter
    // are dropped and the full-width digits are kept as 2 and 5, giving 25.
    TypeInto("EditValue", Q(u"－２.５ｘ"));
    EXPECT_EQ(Edit("EditValue")->text(), QStringLiteral("25"));
}

// A key the amount does not take is dropped as it is typed, and the field's
// hint (what it takes) shows in the status bar; no box interrupts the typing.
TEST_F(DailyPageTest, AKeyANumberFieldDropsShowsTheFieldsHintInTheStatusBar) {
    OpenBook(300);
    for (const char* field : {"EditMoney", "EditValue"}) {
        SCOPED_TRACE(field);
        form.statusBar()->clearMessage();
        // Typing "13" shows no message. Typed over it, "1e3" keeps "13": the 1 replaces the
        // selection, the e is dropped and the 3 follows, and the status bar then shows the field's
        // status tip.
        TypeInto(field, QStringLiteral("13"));
        EXPECT_EQ(form.statusBar()->currentMessage(), QString());
        TypeInto(field, QStringLiteral("1e3"));
        EXPECT_EQ(Edit(field)->text(), QStringLiteral("13"));
        EXPECT_EQ(form.statusBar()->currentMessage(), Edit(field)->statusTip());
        EXPECT_TRUE(Edit(field)->statusTip().startsWith(Q(u"数字で入力します"))) << field;
    }
    // No message box was asked for in either field.
    EXPECT_EQ(responder.Asked().size(), 0u);
}

// Chooses the paste of the open context menu by its caption, as a user
// would, and closes the menu whatever it finds, so that no case waits on it.
void ChoosePasteInOpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        ADD_FAILURE() << "no context menu is shown";
        return;
    }
    // Qt's own translation of QLineEdit's menu entry is looked up, so the caption matches the
    // language the program loaded; a tab and the shortcut after it are cut off before comparing,
    // and of several matching actions the last is taken.
    const QString caption = QCoreApplication::translate("QLineEdit", "&Paste");
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().section(u'\t', 0, 0) == caption)
            paste = action;
    if (paste == nullptr || !paste->isEnabled()) {
        ADD_FAILURE() << "the context menu offers no paste";
    } else {
        // Return on the active action triggers it through the menu, as a keyboard user would.
        menu->setActiveAction(paste);
        QTest::keyClick(menu, Qt::Key_Return);
    }
    if (menu->isVisible())
        menu->close();
}

// A paste with what a number field does not take is refused whole: the field
// keeps what it held and tells what it takes; a paste it reads goes in.
TEST_F(DailyPageTest, APasteANumberFieldDoesNotTakeIsRefusedWhole) {
    enum class Gesture { CtrlV, ShiftInsert, ContextMenu, Drop };
    struct Paste {
        const char* field;
        const char16_t* pasted;
        Gesture gesture;
        const char16_t* kept;    // the field's text after the paste
        const char16_t* refusal; // part of the message, or null when taken
    };
    const char16_t* amountRefusal = u"数字、\"-\"(マイナス)、\".\"(小数点)のほかの文字や記号";
    const char16_t* countRefusal = u"\n\n数字のほかの文字や記号";
    // Each paste starts from "500" all selected, so a taken paste replaces it and a refused one
    // leaves it. Worked from the cases: "¥1,000" is taken as 1000 and "－１２０" as -120, while "1e3",
    // "12abc0", "1,000円" and "x" in the amount and "1.5" in the count are refused whole.
    const Paste pastes[] = {
        {"EditMoney", u"1e3", Gesture::CtrlV, u"500", amountRefusal},
        {"EditMoney", u"12abc0", Gesture::ShiftInsert, u"500", amountRefusal},
        {"EditMoney", u"1,000円", Gesture::ContextMenu, u"500", amountRefusal},
        {"EditMoney", u"x", Gesture::Drop, u"500", amountRefusal},
        {"EditMoney", u"¥1,000", Gesture::CtrlV, u"1000", nullptr},
        {"EditMoney", u"－１２０", Gesture::ContextMenu, u"-120", nullptr},
        {"EditValue", u"1.5", Gesture::ShiftInsert, u"500", countRefusal},
        {"EditValue", u"３", Gesture::CtrlV, u"3", nullptr},
    };
    OpenBook(300);
    for (const Paste& paste : pastes) {
        SCOPED_TRACE(test::Utf8(paste.pasted));
        QLineEdit* edit = Edit(paste.field);
        edit->setText(QStringLiteral("500"));
        edit->setFocus();
        edit->selectAll();
        // The clipboard serves the three paste gestures; the drop carries its own mime data.
        QGuiApplication::clipboard()->setText(Q(paste.pasted));
        // Only a refusal is expected to show a message, so only then is the responder primed.
        if (paste.refusal != nullptr)
            responder.Expect(MessageAnswer::Ok, paste.refusal);
        switch (paste.gesture) {
        case Gesture::CtrlV:
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Gesture::ShiftInsert:
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Gesture::ContextMenu: {
            // Queued before the event is sent, because the menu may run its own loop and the send
            // would not return until that loop ends; the queued step picks the paste inside it.
            QTimer::singleShot(0, [] { ChoosePasteInOpenMenu(); });
            // A keyboard context menu event, placed at the field's centre.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, edit->rect().center(),
                                   edit->mapToGlobal(edit->rect().center()));
            QApplication::sendEvent(edit, &menu);
            break;
        }
        case Gesture::Drop: {
            // A drop reaches only the widget that took the drag as it entered.
            QMimeData data;
            data.setText(Q(paste.pasted));
            const QPoint at = edit->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
            break;
        }
        }
        // Queued events are run before the text and the responder are checked.
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), Q(paste.kept));
        EXPECT_EQ(responder.Pending(), 0u);
    }
}

// The day grid's amount cell opens the price dialog, whose price takes an
// amount as every amount field does; a minus is refused there with its word.
TEST_F(DailyPageTest, TheAmountCellsPriceTakesAnAmountAsEveryAmountFieldDoes) {
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    // One entry of 500 is added and kept by reference. `stored` follows what the entry must hold:
    // it changes only for a case whose amount is above 0, so a zero or negative case must leave
    // the last stored value.
    AddByKeys(Q(u"お菓"), QStringLiteral("500"));
    const TagRef ref = book.Records().RefOf(book.EditBuffers().UndoBuffer().Record(book.Records()));
    std::int32_t stored = 500;
    for (const test::TypedAmount& t : test::kTypedAmounts) {
        SCOPED_TRACE(test::Trace(t));
        const int row = RowOfEntry(ref);
        ASSERT_GT(row, 0);
        QString kept;
        // `kept` is captured by reference and filled inside the dialog's callback, before the
        // Shift-click returns.
        OnNextDialog([this, &t, &kept](QWidget* dialog) {
            auto* prices = qobject_cast<TEditPriceForm*>(dialog);
            ASSERT_NE(prices, nullptr);
            auto* price = test::Control<QLineEdit>(*prices, "EditPrice");
            price->selectAll();
            test::TypeKeys(price, QString::fromUtf16(t.typed));
            kept = price->text();
            // A negative price is expected to bring its message and leave the dialog up, so the
            // second button then closes it.
            if (t.amount < 0)
                responder.Expect(MessageAnswer::Ok, u"数値がマイナスです。");
            QTest::mouseClick(test::Control<QPushButton>(*prices, "BtnOK"), Qt::LeftButton);
            if (prices->isVisible())
                QTest::mouseClick(test::Control<QPushButton>(*prices, "Button2"), Qt::LeftButton);
        });
        ShiftClick(3, row);
        EXPECT_EQ(kept, QString::fromUtf16(t.kept));
        EXPECT_EQ(responder.Pending(), 0u);
        if (t.amount > 0)
            stored = t.amount;
        M_TAG* entry = book.Records().Resolve(ref);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(ReadEntryBody(entry).value_or(DvData{}).amount, stored);
    }
}

TEST_F(DailyPageTest, ArrowKeysStepToTheNextDayWithEntriesAndAMonthOfTheBookIsShown) {
    // On a book of 20000 entries, Right in the day grid steps to a later date that shows rows and
    // Left to an earlier one; the month view then shows more than 20 rows and is saved as a
    // screenshot.
    OpenBook(20000);
    dzCARGO& book = *CurrentBook();
    DayGrid()->setFocus();
    QTest::keyClick(DayGrid(), Qt::Key_Right);
    const PackedDate next = book.CurrentDate();
    EXPECT_TRUE(DateGreater(next, PackDate(2024, 5, 1)));
    EXPECT_GT(DayGrid()->Tag(), 0);
    QTest::keyClick(DayGrid(), Qt::Key_Left);
    EXPECT_TRUE(DateLess(book.CurrentDate(), next));
    EXPECT_GT(DayGrid()->Tag(), 0);

    // The screenshot: the month view of May 2024.
    book.GetViewSettings().monthView = 1;
    book.SetCurrentDate(PackDate(2024, 5, 20));
    form.ShowCurrentDate(0);
    form.RefreshAfterDateChange();
    // Lets queued events run, so the refreshed month is in the grid before the row count and the
    // grab.
    QTest::qWait(50);
    EXPECT_GT(DayGrid()->Tag(), 20);
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/daily-entry.png");
    ASSERT_TRUE(form.grab().save(path));
}

// Four changes to entries and an undo after each: the add, a repricing from 500 to 750, a memo
// typed into column 6's in-place editor, and a move to another day after a Yes; each undo restores
// the state before its change.
TEST_F(DailyPageTest, TheBooksUndoTakesBackAnAddAnInPlaceEditAndAMove) {
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    const int before = static_cast<int>(DayGrid()->Tag());
    AddByKeys(Q(u"お菓"), QStringLiteral("1234"));
    ASSERT_EQ(static_cast<int>(DayGrid()->Tag()), before + 1);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(static_cast<int>(DayGrid()->Tag()), before);
    EXPECT_EQ(RowOf(Q(u"お菓子"), QStringLiteral("1,234 ")), -1);

    AddByKeys(Q(u"お菓"), QStringLiteral("500"));
    int row = RowOf(Q(u"お菓子"), QStringLiteral("500 "));
    ASSERT_GT(row, 0);
    AnswerPriceDialog(QStringLiteral("750"));
    ShiftClick(3, row);
    ASSERT_GT(RowOf(Q(u"お菓子"), QStringLiteral("750 ")), 0);
    ASSERT_TRUE(Undo());
    // The row is looked up again after each undo, since the entry's row may have changed.
    row = RowOf(Q(u"お菓子"), QStringLiteral("500 "));
    ASSERT_GT(row, 0);

    ShiftClick(6, row);
    TypeIntoCellEditor(Q(u"駅前の店"));
    ASSERT_EQ(DayGrid()->Text(6, row), Q(u"駅前の店"));
    ASSERT_TRUE(Undo());
    EXPECT_EQ(DayGrid()->Text(6, row), QString());

    // Moved to another day and back again, its time code kept.
    M_TAG* entry = book.Ledger().ShownLedger().Get(row);
    // The time code is taken from the sort key before the move; after the undo the entry's sort
    // key must give the same code.
    const PackedDate time = DateTimeCode(static_cast<PackedDate>(entry->sortKey));
    ShiftClick(0, row);
    // The Shift-click on the date column returns with the picker shown, so its date is set and
    // BtnSetClick called directly.
    TMDateForm& picker = MDateForm();
    ASSERT_TRUE(picker.isVisible());
    test::Control<QCalendarWidget>(picker, "CCalendar")->setSelectedDate(QDate(2024, 5, 3));
    // The move asks first; Yes lets it go through.
    responder.Expect(MessageAnswer::Yes, u" に移動します。");
    picker.BtnSetClick();
    EXPECT_EQ(RowOf(Q(u"お菓子"), QStringLiteral("500 ")), -1);
    ASSERT_TRUE(Undo());
    row = RowOf(Q(u"お菓子"), QStringLiteral("500 "));
    ASSERT_GT(row, 0);
    EXPECT_EQ(DateTimeCode(static_cast<PackedDate>(book.Ledger().ShownLedger().Get(row)->sortKey)),
              time);
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(DailyPageTest, TheReceiptPageTakesLinesThatWaitOutsideTheBookUntilDiscarded) {
    // After SpBtnRInput, an add becomes a pending receipt line held by the book's ledger, not a
    // record of the day, flagged kReceiptLine with the typed amount and quantity.
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    QTest::mouseClick(Tool("SpBtnRInput"), Qt::LeftButton);
    const int dayEntries = static_cast<int>(book.CountRecords(0));
    TypeInto("EditGoods", Q(u"お菓子"));
    QTest::keyClick(Edit("EditGoods"), Qt::Key_Return);
    TypeInto("EditMoney", QStringLiteral("300"));
    TypeInto("EditValue", QStringLiteral("2"));
    QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
    ASSERT_EQ(book.Ledger().PendingReceiptLines().Count(), 1);
    const std::optional<DvData> line = ReadEntryBody(book.Ledger().PendingReceiptLines().Get(1));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->date, 200u);
    EXPECT_EQ(line->entryFlags, DvData::kReceiptLine);
    EXPECT_EQ(line->amount, 300);
    EXPECT_EQ(line->quantity, 2);
    EXPECT_EQ(static_cast<int>(book.CountRecords(0)), dayEntries);
    // The item stays for the next line; the quantity returns to 1.
    EXPECT_EQ(Edit("EditGoods")->text(), Q(u"お菓子"));
    EXPECT_EQ(Edit("EditValue")->text(), QStringLiteral("1"));

    // An account's item cannot be a receipt line.
    const AccountBody account =
        AccountBody::FromBytes(ReadFullBody(book.Accounts().Accounts().front()));
    TNode* accountItem = book.ItemTree().FindById(account.itemId);
    ASSERT_NE(accountItem, nullptr);
    form.findChild<InputPanel*>()->SetInputItem(accountItem);
    TypeInto("EditMoney", QStringLiteral("300"));
    responder.Expect(MessageAnswer::Ok, u"「貯蓄・投資」グループの品名は選択できません。");
    QTest::mouseClick(test::Control<QPushButton>(form, "InputBtn"), Qt::LeftButton);
    EXPECT_EQ(book.Ledger().PendingReceiptLines().Count(), 1);

    // Closing asks about the unwritten lines: No keeps the book open, Yes lets them go.
    responder.Expect(MessageAnswer::No, u"レシート入力データが残っています。");
    responder.Expect(MessageAnswer::Ok, u"処理を中断しました。");
    // zl:: names the free CloseBook that takes the window, not the fixture's CloseBook. Answered
    // No, the close asks nothing more than the interruption message and returns false with the
    // line still pending.
    EXPECT_FALSE(zl::CloseBook(&form));
    EXPECT_EQ(book.Ledger().PendingReceiptLines().Count(), 1);
    responder.Expect(MessageAnswer::Yes, u"このデータを破棄してよろしいですか？");
    // Answered Yes to the discard, the close returns true and the pending lines are gone.
    EXPECT_TRUE(zl::CloseBook(&form));
    EXPECT_EQ(book.Ledger().PendingReceiptLines().Count(), 0);
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(DailyPageTest, TheDailyAndTheReceiptAccountAreKeptApartAndForgottenWithTheBook) {
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    auto* account = Tool("BtnAccount");
    EXPECT_EQ(account->text(), Q(u"口座を選択"));
    // Emitting aboutToShow has the menu fill its actions, as opening it would, without showing it.
    emit account->menu()->aboutToShow();
    ASSERT_GE(account->menu()->actions().size(), 2);
    // Action 1 picks an account in the daily mode, which the button then shows.
    account->menu()->actions()[1]->trigger();
    const QString chosen = account->text();
    EXPECT_NE(chosen, Q(u"口座を選択"));

    QTest::mouseClick(Tool("SpBtnRInput"), Qt::LeftButton);
    // The receipt mode starts with no account chosen, whatever the daily mode holds.
    EXPECT_EQ(account->text(), Q(u"口座を選択"));
    EXPECT_EQ(test::Control<QLabel>(form, "AccountName")->text(), Q(u"支払方法："));
    EXPECT_EQ(test::Control<QLabel>(form, "ShopName")->text(), Q(u"お店：指定しない"));
    emit account->menu()->aboutToShow();
    account->menu()->actions()[0]->trigger();
    // Choosing action 0 in the receipt mode writes the button's text after the label's prefix.
    EXPECT_EQ(test::Control<QLabel>(form, "AccountName")->text(),
              Q(u"支払方法：") + account->text());

    QTest::mouseClick(Tool("SpBtnSInput"), Qt::LeftButton);
    // Back in the daily mode, its own choice shows again: the two are kept apart.
    EXPECT_EQ(account->text(), chosen);

    ASSERT_TRUE(book.SaveBook(false));
    CloseBook();
    form.ShowNoFileState();
    OpenBook(0);
    // After a save and reopen, no account is chosen.
    EXPECT_EQ(account->text(), Q(u"口座を選択"));
}

TEST_F(DailyPageTest, TheDayStepButtonsWorkWhileTheDayGridHasTheFocus) {
    // The page's step buttons are disabled while the item field has the focus and enabled once the
    // day grid has it; a click steps to a later date with entries and leaves the focus in the
    // grid, and with Shift the left button steps one plain day back.
    OpenBook(20000);
    dzCARGO& book = *CurrentBook();
    Edit("EditGoods")->setFocus();
    EXPECT_FALSE(Tool("tBtnLeft")->isEnabled());
    DayGrid()->setFocus();
    ASSERT_TRUE(Tool("tBtnReight")->isEnabled());
    QTest::mouseClick(Tool("tBtnReight"), Qt::LeftButton);
    const PackedDate next = book.CurrentDate();
    EXPECT_TRUE(DateGreater(next, PackDate(2024, 5, 1)));
    EXPECT_GT(DayGrid()->Tag(), 0);
    EXPECT_TRUE(DayGrid()->hasFocus());
    // With Shift, one plain day back.
    QTest::mouseClick(Tool("tBtnLeft"), Qt::LeftButton, Qt::ShiftModifier);
    // DatePrevDay changes its argument in place, so the expected date is worked on a copy.
    PackedDate dayBefore = next;
    DatePrevDay(dayBefore);
    EXPECT_TRUE(DateEqual(book.CurrentDate(), dayBefore));
}

// The header's day buttons step one plain day wherever the keyboard is; the
// page's own buttons, which step to a day with entries, work only while the
// day grid has the focus: also when the page is shown again and after the
// book is reopened.
TEST_F(DailyPageTest, EachPairOfDayButtonsDoesOneThingWhereverTheFocusIs) {
    OpenBook(20000);
    struct Place {
        const char* name;
        std::function<void()> focus;
        bool dayGrid;
    };
    // Each place sets the focus its own way, the last two also after leaving the page or reopening
    // the book; dayGrid is whether the page's own buttons must be enabled there.
    const Place places[] = {
        {"the day grid", [this] { DayGrid()->setFocus(); }, true},
        {"品名", [this] { Edit("EditGoods")->setFocus(); }, false},
        {"the category grid", [this] { test::Control<Grid>(form, "ItmGrid")->setFocus(); }, false},
        {"the day grid, back from 集計表",
         [this] {
             DayGrid()->setFocus();
             form.ShowPage(test::Control<QWidget>(form, "TabSheetView"));
             form.ShowPage(test::Control<QWidget>(form, "TabSheetInput"));
         },
         true},
        {"品名 after a reopen",
         [this] {
             // An ASSERT inside the lambda returns from the lambda only; the loop still checks the
             // place.
             ASSERT_TRUE(CurrentBook()->SaveBook(false));
             CloseBook();
             form.ShowNoFileState();
             OpenBook(0);
             Edit("EditGoods")->setFocus();
         },
         false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.focus();
        ASSERT_EQ(DayGrid()->hasFocus(), place.dayGrid);
        EXPECT_EQ(Tool("tBtnLeft")->isEnabled(), place.dayGrid);
        EXPECT_EQ(Tool("tBtnReight")->isEnabled(), place.dayGrid);
        dzCARGO& book = *CurrentBook();
        // Set after the focus, so every place starts from the same date; the header's buttons must
        // go one plain day back and then forward to it again.
        const PackedDate start = PackDate(2026, 12, 17);
        book.SetCurrentDate(start);
        PackedDate dayBefore = start;
        DatePrevDay(dayBefore);
        QTest::mouseClick(Tool("SpBtnLDay"), Qt::LeftButton);
        EXPECT_TRUE(DateEqual(book.CurrentDate(), dayBefore));
        QTest::mouseClick(Tool("SpBtnNDay"), Qt::LeftButton);
        EXPECT_TRUE(DateEqual(book.CurrentDate(), start));
    }
}

// Alt and the arrows step the day from every field of the input panel, which
// keeps the focus; the plain arrows still move a field's cursor.
TEST_F(DailyPageTest, AltArrowsStepTheDayFromTheInputPanelsFields) {
    OpenBook(20000);
    dzCARGO& book = *CurrentBook();
    QLineEdit* memo = Edit("EditMemo");
    memo->setFocus();
    // From the end of "abc", Left puts the cursor at 2 and Ctrl+Left at 0: plain and Ctrl arrows
    // still move within the field.
    QTest::keyClicks(memo, QStringLiteral("abc"));
    QTest::keyClick(memo, Qt::Key_Left);
    EXPECT_EQ(memo->cursorPosition(), 2);
    QTest::keyClick(memo, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(memo->cursorPosition(), 0);
    ASSERT_TRUE(DateEqual(book.CurrentDate(), PackDate(2024, 5, 1)));

    // From each field, Alt+Right steps to a later day that shows rows; Alt+Shift+Left then steps
    // one plain day back, and Alt+PageDown must bring back the day Alt+Right reached.
    for (const char* field : {"EditGoods", "EditMoney", "EditValue", "EditMemo"}) {
        const PackedDate before = book.CurrentDate();
        Edit(field)->setFocus();
        QTest::keyClick(Edit(field), Qt::Key_Right, Qt::AltModifier);
        const PackedDate next = book.CurrentDate();
        EXPECT_TRUE(DateGreater(next, before)) << field;
        EXPECT_GT(DayGrid()->Tag(), 0) << field << ": a day with entries";
        EXPECT_TRUE(Edit(field)->hasFocus()) << field;
        // With Shift, the plain day before.
        QTest::keyClick(Edit(field), Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
        PackedDate dayBefore = next;
        DatePrevDay(dayBefore);
        EXPECT_TRUE(DateEqual(book.CurrentDate(), dayBefore)) << field;
        QTest::keyClick(Edit(field), Qt::Key_PageDown, Qt::AltModifier);
        EXPECT_TRUE(DateEqual(book.CurrentDate(), next)) << field;
    }
    // In the day grid too, an open memo edit kept before the step.
    ASSERT_GT(DayGrid()->Tag(), 0);
    ShiftClick(6, 1);
    QLineEdit* editor = DayGrid()->Editor();
    ASSERT_NE(editor, nullptr);
    const TagRef entry = book.Records().RefOf(book.Ledger().ShownLedger().Get(1));
    editor->setText(Q(u"駅前の店"));
    // setText clears the editor's modified flag, so it is set by hand as typing would set it; the
    // step must then write the memo into the entry before leaving the day.
    editor->setModified(true);
    const PackedDate before = book.CurrentDate();
    QTest::keyClick(editor, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(DateLess(book.CurrentDate(), before));
    const std::optional<DvData> body = ReadEntryBody(book.Records().Resolve(entry));
    ASSERT_TRUE(body.has_value());
    // The memo is read through the entry's body and the book's strings, not from the grid, which
    // now shows another day.
    EXPECT_EQ(book.GetString(body->memoId), u"駅前の店");
}

// The picker's first choice other than the current one.
void ChooseAnother(QWidget* dialog, std::int32_t current) {
    // An item picker gets rows clicked from 1 on until the chosen node is a leaf with another id;
    // its add button then takes the node last chosen, that of the last row when none qualified. A
    // note picker takes the first list row from 1 on whose record has another id, or is closed
    // when none has.
    if (auto* items = qobject_cast<TSelGoodsForm*>(dialog)) {
        for (int r = 1; r < test::Control<Grid>(*items, "Grid")->RowCount(); ++r) {
            items->GridMouseDown(r);
            TNode* node = items->Chosen();
            if (node != nullptr && !node->HasChildren() && node->id != current)
                break;
        }
        items->InputBtnClick();
        return;
    }
    auto* notes = qobject_cast<TSelectNoteForm*>(dialog);
    ASSERT_NE(notes, nullptr);
    for (int r = 1; r < test::Control<QListWidget>(*notes, "List")->count(); ++r) {
        auto* record = static_cast<M_TAG*>(
            test::Control<QListWidget>(*notes, "List")->item(r)->data(Qt::UserRole).value<void*>());
        if (record != nullptr && record->id != current) {
            notes->ChooseRow(r);
            return;
        }
    }
    notes->BtnCloseClick();
}

TEST_F(DailyPageTest, ShiftClicksOnTheItemAccountAndShopPickAnotherThatUndoTakesBack) {
    // For the item (column 2), account (4) and shop (5) columns a Shift-click opens the matching
    // picker, which ChooseAnother answers. The entry's field must change along with the cell's
    // text, and one undo must restore both.
    OpenBook(300);
    dzCARGO& book = *CurrentBook();
    AddByKeys(Q(u"お菓"), QStringLiteral("1234"));
    const int row = RowOf(Q(u"お菓子"), QStringLiteral("1,234 "));
    ASSERT_GT(row, 0);
    const TagRef ref = book.Records().RefOf(book.Ledger().ShownLedger().Get(row));
    const struct {
        int col;
        // A pointer to a member of DvData, so one loop reads the item, account or shop id from a
        // body.
        std::int32_t DvData::*field;
    } cases[] = {{2, &DvData::itemId}, {4, &DvData::accountId}, {5, &DvData::shopId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        const int at = RowOfEntry(ref);
        ASSERT_GT(at, 0);
        const QString text = DayGrid()->Text(c.col, at);
        const std::int32_t before = (*ReadEntryBody(book.Records().Resolve(ref))).*c.field;
        OnNextDialog([before](QWidget* dialog) { ChooseAnother(dialog, before); });
        ShiftClick(c.col, at);
        const std::int32_t after = (*ReadEntryBody(book.Records().Resolve(ref))).*c.field;
        EXPECT_NE(after, before);
        EXPECT_NE(DayGrid()->Text(c.col, RowOfEntry(ref)), text);
        ASSERT_TRUE(Undo());
        EXPECT_EQ((*ReadEntryBody(book.Records().Resolve(ref))).*c.field, before);
        EXPECT_EQ(DayGrid()->Text(c.col, RowOfEntry(ref)), text);
    }
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(DailyPageTest, ACategoryClickBooksAnEntryOfItThroughTheEntryEditor) {
    // A click on the first category's name cell sets the panel's item and opens the entry editor
    // on it; the editor's amount is answered with 777 and OK, and the day grid gains one row.
    OpenBook(300);
    const int before = static_cast<int>(DayGrid()->Tag());
    Grid* categories = test::Control<Grid>(form, "ItmGrid");
    InputPanel* panel = form.findChild<InputPanel*>();
    QString itemText;
    OnNextDialog([&](QWidget* dialog) {
        auto* editor = qobject_cast<TEditGoodsForm*>(dialog);
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(panel->InputItem(), nullptr);
        EXPECT_EQ(editor->Item(), panel->InputItem());
        itemText = Q(panel->InputItem()->Text().View());
        auto* money = test::Control<QLineEdit>(*editor, "EditMoney");
        money->setText(QStringLiteral("777"));
        // setText leaves the field unmodified, so the flag is set by hand as typing would set it.
        money->setModified(true);
        QTest::mouseClick(test::Control<QPushButton>(*editor, "BtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(
        categories->viewport(), Qt::LeftButton, Qt::NoModifier,
        categories->viewport()->mapFrom(categories, categories->CellRect(0, 1).center()));
    EXPECT_EQ(static_cast<int>(DayGrid()->Tag()), before + 1);
    // The first category is the income.
    EXPECT_GT(RowOf(itemText, QStringLiteral("+777 ")), 0);
}

TEST_F(DailyPageTest, TheDailyButtonOfTheShownPageOpensTheEntryEditorForANewEntry) {
    // Clicked in the daily mode, SpBtnSInput opens the entry editor for a new entry: no record and
    // the entry mode; Cancel leaves the day's rows as they were.
    OpenBook(300);
    const int before = static_cast<int>(DayGrid()->Tag());
    bool opened = false;
    OnNextDialog([&](QWidget* dialog) {
        auto* editor = qobject_cast<TEditGoodsForm*>(dialog);
        ASSERT_NE(editor, nullptr);
        opened = true;
        EXPECT_EQ(editor->Record(), nullptr);
        EXPECT_EQ(editor->Mode(), TEditGoodsForm::kEntry);
        QTest::mouseClick(test::Control<QPushButton>(*editor, "BtnCancel"), Qt::LeftButton);
    });
    QTest::mouseClick(Tool("SpBtnSInput"), Qt::LeftButton);
    // Without this check, a dialog that never opened would leave every check in the callback
    // unrun.
    EXPECT_TRUE(opened);
    EXPECT_EQ(static_cast<int>(DayGrid()->Tag()), before);
}

// The daily page with the calculator on, 400 + 80 + typed into it for the
// amount of お菓子: a calculation still open, not yet sent.
class CalculatorLeftTest : public DailyPageTest {
public:
    using DailyPageTest::Edit;
    using DailyPageTest::form;
    using DailyPageTest::OnNextDialog;
    using DailyPageTest::Tool;
    // Opens the book made with no generated entries, picks the item by its full name, switches the
    // calculator on if it is off and gives the amount the focus so the calculator shows. "400+80+"
    // then leaves an empty entry and four items on the tape: a sum not yet sent, which makes 480
    // when completed.
    void SetUp() override {
        DailyPageTest::SetUp();
        OpenBook(0);
        TypeInto("EditGoods", Q(u"お菓子"));
        QTest::keyClick(Edit("EditGoods"), Qt::Key_Return);
        if (!Tool("BtnCalc")->isChecked())
            QTest::mouseClick(Tool("BtnCalc"), Qt::LeftButton);
        Edit("EditMoney")->setFocus();
        ASSERT_TRUE(Edit("EditMoney")->hasFocus());
        ASSERT_TRUE(Calculator().isVisible());
        QTest::keyClicks(KeyTarget(), QStringLiteral("400+80+"));
        ASSERT_TRUE(Calculator().Engine().Entry().empty());
        ASSERT_EQ(Calculator().Engine().Tape().size(), 4u);
    }
    // The pop-up and the other window are closed before the book, so neither is left for the next
    // test.
    void TearDown() override {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
        other.close();
        DailyPageTest::TearDown();
    }
    void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // Shows a small window of its own and waits until it is active, so the main window loses
    // activation as it does when a user switches windows; a failed wait is only an EXPECT.
    void ActivateOther() {
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    // Closes the other window and waits until the main window is active again.
    void BackToTheWindow() {
        other.close();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // The first menu of the menu bar, opened as a click on it opens it.
    QMenu* OpenFirstMenu() {
        auto* bar = test::Control<QMenuBar>(form, "MainMenuBar");
        QAction* first = bar->actions().front();
        // The click goes at the centre of the first action's place in the bar, so the bar opens
        // the menu itself; the menu returned is open, and the caller or TearDown closes it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(first).center());
        EXPECT_TRUE(first->menu()->isVisible());
        return first->menu();
    }
    // The second window that takes activation away from the main window.
    QWidget other;
};

// The leave function gets the fixture itself. A plain function pointer cannot reach protected
// members, which is why CalculatorLeftTest makes Edit, form, OnNextDialog and Tool public.
struct LeavingCase {
    const char* name;
    void (*leave)(CalculatorLeftTest&);
};

// gtest finds this PrintTo by argument-dependent lookup and prints a case by its name instead of
// its bytes.
void PrintTo(const LeavingCase& c, std::ostream* out) {
    *out << c.name;
}

// (The pickers, another window and a page change move the focus between
// windows as only a real display does: calculator_on_display_xcb.)
const LeavingCase kLeavingCases[] = {
    {"ClickOnTheMemo", [](CalculatorLeftTest& t) { t.Click(t.Edit("EditMemo")); }},
    {"ItemPickerClosed",
     [](CalculatorLeftTest& t) {
         // Queued before the click that opens the item picker; reject closes it as a cancel.
         CalculatorLeftTest::OnNextDialog(
             [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
         t.Click(test::Control<QPushButton>(t.form, "BtnSelectGoods"));
     }},
    {"MenuOpened", [](CalculatorLeftTest& t) { t.OpenFirstMenu(); }},
    {"WindowClosed", [](CalculatorLeftTest& t) { t.form.close(); }},
};

// Adds the parameter to the calculator fixture, so its SetUp leaves the calculation open before
// each case's leave runs.
class CalculatorLeavingTest : public CalculatorLeftTest,
                              public ::testing::WithParamInterface<LeavingCase> {};

// However the calculator goes, the calculation typed into it is completed
// into the field.
TEST_P(CalculatorLeavingTest, TheAmountReachesTheField) {
    GetParam().leave(*this);
    EXPECT_FALSE(Calculator().isVisible());
    // The open 400 + 80 must arrive as 480, the sum the trailing plus left unsent.
    EXPECT_EQ(Edit("EditMoney")->text(), QStringLiteral("480"));
}

// Each case is named by its name field, which holds only letters, as gtest needs of a test name.
INSTANTIATE_TEST_SUITE_P(Ways, CalculatorLeavingTest, ::testing::ValuesIn(kLeavingCases),
                         [](const ::testing::TestParamInfo<LeavingCase>& info) {
                             return std::string(info.param.name);
                         });

// Back in the field, the calculator goes on from the amount it sent, once.
TEST_F(CalculatorLeftTest, BackInTheFieldItGoesOnFromTheAmountSent) {
    // Leaving for another window sends 480; on return the calculator must show again with 480 as
    // its entry and as a shown result.
    ActivateOther();
    BackToTheWindow();
    ASSERT_TRUE(Calculator().isVisible());
    EXPECT_EQ(Calculator().Engine().Entry(), u"480");
    EXPECT_TRUE(Calculator().Engine().ResultShown());
    // Left again untouched, it writes nothing.
    Edit("EditMoney")->setModified(false);
    OpenFirstMenu()->close();
    EXPECT_FALSE(Edit("EditMoney")->isModified());
    EXPECT_EQ(Edit("EditMoney")->text(), QStringLiteral("480"));
    ASSERT_TRUE(Calculator().isVisible());
    ASSERT_EQ(KeyTarget(), Edit("EditMoney"));
    // Typing "+20" goes on from 480, and the click on the memo sends 500.
    QTest::keyClicks(KeyTarget(), QStringLiteral("+20"));
    Click(Edit("EditMemo"));
    EXPECT_EQ(Edit("EditMoney")->text(), QStringLiteral("500"));
}

} // namespace
} // namespace zl
