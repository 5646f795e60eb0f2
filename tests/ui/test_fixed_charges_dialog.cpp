// The fixed charges list, opened by the window's command and driven through
// its grid, its buttons and the entry editor.
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/FixedChargeRecord.h"
#include "store/records/BodyAccess.h"
#include "tests/store/FixedChargeRecords.h"
#include "tests/ui/PasswordTestSupport.h"
#include "tests/ui/WindowWithBook.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/EntryChoosers.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/dialogs/FixedChargesDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <limits>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::Control;
using test::Q;

// A leaf expense item; the grid shows its name in the item column and the amount sign test reads
// it as money out.
constexpr std::int32_t kFood = 40001201;   // 食料品
constexpr std::int32_t kSalary = 40001101; // 給与, an income item
// Index into the texts FillAccountOrderCombo… no: index into the row texts from
// FixedChargeRowTexts, and the same grid column the first test reads as grid->Text(7, 1).
constexpr int kAmountColumn = 7;           // 金額

// Each test runs on the main window and open book of WindowWithBookTest, so Book(), form,
// responder, path and Account(1) all come from the base fixture.
class FixedChargesDialogTest : public test::WindowWithBookTest {
protected:
    // Some tests install an item chooser stub; resetting the choosers to empty before the base
    // teardown keeps a stub from answering in a later test.
    void TearDown() override {
        SetEntryChoosers({});
        WindowWithBookTest::TearDown();
    }
    // Adds a fixed charge on account 1 with the given cycle date, item, amount and active switch,
    // and returns the record as the book stored it, so tests can edit its body or keep its id.
    M_TAG* AddCharge(PackedDate cycle, std::int32_t item, std::int32_t amount,
                     std::uint8_t active) {
        return Book().AddRecord(
            test::MakeFixedCharge(cycle, item, Account(1)->id, amount, active, 1));
    }
    // Collects (date, amount) of every dated entry of one item, walking the chain from the record
    // after the target marker up to, but not including, the tail record or the chain's end. The
    // sort key is read as the packed date, and a duplicate entry appears twice in chain order.
    std::vector<std::pair<PackedDate, std::int32_t>> EntriesOf(std::int32_t item) {
        std::vector<std::pair<PackedDate, std::int32_t>> found;
        for (M_TAG* n = Book().GetTargetMarker()->next; n != nullptr && n != Book().GetTailRecord();
             n = n->next)
            if (IsDatedEntry(*n) && n->kind == item)
                found.emplace_back(static_cast<PackedDate>(n->sortKey), n->value);
        return found;
    }
};

