/*
 * Drives the statement-import form, its rule editor, its rule list and the item picker through Qt
 * widgets against a real book made fresh for each test in a temporary folder. The NetBankTest
 * fixture swaps the file question and the item picker for lambdas that answer from its own fields,
 * so a test sets chosenFile or pickedItem before the click that asks. Message boxes are answered
 * by the fixture's responder, which takes the expected answers in order; Pending() of zero
 * afterwards shows every scripted question was asked. Each test reads a statement, checks the
 * review grid and the posting button, and, where it posts, reads the book's own records back
 * through PostedEntries.
 */
#include "import/ConversionRules.h"
#include "import/StatementPosting.h"
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/DiskFixtures.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/WatchedProgress.h"
#include "ui/dialogs/ConversionRuleEditor.h"
#include "ui/dialogs/ConversionRuleList.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/ImportRowsModel.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/dialogs/StatementImportDialog.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedTextDelegate.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::Utf8;

constexpr std::int32_t kFood = 40001201;   // 食料品
constexpr std::int32_t kSalary = 40001101; // 給与

// Fixture statements live under import/data, two folders above ZL_TEST_DATA_DIR; the path is
// turned into the UTF-16 string the file question and WMImportFile take.
std::u16string StatementFixture(const char* name) {
    return test::U16(
        (std::filesystem::path(ZL_TEST_DATA_DIR).parent_path().parent_path() / "import/data" / name)
            .string());
}

// Runs `drive` on the modal dialog of that type once it is shown.
template <typename Dialog> void WhenShown(std::function<void(Dialog&)> drive) {
    // A zero-length single shot runs on the next pass of the event loop, so WhenShown is called
    // before the click that opens the dialog and the lambda runs once that dialog's loop is
    // turning.
    QTimer::singleShot(0, [drive = std::move(drive)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // ASSERT_NE returns only from this lambda; the failure is recorded but the dialog is then
        // left for its own buttons to close.
        ASSERT_NE(dialog, nullptr);
        drive(*dialog);
    });
}

class NetBankTest : public ::testing::Test {
protected:
    // Temporary folder that holds the book file and everything the form writes next to it.
    test::TempDir dir;
    // Answers every message box in the order its Expect calls were chained; a test checks
    // Pending() to see all were used and Asked() to read the texts.
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 2, 10)};
    // Created in SetUp by MakeCurrentBook and released in TearDown by DeleteCurrentBook after
    // Close.
    dzCARGO* book = nullptr;
    // The account at index 1 of the book's accounts, the one the bank type combo is expected to
    // show and PostedEntries filters on.
    M_TAG* bank = nullptr;
    TNode* pickedItem = nullptr;
    // Returned as the chosen file by every file question, so it must be set before the click that
    // asks.
    std::u16string chosenFile;
    std::u16string askedFolder; // where the last file question started

    void SetUp() override {
        book = MakeCurrentBook();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"book.dvb"))));
        // Taken after CreateBook so that it points into this book's account list.
        bank = book->Accounts().Accounts()[1];
        // The presenter records where each file question started and answers with chosenFile,
        // never declining.
        SetFileDialogPresenter([this](QWidget*, const FileDialogRequest& request) {
            askedFolder = request.folder;
            return std::optional(chosenFile);
        });
        TXcngGoodsForm::SetItemPicker([this](QWidget*, TNode*) { return pickedItem; });
    }
    void TearDown() override {
        // Empty functions restore the default presenters so later tests do not call into a fixture
        // that no longer exists.
        SetFileDialogPresenter({});
        TXcngGoodsForm::SetItemPicker({});
        book->Close();
        DeleteCurrentBook();
    }

    // Picks a combo entry by its visible text and fails the test if the text is not listed.
    static void Choose(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice;
        // emitting it by hand runs the form's handler as a user's pick would.
        emit combo->activated(index);
    }
    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Reads the display text of a review cell straight from the form's row model, without going
    // through the view.
    static QString Cell(TNetBankForm& form, int row, int col) {
        return form.Rows().index(row, col).data().toString();
    }
    // Counts the review rows whose state is kMarked, that is the rows ticked for posting.
    static int Marked(TNetBankForm& form) {
        int n = 0;
        for (const StatementRow& row : form.Rows().Rows())
            n += row.data.State == BankData::kMarked ? 1 : 0;
        return n;
    }
    // The statement entries of the book: item and amount, in book order.
    std::vector<std::pair<std::int32_t, std::int32_t>> PostedEntries() {
        std::vector<std::pair<std::int32_t, std::int32_t>> found;
        // Walks the book's record chain from the record after the target marker up to the tail
        // record, keeping only dated entries.
        for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr && n != book->GetTailRecord();
             n = n->next) {
            if (!IsDatedEntry(*n))
                continue;
            const DvData body = *ReadEntryBody(n);
            // Only entries flagged as imported into the test bank account count, so ordinary
            // entries of the master tree do not show up.
            if (body.entryFlags == DvData::kImported && body.accountId == bank->id)
                found.emplace_back(body.itemId, body.amount);
        }
        return found;
    }
    // Choosing the type before the click matters: the file button reads the chosen file with the
    // type shown in CmbType.
    void ReadBankCsv(TNetBankForm& form, const char* fixture = "mufg.csv") {
        Choose(test::Control<QComboBox>(form, "CmbType"), QStringLiteral("三菱UFJ銀行(CSV形式)"));
        chosenFile = StatementFixture(fixture);
        Click(test::Control<QPushButton>(form, "BtnImport"));
    }
};

