/*
 * Posts statement rows into a fresh book from NewBookTest and checks the entries that result. Each
 * test reads a fixture (an institution CSV, an OFX file or an electronic-money history), then runs
 * PrepareStatementRows to name items and mark new rows, then PostStatementRows. It then walks the
 * book's dated records for the entries flagged as imported. Several tests close and reload the
 * book to show that the posting reached the file. Rows are prepared against the account they will
 * be posted to, since which rows get marked depends on what that account already holds.
 */
#include "import/ConversionRules.h"
#include "import/StatementPosting.h"
#include "lib/Tree.h"
#include "platform/NativeFile.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/import/StatementFixtures.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::Fixture;
using test::Utf8;

// One imported entry cut down to the compared fields. word holds the entry's statementWord, which
// the tests match against the row's Balance field: a balance for the bank CSV and a small number
// for the card OFX.
struct Posted {
    PackedDate date;
    std::int32_t item;
    std::int32_t account;
    std::int32_t amount;
    std::int32_t word;
    std::u16string memo;
    friend bool operator==(const Posted&, const Posted&) = default;
};
// Lets gtest print which entry differs when two vectors of entries are compared.
std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << DateYear(p.date) << "/" << DateMonth(p.date) << "/" << DateDay(p.date) << " item "
               << p.item << " account " << p.account << " amount " << p.amount << " word " << p.word
               << " memo " << Utf8(p.memo);
}

class StatementPostingTest : public test::NewBookTest {
protected:
    void SetUp() override {
        NewBookTest::SetUp();
        // At least one default rule must be added so that rows read later get their items from
        // rules.
        ASSERT_GT(AddDefaultConversionRules(book, cash), 0);
    }
    // Reads the fixture with the built-in layout of the named institution and prepares the rows
    // against the given account. A read error fails the test, but the rows are still returned.
    std::vector<StatementRow> ReadCsv(std::string_view file, std::u16string_view institution,
                                      M_TAG* account) {
        StatementRead read = ReadInstitutionCsv(Fixture(file), test::BuiltInLayout(institution), 0);
        EXPECT_EQ(read.result, StatementError::kNone);
        PrepareStatementRows(book, account, read.rows);
        return std::move(read.rows);
    }
    std::vector<StatementRow> ReadOfx(std::string_view file, M_TAG* account) {
        StatementRead read = ReadOfxStatement(Fixture(file));
        EXPECT_EQ(read.result, StatementError::kNone);
        PrepareStatementRows(book, account, read.rows);
        return std::move(read.rows);
    }
    // The entries made from statements, in book order.
    std::vector<Posted> PostedEntries(dzCARGO& in) {
        std::vector<Posted> found;
        // The walk starts after the target marker and stops at the tail record. Only dated entries
        // whose flags equal kImported are kept, so hand-made and system-made entries are left out.
        // A memo id of 0 gives an empty memo.
        for (M_TAG* n = in.GetTargetMarker()->next; n != nullptr && n != in.GetTailRecord();
             n = n->next) {
            if (!IsDatedEntry(*n))
                continue;
            const DvData body = *ReadEntryBody(n);
            if (body.entryFlags == DvData::kImported)
                found.push_back({body.date, body.itemId, body.accountId, body.amount,
                                 body.statementWord,
                                 body.memoId != 0 ? in.GetString(body.memoId) : u""});
        }
        return found;
    }
    // Counts the rows in kMarked state, the rows a posting will take.
    static int Marked(const std::vector<StatementRow>& rows) {
        int n = 0;
        for (const StatementRow& row : rows)
            n += row.data.State == BankData::kMarked ? 1 : 0;
        return n;
    }
    void Reopen() {
        // The ids are copied before Close, and after the tree and book are loaded again the
        // accounts are found by id, because cash, bank and card point into the closed book.
        const std::int32_t ids[] = {cash->id, bank->id, card->id};
        book.Close();
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_EQ(book.Open(MString(dir.File(u"book.dvb"))), 1);
        ASSERT_TRUE(book.LoadBook());
        book.Accounts().BuildAccountLists();
        cash = book.Accounts().FindAccount(ids[0]);
        bank = book.Accounts().FindAccount(ids[1]);
        card = book.Accounts().FindAccount(ids[2]);
        ASSERT_NE(card, nullptr);
    }
    // A withdrawal rule on the item.
    RuleChoice Choice(std::u16string_view text, std::int32_t item, bool settle) {
        // settle is passed through as given; the estimate test sets it to true so the rule settles
        // a card payment.
        RuleChoice choice;
        choice.text = std::u16string(text);
        choice.direction = ConversionRule::kWithdrawals;
        choice.settle = settle;
        choice.item = book.ItemTree().FindById(item);
        return choice;
    }
    std::int32_t Id(std::u16string_view name) { return book.ItemTree().FindByText(name)->id; }
};