TEST_F(FixedChargesDialogTest, ANewMonthlyChargeIsEnteredOnItsDayByTheFixedChargeCommand) {
    TNode* food = Book().ItemTree().FindById(kFood);
    ASSERT_NE(food, nullptr);
    // The second chooser returns the food item whatever it is asked, so pressing BtnSelectGoods in
    // the editor picks food without a user.
    SetEntryChoosers({{}, [food](QWidget*, QPoint, TNode*) { return food; }, {}});
    // The command has to be enabled with a book open, or trigger() would do nothing and no modal
    // step would run.
    QAction* edit = test::Action(*form, "ActionFixedEdit");
    ASSERT_TRUE(edit->isEnabled());
    // The editor opens inside the list's click, so it is driven from there.
    auto fillEditor = [] {
        auto* editor = qobject_cast<TEditGoodsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        QTest::mouseClick(Control<QPushButton>(*editor, "BtnSelectGoods"), Qt::LeftButton);
        // Month index 0, day index 20 and move index 0 come out in the grid below as 毎月, 20日 and
        // 移動しない.
        Control<QComboBox>(*editor, "MonthComboBox")->setCurrentIndex(0);
        Control<QComboBox>(*editor, "DayComboBox")->setCurrentIndex(20);
        Control<QComboBox>(*editor, "MoveComboBox")->setCurrentIndex(0);
        Control<QCheckBox>(*editor, "CheckAuto")->setChecked(true);
        auto* money = Control<QLineEdit>(*editor, "EditMoney");
        money->setText(QStringLiteral("12000"));
        // QLineEdit::setText clears the modified flag, so it is set again for the editor to take
        // the amount as typed.
        money->setModified(true);
        QTest::mouseClick(Control<QPushButton>(*editor, "BtnOk"), Qt::LeftButton);
    };
    // The single step is handed the modal list that edit->trigger() opens, and must close it for
    // trigger() to return.
    test::ModalSteps steps({
        [fillEditor](QWidget& widget) {
            auto* list = qobject_cast<TSetFixedChargeForm*>(&widget);
            ASSERT_NE(list, nullptr);
            auto* grid = Control<Grid>(*list, "Grid");
            // An empty list shows one placeholder row, and Edit and Remove stay disabled because
            // there is no charge to act on.
            EXPECT_EQ(grid->Text(6, 1), Q(u"固定費なし"));
            EXPECT_FALSE(Control<QPushButton>(*list, "BtnEdit")->isEnabled());
            EXPECT_FALSE(Control<QPushButton>(*list, "BtnRemove")->isEnabled());
            // The editor is modal and blocks inside the click below, so its filling is queued on a
            // zero timer first; the timer fires inside the editor's own event loop.
            QTimer::singleShot(0, fillEditor);
            QTest::mouseClick(Control<QPushButton>(*list, "Button1"), Qt::LeftButton);
            // After OK the grid holds the header row and one charge row, so the new charge is row
            // 1.
            ASSERT_EQ(grid->RowCount(), 2);
            EXPECT_EQ(grid->Text(2, 1), Q(u"毎月"));
            EXPECT_EQ(grid->Text(3, 1), QStringLiteral("20日"));
            EXPECT_EQ(grid->Text(6, 1), Q(u"食料品"));
            // Amount texts carry a trailing space, as every amount case of the sign test also
            // shows.
            EXPECT_EQ(grid->Text(7, 1), QStringLiteral("12,000 "));
            EXPECT_EQ(grid->Text(8, 1), Q(u"確定"));
            EXPECT_EQ(grid->Text(10, 1), Q(u"移動しない"));
            EXPECT_TRUE(Control<QPushButton>(*list, "BtnEdit")->isEnabled());
            EXPECT_TRUE(list->EditState().remove);
            QTest::mouseClick(Control<QPushButton>(*list, "BtnClose"), Qt::LeftButton);
        },
    });
    // Returns only after the step above has closed the list.
    edit->trigger();

    // Entered on its day of the current accounting month (May 2024).
    responder.Expect(MessageAnswer::Yes, u"5月分の固定費を記入します。");
    test::Action(*form, "ActionFixedInput")->trigger();
    using Dated = std::vector<std::pair<PackedDate, std::int32_t>>;
    EXPECT_EQ(EntriesOf(kFood), (Dated{{PackDate(2024, 5, 20), 12000}}));
    // The first run has nothing of this charge in the book yet, so its question has no clause
    // about entries already there.
    EXPECT_EQ(responder.Asked().back().text.find(u"既に家計簿にある"), std::u16string::npos);

    // Asked again in the same month, the question says the charge is in the
    // book already; a Yes enters it once more.
    responder.Expect(MessageAnswer::Yes);
    test::Action(*form, "ActionFixedInput")->trigger();
    // The period is the whole accounting month with a two-digit year, and the count shows 1 charge
    // to enter of which 1 is already present.
    EXPECT_EQ(responder.Asked().back().text,
              u"5月分の固定費を記入します。よろしいですか？\n\n記入対象期間：24年05月01日～24年"
              u"05月31日\n\n　記入する固定費：1件（うち既に家計簿にあるもの：1件）\n"
              u"既に家計簿にあるもの（日付・品名・金額・口座が同じ自動記入データ）は、"
              u"「はい」で記入すると二重になります。");
    // The warning does not stop a Yes: the same charge is entered twice with the same date and
    // amount.
    EXPECT_EQ(EntriesOf(kFood),
              (Dated{{PackDate(2024, 5, 20), 12000}, {PackDate(2024, 5, 20), 12000}}));
}