TEST_F(NetBankTest, ABankCsvIsReviewedGivenItemsTaughtARuleAndPostedOnce) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A new book gets the built-in institutions and the default rules, once.
    EXPECT_EQ(book->GetRecordArray(RecordKind::Institution).size(), 10u);
    // The built-in list holds eight conversion rules; the test below expects a ninth once a rule
    // is taught.
    EXPECT_EQ(book->Shops().BuildConversionRuleList(), 8);
    EXPECT_EQ(test::Control<QComboBox>(form, "CmbBank")->currentText().toStdU16String(),
              book->Accounts().GetAccountName(bank->id));

    ReadBankCsv(form);
    // The mufg.csv fixture gives two rows: a deposit shown under 収入 and a card purchase with no
    // matching rule, shown under その他.
    ASSERT_EQ(form.Rows().rowCount(), 2);
    EXPECT_TRUE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
    EXPECT_EQ(test::Control<QPushButton>(form, "CloseBtn")->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(Cell(form, 0, ImportRowsModel::kDate), QStringLiteral("2024/01/05"));
    EXPECT_EQ(Cell(form, 0, ImportRowsModel::kItem), QStringLiteral("収入"));
    EXPECT_EQ(Cell(form, 1, ImportRowsModel::kItem), QStringLiteral("その他"));
    EXPECT_EQ(Cell(form, 1, ImportRowsModel::kDescription), QStringLiteral("ｽｰﾊﾟｰ"));
    // Both new rows start ticked, so the posting button is enabled straight after the read.
    EXPECT_EQ(Marked(form), 2);

    // The purchase teaches a rule.
    pickedItem = book->ItemTree().FindById(kFood);
    // CngGBtn edits the grid's current row, so row 1, the purchase, is made current first.
    test::Control<QTableView>(form, "Grid")->setCurrentIndex(form.Rows().index(1, 0));
    // The editor is driven from inside its own modal loop: the search word comes from the row's
    // description, the item button fills the item, and OK saves.
    WhenShown<TXcngGoodsForm>([](TXcngGoodsForm& editor) {
        EXPECT_TRUE(test::Control<QCheckBox>(editor, "CheckRegist")->isVisible());
        EXPECT_EQ(test::Control<QLineEdit>(editor, "GoodsWord")->text(), QStringLiteral("ｽｰﾊﾟｰ"));
        Click(test::Control<QPushButton>(editor, "GoodsBtn"));
        EXPECT_EQ(test::Control<QLineEdit>(editor, "XcngGoods")->text(), QStringLiteral("食料品"));
        Click(test::Control<QPushButton>(editor, "BtnOk"));
    });
    Click(test::Control<QPushButton>(form, "CngGBtn"));
    EXPECT_EQ(Cell(form, 1, ImportRowsModel::kItem), QStringLiteral("食料品"));
    // Taught with CheckRegist left ticked, the rule is added to the list: nine rules, the new one
    // read back at position 1.
    EXPECT_EQ(book->Shops().BuildConversionRuleList(), 9);
    EXPECT_EQ(ReadConversionRule(book->Shops().ConversionRuleList().Get(1))->text, u"ｽｰﾊﾟｰ");

    // The salary gets its item for this row alone.
    pickedItem = book->ItemTree().FindById(kSalary);
    test::Control<QTableView>(form, "Grid")->setCurrentIndex(form.Rows().index(0, 0));
    WhenShown<TXcngGoodsForm>([](TXcngGoodsForm& editor) {
        Click(test::Control<QPushButton>(editor, "GoodsBtn"));
        // Unticking CheckRegist greys out the search word, and the count of nine below shows no
        // rule was added this time.
        test::Control<QCheckBox>(editor, "CheckRegist")->click();
        EXPECT_FALSE(test::Control<QLineEdit>(editor, "GoodsWord")->isEnabled());
        Click(test::Control<QPushButton>(editor, "BtnOk"));
    });
    Click(test::Control<QPushButton>(form, "CngGBtn"));
    EXPECT_EQ(Cell(form, 0, ImportRowsModel::kItem), QStringLiteral("給与"));
    // Column 3 of the salary row is painted blue, compared as an exact RGB value.
    EXPECT_EQ(form.Rows().index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(book->Shops().BuildConversionRuleList(), 9);

    // The short wait lets the form repaint before grab takes the screenshot that is saved beside
    // the test binary.
    QTest::qWait(30);
    ASSERT_TRUE(
        form.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/net_bank.png")));

    // The first expected text is a prefix of the confirmation that names the statement type; Yes
    // posts and Ok closes the report that follows.
    responder.Expect(MessageAnswer::Yes, u"三菱UFJ銀行(CSV)形式のデータを")
        .Expect(MessageAnswer::Ok, u"データを取り込みました。");
    Click(test::Control<QPushButton>(form, "ImportBtn0"));
    EXPECT_EQ(responder.Pending(), 0u);
    EXPECT_EQ(form.Imported(), 1);
    EXPECT_EQ(test::Control<QPushButton>(form, "CloseBtn")->text(), QStringLiteral("閉じる"));
    // Book order follows the rows: the salary of row 0 is posted before the food purchase of row
    // 1.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{kSalary, 250000},
                                                                      {kFood, 3456}};
    EXPECT_EQ(PostedEntries(), expected);

    // The same file again: every row is known, there is nothing to post.
    ReadBankCsv(form);
    EXPECT_EQ(Marked(form), 0);
    EXPECT_EQ(Cell(form, 1, ImportRowsModel::kItem), QStringLiteral("食料品"));
    // With nothing ticked the posting button is disabled, which is why the book still holds
    // exactly the two earlier entries.
    EXPECT_FALSE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
    EXPECT_EQ(PostedEntries(), expected);
    form.reject();
}

TEST_F(NetBankTest, ThePostingButtonIsGreyWithNothingTickedAndTellsWhatAPostingDid) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* post = test::Control<QPushButton>(form, "ImportBtn0");
    auto* reason = test::Control<QLabel>(form, "LblPostingReason");
    auto* grid = test::Control<QTableView>(form, "Grid");
    ReadBankCsv(form);
    ASSERT_EQ(Marked(form), 2);
    EXPECT_TRUE(post->isEnabled());
    // With rows ticked the reason label is empty; it only fills when something stops or follows a
    // posting.
    EXPECT_EQ(reason->text(), QString());

    // SelNBtn unticks every row, which greys the posting button and puts the hint to tick a row
    // into the reason label.
    Click(test::Control<QPushButton>(form, "SelNBtn"));
    EXPECT_FALSE(post->isEnabled());
    EXPECT_EQ(reason->text(),
              QStringLiteral("記帳する明細の「選択」欄にチェックを付けてください。"));

    // One row ticked in the grid: that one is posted, and then the button
    // is grey again with the posting told beside it.
    QStyleOptionViewItem box;
    // The check box rectangle is worked out with the grid's own style for the mark cell of row 1,
    // so the click lands on the indicator and toggles it rather than only selecting the cell.
    box.initFrom(grid);
    box.rect = grid->visualRect(form.Rows().index(1, ImportRowsModel::kMark));
    box.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect mark =
        grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, grid);
    // Clicking the viewport at the indicator's centre ticks row 1 alone, leaving one marked row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, mark.center());
    ASSERT_EQ(Marked(form), 1);
    EXPECT_TRUE(post->isEnabled());
    EXPECT_EQ(reason->text(), QString());
    responder.Expect(MessageAnswer::Yes, u"口座に取り込みます")
        .Expect(MessageAnswer::Ok, u"データを取り込みました。");
    Click(post);
    EXPECT_EQ(responder.Pending(), 0u);
    // Only the ticked row is posted, so one entry is in the book while row 0 stays unposted.
    EXPECT_EQ(PostedEntries().size(), 1u);
    EXPECT_FALSE(post->isEnabled());
    // After the posting the button greys again and the label says one row was posted and one more
    // can be ticked.
    EXPECT_EQ(reason->text(),
              QStringLiteral("1行を記帳しました。残りの1行はチェックを付けると記帳できます。"));

    // The other row, ticked by 全て選択 with the posted one, can go next.
    Click(test::Control<QPushButton>(form, "SelABtn"));
    EXPECT_TRUE(post->isEnabled());
    form.reject();
}

