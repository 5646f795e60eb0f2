/*
 * Drives the purchase history dialog with Qt's test events and reads back its grid model and group
 * button captions. A fixture builds a new current book from the master tree, adds one item's
 * entries and one entry of the next item, then opens THistoryForm on an item. Helpers find child
 * controls by object name, so those names must match the ones the dialog sets. WhenEditorOpens
 * polls for the modal entry editor, because the double-click that opens it does not return until
 * the editor closes. The last test reaches the dialog through the main window's history action
 * instead.
 */
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/dialogs/PurchaseHistoryDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/Grid.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;  // 食料品
constexpr std::int32_t kBread = 40001202; // 米・パン, the next item of the list

// Builds a QString from UTF-16 text, so that expected captions with non-ASCII characters compare
// exactly.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The history dialog over a new current book holding one item's purchases
// over two years (an estimate among them) and one entry of another item;
// today is 2024-05-01.
class PurchaseHistoryTest : public ::testing::Test {
protected:
    // The master tree must be loaded before CreateBook. PublishChanges runs after every Add, so
    // the dialog opened later sees all nine entries.
    void SetUp() override {
        book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"家計簿.dvb"))));
        Add(PackDate(2022, 6, 10), kFood, 300, 3);
        Add(PackDate(2023, 2, 1), kFood, 240, 2);
        Add(PackDate(2023, 11, 20), kFood, 90, 1);
        Add(PackDate(2024, 1, 15), kFood, 500, 4);
        Add(PackDate(2024, 3, 10), kFood, 220, 2);
        Add(PackDate(2024, 4, 20), kFood, 150, 1);
        // The negative quantity makes this the estimate. Its amount shows in parentheses and its
        // unit column shows "-- ", yet the average unit price still counts it as 260/2 = 130.
        Add(PackDate(2024, 4, 25), kFood, 260, -2);
        // This entry is dated after the fixed clock's today, yet it is listed first (row 0) when
        // all periods are shown.
        Add(PackDate(2024, 6, 1), kFood, 100, 1);
        Add(PackDate(2024, 2, 1), kBread, 400, 1);
        book->PublishChanges();
    }
    // The form is released first, while the book it was built on is still open.
    void TearDown() override {
        form.reset();
        book->Close();
        DeleteCurrentBook();
    }
    // Adds a user entry on the first account; a shop of 0 means no shop. An ASSERT inside a void
    // helper ends only this helper, not the calling test.
    void Add(PackedDate date, std::int32_t item, std::int32_t amount, std::int32_t quantity,
             std::int32_t shop = 0) {
        DvData body;
        body.shopId = shop;
        body.date = date;
        body.itemId = item;
        body.accountId = book->Accounts().Accounts()[0]->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = quantity;
        body.amount = amount;
        ASSERT_NE(book->Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    }
    void Open(std::int32_t item) {
        form = std::make_unique<THistoryForm>(*book);
        form->SetItem(book->ItemTree().FindById(item));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QTableView* History() { return test::Control<QTableView>(*form, "Grid"); }
    QString Cell(int row, int col) { return History()->model()->index(row, col).data().toString(); }
    int Rows() { return History()->model()->rowCount(); }
    QString Caption(int n) {
        return test::Control<QPushButton>(*form, ("BtnGroup" + std::to_string(n)).c_str())->text();
    }
    void Click(const char* name) {
        QTest::mouseClick(test::Control<QAbstractButton>(*form, name), Qt::LeftButton);
    }

    // Runs the step on the entry editor once it is the modal window.
    void WhenEditorOpens(std::function<void(TEditGoodsForm*)> step) {
        // Reset here so that the later check reflects only this editor.
        editorDone = false;
        auto* poll = new QTimer(form.get());
        poll->setInterval(5);
        // The timer fires inside the nested event loop that the blocking double-click runs. It is
        // parented to the form, so a poll that never finds an editor is destroyed with the form.
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, step] {
            auto* editor = qobject_cast<TEditGoodsForm*>(QApplication::activeModalWidget());
            if (editor == nullptr)
                return;
            // Stopped and deleted before step runs, because step closes the editor and the poll
            // must not act on a later modal window.
            poll->stop();
            poll->deleteLater();
            editorDone = true;
            step(editor);
        });
        poll->start();
    }

    test::TempDir dir;
    test::Responder responder;
    // Fixes the current time that the platform clock reports for the whole test.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    dzCARGO* book = nullptr;
    bool editorDone = false;
    std::unique_ptr<THistoryForm> form;
};