// Two marked rows from each file are posted, and the bank posting reports a save. After the
// reload, the four entries come back in date order, mixing the two accounts rather than following
// the posting order. Reading the same files again marks nothing, since each row matches a posted
// entry of its own account. The cash account holds none of them, so both bank rows are marked
// again there.
TEST_F(StatementPostingTest, ABankCsvAndACardOfxArePostedSavedAndNotPostedTwice) {
    std::vector<StatementRow> bankRows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    std::vector<StatementRow> cardRows = ReadOfx("card.ofx", card);
    ASSERT_EQ(Marked(bankRows), 2);
    ASSERT_EQ(Marked(cardRows), 2);
    PostingOutcome outcome = PostStatementRows(book, bank, bankRows, false);
    EXPECT_EQ(outcome.posted, 2);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(PostStatementRows(book, card, cardRows, false).posted, 2);
    // Posting clears the marks of every row it posted.
    EXPECT_EQ(Marked(bankRows) + Marked(cardRows), 0);

    Reopen();
    const std::int32_t other = Id(u"その他");
    const std::vector<Posted> expected{
        {PackDate(2024, 1, 5), 40000008, bank->id, 250000, 1250000, u"ｾﾞﾑﾗｰｸ"},
        {PackDate(2024, 1, 15), other, card->id, 5400, 123, u"書店 & カフェ"},
        {PackDate(2024, 1, 20), 40000008, card->id, 300, 124, u"ポイント還元"},
        {PackDate(2024, 1, 25), other, bank->id, 3456, 1246544, u"ｽｰﾊﾟｰ"},
    };
    EXPECT_EQ(PostedEntries(book), expected);

    // The same files again: nothing is marked, nothing posted.
    bankRows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    cardRows = ReadOfx("card.ofx", card);
    EXPECT_EQ(Marked(bankRows) + Marked(cardRows), 0);
    EXPECT_EQ(PostStatementRows(book, bank, bankRows, false).posted, 0);
    EXPECT_EQ(PostedEntries(book).size(), 4u);
    // For another account every row is new.
    EXPECT_EQ(Marked(ReadCsv("mufg.csv", u"三菱UFJ銀行", cash)), 2);
}

// A rule taught from the second row's text moves that row from その他 to item 40001201.
// ApplyConversionRules shows the change at once, and after a save and reload a fresh read applies
// the rule during preparation.
TEST_F(StatementPostingTest, ARuleTaughtFromARowTakesTheNextImport) {
    std::vector<StatementRow> rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    ASSERT_EQ(rows[1].data.Item->Text().Str(), u"その他");
    const RuleChoice choice = Choice(u"ｽｰﾊﾟｰ", 40001201, false); // 食料品
    ASSERT_NE(SaveConversionRule(book, nullptr, &rows[1].data, choice, nullptr).rule, nullptr);
    ApplyConversionRules(book, rows);
    EXPECT_EQ(rows[1].data.Item->id, 40001201);
    ASSERT_TRUE(book.SaveBook(false));
    Reopen();
    EXPECT_EQ(ReadCsv("mufg.csv", u"三菱UFJ銀行", bank)[1].data.Item->id, 40001201);
}

// The history lists the newest row first, so posting is called with true. The posted words must
// equal the Balance values of the non-faulty rows read from last to first. More than one row must
// be marked for the order check to mean anything.
TEST_F(StatementPostingTest, AnElectronicMoneyHistoryIsPostedOldestFirst) {
    StatementRead read = ReadEMoneyHistory(Fixture("emoney.csv"), 0);
    ASSERT_EQ(read.result, StatementError::kNone);
    ASSERT_TRUE(read.newestFirst);
    PrepareStatementRows(book, cash, read.rows);
    const int marked = Marked(read.rows);
    ASSERT_GT(marked, 1);
    EXPECT_EQ(PostStatementRows(book, cash, read.rows, true).posted, marked);
    const std::vector<Posted> posted = PostedEntries(book);
    ASSERT_EQ(posted.size(), static_cast<std::size_t>(marked));
    // Same-day entries keep the order they were made in: the oldest row first.
    std::vector<std::int32_t> words;
    // Walking the rows backwards, skipping faulty ones, gives the order the entries must have in
    // the book.
    for (auto row = read.rows.rbegin(); row != read.rows.rend(); ++row) {
        if (row->data.State != BankData::kFaulty)
            words.push_back(row->data.Balance);
    }
    std::vector<std::int32_t> postedWords;
    for (const Posted& p : posted)
        postedWords.push_back(p.word);
    EXPECT_EQ(postedWords, words);
}