// Whether the label shows all of its text in the room it has.
bool ShowsWhole(const QLabel& label) {
    // The room is the label's contents rectangle, inside its frame and margins.
    const QRect room = label.contentsRect();
    // A height of 100000 leaves the height open, so boundingRect wraps the text at the room's
    // width and reports the height it really needs.
    const QRect needed = label.fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | label.alignment().toInt(),
        label.text());
    // True only if the wrapped text fits both the width and the height the label has.
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// Watches a window for the layout that a change of a control inside it
// asks for (the request climbs the window's layouts up to the window).
class LayoutWatch : public QObject {
public:
    // Installing the filter on the window itself catches the layout request posted to it when a
    // child's size hint changes.
    explicit LayoutWatch(QWidget& window) { window.installEventFilter(this); }
    // Waits until the window has laid itself out since the watch began.
    bool Wait() {
        // qWaitFor keeps the event loop turning until a layout request has been seen, and gives up
        // with false after its default timeout.
        return QTest::qWaitFor([this] { return laidOut_; });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // Once true the flag stays true, so a request seen before Wait is called still counts.
        laidOut_ = laidOut_ || event->type() == QEvent::LayoutRequest;
        // Returning false lets the event go on, so the window lays itself out as usual.
        return false;
    }

private:
    bool laidOut_ = false;
};

// 全て選択 after a posting ticks the posted rows again: the grid shows them as
// in the book, the note and the question count them, and the note is shown
// whole at the large font, however narrow the window, leaving the buttons
// where they were.
TEST_F(NetBankTest, TickedRowsThatAreInTheBookAreShownAndNamedBeforeTheyAreDoubled) {
    TNetBankForm form(*book);
    // The point size is raised on the form alone, so the grid and the note inherit the larger
    // font.
    QFont large = form.font();
    large.setPointSize(12);
    form.setFont(large);
    form.SetMode(TNetBankForm::kStatementFile);
    form.resize(980, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* post = test::Control<QPushButton>(form, "ImportBtn0");
    auto* close = test::Control<QPushButton>(form, "CloseBtn");
    auto* reason = test::Control<QLabel>(form, "LblPostingReason");
    ReadBankCsv(form);
    // The close button's place and the note's height are taken before the posting, as the
    // yardsticks for the later layout.
    const QPoint closeAt = close->pos();
    const int noteHeight = reason->height();
    // Before the posting the in-book column of row 1 is empty.
    EXPECT_EQ(Cell(form, 1, ImportRowsModel::kInBook), QString());
    responder.Expect(MessageAnswer::Yes, u"口座に取り込みます。\nよろしいですか？")
        .Expect(MessageAnswer::Ok, u"データを取り込みました。");
    Click(post);
    ASSERT_EQ(PostedEntries().size(), 2u);
    EXPECT_EQ(reason->text(), QStringLiteral("2行を記帳しました。全ての明細が家計簿にあります。"));
    // After the posting both rows show 記帳済 and their descriptions turn grey.
    for (int row : {0, 1}) {
        EXPECT_EQ(Cell(form, row, ImportRowsModel::kInBook), QStringLiteral("記帳済"));
        EXPECT_EQ(form.Rows()
                      .index(row, ImportRowsModel::kDescription)
                      .data(Qt::ForegroundRole)
                      .value<QColor>(),
                  QColor(128, 128, 128));
    }

    // Started before SelABtn, so only layout requests caused by the new note text count.
    LayoutWatch layout(form);
    Click(test::Control<QPushButton>(form, "SelABtn"));
    EXPECT_TRUE(post->isEnabled());
    EXPECT_EQ(reason->text(),
              QStringLiteral("チェックした明細のうち2行は記帳済です。記帳すると二重になります。"));
    // Waiting for the layout makes the position and height checks below see the layout that the
    // longer note asked for.
    ASSERT_TRUE(layout.Wait());
    EXPECT_EQ(close->pos(), closeAt);
    // The note keeps its earlier height, so the longer text does not push the buttons down.
    EXPECT_EQ(reason->height(), noteHeight);
    EXPECT_TRUE(ShowsWhole(*reason));
    // The close button's offset from the bottom-right corner is kept, since shrinking the window
    // moves the button with that corner.
    const QPoint closeFromCorner = QPoint(form.width(), form.height()) - close->pos();
    // The narrowest width the form's layout allows; the note must still wrap into its room there.
    form.resize(form.minimumSizeHint().width(), form.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsWhole(*reason); })) << reason->width();
    EXPECT_EQ(QPoint(form.width(), form.height()) - close->pos(), closeFromCorner);
    form.resize(980, 640);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsWhole(*reason); })) << reason->width();
    ASSERT_TRUE(form.grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/net_bank_in_book.png")));
    // Answering No to the confirmation posts nothing; the question is then read back for the
    // counts of ticked rows and rows already in the book.
    responder.Expect(MessageAnswer::No);
    Click(post);
    // Asked().back() is the question just answered, and its text must carry the counts, two rows
    // ticked and two already in the book.
    EXPECT_NE(responder.Asked().back().text.find(
                  u"　記帳する明細：2件（うち既に家計簿にあるもの：2件）\n既に家計簿にあるもの"),
              std::u16string::npos)
        << Utf8(responder.Asked().back().text);
    EXPECT_EQ(PostedEntries().size(), 2u);
    form.reject();
}