TEST_F(PurchaseHistoryTest, AtTheLargeFontShopNamesAndEveryButtonShow) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSize(12);
    QApplication::setFont(large);
    const std::u16string name = u"駅前ショッピングセンター大型スーパー店";
    M_TAG* shop = book->Shops().CreateShopOrTag(RecordKind::Shop, name);
    ASSERT_NE(shop, nullptr);
    book->Shops().BuildNamedArray(RecordKind::Shop);
    Add(PackDate(2024, 4, 28), kFood, 180, 1, shop->id);
    book->PublishChanges();
    Open(kFood);
    // The font is restored right after opening, so only the dialog's layout at open time is
    // measured at 12 points.
    QApplication::setFont(before);
    const QString shown = QString::fromStdU16String(name);
    // Column 4 must be at least as wide as the long shop name, measured with the view's own font.
    EXPECT_GE(History()->columnWidth(4), History()->fontMetrics().horizontalAdvance(shown));
    for (const char* button : {"TBtnTop", "TBtnBottom", "TBtnEdit", "ToolButton1"})
        EXPECT_TRUE(test::Control<QWidget>(*form, button)->isVisible()) << button;
}

// Rows are newest first. The eight unit prices 100, 120, 90, 125, 110, 150, 130 and 100 give 925/8
// ≈ 115.6, which is the 116 shown.
TEST_F(PurchaseHistoryTest, ShowsTheItemsEntriesNewestFirstWithTheirStatistics) {
    Open(kFood);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("履歴と分析"));
    EXPECT_EQ(test::Control<QLabel>(*form, "PnlTitle")->text(), Q(u" 食料品の購入履歴"));
    ASSERT_EQ(Rows(), 8);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("100  "));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("(260)")); // the estimate
    EXPECT_EQ(Cell(1, 3), QStringLiteral("-- "));
    EXPECT_EQ(Cell(7, 3), Q(u"100 ×3"));
    EXPECT_EQ(Caption(0), Q(u"平均単価：116円"));
    EXPECT_EQ(Caption(5), Q(u"推定購入数：0.6 /月　7.6 /年間"));
    EXPECT_EQ(Caption(6), Q(u"平均以下で購入した場合 106円お得"));

    // The bottom price's row, then the amounts.
    Click("BtnGroup2");
    // Row 5 is the 90-for-1 entry, the lowest unit price. Clicking its caption moves both the
    // grid's selection and the focus there.
    EXPECT_EQ(History()->currentIndex().row(), 5);
    EXPECT_TRUE(History()->hasFocus());
    Click("BtnKingaku");
    // With amounts shown, 1860/8 = 232.5 rounds to 233.
    EXPECT_EQ(Caption(0), Q(u"平均金額：233円"));
    EXPECT_EQ(Caption(1), Q(u"購入回数：8"));
    Click("BtnGroup4");
    EXPECT_EQ(History()->currentIndex().row(), 4); // 500 for 4
    Click("BtnTanka");

    // Narrowing the period refilters the rows, here to five of the eight, and recomputes the
    // estimate caption.
    Click("BtnTerm_1");
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(Caption(5), Q(u"推定購入数：2.0 /月　23.8 /年間"));
    History()->setFocus();
    // Lets the focus change repaint before the grab writes history.png beside the test executable.
    QTest::qWait(30);
    ASSERT_TRUE(
        form->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/history.png")));
    Click("BtnTerm_2");
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Caption(5), Q(u"推定購入数：--"));
    Click("TBtnBottom");
    EXPECT_EQ(History()->currentIndex().row(), 1);
    // The period is the book's: the next dialog opens on it.
    EXPECT_EQ(book->GetViewSettings().purchasePeriod, HistoryPeriod::kLastYear);
    // The first dialog is destroyed before the second is built on the same book.
    form.reset();
    Open(kFood);
    EXPECT_TRUE(test::Control<QToolButton>(*form, "BtnTerm_2")->isChecked());
    EXPECT_EQ(Rows(), 2);
}