// The second card row is given the bank's item, with ManualItem set to 1 as for a faulty row.
// Posting books it as an entry of the bank account whose item is the card's, the payment seen from
// the bank's side. The accounts' value fields serve as their item ids here.
TEST_F(StatementPostingTest, ADepositFromAnotherAccountIsBookedInThatAccount) {
    std::vector<StatementRow> rows = ReadOfx("card.ofx", card);
    rows[1].data.Item = book.ItemTree().FindById(bank->value); // the bank paid the card
    rows[1].data.ManualItem = 1;
    ASSERT_EQ(PostStatementRows(book, card, rows, false).posted, 2);
    const std::vector<Posted> posted = PostedEntries(book);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].account, bank->id);
    EXPECT_EQ(posted[1].item, card->value);
    EXPECT_EQ(posted[1].amount, 300);
}

// Both rows get the same balance and date, so they look alike, and only row 0 is posted.
// AutoSelectRows then pairs the one entry with row 0 alone: row 0 becomes unmarked and row 1 is
// marked, so a single entry never accounts for both rows.
TEST_F(StatementPostingTest, TwoLikeRowsAreNotBothTakenForPostedByOneEntry) {
    std::vector<StatementRow> rows = ReadOfx("card.ofx", card);
    for (StatementRow& row : rows)
        row.data.Balance = 5400; // as when the file gives no transaction numbers
    rows[1].data.Date = rows[0].data.Date;
    rows[1].data.State = BankData::kUnmarked;
    ASSERT_EQ(PostStatementRows(book, card, rows, false).posted, 1);
    AutoSelectRows(book, card, rows);
    EXPECT_EQ(rows[0].data.State, BankData::kUnmarked);
    EXPECT_EQ(rows[1].data.State, BankData::kMarked);
}

// A card purchase makes the book add a system entry flagged kTagEstimate, the expected card
// payment. A settling rule on ｽｰﾊﾟｰ then names the card item as the bank row's reconcile target.
// Posting that row replaces the estimate with one imported entry on the estimate's date, carrying
// the statement's amount and the bank's word. The entry's memo is the old memo joined to the row
// text by 、, and the estimate flag is cleared.
TEST_F(StatementPostingTest, ACardPaymentEstimateIsSettledByTheBankRow) {
    DvData purchase;
    purchase.date = PackDate(2024, 1, 10);
    purchase.itemId = 40001201;
    purchase.accountId = card->id;
    purchase.quantity = 1;
    purchase.amount = 4000;
    ASSERT_NE(book.Ledger().AddEntry(nullptr, purchase, u"", true), nullptr);
    M_TAG* estimate = nullptr;
    // The last system-made dated entry in book order is taken as the estimate.
    for (M_TAG* n = book.GetTargetMarker()->next; n != nullptr && n != book.GetTailRecord();
         n = n->next) {
        if (IsDatedEntry(*n) && ReadEntryBody(n)->entryFlags == DvData::kBySystem)
            estimate = n;
    }
    ASSERT_NE(estimate, nullptr);
    ASSERT_NE(estimate->flags & kTagEstimate, 0);
    const DvData scheduled = *ReadEntryBody(estimate);
    const std::u16string oldMemo = book.GetString(scheduled.memoId);
    const RuleChoice rule = Choice(u"ｽｰﾊﾟｰ", card->value, true);
    ASSERT_NE(SaveConversionRule(book, nullptr, nullptr, rule, nullptr).rule, nullptr);

    std::vector<StatementRow> rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    rows.erase(rows.begin()); // the salary
    // The row takes the estimate's date, the date the posted entry is checked to keep.
    rows[0].data.Date = scheduled.date;
    ASSERT_EQ(rows[0].data.ReconcileItemId, static_cast<std::uint32_t>(card->value));
    ASSERT_EQ(PostStatementRows(book, bank, rows, false).posted, 1);

    const std::vector<Posted> posted = PostedEntries(book);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].date, scheduled.date);
    EXPECT_EQ(posted[0].account, bank->id);
    EXPECT_EQ(posted[0].item, card->value);
    EXPECT_EQ(posted[0].amount, 3456); // the statement's amount replaced the estimate
    EXPECT_EQ(posted[0].word, 1246544);
    EXPECT_EQ(posted[0].memo, oldMemo.empty() ? u"ｽｰﾊﾟｰ" : oldMemo + u"、ｽｰﾊﾟｰ");
    EXPECT_EQ(estimate->flags & kTagEstimate, 0);
}