TEST_F(NetBankTest, AFileHandedOverWhileOpenIsReadAtOnce) {
    TNetBankForm form(*book);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // WMImportFile is the path for a file handed to a form that is already open; the rows are
    // there as soon as it returns.
    form.WMImportFile(QText(StatementFixture("card.ofx")));
    ASSERT_EQ(form.Rows().rowCount(), 2);
    // The OFX description is shown with its ampersand as one character.
    EXPECT_EQ(Cell(form, 0, ImportRowsModel::kDescription), QStringLiteral("書店 & カフェ"));
    EXPECT_TRUE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
    // Reading the file leaves a copy in the csvFile folder beside the book, and the test looks for
    // it under the name card.OFX.
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(Utf8(dir.File(u"csvFile"))) / "card.OFX"));
}

// One statement written in UTF-8 and in the code page, read with 自動判定
// from the file button and handed over by a second start: the same rows,
// and the rules give them the same items.
TEST_F(NetBankTest, AStatementInUtf8OrTheCodePageGivesTheSameRowsAndItems) {
    // Removing the stored folder makes the first file question start with no remembered CSV
    // folder, so the later check on askedFolder sees only this test's choice.
    platform::SettingsStore::Remove(u"LastFolder_csv");
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Choose(test::Control<QComboBox>(form, "CmbType"), QStringLiteral("三井住友銀行(CSV形式)"));
    // Joins date, description and item of each row into one string, so the rows of two reads can
    // be compared whole.
    auto shownRows = [&form] {
        QStringList rows;
        for (int row = 0; row < form.Rows().rowCount(); ++row)
            rows << Cell(form, row, ImportRowsModel::kDate) + u' ' +
                        Cell(form, row, ImportRowsModel::kDescription) + u' ' +
                        Cell(form, row, ImportRowsModel::kItem);
        return rows;
    };
    auto* fileButton = test::Control<QPushButton>(form, "BtnImport");
    chosenFile = StatementFixture("smbc_sjis.csv");
    Click(fileButton);
    const QStringList codePage = shownRows();
    // The code-page file gives three rows, and the rules turn the power and gas descriptions into
    // their items.
    ASSERT_EQ(codePage.size(), 3);
    EXPECT_EQ(codePage[1], QStringLiteral("2024/01/27 東京電力 電気代"));
    EXPECT_EQ(codePage[2], QStringLiteral("2024/01/28 東京ガス ガス代"));
    // The folder of the first chosen file, which the second file question is expected to start in.
    const std::u16string dataFolder = PathDirPart(chosenFile);

    chosenFile = StatementFixture("smbc_utf8.csv");
    Click(fileButton);
    // The UTF-8 copy of the same statement must give the very same rows and items as the code-page
    // read.
    EXPECT_EQ(shownRows(), codePage);
    EXPECT_EQ(askedFolder, dataFolder) << "the question starts where the last CSV was chosen";

    // The same file handed over through WMImportFile must again give the same rows and leave the
    // posting button enabled.
    form.WMImportFile(QText(StatementFixture("smbc_utf8.csv")));
    EXPECT_EQ(shownRows(), codePage);
    EXPECT_TRUE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
}

// An OFX download without the end of its transaction list: its rows are
// reviewed, and the review and the question say where the file broke.
TEST_F(NetBankTest, AnOfxFileThatBreaksOffIsReviewedAsFarAsItGoesAndSaysWhere) {
    // Cutting the closing tag of the transaction list from a full OFX fixture makes a file that
    // stops short.
    std::string text = test::ReadFileBytes(StatementFixture("bank.ofx"));
    text.erase(text.find("</BANKTRANLIST>"), std::string_view("</BANKTRANLIST>").size());
    const std::u16string cut = dir.File(u"cut.ofx");
    ASSERT_TRUE(test::WriteFileBytes(cut, text));
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.WMImportFile(QText(cut));
    // The rows before the break are still read, five of them.
    ASSERT_EQ(form.Rows().rowCount(), 5);
    // The same note naming the broken tag must appear in the file label and in the posting
    // question.
    const QString note =
        QStringLiteral("※終了タグ</STMTRS>が合いません(不正箇所:BANKTRANLIST)。そこまでの明細だけを"
                       "読み込みました。");
    EXPECT_TRUE(test::Control<QLabel>(form, "FileLabel")->text().contains(note))
        << test::Control<QLabel>(form, "FileLabel")->text().toStdString();
    // No declines the posting, so the book keeps no entries from the cut file.
    responder.Expect(MessageAnswer::No, u"口座に取り込みます");
    Click(test::Control<QPushButton>(form, "ImportBtn0"));
    ASSERT_EQ(responder.Pending(), 0u);
    EXPECT_NE(responder.Asked().back().text.find(note.toStdU16String()), std::u16string::npos);
    EXPECT_TRUE(PostedEntries().empty());
}

