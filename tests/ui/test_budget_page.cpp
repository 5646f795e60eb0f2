// The budget page driven through its controls on a real book: budgets typed
// into cells, the two copies, the fixed charges added, the year cleared,
// each across a save and reopen and compared record by record; refused
// texts; the tables page following at once.
#include "ui/pages/BudgetPage.h"

#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/BudgetRecords.h"
#include "tests/store/FixedChargeRecords.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/TypedAmounts.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/pages/SummaryGrid.h"
#include "ui/pages/TablesPage.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;

// kFood and kBread rows appear once kFoodGroup is opened, and kSalary once kIncomeGroup is.
constexpr std::int32_t kFoodGroup = 40001200;   // 食費
constexpr std::int32_t kFood = 40001201;        // 食料品
constexpr std::int32_t kBread = 40001202;       // 米・パン
constexpr std::int32_t kSalary = 40001101;      // 給与
constexpr std::int32_t kIncomeGroup = 40000008; // 収入

using test::Budget;
using Records = test::StoredBudgets;
constexpr auto Month = test::BudgetMonth;

// The book's fiscal year runs from April; the current date is 15 May 2024.
class BudgetPageTest : public ::testing::Test {
protected:
    // The book is created in the temp folder from the master tree rather than opened. The April
    // start with 15 May 2024 makes the displayed year run from April 2024 to March 2025.
    void SetUp() override {
        path = dir.File(u"家計簿.dvb");
        book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
        book->GetViewSettings().fiscalStartMonth = 4;
        book->GetViewSettings().closingDay = 0;
        book->SetCurrentDate(PackDate(2024, 5, 15));
        page = std::make_unique<BudgetPage>();
        page->resize(1200, 640);
        page->SetBook(book);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->activateWindow();
        page->Enter();
    }
    void TearDown() override {
        // The pages hold the book given through SetBook, so they are destroyed before it is closed
        // and deleted.
        page.reset();
        tables.reset();
        book->Close();
        DeleteCurrentBook();
    }

    void SaveAndReopen() {
        // Leave comes before the save, and SetBook(nullptr) before Close, so the page never holds
        // a freed book. A new book object is read from the same path and given the 15 May date
        // again before the page is attached and entered.
        page->Leave();
        ASSERT_TRUE(book->SaveBook(true));
        page->SetBook(nullptr);
        book->Close();
        DeleteCurrentBook();
        book = MakeCurrentBook();
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
        book->SetCurrentDate(PackDate(2024, 5, 15));
        page->SetBook(book);
        page->Enter();
    }

    Records Budgets() { return test::BudgetsOf(*book); }

    Grid& grid() { return *test::Control<Grid>(*page, "BgtGrid"); }
    // Header rows above kFirstItemRow are skipped. -1 means the item is not shown, as for a child
    // of a closed category.
    int RowOf(std::int32_t itemId) {
        const TNode* node = book->ItemTree().FindById(itemId);
        for (int r = 0; r < grid().RowCount(); ++r)
            if (page->Table().NodeAt(r) == node && r >= BudgetTable::kFirstItemRow)
                return r;
        return -1;
    }
    // A click on the cell where it is shown (a fixed column lies in its own pane).
    void Click(int col, int row) {
        // Scrolls the row into view, never above the first item row. childAt finds the
        // fixed-column pane when the point lies in it; otherwise the click goes to the viewport,
        // in that widget's own coordinates.
        grid().SetTopRow(std::max(row, BudgetTable::kFirstItemRow));
        const QPoint at = grid().CellRect(col, row).center();
        QWidget* target = grid().childAt(at);
        if (target == nullptr)
            target = grid().viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid(), at));
        QCoreApplication::processEvents();
    }
    void Press(const char* button) {
        QTest::mouseClick(test::Control<QToolButton>(*page, button), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QLineEdit* Editor() { return grid().Editor(); }
    // Types into the open editor as a user does (after selecting what it holds).
    void Type(const QString& text, Qt::Key end = Qt::Key_Return) {
        // Select-all and Backspace empty the editor first, so the typed text replaces the value.
        // end finishes the edit: Return unless a test passes Right or Escape.
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, end);
        QCoreApplication::processEvents();
    }
    // Opens a category's row by a click on its name.
    void Open(std::int32_t categoryId) {
        const int row = RowOf(categoryId);
        ASSERT_GT(row, 0);
        Click(0, row);
    }

    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    std::u16string path;
    dzCARGO* book = nullptr;
    std::unique_ptr<BudgetPage> page;
    std::unique_ptr<TablesPage> tables;
};