// The posting tells its rows as they go; a progress that asks to stop
// cannot cut the batch: every row is posted.
TEST_F(StatementPostingTest, APostingCannotBeStoppedHalfway) {
    // 1500 rows alternate between the two fixture rows. Progress is reported once, at 1024 rows
    // done, and the callback returns false, yet every row is still posted.
    const std::vector<StatementRow> two = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    std::vector<StatementRow> rows;
    for (int i = 0; i < 1500; ++i)
        rows.push_back(two[static_cast<std::size_t>(i % 2)]);
    std::vector<std::int64_t> told;
    const PostingOutcome outcome =
        PostStatementRows(book, bank, rows, false, [&](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, 1500);
            told.push_back(done);
            return false;
        });
    EXPECT_EQ(outcome.posted, 1500);
    EXPECT_EQ(told, std::vector<std::int64_t>{1024});
    EXPECT_EQ(PostedEntries(book).size(), 1500u);
}

// Making the rows ready stops where the progress asks, the book unchanged.
TEST_F(StatementPostingTest, MakingRowsReadyStopsWhereTheProgressAsks) {
    // For stopAt values 1, 2 and 3, the callback returns false when done reaches stopAt.
    // Preparation then returns false after exactly stopAt calls, and each call reports a total of
    // 3.
    for (const int stopAt : {1, 2, 3}) {
        std::vector<StatementRow> rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
        int steps = 0;
        EXPECT_FALSE(
            PrepareStatementRows(book, bank, rows, [&](std::int64_t done, std::int64_t total) {
                EXPECT_EQ(total, 3);
                ++steps;
                return done != stopAt;
            }));
        EXPECT_EQ(steps, stopAt);
    }
    // No stopped preparation leaves an imported entry in the book.
    EXPECT_TRUE(PostedEntries(book).empty());
}

// The save after the posting fails: the posting is given up whole. The rows
// keep their marks, no later save writes an entry, and the book opened
// again from its file has none.
TEST_F(StatementPostingTest, APostingWhoseSaveFailsIsGivenUpAndNoLaterSaveWritesIt) {
    std::vector<StatementRow> rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    // The book is saved first and its bytes kept, to compare the file after the failed posting.
    ASSERT_TRUE(book.SaveBook(false));
    const std::string onDisk = test::ReadFileBytes(dir.File(u"book.dvb"));
    // The failed save tells nothing of its own (the responder fails on any
    // message): the posting's notice says why.
    platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
    const PostingOutcome outcome = PostStatementRows(book, bank, rows, false);
    platform::ClearWriteFaultPlan();
    EXPECT_EQ(outcome.posted, 0);
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.givenUp);
    // The notice is kPostingNotSavedMessage, followed by the disk reasons and the path of the book
    // file.
    EXPECT_EQ(outcome.givenUpNotice,
              std::u16string(kPostingNotSavedMessage) +
                  u"\n\n(原因)\n・ディスクの空き容量が不足している。\n"
                  u"・メディアが取り外された、または書込禁止になった。\n\nfile:" +
                  dir.File(u"book.dvb"));
    EXPECT_EQ(Marked(rows), 2) << "the rows as they were";
    // inBook stays 0 because the given-up posting leaves no entry for the rows to match.
    EXPECT_EQ(CountMarkedRows(rows).inBook, 0);
    EXPECT_TRUE(book.FileKeptAsSaved()) << "to be opened again";
    EXPECT_FALSE(book.HasUnsavedChanges());
    ASSERT_TRUE(book.SaveBook(false));
    // The later save succeeds yet writes the same bytes, so nothing of the posting is left for it
    // to write.
    EXPECT_TRUE(test::ReadFileBytes(dir.File(u"book.dvb")) == onDisk) << "no later save wrote";
    // The failed save leaves its safety copy, and the open says so.
    responder.Expect(platform::MessageAnswer::Ok, u"前回使用時、正しく終了していません。");
    Reopen();
    EXPECT_TRUE(PostedEntries(book).empty());
    EXPECT_EQ(Marked(ReadCsv("mufg.csv", u"三菱UFJ銀行", bank)), 2);
}