TEST_F(NetBankTest, ACsvOfAnUnknownInstitutionAsksForItsType) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // With the type combo not set to a CSV institution, the handed-over CSV is refused with this
    // message and no rows are read.
    responder.Expect(MessageAnswer::Ok, u"金融機関が不明です");
    form.WMImportFile(QText(StatementFixture("mufg.csv")));
    EXPECT_TRUE(form.Rows().Empty());
    // hidePopup closes the type list's popup before the test makes the choice by code.
    test::Control<QComboBox>(form, "CmbType")->hidePopup();
    // Choosing the type reads the file.
    Choose(test::Control<QComboBox>(form, "CmbType"), QStringLiteral("三菱UFJ銀行(CSV形式)"));
    EXPECT_EQ(form.Rows().rowCount(), 2);
}

TEST_F(NetBankTest, ACsvAskingForItsTypeAfterAGoodReadIsReadOnceTheTypeIsChosen) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.WMImportFile(QText(StatementFixture("card.ofx")));
    ASSERT_EQ(form.Rows().rowCount(), 2);
    ASSERT_TRUE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());

    responder.Expect(MessageAnswer::Ok, u"金融機関が不明です");
    // The new file replaces the card's rows even though it cannot be read yet.
    form.WMImportFile(QText(StatementFixture("mufg.csv")));
    test::Control<QComboBox>(form, "CmbType")->hidePopup();
    // The card's rows are gone: nothing of the earlier file can be posted.
    EXPECT_TRUE(form.Rows().Empty());
    EXPECT_FALSE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
    // Both posting buttons are checked, so neither can post rows left over from the OFX file.
    EXPECT_FALSE(test::Control<QPushButton>(form, "ImportBtn1")->isEnabled());
    Choose(test::Control<QComboBox>(form, "CmbType"), QStringLiteral("三菱UFJ銀行(CSV形式)"));
    ASSERT_EQ(form.Rows().rowCount(), 2);
    EXPECT_EQ(Cell(form, 1, ImportRowsModel::kDescription), QStringLiteral("ｽｰﾊﾟｰ"));
    EXPECT_TRUE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
}

TEST_F(NetBankTest, AFileOfFaultyRowsOnlyIsRefusedNamingEveryFaultyLine) {
    const std::u16string path = dir.File(u"faulty.csv");
    // Both rows carry dates that do not exist, so the file has no row that can be posted.
    ASSERT_TRUE(test::WriteFileBytes(path,
                                     "日付,摘要,摘要内容,支払い金額,預かり金額,差引残高,メモ\r\n"
                                     "2024/2/30,カード,ｽｰﾊﾟｰ,3456,,1246544,\r\n"
                                     "2024/13/1,カード,ｽｰﾊﾟｰ,100,,1246444,\r\n"));
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Choose(test::Control<QComboBox>(form, "CmbType"), QStringLiteral("三菱UFJ銀行(CSV形式)"));
    responder.Expect(MessageAnswer::Ok, u"2行目: 日付「2024/2/30」を読めません\n"
                                        u"3行目: 日付「2024/13/1」を読めません");
    chosenFile = path;
    Click(test::Control<QPushButton>(form, "BtnImport"));
    EXPECT_EQ(responder.Pending(), 0u);
    EXPECT_FALSE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
    // The reason label asks for another file, as this file has nothing to post.
    EXPECT_EQ(test::Control<QLabel>(form, "LblPostingReason")->text(),
              QStringLiteral(
                  "このファイルには記帳できる明細がありません。別のファイルを選んでください。"));
}

TEST_F(NetBankTest, AStatementWithAFaultyRowPostsTheOthersAndThePostingButtonSaysWhy) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* post = test::Control<QPushButton>(form, "ImportBtn0");
    auto* reason = test::Control<QLabel>(form, "LblPostingReason");
    // Before any read the posting button is grey and the label says a statement must be read
    // first.
    EXPECT_FALSE(post->isEnabled());
    EXPECT_EQ(reason->text(), QStringLiteral("明細を読み込むと記帳できます。"));

    // The second of two transactions has a date that does not exist.
    responder.Expect(MessageAnswer::Ok, u"ほかの明細は記帳できます。");
    form.WMImportFile(QText(StatementFixture("bad_date.ofx")));
    EXPECT_EQ(responder.Pending(), 0u);
    ASSERT_EQ(form.Rows().rowCount(), 2);
    // The refused row is shown in the grid but not posted; the button stays enabled for the other
    // row.
    EXPECT_TRUE(post->isEnabled());
    EXPECT_TRUE(post->isVisible() && reason->isVisible());
    EXPECT_EQ(reason->text(),
              QStringLiteral("「取込みません」の1行は記帳しません。ほかの明細は記帳できます。"));
    responder.Expect(MessageAnswer::Yes, u"口座に取り込みます")
        .Expect(MessageAnswer::Ok, u"データを取り込みました。");
    Click(post);
    EXPECT_EQ(responder.Pending(), 0u);
    // Imported() reads 1 after this posting of one row.
    EXPECT_EQ(form.Imported(), 1);
    // What holds: the row posted, and the one not taken, which is not in the book.
    EXPECT_EQ(reason->text(),
              QStringLiteral("1行を記帳しました。「取込みません」の1行は記帳しません。"));
    form.reject();
}