// With nothing to enter the command asks nothing: it says why and enters
// nothing. A book with no room says so before it asks too.
TEST_F(FixedChargesDialogTest, TheFixedChargeCommandSaysWhyItEntersNothing) {
    const std::u16string none =
        u"自動入力に設定された固定費がないため、記入する固定費はありません。";
    const std::u16string outside = u"5月分に記入する固定費はありません。\n\n記入対象期間：24年05月"
                                   u"01日～24年05月31日\n\n自動入力に設定された固定費のどれも";
    // One way of leaving the command with nothing to enter, and the single notice it must show.
    struct Case {
        const char* name;
        std::function<void()> charges;
        std::u16string told;
    };
    const Case cases[] = {
        {"no fixed charge", [] {}, none},
        {"a charge not set to be entered automatically",
         [this] {
             M_TAG* charge = AddCharge(PackDate(44, 0, 20), kFood, 12000, 1);
             // Clears the automatic byte in the stored body directly; MarkDirty records that the
             // body changed.
             ReadFullBody(charge)[FixedCharge::kAutomaticAt] = 0;
             charge->MarkDirty();
         },
         none},
        {"a switched-off charge", [this] { AddCharge(PackDate(44, 0, 20), kFood, 12000, 0); },
         none},
        {"an automatic charge of August only",
         [this] { AddCharge(PackDate(44, 8, 20), kFood, 12000, 1); }, outside},
        {"an automatic charge on a full book",
         [this] {
             AddCharge(PackDate(44, 0, 20), kFood, 12000, 1);
             // Capping the slots at the current count leaves the book no room, so the full-book
             // notice comes before any question.
             Book().Records().LimitSlotsTo(Book().Records().SlotCount());
         },
         u"家計簿ファイルが一杯で、これ以上記録を追加できません。"},
    };
    // Each case starts from no fixed charges and an unlimited slot count, so what one case added
    // or capped does not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (M_TAG* charge : Book().FixedCharges().FixedCharges())
            Book().DeleteRecord(charge);
        Book().Records().LimitSlotsTo(std::numeric_limits<std::int32_t>::max());
        c.charges();
        // The count before the trigger lets the check below require exactly one message for this
        // case.
        const std::size_t asked = responder.Asked().size();
        responder.Expect(MessageAnswer::Ok, c.told);
        test::Action(*form, "ActionFixedInput")->trigger();
        // Nothing pending means the queued Ok was used up by the notice.
        EXPECT_EQ(responder.Pending(), 0u);
        ASSERT_EQ(responder.Asked().size(), asked + 1) << "one notice, no question";
        EXPECT_TRUE(EntriesOf(kFood).empty());
    }
}

// The amount reads as the entries the charge makes read in the day grid:
// money in (an income, or a refund of an expense) with "+ ", money out as
// its magnitude, whatever the stored sign.
TEST_F(FixedChargesDialogTest, TheAmountShowsItsSideAndNeverAMinus) {
    struct Case {
        std::int32_t item;
        std::int32_t amount;
        const char* shown;
    };
    // Food is money out and salary money in: food 500 shows "500 ", food -500 "+ 500 ", salary
    // 3000 "+ 3,000 ", salary -3000 "3,000 ".
    for (const Case& c : {Case{kFood, 500, "500 "}, Case{kFood, -500, "+ 500 "},
                          Case{kSalary, 3000, "+ 3,000 "}, Case{kSalary, -3000, "3,000 "}}) {
        M_TAG* charge = AddCharge(PackDate(kNoParticularYear, 0, 25), c.item, c.amount, 1);
        EXPECT_EQ(FixedChargeRowTexts(Book(), *charge)[kAmountColumn], QString::fromUtf8(c.shown))
            << c.item << " " << c.amount;
    }
}