TEST_F(PurchaseHistoryTest, TheItemListMovesFromItemToItem) {
    Open(kFood);
    Grid* goods = test::Control<Grid>(*form, "GoodsGrid");
    ASSERT_EQ(goods->ObjectPointer<TNode>(0, goods->Row())->id, kFood);
    EXPECT_EQ(test::Control<QComboBox>(*form, "ExpenceComboBox")->currentText(),
              QStringLiteral("食費"));
    // The next row is the bread: its one entry.
    QTest::keyClick(goods, Qt::Key_Down);
    // The down key moves the item list to the next item, and the history grid follows it.
    ASSERT_EQ(goods->ObjectPointer<TNode>(0, goods->Row())->id, kBread);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("400  "));
    // An item without entries.
    QTest::keyClick(goods, Qt::Key_Down);
    // The row after the bread has no entries. The grid shows a placeholder row, the captions fall
    // back to bare labels, and the dialog reports that it is not editable.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("履歴無"));
    EXPECT_EQ(Caption(0), Q(u"平均価格"));
    EXPECT_EQ(Caption(6), QStringLiteral("--"));
    EXPECT_EQ(form->EditState().edit, false);
}

TEST_F(PurchaseHistoryTest, AnEntryChangedInTheEditorIsShownInTheList) {
    Open(kFood);
    ASSERT_EQ(Rows(), 8);
    // Row 3 is the 220 for 2 of 2024-03-10.
    History()->setCurrentIndex(History()->model()->index(3, 0));
    ASSERT_EQ(Cell(3, 2), QStringLiteral("220  "));
    WhenEditorOpens([](TEditGoodsForm* editor) {
        auto* money = editor->findChild<QLineEdit*>(QStringLiteral("EditMoney"));
        money->setText(QStringLiteral("1000"));
        money->setModified(true);
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    const QRect cell = History()->visualRect(History()->model()->index(3, 1));
    // The single click selects the cell first, so that the double-click opens the editor on row 3;
    // the double-click returns only after the editor closes.
    QTest::mouseClick(History()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(History()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(editorDone);
    // The edited amount is 1000 for 2, a unit price of 500. The total 1860 − 220 + 1000 = 2640 and
    // the high price of 500 show that the statistics were recomputed.
    EXPECT_EQ(Cell(3, 2), QStringLiteral("1,000  "));
    EXPECT_EQ(Cell(3, 3), Q(u"500 ×2"));
    EXPECT_EQ(History()->currentIndex().row(), 3);
    EXPECT_EQ(Caption(3), Q(u"購入金額：2,640円"));
    EXPECT_EQ(Caption(4), Q(u"高値単価：500円  (クリックして表示)"));
}

// The window's history command opens on the item of the shown page's
// selected entry.
TEST(PurchaseHistoryCommandTest, OpensOnTheSelectedEntrysItem) {
    // Default settings and the main window are set up before the book. The one bread entry is
    // dated on the book's current date, so the day grid lists it.
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    Process().settings = DefaultUserSettings();
    TWTallvaneForm window;
    dzCARGO* book = MakeCurrentBook();
    ASSERT_TRUE(test::LoadMasterTree(*book, dir));
    ASSERT_TRUE(book->CreateBook(MString(dir.File(u"家計簿.dvb"))));
    book->SetCurrentDate(PackDate(2024, 5, 1));
    DvData body;
    body.date = PackDate(2024, 5, 1);
    body.itemId = kBread;
    body.accountId = book->Accounts().Accounts()[0]->id;
    body.entryFlags = DvData::kByUser;
    body.quantity = 1;
    body.amount = 400;
    ASSERT_NE(book->Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    window.ApplyOpenedBook();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Grid* day = test::Control<Grid>(window, "sInputGrid");
    // Selects the cell whose entry the history action reads its item from.
    day->SetCurrentCell(2, 1);
    QAction* history = test::Action(window, "ActionShowHisory");
    ASSERT_TRUE(history->isEnabled());
    EXPECT_EQ(history->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QString title;
    // Queued with zero delay, this runs inside the modal loop that trigger() starts. It records
    // the title and closes the dialog so that trigger() returns. The ASSERT inside it leaves only
    // the lambda.
    QTimer::singleShot(0, [&title] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        title = dialog->findChild<QLabel*>(QStringLiteral("PnlTitle"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnClose")),
                          Qt::LeftButton);
    });
    history->trigger();
    EXPECT_EQ(title, Q(u" 米・パンの購入履歴"));
    book->Close();
    DeleteCurrentBook();
}

} // namespace
} // namespace zl