// The review of a statement changes nothing in the book: the choice of the
// file and the rows made ready leave nothing to save, so that the posting's
// save is its only one, and the choice goes into the book with the posting.
TEST_F(NetBankTest, ReviewingAStatementChangesNothingSoThePostingSavesOnce) {
    {
        // The first run gives the book the built-in institutions and rules.
        TNetBankForm first(*book);
        // A first form on the new book adds the built-in institutions and rules; it is closed
        // before the save so the save covers them.
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.reject();
    }
    // After this save the book has no unsaved changes, so any later change shows in
    // HasUnsavedChanges.
    ASSERT_TRUE(book->SaveBook(false));
    M_TAG* order = book->Accounts().OrderRecordOf(*bank);
    ASSERT_NE(order, nullptr);
    // The account's order record holds the import mode at kImportModeAt, and it reads 0 before any
    // posting.
    ASSERT_EQ(GetI32(ReadFullBody(order), AccountOrder::kImportModeAt), 0);
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ReadBankCsv(form);
    ASSERT_EQ(Marked(form), 2);
    // Reading and reviewing the statement must leave the book unchanged.
    EXPECT_FALSE(book->HasUnsavedChanges()) << "the review changed the book";
    responder.Expect(MessageAnswer::Yes, u"口座に取り込みます")
        .Expect(MessageAnswer::Ok, u"データを取り込みました。");
    Click(test::Control<QPushButton>(form, "ImportBtn0"));
    // The posting saves the book itself, leaving nothing unsaved.
    EXPECT_FALSE(book->HasUnsavedChanges()) << "the posting's save wrote all";
    // The stored import mode is one above kStatementFile, and an institution is stored too,
    // written with the posting.
    EXPECT_EQ(GetI32(ReadFullBody(order), AccountOrder::kImportModeAt),
              TNetBankForm::kStatementFile + 1);
    EXPECT_NE(GetI32(ReadFullBody(order), AccountOrder::kInstitutionAt), 0);
    form.reject();
    EXPECT_FALSE(book->HasUnsavedChanges());
    EXPECT_EQ(PostedEntries().size(), 2u);
}

TEST_F(NetBankTest, ACardReaderOnWindowsIsToldAndItsHistoryFileIsRead) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kElectronicMoney);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* suica = test::Control<QPushButton>(form, "BtnSuica");
    // On this platform the card-reader program cannot run, so the form says so; No leaves the form
    // without rows.
    responder.Expect(MessageAnswer::No, u"SFCardViewer2）は Windows で動くプログラムです。");
    Click(suica);
    EXPECT_EQ(responder.Pending(), 0u);
    EXPECT_TRUE(form.Rows().Empty());

    // Yes to the follow-up question opens the file question, which returns the electronic-money
    // history fixture.
    responder.Expect(MessageAnswer::Yes, u"履歴ファイルを選びますか？");
    chosenFile = StatementFixture("emoney.csv");
    Click(suica);
    EXPECT_EQ(responder.Pending(), 0u);
    EXPECT_GT(form.Rows().rowCount(), 0);
    // Neither question may mention installing the program.
    for (const platform::MessageRequest& asked : responder.Asked())
        EXPECT_EQ(asked.text.find(u"インストール"), std::u16string::npos);
    form.reject();
}

TEST_F(NetBankTest, APostingIntoABookOpenForReferenceSaysNothingWasWritten) {
    const std::u16string path = dir.File(u"book.dvb");
    // The book is closed before the folder is locked, so reopening it meets the lock.
    book->Close();
    test::LockedFolder locked(dir.Path());
    // Where the folder cannot be made read-only the test is skipped instead of failing.
    if (!locked.Locked())
        GTEST_SKIP() << "the folder cannot be locked here";
    // Opening in a locked folder gives the reference-mode message, answered with Ok, and Open must
    // still return 1.
    responder.Expect(MessageAnswer::Ok, u"参照モード");
    ASSERT_EQ(book->Open(MString(path)), 1);
    ASSERT_TRUE(book->ReferenceMode());
    ASSERT_NE(book->LoadItemFile(u"dv品名ファイル.dvf"), CARGO::kNoItemFileLoaded);
    ASSERT_TRUE(book->LoadBook());
    // The bank account is taken again from the reopened book's accounts.
    bank = book->Accounts().Accounts()[1];
    // The file's bytes before the posting, compared after it to show nothing was written.
    const std::string before = test::ReadFileBytes(path);

    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ReadBankCsv(form);
    ASSERT_EQ(form.Rows().rowCount(), 2);
    responder.Expect(MessageAnswer::Yes, u"口座に取り込みます")
        .Expect(MessageAnswer::Ok, std::u16string(kPostedNotWrittenMessage));
    Click(test::Control<QPushButton>(form, "ImportBtn0"));
    EXPECT_EQ(responder.Pending(), 0u);
    for (const platform::MessageRequest& asked : responder.Asked())
        EXPECT_NE(asked.text, kPostedMessage);
    EXPECT_EQ(test::ReadFileBytes(path), before);
}

TEST_F(NetBankTest, TheRuleListShowsFlipsAndReordersTheRules) {
    // The default rules are added to the first account and return their count, eight.
    ASSERT_EQ(AddDefaultConversionRules(*book, book->Accounts().Accounts()[0]), 8);
    TConvGoodsForm list(*book);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Grid rows 2 to 4 show the rules' match texts in column 1, and column 7 of row 2 shows the
    // match field.
    EXPECT_EQ(test::Control<Grid>(list, "Grid")->Text(2, 1), QStringLiteral("出金文字"));
    EXPECT_EQ(test::Control<Grid>(list, "Grid")->Text(3, 1), QStringLiteral("電力"));
    EXPECT_EQ(test::Control<Grid>(list, "Grid")->Text(4, 1), QStringLiteral("電気代"));
    EXPECT_EQ(test::Control<Grid>(list, "Grid")->Text(2, 7), QStringLiteral("入出金文字"));
    // The rule at position 1 is kept by its record, so the test can follow it as the list is
    // reordered.
    M_TAG* power = list.RuleAt(1);
    // A click at the centre of cell (1, 1) flips the rule's settle flag, read back from the
    // record.
    QTest::mouseClick(test::Control<Grid>(list, "Grid")->viewport(), Qt::LeftButton, {},
                      test::Control<Grid>(list, "Grid")
                          ->visualRect(test::Control<Grid>(list, "Grid")->model()->index(1, 1))
                          .center());
    EXPECT_TRUE(ReadConversionRule(power)->settle);

    // With the current cell at row 0, moving down leaves the followed rule at position 2 and the
    // grid's current row at 2; moving up puts it back at 1.
    test::Control<Grid>(list, "Grid")->SetCurrentCell(0, 1);
    Click(test::Control<QPushButton>(list, "SortDownBtn"));
    EXPECT_EQ(list.RuleAt(2), power);
    EXPECT_EQ(test::Control<Grid>(list, "Grid")->Text(3, 1), QStringLiteral("ガス"));
    EXPECT_EQ(test::Control<Grid>(list, "Grid")->Row(), 2);
    Click(test::Control<QPushButton>(list, "SortUpBtn"));
    EXPECT_EQ(list.RuleAt(1), power);

    // Yes confirms the removal of the current rule, leaving seven rules in the book's list.
    responder.Expect(MessageAnswer::Yes, u"削除します");
    Click(test::Control<QPushButton>(list, "BtnRemove"));
    EXPECT_EQ(book->Shops().ConversionRuleList().Count(), 7);
    EXPECT_EQ(test::Control<Grid>(list, "Grid")->Text(3, 1), QStringLiteral("ガス"));
    list.reject();
}