// Places a widget's rectangle in screen coordinates, so widgets in different windows can be
// compared for overlap.
QRect GlobalRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

TEST_F(FixedChargesDialogTest, TheCalculatorOfANewChargeStandsOverItsEditorBesideTheFields) {
    // Switches on the calculator input style, which makes focusing a money field show the
    // calculator.
    Book().GetViewSettings().inputStyle |= TEditGoodsForm::kCalculatorOn;
    // Used first on the daily panel: its window was the main window's.
    ShowCalculatorAt(Control<QLineEdit>(*form, "EditMoney"), QPoint(), 0);
    HideCalculator();
    auto useEditor = [] {
        auto* editor = qobject_cast<TEditGoodsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        auto* money = Control<QLineEdit>(*editor, "EditMoney");
        money->setFocus();
        TMCalcForm& calc = Calculator();
        ASSERT_TRUE(calc.isVisible());
        EXPECT_EQ(calc.Target(), money);
        // The calculator's window must be transient for the editor so it stays above the editor
        // rather than the main window.
        EXPECT_EQ(calc.window()->windowHandle()->transientParent(), editor->windowHandle());
        EXPECT_EQ(calc.parentWidget(), editor);
        for (const QWidget* control : editor->findChildren<QWidget*>()) {
            const bool field = qobject_cast<const QLineEdit*>(control) != nullptr ||
                               qobject_cast<const QPushButton*>(control) != nullptr;
            // Children of the calculator are also found under the editor, but their window is the
            // calculator's, so only the editor's own visible fields and buttons are checked.
            if (field && control->isVisible() && control->window() == editor) {
                EXPECT_FALSE(GlobalRect(calc).intersects(GlobalRect(*control)))
                    << control->objectName().toStdString();
            }
        }
        // The field's keys are the calculator's.
        QTest::keyClicks(money, QStringLiteral("1234"));
        // Typed into the field, the digits reach the calculator, whose display groups them and
        // pads with two spaces.
        EXPECT_EQ(calc.Engine().Display(), u"1,234  ");
        QTest::keyClick(money, Qt::Key_Return);
        // Return writes the result back as plain digits, without grouping.
        EXPECT_EQ(money->text(), QStringLiteral("1234"));
        // Cancel closes the editor without adding a charge.
        QTest::mouseClick(Control<QPushButton>(*editor, "BtnCancel"), Qt::LeftButton);
    };
    test::ModalSteps steps({
        [useEditor](QWidget& widget) {
            auto* list = qobject_cast<TSetFixedChargeForm*>(&widget);
            ASSERT_NE(list, nullptr);
            QTimer::singleShot(0, useEditor);
            QTest::mouseClick(Control<QPushButton>(*list, "Button1"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(*list, "BtnClose"), Qt::LeftButton);
        },
    });
    test::Action(*form, "ActionFixedEdit")->trigger();
}

TEST_F(FixedChargesDialogTest, SwitchesAreKeptAcrossASaveAndReopen) {
    // Day 0 is shown as 月末 and the kEvenMonths cycle as 偶数月, as the grid checks below show.
    M_TAG* automatic = AddCharge(PackDate(kNoParticularYear, 0, 0), kFood, 3000, 1);
    M_TAG* off =
        AddCharge(PackDate(kNoParticularYear, FixedCharge::kEvenMonths, 10), kSalary, 50000, 0);
    const std::int32_t automaticId = automatic->id;
    const std::int32_t offId = off->id;
    {
        // Built directly rather than through the command, so the test drives the grid without a
        // modal step.
        TSetFixedChargeForm list(Book(), form.get());
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        auto* grid = Control<Grid>(list, "Grid");
        EXPECT_EQ(grid->Text(2, 1), Q(u"毎月"));
        EXPECT_EQ(grid->Text(3, 1), Q(u"月末"));
        EXPECT_EQ(grid->Text(2, 2), Q(u"偶数月"));
        EXPECT_EQ(grid->Text(8, 1), Q(u"概算額"));
        EXPECT_EQ(grid->Text(9, 1), Q(Book().Accounts().GetAccountName(Account(1)->id)));
        EXPECT_EQ(grid->Text(10, 1), Q(u"翌営業日"));
        // Off also ends the automatic entry; automatic on also switches on.
        test::WindowWithBookTest::ClickCell(*grid, TSetFixedChargeForm::kActiveColumn, 1);
        // The switched-off charge still carries an automatic mark: off, then on.
        test::WindowWithBookTest::ClickCell(*grid, TSetFixedChargeForm::kAutomaticColumn, 2);
        EXPECT_FALSE(BookFixedCharges::FixedChargeActive(off));
        EXPECT_FALSE(BookFixedCharges::FixedChargeAutomatic(off));
        // Waiting past the double-click interval makes the second click on the same cell a
        // separate click, not a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        test::WindowWithBookTest::ClickCell(*grid, TSetFixedChargeForm::kAutomaticColumn, 2);
        SaveShot(list, "fixed-charges.png");
    }
    // The switches are checked in the file written here, not in the records in memory.
    ASSERT_TRUE(Book().SaveBook(true));
    CloseBookAtExit();
    std::string error;
    std::unique_ptr<dzCARGO> reopened = BookMaker::OpenBookFile(path, error);
    ASSERT_NE(reopened, nullptr) << error;
    auto switches = [&](std::int32_t id) {
        const std::span<const std::uint8_t> body = ReadFullBody(reopened->Records().FindById(id));
        return std::pair<int, int>(body[FixedCharge::kActiveAt], body[FixedCharge::kAutomaticAt]);
    };
    // The automatic charge was switched off, which also ended its automatic entry: both bytes 0.
    // The off charge had automatic switched on again, which switched it on: both 1.
    EXPECT_EQ(switches(automaticId), std::make_pair(0, 0));
    EXPECT_EQ(switches(offId), std::make_pair(1, 1));
    reopened->Close();
}

TEST_F(FixedChargesDialogTest, AChargeWithoutItsItemIsShownSoAndCanBeDeleted) {
    // The item id names no item in the tree, and cycle month 4 shows as 4月.
    AddCharge(PackDate(kNoParticularYear, 4, 1), 40999999, 1000, 1);
    TSetFixedChargeForm list(Book(), form.get());
    list.show();
    auto* grid = Control<Grid>(list, "Grid");
    EXPECT_EQ(grid->Text(5, 1), QStringLiteral("--"));
    EXPECT_EQ(grid->Text(6, 1), Q(u"品名不明"));
    EXPECT_EQ(grid->Text(2, 1), Q(u"4月"));
    // Clicking a cell of row 1 selects the charge for Remove.
    test::WindowWithBookTest::ClickCell(*grid, 6, 1);
    // Answering No leaves the charge in the book.
    responder.Expect(MessageAnswer::No, u"削除してよろしいですか？");
    QTest::mouseClick(Control<QPushButton>(list, "BtnRemove"), Qt::LeftButton);
    EXPECT_EQ(Book().FixedCharges().FixedCharges().size(), 1u);
    responder.Expect(MessageAnswer::Yes, u"削除してよろしいですか？");
    // RemoveCommand asks the same question as the button; Yes deletes the charge.
    list.RemoveCommand();
    EXPECT_TRUE(Book().FixedCharges().FixedCharges().empty());
    // With the last charge gone the placeholder row returns and Edit is disabled.
    EXPECT_EQ(grid->Text(6, 1), Q(u"固定費なし"));
    EXPECT_FALSE(list.EditState().edit);
}

} // namespace
} // namespace zl
