// The shopping list page driven through its controls on a new book over the
// master items, the clock fixed at 2024-05-01: the conditions, the ticks,
// the list and its memos, titles, and the mail caught by a URL handler.
#include "ui/pages/ShoppingPage.h"

#include "tests/ui/FindControl.h"
#include "ui/main/Startup.h"

#include "lib/Tree.h"
#include "platform/Clock.h"
#include "platform/MessageHook.h"
#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;

// Ids of the three master-tree items bought by BuyTheExample; Item() looks them up by these ids so
// the tests can read their tick state.
constexpr std::int32_t kFood = 40001201;       // 食料品
constexpr std::int32_t kBread = 40001202;      // 米・パン
constexpr std::int32_t kVegetables = 40001203; // 野菜・果物

// Takes the mailto links the page hands to the desktop, and answers for the
// mail program (or for its absence).
class MailCatcher {
public:
    // The page's shell requests come through this hook; each target is parsed in strict mode and
    // kept in urls. The hook returns `answered`, so setting it to false makes the page see a mail
    // program that did not take the mail.
    MailCatcher() {
        platform::SetShellHook([this](const platform::ShellRequest& request) {
            urls.emplace_back(QString::fromStdU16String(request.target), QUrl::StrictMode);
            return answered;
        });
    }
    // The hook captures this object, so it is cleared when the catcher goes and no hook outlives
    // the object it writes into.
    ~MailCatcher() { platform::SetShellHook({}); }
    // One entry per request, in the order the page made them; the mail tests index it by that
    // order.
    std::vector<QUrl> urls;
    bool answered = true;
};

