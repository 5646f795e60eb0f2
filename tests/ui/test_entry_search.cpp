/*
 * Drives the main window's entry search through real key, mouse and button events on a small saved
 * book, and checks what the grid, the result box and the phrase history show. The fixture writes
 * the book into a temporary folder, adds its entries and saves it. It then fixes the clock and the
 * book's date and shows the window active, so shortcuts reach it. The helpers look controls up by
 * object name on each call, type text as key events and read the grid's date and item columns. The
 * tests cover narrowing and widening a search, clearing it, entries deleted after a search and the
 * history kept in the book across a close and reopen.
 */
#include "platform/Clock.h"
#include "store/book/ListTbl.h"
#include "store/book/SearchWords.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UserEntry.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/ShownWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/pages/TablesPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

namespace zl {
namespace {

// Item codes passed to Add; the grid shows their names, quoted beside each, in column 3.
constexpr std::int32_t kFood = 40001201;        // 食料品
constexpr std::int32_t kElectricity = 40001401; // 電気代
constexpr std::int32_t kSalary = 40001101;      // 給与

// The main window on a book of five entries, today 2024-05-15:
//   04/05 電気代 5,000
//   04/20 食料品 1,000 "特売の卵"
//   05/01 食料品 1,000 "特売"
//   05/10 給与 300,000
//   05/12 電気代 4,000
class EntrySearchWindowTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    // Fixed at 2024-05-15, so the default 今月 search covers May 2024: the first Ctrl+F lists 05/01,
    // 05/10 and 05/12 and leaves out the two April entries.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    std::u16string path;
    // Declared last, so it is destroyed first, before the clock and the temporary folder go.
    TWTallvaneForm form;

    void SetUp() override {
        // Default settings on each run, so no setting changed by an earlier test carries over.
        Process().settings = DefaultUserSettings();
        path = dir.File(u"家計簿.dvb");
        dzCARGO* book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
        // Months start on the first and the year in January. With closing day 0 a month is the
        // calendar month, so 今月 runs from 05/01 to 05/31.
        book->GetViewSettings().fiscalStartMonth = 1;
        book->GetViewSettings().closingDay = 0;
        // Every entry is booked against the first account of the master tree.
        const M_TAG* cash = book->Accounts().Accounts()[0];
        Add(*book, PackDate(2024, 4, 5), kElectricity, 5000, cash, u"");
        Add(*book, PackDate(2024, 4, 20), kFood, 1000, cash, u"特売の卵");
        Add(*book, PackDate(2024, 5, 1), kFood, 1000, cash, u"特売");
        Add(*book, PackDate(2024, 5, 10), kSalary, 300000, cash, u"");
        Add(*book, PackDate(2024, 5, 12), kElectricity, 4000, cash, u"");
        ASSERT_TRUE(book->SaveBook(false));
        book->SetCurrentDate(PackDate(2024, 5, 15));
        // Shown and active so that Ctrl+F and the focus checks reach the window; the test stops
        // here if it cannot be.
        ASSERT_TRUE(test::ShowActive(form));
    }
    void TearDown() override {
        // A test may end with no book current, so the window is put into its no-file state only
        // when one is open.
        if (CurrentBook() != nullptr)
            form.ShowNoFileState();
    }

    static void Add(dzCARGO& book, PackedDate date, std::int32_t item, std::int32_t amount,
                    const M_TAG* account, std::u16string_view memo) {
        // The entry's fields are packed by the test helper and the memo is passed apart; the test
        // fails if AddEntry returns null.
        const DvData body = test::UserEntryBody(date, item, account->id, amount);
        ASSERT_NE(book.Ledger().AddEntry(nullptr, body, memo, true), nullptr);
    }