TEST_F(BudgetPageTest, TheYearOfTheCurrentDate) {
    // 14 columns: the name, the year total and twelve months, with April 2024 in column 2 through
    // March 2025 in column 13. May, column 3, is selected at the first item row.
    EXPECT_EQ(grid().ColCount(), 14);
    EXPECT_EQ(grid().FixedRows(), 5);
    EXPECT_EQ(grid().FixedCols(), 2);
    EXPECT_EQ(grid().Text(1, 0), QStringLiteral("年間合計"));
    EXPECT_EQ(grid().Text(2, 0), QStringLiteral("'24年04月"));
    EXPECT_EQ(grid().Text(13, 0), QStringLiteral("'25年03月"));
    EXPECT_EQ(grid().Text(0, 4), QStringLiteral("■ 予算残り(A-B-C) "));
    EXPECT_EQ(grid().Col(), 3); // May
    EXPECT_EQ(grid().Row(), BudgetTable::kFirstItemRow);
    EXPECT_TRUE(test::Control<QLabel>(*page, "BudgetLabel")->text().startsWith("・金額を入力"));
    // Shift and Enter open and close a category
    const int rows = grid().RowCount();
    grid().SetCurrentCell(2, RowOf(kFoodGroup));
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(grid().RowCount(), rows + 11);
    EXPECT_EQ(grid().Text(0, RowOf(kFoodGroup) + 1), QStringLiteral("食料品"));
    QTest::keyClick(&grid(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(grid().RowCount(), rows);
    // the next year through the date navigation
    book->SetCurrentDate(PackDate(2025, 5, 15));
    page->CurrentDateChanged();
    EXPECT_EQ(grid().Text(2, 0), QStringLiteral("'25年04月"));
}

TEST_F(BudgetPageTest, TypedBudgetsAcrossASaveAndReopen) {
    Open(kFoodGroup);
    const int food = RowOf(kFood);
    const int bread = RowOf(kBread);
    ASSERT_EQ(food, RowOf(kFoodGroup) + 1);
    Click(2, food); // April
    Type("30000");
    Click(3, food); // May
    Type("1500");
    // F2 on a cell; Right at the end commits and moves to the next month,
    // where Escape stores nothing.
    grid().SetCurrentCell(2, bread);
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_F2);
    Type("5000", Qt::Key_Right);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(grid().Col(), 3);
    Type("777", Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    // Up moves onto the item above in the same month and commits first.
    Click(4, bread); // June
    QTest::keyClicks(Editor(), "200");
    QTest::keyClick(Editor(), Qt::Key_Up);
    EXPECT_EQ(grid().Row(), food);
    Type("0"); // 食料品 has nothing in June: nothing is stored
    // 0 over a budget deletes it; an empty text counts as 0
    Click(3, food);
    EXPECT_EQ(Editor()->text(), QStringLiteral("1500"));
    QTest::keyClick(Editor(), Qt::Key_Left); // the text is selected: back to April
    EXPECT_EQ(grid().Col(), 2);
    EXPECT_EQ(Editor()->text(), QStringLiteral("30000"));
    QTest::keyClick(Editor(), Qt::Key_Escape);
    Click(3, food);
    // The empty text deletes May's 1,500, so food keeps only April.
    Type("");
    Click(1, RowOf(kSalary)); // the year's column: no editor
    EXPECT_EQ(Editor(), nullptr);
    Open(kIncomeGroup);
    Click(13, RowOf(kSalary)); // March 2025
    // Exactly 2,000,000,000 is taken; one more is refused in the next test.
    Type("2000000000");

    // Four records remain: the June 0 and the escaped 777 stored nothing, and May's 1,500 was
    // removed.
    const Records expected = {
        Budget(kFood, Month(2024, 4), 30'000),
        Budget(kBread, Month(2024, 4), 5'000),
        Budget(kBread, Month(2024, 6), 200),
        Budget(kSalary, Month(2025, 3), 2'000'000'000),
    };
    EXPECT_EQ(Budgets(), expected);
    const int groupRow = RowOf(kFoodGroup);
    // The group row sums its children, 30,000 + 5,000 for April, and has no budget of its own. Row
    // 2's year column totals the expenses, 30,000 + 5,000 + 200 = 35,200. Row 4 shows April's
    // remainder with no income as △35,000.
    EXPECT_EQ(grid().Text(2, groupRow), QStringLiteral("35,000 "));
    EXPECT_EQ(page->Table().OwnAmount(2, groupRow), 0);
    EXPECT_EQ(grid().Text(1, 2), QStringLiteral("35,200 "));
    EXPECT_EQ(grid().Text(2, 4), QStringLiteral("△35,000 "));

    SaveAndReopen();
    EXPECT_EQ(Budgets(), expected);
    EXPECT_EQ(grid().Text(2, RowOf(kFoodGroup)), QStringLiteral("35,000 "));
    // Storing a budget also sets kBudget in bread's usage, and that flag survives the file.
    EXPECT_NE(book->ItemTree().FindById(kBread)->usage & DvData::kBudget, 0u);
}

TEST_F(BudgetPageTest, ClosingAllLevelsListsOnlyTheCategoriesAndKeepsATypedAmount) {
    const int categoryRows = grid().RowCount();
    Open(kFoodGroup);
    Open(kIncomeGroup);
    ASSERT_GT(grid().RowCount(), categoryRows);
    Click(3, RowOf(kFood)); // May
    // The 1200 is typed but not committed when the close-all button is pressed.
    QTest::keyClicks(Editor(), "1200");

    auto* closeAll = test::Control<QToolButton>(*page, "SpeedButton16");
    EXPECT_EQ(closeAll->text(), QStringLiteral("階層を全て閉じる"));
    // Closing all levels closes the editor but still stores its text, and shrinks the grid back to
    // the category rows. Both groups are marked closed and the cursor returns to the first item
    // row; the May amount shows on the group row.
    Press("SpeedButton16");
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid().RowCount(), categoryRows);
    EXPECT_EQ(RowOf(kFood), -1);
    for (std::int32_t group : {kFoodGroup, kIncomeGroup})
        EXPECT_FALSE(book->ItemTree().FindById(group)->IsOpen());
    EXPECT_EQ(Budgets(), Records{Budget(kFood, Month(2024, 5), 1'200)});
    EXPECT_EQ(grid().Text(3, RowOf(kFoodGroup)), QStringLiteral("1,200 "));
    EXPECT_EQ(grid().Row(), BudgetTable::kFirstItemRow);
}

TEST_F(BudgetPageTest, ARefusedTextKeepsTheOldValue) {
    Open(kFoodGroup);
    const int food = RowOf(kFood);
    Click(2, food);
    Type("4000");
    // Each text is refused with its own message: a minus, 2,000,000,001 just past the limit, and a
    // lone minus sign that does not convert. The editor keeps the text, Escape drops it, and
    // April's 4,000 remains.
    const struct {
        const char* text;
        std::u16string message;
    } refused[] = {
        {"-5", u"数値がマイナスです。"},
        {"2000000001", u"±20億を超える数値は入力できません。"},
        {"-", u"数値変換できない文字が含まれているか"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        responder.Expect(MessageAnswer::Ok, r.message);
        Click(2, food);
        Type(r.text);
        EXPECT_EQ(responder.Pending(), 0u);
        ASSERT_NE(Editor(), nullptr) << "the editor stays open";
        EXPECT_EQ(Editor()->text(), QString::fromLatin1(r.text));
        QTest::keyClick(Editor(), Qt::Key_Escape);
        EXPECT_EQ(Budgets(), (Records{Budget(kFood, Month(2024, 4), 4'000)}));
    }
    EXPECT_EQ(grid().Text(2, food), QStringLiteral("4,000 "));
}

// A month's budget takes an amount as every amount field does; a minus is
// refused with its word and the editor stays. An amount typed back as the
// grid shows it is taken.
TEST_F(BudgetPageTest, ACellTakesAnAmountAsEveryAmountFieldDoes) {
    Open(kFoodGroup);
    const int food = RowOf(kFood);
    std::int32_t stored = 0;
    // For each typed sequence the editor shows its kept text. A negative amount is refused with
    // the minus message and dropped with Escape; any other amount replaces April's record, so the
    // expected record always holds the last accepted amount.
    for (const test::TypedAmount& t : test::kTypedAmounts) {
        SCOPED_TRACE(test::Trace(t));
        Click(2, food);
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        test::TypeKeys(editor, QString::fromUtf16(t.typed));
        EXPECT_EQ(editor->text(), QString::fromUtf16(t.kept));
        if (t.amount < 0)
            responder.Expect(MessageAnswer::Ok, u"数値がマイナスです。");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(responder.Pending(), 0u);
        if (t.amount < 0) {
            ASSERT_NE(Editor(), nullptr) << "the editor stays open";
            QTest::keyClick(Editor(), Qt::Key_Escape);
        } else {
            EXPECT_EQ(Editor(), nullptr);
            stored = t.amount;
        }
        EXPECT_EQ(Budgets(), (Records{Budget(kFood, Month(2024, 4), stored)}));
    }
    Click(2, food);
    Type("50000");
    ASSERT_EQ(grid().Text(2, food), QStringLiteral("50,000 "));
    Click(3, food);
    // Typing back the grid's display, with its comma and trailing space, is taken as 50,000.
    Type(grid().Text(2, food));
    EXPECT_EQ(Budgets(), (Records{Budget(kFood, Month(2024, 4), 50'000),
                                  Budget(kFood, Month(2024, 5), 50'000)}));
}

TEST_F(BudgetPageTest, TheCopiesAcrossASaveAndReopen) {
    book->Ledger().SetBudget(book->ItemTree().FindById(kFood), Month(2024, 4), 30'000);
    book->Ledger().SetBudget(book->ItemTree().FindById(kSalary), Month(2024, 4), 250'000);
    book->Ledger().SetBudget(book->ItemTree().FindById(kFood), Month(2024, 7), 99);
    // The budgets are set on the ledger directly, so the grid is refilled before the buttons read
    // it.
    page->FillBudgetValues();

    responder.Expect(MessageAnswer::No, u"年度開始月の数値を全ての月に上書きコピーします。");
    // Answering No leaves the three records as they were.
    Press("ToolButton3");
    EXPECT_EQ(Budgets().size(), 3u);
    responder.Expect(MessageAnswer::Yes, u"年度開始月の数値を全ての月に上書きコピーします。");
    Press("ToolButton3");
    Records expected;
    // The loop walks the fiscal year: i = 0 gives (3 + 0) % 12 + 1 = 4, April 2024, and i = 9
    // gives 1, January 2025. April's food and salary overwrite every month, July's 99 included.
    for (int i = 0; i < 12; ++i) {
        const PackedDate month = Month(i < 9 ? 2024 : 2025, (3 + i) % 12 + 1);
        expected.push_back(Budget(kFood, month, 30'000));
        expected.push_back(Budget(kSalary, month, 250'000));
    }
    EXPECT_EQ(Budgets(), expected);
    // Row 1's year column: 12 × 250,000 = 3,000,000.
    EXPECT_EQ(grid().Text(1, 1), QStringLiteral("3,000,000 "));

    // May to June: the selected month overwrites the next.
    book->Ledger().SetBudget(book->ItemTree().FindById(kFood), Month(2024, 5), 12'345);
    grid().SetCurrentCell(3, RowOf(kFoodGroup));
    responder.Expect(MessageAnswer::Yes, u"選択している月の数値を次月に上書きコピーします。");
    Press("FixedBtnCopyNext");
    // Indices 2 and 4 are food's May and June in the month-by-month, food-then-salary order.
    expected[2] = Budget(kFood, Month(2024, 5), 12'345);
    expected[4] = Budget(kFood, Month(2024, 6), 12'345);
    EXPECT_EQ(Budgets(), expected);
    // the last month has no next one: nothing is asked
    grid().SetCurrentCell(13, RowOf(kFoodGroup));
    Press("FixedBtnCopyNext");
    // Only the two copy-all prompts and one copy-next prompt were asked.
    EXPECT_EQ(responder.Asked().size(), 3u);

    SaveAndReopen();
    EXPECT_EQ(Budgets(), expected);
}

TEST_F(BudgetPageTest, FixedChargesAddedAndTheYearClearedAcrossASaveAndReopen) {
    M_TAG* bank = book->Accounts().Accounts()[1];
    book->AddRecord(test::MakeFixedCharge(PackDate(44, 0, 31), kFood, bank->id, 8'000));
    book->AddRecord(test::MakeFixedCharge(PackDate(44, 8, 20), kBread, bank->id, 36'000));
    book->Ledger().SetBudget(book->ItemTree().FindById(kFood), Month(2024, 4), 2'000);
    book->Ledger().SetBudget(book->ItemTree().FindById(kFood), Month(2025, 4), 1); // the next year
    page->FillBudgetValues();
    responder.Expect(MessageAnswer::Yes, u"表示年(年度)の固定費を加算します。");
    Press("ToolButton5");
    Records expected;
    // The fixed charges add 8,000 to food in every month, so April becomes 2,000 + 8,000 = 10,000,
    // and 36,000 to bread in August only (i = 4). The April 2025 budget lies outside the displayed
    // year and stays 1.
    for (int i = 0; i < 12; ++i) {
        const PackedDate month = Month(i < 9 ? 2024 : 2025, (3 + i) % 12 + 1);
        expected.push_back(Budget(kFood, month, i == 0 ? 10'000 : 8'000));
        if (i == 4)
            expected.push_back(Budget(kBread, month, 36'000));
    }
    expected.push_back(Budget(kFood, Month(2025, 4), 1));
    EXPECT_EQ(Budgets(), expected);
    // The fixed charges themselves are set in their own dialog.
    QString opened;
    // The fixed-charge dialog is modal, so the timer reads its title and closes it.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = dialog->windowTitle();
            dialog->close();
        }
    });
    Press("ToolButtonFixedCharges");
    EXPECT_EQ(opened, QStringLiteral("固定費の管理"));

    SaveAndReopen();
    EXPECT_EQ(Budgets(), expected);
    // August's group row, column 6, sums food and bread: 8,000 + 36,000 = 44,000.
    EXPECT_EQ(grid().Text(6, RowOf(kFoodGroup)), QStringLiteral("44,000 ")); // August

    responder.Expect(MessageAnswer::No, u"現在表示している年(年度)の予算を全て消去します。");
    Press("ToolButton1");
    EXPECT_EQ(Budgets(), expected);
    responder.Expect(MessageAnswer::Yes, u"現在表示している年(年度)の予算を全て消去します。");
    Press("ToolButton1");
    // Clearing removes only the displayed year's budgets, so next year's April record remains and
    // row 2's year total becomes empty.
    EXPECT_EQ(Budgets(), (Records{Budget(kFood, Month(2025, 4), 1)}));
    EXPECT_EQ(grid().Text(1, 2), QString());

    SaveAndReopen();
    EXPECT_EQ(Budgets(), (Records{Budget(kFood, Month(2025, 4), 1)}));
}

TEST_F(BudgetPageTest, TheTablesPageFollowsAtOnce) {
    // A second page on the same book: its column 14 totals the year's budgets and shows a blank
    // before any budget is set.
    tables = std::make_unique<TablesPage>();
    tables->resize(1100, 500);
    tables->SetBook(book);
    tables->show();
    tables->Enter();
    QTest::mouseClick(test::Control<QToolButton>(*tables, "SpBtn13"), Qt::LeftButton);
    auto* view = test::Control<SummaryGrid>(*tables, "ViewGrid");
    ASSERT_EQ(view->Text(14, 0), QStringLiteral("年予算計"));
    EXPECT_EQ(view->Text(14, 2), QStringLiteral(" "));

    Open(kFoodGroup);
    Click(2, RowOf(kFood));
    Type("30000");
    Click(3, RowOf(kBread));
    Type("2500");
    // With no save or refill called, the tables page shows 30,000 + 2,500 = 32,500 as soon as the
    // budget cells are committed.
    EXPECT_EQ(view->Text(14, 2), QStringLiteral("32,500 "));
    EXPECT_EQ(view->Text(15, 2), QStringLiteral("32,500 "));

    grid().SetTopRow(BudgetTable::kFirstItemRow);
    grid().setFocus();
    QTest::qWait(30);
    ASSERT_TRUE(
        page->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/budget.png")));
}

// The window shows the page from its tab and steps it a year at a time.
TEST(BudgetPageInWindow, ReachedFromItsTabAndSteppedByYear) {
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    // Default user settings are put on the process state before the window is built.
    Process().settings = DefaultUserSettings();
    {
        // The window lives in its own scope and is put back to the no-file state before it is
        // destroyed, while the clock, responder and folder still exist.
        TWTallvaneForm form;
        dzCARGO* book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"家計簿.dvb"))));
        form.ApplyOpenedBook();
        form.show();
        auto* pages = test::Control<QTabWidget>(form, "MainPage");
        const int tab = pages->indexOf(test::Control(form, "TabSheetBudget"));
        ASSERT_GE(tab, 0);
        EXPECT_EQ(pages->tabText(tab), QStringLiteral("予算の設定"));
        // The tab is clicked at its rectangle in the tab bar, as a user would.
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                          pages->tabBar()->tabRect(tab).center());
        ASSERT_EQ(pages->currentIndex(), tab);
        auto* grid = test::Control<Grid>(form, "BgtGrid");
        EXPECT_EQ(grid->Text(2, 0), QStringLiteral("'24年04月"));
        // Each step moves the displayed fiscal year by one: next gives April 2025, and two steps
        // back give April 2023.
        QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnNMonth"), Qt::LeftButton);
        EXPECT_EQ(grid->Text(2, 0), QStringLiteral("'25年04月"));
        QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnLManth"), Qt::LeftButton);
        QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnLManth"), Qt::LeftButton);
        EXPECT_EQ(grid->Text(2, 0), QStringLiteral("'23年04月"));
        form.ShowNoFileState();
    }
}

} // namespace
} // namespace zl