// Each test gets a new current book built over the master item tree in a temporary folder, a
// ShoppingPage showing it, a scripted message responder and a mail catcher.
class ShoppingPageTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // Must be the fixed clock's day: Buy dates its entries back from it, while the page judges
    // them against the clock.
    const PackedDate today = PackDate(2024, 5, 1);
    dzCARGO* book = nullptr;
    std::unique_ptr<ShoppingPage> page;
    MailCatcher mailer;

    // The master tree is loaded before CreateBook so the new book's item tree holds the master
    // items; the page is given the book before it is shown, and the wait for exposure gives the
    // grids real geometry for the clicks computed from visualRect.
    void SetUp() override {
        book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"book.dvb"))));
        page = std::make_unique<ShoppingPage>();
        page->resize(1200, 640);
        page->SetBook(book);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override {
        // The page goes first, while the book it was given is still open; only then is the book
        // closed and the current book deleted.
        page.reset();
        book->Close();
        DeleteCurrentBook();
    }

    // Adds one user entry of one unit under the book's first account; amount defaults to 300, the
    // price the eighty-item test expects in its mail lines.
    void Buy(std::int32_t item, PackedDate date, std::int32_t amount = 300) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = book->Accounts().Accounts()[0]->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        ASSERT_NE(book->Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    }
    // The three items of the worked example: 食料品 every 30 days, last 28
    // days ago (due); 米・パン every 30 days, last 20 days ago; 野菜・果物 once.
    void BuyTheExample() {
        // Food's entries lie 58 and 28 days back, 30 days apart; its later price 350 is also its
        // lower one, and that is the price the list and the mail show.
        Buy(kFood, DateSubDays(today, 58), 400);
        Buy(kFood, DateSubDays(today, 28), 350);
        Buy(kBread, DateSubDays(today, 50));
        Buy(kBread, DateSubDays(today, 20));
        // A single vegetables entry at 1280, which the list shows as "1,280 " and the mail as
        // 1280円.
        Buy(kVegetables, DateSubDays(today, 100), 1280);
    }

    Grid& ChoiceGrid() { return *test::Control<Grid>(*page, "SelectShopingGrid"); }
    Grid& ListGrid() { return *test::Control<Grid>(*page, "ShopingListGrid"); }
    void Press(const char* name) {
        QTest::mouseClick(test::Control<QPushButton>(*page, name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void Choose(int condition) {
        auto* group = test::Control<QWidget>(*page, "ShoppingRadioGroup");
        const auto radios = group->findChildren<QRadioButton*>();
        // The click lands 8 pixels from the left edge, on the radio's indicator; condition is an
        // index into the radios in the order findChildren returns them.
        QTest::mouseClick(radios[condition], Qt::LeftButton, {},
                          QPoint(8, radios[condition]->height() / 2));
        QCoreApplication::processEvents();
    }
    void ClickCell(Grid& grid, int col, int row) {
        // The helper takes column then row while the model's index takes row then column; the
        // click goes to the viewport at the cell's centre.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.Model().index(row, col)).center());
        QCoreApplication::processEvents();
    }
    // Column `col` of every data row.
    std::vector<QString> Column(Grid& grid, int col) {
        std::vector<QString> texts;
        // Row 0 is the header, so data rows start at 1; a grid with only its header gives an empty
        // vector.
        for (int r = 1; r < grid.RowCount(); ++r)
            texts.push_back(grid.Text(col, r));
        return texts;
    }
    // IsFound on the returned node is what a tick in the choice grid sets and clears, as the tests
    // below read it.
    TNode* Item(std::int32_t id) { return book->ItemTree().FindById(id); }
    // Types into the memo cell of a list row and presses Enter.
    void TypeMemo(int row, const QString& text) {
        // Column 4 is the memo column; clicking the cell opens its line editor, which must exist
        // for the rest to work.
        ClickCell(ListGrid(), 4, row);
        QLineEdit* editor = ListGrid().Editor();
        ASSERT_NE(editor, nullptr);
        // Select all and Delete empty the cell first, so an existing memo is replaced and an empty
        // text leaves the cell empty.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->insert(text); // as the input method gives it
        // Return commits the edit, and with it the page makes, changes or deletes the memo record.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    std::u16string MemoOf(std::int32_t item) {
        // The memo record is keyed by the item's id; "(none)" stands for no record at all, so a
        // test can tell a deleted record from one with empty text.
        M_TAG* memo = book->FindRecordByValue(RecordKind::ShoppingLine, item);
        return memo != nullptr ? BookShops::GetNamedRecordText(memo, RecordKind::ShoppingLine)
                               : u"(none)";
    }
};

TEST_F(ShoppingPageTest, TheListButtonsFollowALargerFont) {
    // Worked: at 9 points the buttons use 10, at 12 points they use 12, since the expected size is
    // max(10, points).
    for (const int points : {9, 12}) {
        QFont font = page->font();
        font.setPointSize(points);
        page->ApplyAppearance(CurrentColorScheme(), font);
        for (const char* name : {"AddListSpBtn", "SpBtnNewList"})
            EXPECT_EQ(test::Control<QPushButton>(*page, name)->font().pointSize(),
                      std::max(10, points))
                << name;
    }
}

// At the largest font on a window of the usual width, every note of the
// page shows its whole text: it takes more lines rather than being cut.
TEST_F(ShoppingPageTest, AtTheLargeFontTheNotesAreShownWhole) {
    // The application font is saved to be put back at the end; the labels take the application's
    // font, as in the running program.
    const QFont usual = QApplication::font();
    QFont font = usual;
    font.setPointSize(12);
    QApplication::setFont(font); // as the window sets it for every control
    page->ApplyAppearance(CurrentColorScheme(), font);
    // Processing events after the resize lets the layout settle before the labels are measured.
    page->resize(1010, 580);
    QCoreApplication::processEvents();
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        // A wrapping label must be at least as tall as its text needs at its width; any other
        // label at least as wide as its size hint, so no text is cut.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        else
            EXPECT_GE(label->width(), label->sizeHint().width());
    }
    // Restored so later tests in the process start from the usual font; failed EXPECTs above do
    // not skip this line.
    QApplication::setFont(usual);
}

TEST_F(ShoppingPageTest, ConditionsProposeTheItemsTheBookCallsFor) {
    BuyTheExample();
    // An entry after the fixed today, which the first condition must not count but the second
    // must.
    Buy(kBread, PackDate(2024, 6, 10)); // a later entry
    page->Enter();                      // the book's default: the usual items
    // Only food is proposed: its last entry, 28 days back after a 30-day gap, makes it due;
    // bread's last, 20 days back, does not.
    EXPECT_EQ(Column(ChoiceGrid(), 2), std::vector<QString>{"食料品"});
    EXPECT_EQ(ChoiceGrid().Text(1, 1), "食費");
    // Column 1 shows the category and column 3 the date of the last purchase, 28 days before the
    // fixed today.
    EXPECT_EQ(ChoiceGrid().Text(3, 1), "24/04/03");
    EXPECT_TRUE(Item(kFood)->IsFound());

    // Bread is left out here because of its entry after today.
    Choose(1); // bought in April, not yet in May: 米・パン has a later entry in June
    EXPECT_EQ(Column(ChoiceGrid(), 2), std::vector<QString>{"食料品"});
    Choose(2);
    // Condition 2 proposes every item bought, in item-tree order: all three.
    EXPECT_EQ(Column(ChoiceGrid(), 2), (std::vector<QString>{"食料品", "米・パン", "野菜・果物"}));
    // Bread's date is its purchase 20 days back, not the entry after today.
    EXPECT_EQ(ChoiceGrid().Text(3, 2), "24/04/11");
    EXPECT_TRUE(Item(kVegetables)->IsFound());

    // the browse lists a category's items; clicking a tick marks one
    Choose(3);
    // Condition 3 is the browse: it shows the item panel, leaves select-all disabled and clears
    // the ticks the earlier conditions made.
    EXPECT_TRUE(test::Control<QWidget>(*page, "PnlBuyItem")->isVisible());
    EXPECT_FALSE(test::Control<QPushButton>(*page, "BuySelectAllBtn")->isEnabled());
    EXPECT_FALSE(Item(kFood)->IsFound());
    auto* categories = test::Control<QComboBox>(*page, "BuyItemsComboBox");
    const int food = categories->findText("食費");
    ASSERT_GE(food, 0);
    categories->setCurrentIndex(food);
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so the
    // test emits it to make the page fill the grid.
    emit categories->activated(food);
    const auto names = Column(ChoiceGrid(), 1);
    const auto at = std::find(names.begin(), names.end(), QString("米・パン"));
    ASSERT_NE(at, names.end());
    // The row of 米・パン is its place among the data rows plus one for the header row.
    ClickCell(ChoiceGrid(), 0, static_cast<int>(at - names.begin()) + 1);
    EXPECT_TRUE(Item(kBread)->IsFound());
}

TEST_F(ShoppingPageTest, TicksMakeTheListWithPricesAndMemos) {
    BuyTheExample();
    page->Enter();
    Choose(2);
    // unticked with the mouse, ticked and unticked again with Enter
    ClickCell(ChoiceGrid(), 0, 2);
    // Row 2 is bread in the condition-2 grid; one click on its tick cleared it.
    EXPECT_FALSE(Item(kBread)->IsFound());
    ChoiceGrid().setFocus();
    // Column 2, row 3 is vegetables; each Return on the focused grid toggles the current row's
    // tick.
    ChoiceGrid().SetCurrentCell(2, 3);
    QTest::keyClick(&ChoiceGrid(), Qt::Key_Return);
    EXPECT_FALSE(Item(kVegetables)->IsFound());
    QTest::keyClick(&ChoiceGrid(), Qt::Key_Return);
    EXPECT_TRUE(Item(kVegetables)->IsFound());
    // The list takes the ticked items in the grid's order; its prices carry thousands separators
    // and a trailing space.
    Press("AddListSpBtn");
    EXPECT_EQ(Column(ListGrid(), 2), (std::vector<QString>{"食料品", "野菜・果物"}));
    EXPECT_EQ(Column(ListGrid(), 3), (std::vector<QString>{"350 ", "1,280 "}));

    // typing into an empty memo cell makes its record, clearing it deletes it
    TypeMemo(1, "特売の日 2袋");
    EXPECT_EQ(MemoOf(kFood), u"特売の日 2袋");
    EXPECT_EQ(ListGrid().Text(4, 1), "特売の日 2袋");
    // A memo also sets the item node's list-checked flag, and clearing the memo clears it.
    EXPECT_TRUE(Item(kFood)->state & NodeState::kListChecked);
    TypeMemo(2, "ゆうパック");
    TypeMemo(2, "");
    EXPECT_EQ(MemoOf(kVegetables), u"(none)");
    EXPECT_FALSE(Item(kVegetables)->state & NodeState::kListChecked);
    EXPECT_EQ(ListGrid().Text(4, 2), "");

    // 米・パン joins the list; the overwrite keeps only the ticked items
    ClickCell(ChoiceGrid(), 0, 2);
    // Adding merges bread into the list in item order rather than appending it at the end.
    Press("AddListSpBtn");
    EXPECT_EQ(Column(ListGrid(), 2), (std::vector<QString>{"食料品", "米・パン", "野菜・果物"}));
    ClickCell(ChoiceGrid(), 0, 1);
    ClickCell(ChoiceGrid(), 0, 3);
    // With only bread ticked, the new list replaces the old one, and food's memo record goes with
    // its row.
    Press("SpBtnNewList");
    EXPECT_EQ(Column(ListGrid(), 2), std::vector<QString>{"米・パン"});
    EXPECT_EQ(MemoOf(kFood), u"(none)");

    // the update drops unticked rows and their memos; the clear drops all
    Press("AddListSpBtn");
    // Bread is still ticked, so the first add changes nothing; ticking food and adding again gives
    // food and bread.
    ClickCell(ChoiceGrid(), 0, 1);
    Press("AddListSpBtn");
    ASSERT_EQ(Column(ListGrid(), 2), (std::vector<QString>{"食料品", "米・パン"}));
    TypeMemo(1, "牛乳も");
    // Column 0 of the list unticks food's row; SpeedButton14 then drops the unticked rows and
    // their memo records.
    ClickCell(ListGrid(), 0, 1);
    Press("SpeedButton14");
    EXPECT_EQ(Column(ListGrid(), 2), std::vector<QString>{"米・パン"});
    EXPECT_EQ(MemoOf(kFood), u"(none)");
    Press("SpeedButton11");
    // After SpeedButton11 the list holds three rows: blank, the no-result text, blank.
    EXPECT_EQ(Column(ListGrid(), 2), (std::vector<QString>{"", "検索抽出なし", ""}));
}

TEST_F(ShoppingPageTest, MailGoesOutAsOneEncodedUrl) {
    BuyTheExample();
    page->Enter();
    Choose(2);
    ClickCell(ChoiceGrid(), 0, 2); // without 米・パン
    Press("AddListSpBtn");
    // The memo holds ASCII spaces and an ampersand; in the mail they come out as ideographic
    // spaces and a full-width ampersand, U+3000 and U+FF06.
    TypeMemo(1, "2袋 & 安い方");
    auto* title = test::Control<QComboBox>(*page, "MailTitleBox");
    auto* address = test::Control<QComboBox>(*page, "MailAddressBox");
    title->setEditText("今日の買物");
    address->setEditText("family@example.org");
    Press("BitBtn1");
    ASSERT_EQ(mailer.urls.size(), 1u);
    // Subject and body are percent-encoded separately and joined with &body=; lines end in CRLF,
    // prices lose their separator, and the memo follows the item in brackets after ※.
    const QString expected =
        "mailto:family@example.org?subject=" + QUrl::toPercentEncoding("今日の買物") + "&body=" +
        QUrl::toPercentEncoding("■買い物リスト\r\n※[]は底値です。\r\n\r\n"
                                "食料品[350円](※2袋\u3000\uFF06\u3000安い方)\r\n"
                                "野菜・果物[1280円]\r\n\r\n");
    // FullyEncoded compares the URL as the page encoded it, not as Qt would decode it.
    EXPECT_EQ(mailer.urls[0].toString(QUrl::FullyEncoded), expected);

    // without prices, the address left to the mail program
    test::Control<QCheckBox>(*page, "ShopBPriceCheck")->setChecked(false);
    // Unchecking prices removes each [price] and the note line about them; ShopAdress leaves the
    // address part of the mailto empty.
    test::Control<QCheckBox>(*page, "ShopAdress")->setChecked(true);
    Press("BitBtn1");
    ASSERT_EQ(mailer.urls.size(), 2u);
    EXPECT_EQ(mailer.urls[1].toString(QUrl::FullyEncoded),
              "mailto:?subject=" + QUrl::toPercentEncoding("今日の買物") + "&body=" +
                  QUrl::toPercentEncoding("■買い物リスト\r\n\r\n"
                                          "食料品(※2袋\u3000\uFF06\u3000安い方)\r\n"
                                          "野菜・果物\r\n\r\n"));
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(ShoppingPageTest, AMailWithoutAnAddressNamesNone) {
    page->Enter();
    auto* address = test::Control<QComboBox>(*page, "MailAddressBox");
    // A new book has no address; the box shows only its placeholder, and a send still makes one
    // mailto with an empty address part.
    EXPECT_EQ(address->currentText(), "");
    EXPECT_EQ(address->lineEdit()->placeholderText(), "（ここにメールアドレスを入力）");
    Press("BitBtn1");
    ASSERT_EQ(mailer.urls.size(), 1u);
    EXPECT_TRUE(mailer.urls[0].toString(QUrl::FullyEncoded).startsWith("mailto:?subject="))
        << mailer.urls[0].toString().toStdString();
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(ShoppingPageTest, EightyItemsGoInOneMail) {
    // the first 81 items below 支出の部, each bought once (the master tree
    // has 79: two provisional items make up the rest)
    ASSERT_NE(book->ItemNames().CreateProvisionalItem(u"電池", 0), nullptr);
    ASSERT_NE(book->ItemNames().CreateProvisionalItem(u"電球", 0), nullptr);
    std::vector<std::int32_t> items;
    for (TNode* node : NodesBelow(book->ItemTree().FindByText(u"支出の部")))
        if (node->depth >= 4 && items.size() < 81)
            items.push_back(node->id);
    // Exactly 81 ids: the first 81 nodes at depth 4 or more below 支出の部, in NodesBelow's order.
    ASSERT_EQ(items.size(), 81u);
    for (std::int32_t id : items)
        Buy(id, PackDate(2024, 4, 1));
    // Each round re-enters the page: 80 items go out whole, while 81 bring a message and only the
    // first 80 lines.
    for (const int count : {80, 81}) {
        SCOPED_TRACE(count);
        page->Enter();
        Choose(2);
        // 82 rows: the header and the 81 items, all proposed by condition 2.
        ASSERT_EQ(ChoiceGrid().RowCount(), 82);
        // In the 80 round the last data row, 81, is unticked, so the new list holds 80.
        if (count == 80)
            ClickCell(ChoiceGrid(), 0, 81);
        Press("SpBtnNewList");
        ASSERT_EQ(ListGrid().RowCount(), count + 1);
        if (count == 81)
            responder.Expect(MessageAnswer::Ok, u"一度に送信可能な品名数は80品までです。");
        mailer.urls.clear();
        Press("BitBtn1");
        ASSERT_EQ(mailer.urls.size(), 1u);
        // The body is the part of the query after &body=, decoded back from percent-encoding.
        const QString body = QUrl::fromPercentEncoding(
            mailer.urls[0].query(QUrl::FullyEncoded).section("&body=", 1).toUtf8());
        // Worked: 3 line ends for the heading, note and blank line, 80 item lines and 1 closing
        // blank line give 84.
        EXPECT_EQ(body.count("\r\n"), 3 + 80 + 1);
        // The list's 80th row is the last item in the mail, at the default price of 300.
        EXPECT_TRUE(body.contains("\r\n" + ListGrid().Text(2, 80) + "[300円]\r\n"));
        if (count == 81) {
            EXPECT_FALSE(body.contains("\r\n" + ListGrid().Text(2, 81) + "["));
        }
        EXPECT_EQ(responder.Pending(), 0u);
    }
}

TEST_F(ShoppingPageTest, WithNoMailProgramTheMailIsOnTheClipboardAndTheUserIsTold) {
    BuyTheExample();
    page->Enter();
    Choose(2);
    ClickCell(ChoiceGrid(), 0, 2); // without 米・パン
    Press("AddListSpBtn");
    TypeMemo(1, "2袋 & 安い方");
    test::Control<QComboBox>(*page, "MailTitleBox")->setEditText("今日の買物");
    test::Control<QComboBox>(*page, "MailAddressBox")->setEditText("family@example.org");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text on the clipboard shows whether the page writes to it.
    clipboard->setText("before");

    // a mail program that takes the mail: the clipboard is left alone
    Press("BitBtn1");
    EXPECT_EQ(clipboard->text(), "before");

    // The catcher now reports that no mail program took the URL; the page must say so and copy the
    // mail instead.
    mailer.answered = false;
    responder.Expect(MessageAnswer::Ok, u"メールソフトが応答しませんでした。");
    Press("BitBtn1");
    EXPECT_EQ(responder.Pending(), 0u);
    ASSERT_EQ(mailer.urls.size(), 2u);
    // The clipboard copy starts with address and title lines and ends its lines in LF, where the
    // URL used CRLF.
    EXPECT_EQ(clipboard->text(), "宛先: family@example.org\n"
                                 "タイトル: 今日の買物\n\n"
                                 "■買い物リスト\n※[]は底値です。\n\n"
                                 "食料品[350円](※2袋\u3000\uFF06\u3000安い方)\n"
                                 "野菜・果物[1280円]\n\n");
}

TEST_F(ShoppingPageTest, TitlesAreRegisteredAndShownAgain) {
    page->Enter();
    auto* title = test::Control<QComboBox>(*page, "MailTitleBox");
    auto* registerTitle = test::Control<QPushButton>(*page, "RegistTitleBtn");
    EXPECT_FALSE(registerTitle->isEnabled());
    title->lineEdit()->selectAll();
    QTest::keyClick(title->lineEdit(), Qt::Key_A);
    // The title is longer than kShoppingTextLimit, so the stored record shows whether it is cut.
    title->lineEdit()->setText("週末の買い出しリスト、家族みんなでいっしょに確認しよう");
    EXPECT_TRUE(registerTitle->isEnabled());
    QTest::mouseClick(registerTitle, Qt::LeftButton);
    EXPECT_FALSE(registerTitle->isEnabled());
    const auto titles = MailTexts(*book, RecordKind::MailTitle);
    ASSERT_FALSE(titles.empty());
    // the box takes no more than the record keeps
    EXPECT_EQ(titles.back().size(), static_cast<std::size_t>(kShoppingTextLimit));
    // Entering again reloads the box from the records: one entry per record, the new title last.
    page->Enter();
    EXPECT_EQ(title->count(), static_cast<int>(titles.size()));
    EXPECT_EQ(title->itemText(title->count() - 1), QString::fromStdU16String(titles.back()));
}

// The ways a user writes into a title or address box, each into the box that
// has the focus (the combo box, which hands the keys to its line edit).
enum class Writing { Keys, InputMethod, Paste, SymbolsOnly, CursorKeys };

void WriteInto(QComboBox* box, Writing how) {
    // The combo box itself takes the focus and passes key and input method events to its line
    // edit.
    box->setFocus();
    switch (how) {
    case Writing::Keys:
        QTest::keyClicks(box, QStringLiteral("abc1"));
        break;
    case Writing::InputMethod: {
        // A commit with no preedit text, as an input method delivers finished text.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("家族"));
        QApplication::sendEvent(box, &composed);
        break;
    }
    case Writing::Paste:
        QGuiApplication::clipboard()->setText(QStringLiteral("family@example.org"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Writing::SymbolsOnly:
        QTest::keyClicks(box, QStringLiteral("@.-"));
        break;
    case Writing::CursorKeys:
        // Cursor keys move the caret but change no text.
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_Home);
        break;
    }
    // Processing events lets the page react to the changed text before the button is checked.
    QCoreApplication::processEvents();
}

TEST_F(ShoppingPageTest, WritingALetterOrDigitIntoABoxWakesItsRegisterButton) {
    struct Case {
        Writing how;
        const char* name;
        bool wakes;
    };
    const Case cases[] = {
        {Writing::Keys, "keys", true},
        {Writing::InputMethod, "the input method", true},
        {Writing::Paste, "a paste", true},
        {Writing::SymbolsOnly, "symbols only", false},
        {Writing::CursorKeys, "cursor keys", false},
    };
    const std::pair<const char*, const char*> boxes[] = {{"MailTitleBox", "RegistTitleBtn"},
                                                         {"MailAddressBox", "RegistMailBtn"}};
    // Each of the five ways is tried on both boxes, ten rounds; symbols alone or no change leave
    // the button disabled.
    for (const Case& c : cases)
        for (const auto& [boxName, buttonName] : boxes) {
            SCOPED_TRACE(testing::Message() << boxName << " written by " << c.name);
            // Entering and clearing the box each round make the button start disabled, whatever
            // the previous round wrote.
            page->Enter();
            auto* box = test::Control<QComboBox>(*page, boxName);
            auto* button = test::Control<QPushButton>(*page, buttonName);
            box->clearEditText();
            ASSERT_FALSE(button->isEnabled());
            WriteInto(box, c.how);
            EXPECT_EQ(button->isEnabled(), c.wakes);
        }
}

TEST_F(ShoppingPageTest, Screenshot) {
    BuyTheExample();
    page->Enter();
    Choose(2);
    Press("AddListSpBtn");
    TypeMemo(1, "特売の日に");
    test::Control<QComboBox>(*page, "MailAddressBox")->setEditText("family@example.org");
    // A short wait lets pending paints finish before the grab.
    QTest::qWait(30);
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/shopping.png")));
}

} // namespace
} // namespace zl

// PrintTo in Qt's namespace is found by argument-dependent lookup, so gtest prints QString values
// in failure messages as quoted UTF-8 text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