    QLineEdit* Field() { return test::Control<QLineEdit>(form, "EditFind"); }
    QListWidget* Box() { return test::Control<QListWidget>(form, "ListSelBox"); }
    QListWidget* History() { return test::Control<QListWidget>(form, "LstFind"); }
    // Each character is sent as a KeyPress with key code 0 and the character as its text, so
    // Japanese phrases arrive as typed text; no release events follow.
    void Type(const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(Field(), &press);
        }
    }
    void Press(const char* button) {
        QTest::mouseClick(test::Control<QPushButton>(form, button), Qt::LeftButton);
    }
    // The dates and items of the list shown.
    std::vector<QString> Shown() {
        // Column 1 holds the date and column 3 the item, joined by a space as in "24/05/01 食料品". A
        // search with no match leaves one row with an empty date, which reads as " 該当データなし".
        auto* grid = test::Control<QTableView>(form, "ListGrid");
        std::vector<QString> rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            rows.push_back(grid->model()->index(r, 1).data().toString() + u' ' +
                           grid->model()->index(r, 3).data().toString());
        return rows;
    }
    // The phrases of the history popup, top first.
    std::vector<QString> HistoryRows() {
        std::vector<QString> rows;
        for (int i = 0; i < History()->count(); ++i)
            rows.push_back(History()->item(i)->text());
        return rows;
    }
};

TEST_F(EntrySearchWindowTest, SearchesThroughTheFieldAndItsButtons) {
    // Ctrl+F shows the search mode, with this month's entries first.
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Field()->isVisible());
    EXPECT_TRUE(Field()->hasFocus());
    // A single result, the default 今月 search, exists before any phrase is typed.
    ASSERT_EQ(Box()->count(), 1);
    EXPECT_EQ(Box()->item(0)->text(), "今月");
    EXPECT_EQ(Shown(),
              (std::vector<QString>{"24/05/01 食料品", "24/05/10 給与", "24/05/12 電気代"}));

    Type(QStringLiteral("特売"));
    // Return runs the typed phrase as a new search. Both memos, 特売の卵 and 特売, contain it, so both
    // entries match. The field is emptied and the new result becomes the second, selected item of
    // the box.
    QTest::keyClick(Field(), Qt::Key_Return);
    ASSERT_EQ(Box()->count(), 2);
    EXPECT_EQ(Box()->currentItem()->text(), "特売");
    EXPECT_TRUE(Field()->text().isEmpty());
    EXPECT_EQ(Shown(), (std::vector<QString>{"24/04/20 食料品", "24/05/01 食料品"}));

    Type(QStringLiteral("電気"));
    // BitBtn7 adds the matches of 電気 to the shown list: the two 電気代 entries join the two 特売 ones,
    // in date order.
    Press("BitBtn7");
    EXPECT_EQ(Shown(), (std::vector<QString>{"24/04/05 電気代", "24/04/20 食料品",
                                             "24/05/01 食料品", "24/05/12 電気代"}));
    Type(QStringLiteral("今月"));
    // BitBtn8 keeps only the shown entries that also match 今月, dropping 04/05 and 04/20; the box
    // now holds four results.
    Press("BitBtn8");
    EXPECT_EQ(Shown(), (std::vector<QString>{"24/05/01 食料品", "24/05/12 電気代"}));
    ASSERT_EQ(Box()->count(), 4);

    // A phrase typed again moves to the top of the history.
    Type(QStringLiteral("特売"));
    // BtnNewFind starts a separate search with 特売. The history keeps the phrase once, moved from
    // its place to the top.
    Press("BtnNewFind");
    // Down in the field opens the history popup.
    QTest::keyClick(Field(), Qt::Key_Down);
    ASSERT_TRUE(History()->isVisible());
    EXPECT_EQ(HistoryRows(),
              (std::vector<QString>{"特売", "今月", "電気", "前月", "今年", "前年", "今月　食費"}));
    // A screenshot is saved beside the test executable; the test fails if it cannot be written.
    const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/search.png");
    ASSERT_TRUE(form.grab().save(shot));
    // The second phrase chosen by key goes into the field.
    QTest::keyClick(History(), Qt::Key_Down);
    QTest::keyClick(History(), Qt::Key_Return);
    EXPECT_EQ(Field()->text(), "今月");
    EXPECT_TRUE(Field()->hasFocus());
    EXPECT_FALSE(History()->isVisible());

    // Clearing drops every result; the mode searches this month again.
    Press("BtnFindClear");
    ASSERT_EQ(Box()->count(), 1);
    EXPECT_EQ(Box()->item(0)->text(), "今月");
    // The box mirrors the ledger's search lists: after clearing, both hold only the 今月 search.
    EXPECT_EQ(CurrentBook()->Ledger().SearchListCount(), 1u);
}