TEST_F(NetBankTest, AFaultyRowShowsItsLineAndReasonAndOnePostingButtonIsInSight) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ReadBankCsv(form, "mufg_faults.csv");
    // mufg_faults.csv gives six rows; refused ones show the line number and the reason in the item
    // column.
    ASSERT_EQ(form.Rows().rowCount(), 6);
    EXPECT_EQ(Cell(form, 1, ImportRowsModel::kItem),
              QStringLiteral("(このデータは取込みません) 3行目: 日付「2024/2/30」を読めません"));
    EXPECT_EQ(Cell(form, 5, ImportRowsModel::kItem),
              QStringLiteral("(このデータは取込みません) 7行目: 日付「合計」を読めません"));
    // Whole in the hint of every cell of the row, wherever it is pointed at.
    for (const int col :
         {ImportRowsModel::kItem, ImportRowsModel::kDescription, ImportRowsModel::kDeposit})
        EXPECT_EQ(form.Rows().index(2, col).data(Qt::ToolTipRole).toString(),
                  QStringLiteral("(このデータは取込みません) 4行目: "
                                 "金額「3,000,000,000」が±2,000,000,000を超えています"))
            << col;
    // The line and the reason are fitted to the column, never cut with "…".
    auto* grid = test::Control<QTableView>(form, "Grid");
    // The item column is drawn by FittedTextDelegate, which fits the text to the column instead of
    // eliding it.
    EXPECT_NE(
        qobject_cast<FittedTextDelegate*>(grid->itemDelegateForColumn(ImportRowsModel::kItem)),
        nullptr);
    // Every visible push button with the posting caption is counted; there must be exactly one.
    std::vector<QPushButton*> posting;
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("家計簿に記帳"))
            posting.push_back(button);
    EXPECT_EQ(posting.size(), 1u);
    form.reject();
}

// At the small and the large font, in the dialog's width on a 1366 x 768
// screen, every refused row shows its line and reason whole in the grid's
// own font: the item column takes the room the short descriptions leave
// and the row takes the lines its reason needs, while every description
// stays whole and no column runs out of sight.
TEST_F(NetBankTest, ARefusedRowsReasonIsShownWholeInTheGridsFont) {
    // Each case is a pixel size, a form width and the screenshot's file name.
    struct Case {
        int pixelSize;
        int width;
        const char* shot;
    };
    for (const Case c : {Case{12, 980, "netbank-refused-small.png"},
                         Case{16, 1056, "netbank-refused-large.png"}}) {
        TNetBankForm form(*book);
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(c.pixelSize);
        form.setFont(font);
        form.SetMode(TNetBankForm::kStatementFile);
        form.resize(c.width, 640);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ReadBankCsv(form, "mufg_faults.csv");
        ASSERT_EQ(form.Rows().rowCount(), 6);
        auto* grid = test::Control<QTableView>(form, "Grid");
        // processEvents lets the grid apply the column widths and row heights that follow the read
        // before they are measured.
        QApplication::processEvents();
        const QFontMetrics metrics(grid->font());
        // The item column's width, which the wrapped height of each refused row is worked out for.
        const int item = grid->columnWidth(ImportRowsModel::kItem);
        for (int row = 0; row < form.Rows().rowCount(); ++row) {
            const QModelIndex index = form.Rows().index(row, ImportRowsModel::kItem);
            // Only refused rows need extra height; their height must hold the wrapped reason and
            // stay under the default row height plus two line spacings.
            if (form.Rows().RowAt(row)->data.State == BankData::kFaulty) {
                EXPECT_GE(grid->rowHeight(row),
                          FittedTextDelegate::WrappedRowHeight(*grid, index, item))
                    << c.pixelSize << " px, row " << row + 1;
                EXPECT_LT(grid->rowHeight(row),
                          grid->verticalHeader()->defaultSectionSize() + 2 * metrics.lineSpacing())
                    << "two lines at most: " << c.pixelSize << " px, row " << row + 1;
            }
            // Every description, refused or not, must fit its column in the grid's font.
            EXPECT_GE(grid->columnWidth(ImportRowsModel::kDescription),
                      metrics.horizontalAdvance(Cell(form, row, ImportRowsModel::kDescription)))
                << c.pixelSize << " px, row " << row + 1;
        }
        // The column widths together must fit the viewport, so no column is pushed out of sight.
        int columns = 0;
        for (int col = 0; col < ImportRowsModel::kColumns; ++col)
            columns += grid->columnWidth(col);
        EXPECT_LE(columns, grid->viewport()->width()) << c.pixelSize << " px";
        EXPECT_TRUE(form.grab().save(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                     QLatin1String(c.shot)));
        form.reject();
    }
}