// Making the rows ready changes nothing in the book, not even on a book
// that has never walked its dated records: the posting is the one change
// its save writes.
TEST_F(StatementPostingTest, MakingRowsReadyLeavesTheBookWithNothingToSave) {
    // A save, a reload and a second save leave a book with nothing unsaved. Preparing rows must
    // keep it that way, both on this reloaded book and after a posting whose own save has run.
    ASSERT_TRUE(book.SaveBook(false));
    Reopen();
    ASSERT_TRUE(book.SaveBook(false)); // what the open itself set up
    ASSERT_FALSE(book.HasUnsavedChanges());
    std::vector<StatementRow> rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    ASSERT_EQ(Marked(rows), 2);
    EXPECT_FALSE(book.HasUnsavedChanges());
    ASSERT_EQ(PostStatementRows(book, bank, rows, false).posted, 2);
    rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    EXPECT_EQ(Marked(rows), 0) << "the walk from the first dated record finds the posted rows";
    EXPECT_FALSE(book.HasUnsavedChanges());
}

// 全て選択 after the auto-select ticks the posted rows again: they stay named
// as in the book, and the question counts them among the ticked rows.
TEST_F(StatementPostingTest, RowsPostedBeforeAreNamedInTheBookWhenTickedAgain) {
    // Row 0 is left unposted, so only row 1 becomes inBook. On a fresh read, row 1 is unmarked but
    // still inBook. Ticking every row then counts two postable rows, one of them in the book.
    // MarkRowsInBook against the card account clears inBook, since the card holds neither entry.
    std::vector<StatementRow> rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    rows[0].data.State = BankData::kUnmarked;
    ASSERT_EQ(PostStatementRows(book, bank, rows, false).posted, 1);
    EXPECT_FALSE(rows[0].inBook);
    EXPECT_TRUE(rows[1].inBook); // the one just posted

    rows = ReadCsv("mufg.csv", u"三菱UFJ銀行", bank);
    EXPECT_FALSE(rows[0].inBook);
    EXPECT_TRUE(rows[1].inBook);
    EXPECT_EQ(rows[1].data.State, BankData::kUnmarked);
    for (StatementRow& row : rows)
        row.data.State = BankData::kMarked;
    const MarkedRows marked = CountMarkedRows(rows);
    EXPECT_EQ(marked.postable, 2);
    EXPECT_EQ(marked.inBook, 1);

    // Another account holds none of them.
    MarkRowsInBook(book, card, rows);
    EXPECT_EQ(CountMarkedRows(rows).inBook, 0);
}

// Without a count, or with a zero inBook count, the question stays short. A nonzero inBook adds
// the total with thousands commas and the double-posting warning. A fourth argument becomes its
// own paragraph before よろしいですか？ and no count line is shown.
TEST(PostingQuestionTest, NamesTheSourceTheAccountAndTheTickedRowsInTheBook) {
    EXPECT_EQ(PostingQuestion(u"OFX", u"銀行"),
              u"OFX形式のデータを\n「銀行」口座に取り込みます。\nよろしいですか？");
    EXPECT_EQ(PostingQuestion(u"OFX", u"銀行", {5, 0}),
              u"OFX形式のデータを\n「銀行」口座に取り込みます。\nよろしいですか？");
    EXPECT_EQ(PostingQuestion(u"OFX", u"銀行", {1234, 3}),
              u"OFX形式のデータを\n「銀行」口座に取り込みます。\n\n"
              u"　記帳する明細：1,234件（うち既に家計簿にあるもの：3件）\n"
              u"既に家計簿にあるもの（同じ日付・明細の取込データがあるもの）は、記帳すると二重に"
              u"なります。\n\nよろしいですか？");
    EXPECT_EQ(
        PostingQuestion(u"OFX", u"銀行", {5, 0}, u"※ファイルが途中で終わっています"),
        u"OFX形式のデータを\n「銀行」口座に取り込みます。\n\n※ファイルが途中で終わっています\n\n"
        u"よろしいですか？");
}

} // namespace
} // namespace zl