TEST_F(EntrySearchWindowTest, AnEntryDeletedSinceLeavesItsSearch) {
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("特売"));
    QTest::keyClick(Field(), Qt::Key_Return);
    ASSERT_EQ(Shown().size(), 2u);
    // SearchList(1) is the 特売 result, and its Get(1) is the 04/20 entry, since only 05/01 stays
    // shown once it is deleted.
    M_TAG* first = CurrentBook()->Ledger().SearchList(1)->Get(1);
    ASSERT_TRUE(CurrentBook()->Ledger().DeleteEntry(first, false));
    // The grid drops the deleted entry with no further input.
    EXPECT_EQ(Shown(), (std::vector<QString>{"24/05/01 食料品"}));
    // Deleting the other 特売 entry empties that result.
    ASSERT_TRUE(
        CurrentBook()->Ledger().DeleteEntry(CurrentBook()->Ledger().SearchList(1)->Get(1), false));
    Type(QStringLiteral("特売"));
    QTest::keyClick(Field(), Qt::Key_Return);
    // The search after both deletions adds a third list after 今月 and the first 特売 list. This last
    // list holds no entry, so the grid shows its single no-match row.
    ASSERT_EQ(CurrentBook()->Ledger().SearchListCount(), 3u);
    EXPECT_EQ(CurrentBook()->Ledger().SearchList(2)->Count(), 0);
    EXPECT_EQ(Shown(), (std::vector<QString>{" 該当データなし"}));
}

TEST_F(EntrySearchWindowTest, TheHistoryComesBackAfterTheBookIsReopened) {
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("電気"));
    QTest::keyClick(Field(), Qt::Key_Return);
    // Closing the book leaves no current book.
    form.ShowNoFileState();
    EXPECT_EQ(CurrentBook(), nullptr);

    dzCARGO* book = MakeCurrentBook();
    ASSERT_TRUE(test::LoadMasterTree(*book, dir));
    // Open returns 1 on success here; the book is then loaded before its stored phrases are read.
    ASSERT_EQ(book->Open(MString(path)), 1);
    ASSERT_TRUE(book->LoadBook());
    // The phrase searched before the close was kept in the book and comes first.
    EXPECT_EQ(LoadSearchWords(*book).front(), u"電気");
    form.ApplyOpenedBook();
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(Field(), Qt::Key_Down);
    ASSERT_TRUE(History()->isVisible());
    EXPECT_EQ(HistoryRows().front(), "電気");
    EXPECT_EQ(HistoryRows().size(), 6u);
    // A click takes the phrase; Esc closes the list without one.
    QTest::mouseClick(History()->viewport(), Qt::LeftButton, {},
                      History()->visualItemRect(History()->item(0)).center());
    // A click at the centre of the first row's rectangle takes 電気 into the field and closes the
    // popup.
    EXPECT_EQ(Field()->text(), "電気");
    EXPECT_FALSE(History()->isVisible());
    Field()->clear();
    QTest::keyClick(Field(), Qt::Key_Down);
    // Esc leaves the emptied field empty and gives focus back to it.
    QTest::keyClick(History(), Qt::Key_Escape);
    EXPECT_FALSE(History()->isVisible());
    EXPECT_TRUE(Field()->text().isEmpty());
    EXPECT_TRUE(Field()->hasFocus());
}

} // namespace
} // namespace zl