TEST_F(NetBankTest, TheRuleEditorRefusesWhatItCannotSave) {
    TXcngGoodsForm editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // The first OK with an empty search word is refused, and the editor stays open.
    responder.Expect(MessageAnswer::Ok, u"検索語句が空白です。");
    Click(test::Control<QPushButton>(editor, "BtnOk"));
    test::Control<QLineEdit>(editor, "GoodsWord")->setText(QStringLiteral("電力"));
    // With a word but no item the next OK is refused in turn.
    responder.Expect(MessageAnswer::Ok, u"登録品名が設定されていません。");
    Click(test::Control<QPushButton>(editor, "BtnOk"));
    // The mode combo is changed by code and activated emitted by hand, as in Choose, so the
    // editor's handler runs.
    test::Control<QComboBox>(editor, "ModeCombo")->setCurrentIndex(1);
    emit test::Control<QComboBox>(editor, "ModeCombo")->activated(1);
    test::Control<QLineEdit>(editor, "GoodsWord")->setText(QStringLiteral("abc"));
    // In the mode at index 1 the word abc is refused with the amount message.
    responder.Expect(MessageAnswer::Ok, u"金額が正しく入力されていません。");
    Click(test::Control<QPushButton>(editor, "BtnOk"));
    // Each refusal leaves the editor open, and all three scripted messages have been used.
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(NetBankTest, TheRuleEditorsItemPickerAsksForTheItemToConvertTo) {
    // With the picker cleared the editor opens its real picker dialog, which is read and then
    // rejected.
    TXcngGoodsForm::SetItemPicker({});
    TXcngGoodsForm editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QString title;
    WhenShown<TSelGoodsForm>([&title](TSelGoodsForm& picker) {
        title = picker.windowTitle();
        picker.reject();
    });
    Click(test::Control<QPushButton>(editor, "GoodsBtn"));
    EXPECT_EQ(title, QStringLiteral("変換する品名を入力"));
    // Rejecting the picker leaves the item field showing its placeholder text.
    EXPECT_EQ(test::Control<QLineEdit>(editor, "XcngGoods")->text(),
              QStringLiteral("(右のボタンで品名を選択してください)"));
}

// The review is made ready under a progress whose cancel, while the file is
// read or while its rows are checked, leaves the file unread: no rows,
// nothing to post, the book as it was.
TEST_F(NetBankTest, ACancelWhileTheRowsAreMadeReadyLeavesNothingToPost) {
    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The book file's bytes before the reads, to show a cancelled read changes nothing on disk.
    const std::string bookBefore = test::ReadFileBytes(dir.File(u"book.dvb"));
    Choose(test::Control<QComboBox>(form, "CmbType"), QStringLiteral("三菱UFJ銀行(CSV形式)"));
    chosenFile = StatementFixture("mufg.csv");
    // One read is cancelled at each progress caption in turn: once while the file is read and once
    // while its rows are checked.
    for (const QString& caption :
         {QStringLiteral("明細を読み込んでいます…"), QStringLiteral("明細を確かめています…")}) {
        SCOPED_TRACE(caption.toStdString());
        {
            // CancelAtCaption presses cancel on the progress carrying this caption; it is scoped
            // so it is gone before the checks below.
            test::CancelAtCaption cancel(caption);
            Click(test::Control<QPushButton>(form, "BtnImport"));
            EXPECT_TRUE(cancel.clicked);
        }
        // A cancel at either stage leaves no rows, a grey posting button, no posted entries and
        // the book file unchanged.
        EXPECT_EQ(form.Rows().rowCount(), 0);
        EXPECT_FALSE(test::Control<QPushButton>(form, "ImportBtn0")->isEnabled());
        EXPECT_TRUE(PostedEntries().empty());
        EXPECT_EQ(test::ReadFileBytes(dir.File(u"book.dvb")), bookBefore);
    }

    // Read again without a cancel, the same file gives its rows.
    ReadBankCsv(form);
    EXPECT_EQ(form.Rows().rowCount(), 2);
    form.reject();
}

// The posting writes from its first row: its progress offers no cancel, an
// Escape or a close of its window is refused, and every row is posted.
TEST_F(NetBankTest, ThePostingOfALargeStatementCannotBeCancelledAndPostsEveryRow) {
    constexpr int kRows = 2100; // two steps of the posting's progress
    // The CSV starts with the UTF-8 byte order mark before the header row.
    std::string csv = "\xEF\xBB\xBF日付,摘要,摘要内容,支払い金額,預かり金額,差引残高,メモ\r\n";
    // Months cycle 1 to 12 and days 1 to 28, so every date exists: row 13 is 2023/2/14 with amount
    // 1013 and balance 4999987.
    for (int i = 0; i < kRows; ++i)
        csv += "2023/" + std::to_string(i % 12 + 1) + "/" + std::to_string(i % 28 + 1) +
               ",カード,ｽｰﾊﾟｰ," + std::to_string(1000 + i) + ",," + std::to_string(5000000 - i) +
               ",\r\n";
    const std::u16string file = dir.File(u"large.csv");
    ASSERT_TRUE(test::WriteFileBytes(file, csv));

    TNetBankForm form(*book);
    form.SetMode(TNetBankForm::kStatementFile);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Choose(test::Control<QComboBox>(form, "CmbType"), QStringLiteral("三菱UFJ銀行(CSV形式)"));
    chosenFile = file;
    // Every generated row is read into the review before the posting starts.
    Click(test::Control<QPushButton>(form, "BtnImport"));
    ASSERT_EQ(form.Rows().rowCount(), kRows);

    std::vector<std::int64_t> refusedAt;
    {
        // The callback runs at each progress step of the posting, checks its caption and that it
        // offers no cancel, and records how many rows were done.
        test::WatchedProgress watched([&](QProgressDialog& progress, std::int64_t done) {
            test::ExpectNoCancel(progress, QStringLiteral("明細を取り込んでいます…"));
            refusedAt.push_back(done);
        });
        responder.Expect(MessageAnswer::Yes, u"三菱UFJ銀行(CSV)形式のデータを")
            .Expect(MessageAnswer::Ok, u"データを取り込みました。");
        Click(test::Control<QPushButton>(form, "ImportBtn0"));
    }
    // With 2100 rows the progress steps at 1024 and 2048 done.
    EXPECT_EQ(refusedAt, (std::vector<std::int64_t>{1024, 2048}));
    // Every generated row is posted.
    EXPECT_EQ(PostedEntries().size(), static_cast<std::size_t>(kRows));
    form.reject();
}

} // namespace
} // namespace zl
