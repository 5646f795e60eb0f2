#include "lib/Tree.h"
#include "print/CashBookReports.h"
#include "print/CashBookRows.h"
#include "store/book/LedgerRows.h"
#include "store/records/BodyAccess.h"
#include "tests/print/CashBookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::kFood;
using test::kMay1;
using test::kSalary;
using test::RowText;
using test::Utf8;

class CashBookRowsTest : public test::CashBookTest {
protected:
    std::u16string Category(std::int32_t item) {
        return book.ItemTree().FindById(item)->AncestorText(3).Str();
    }
    std::u16string ItemName(std::int32_t item) {
        return book.ItemTree().FindById(item)->Text().Str();
    }
};

TEST_F(CashBookRowsTest, DailyCashBookListsTheDaysEntries) {
    const std::int32_t shop = Shop(u"スーパー");
    Add(PackDate(2024, 4, 30), kFood, 800, cash);
    Add(kMay1, kFood, 1200, cash, u"牛乳", 1, shop);
    Add(kMay1, kSalary, 300000, bank);
    Add(kMay1, kFood, 600, card, u"", -3);
    Move(kMay1, 5000, cash, bank);
    Add(PackDate(2024, 5, 2), kFood, 900, cash);

    ReportGrid grid(DailyCashBookColumns());
    const int last = FillDailyCashBookGrid(book, grid, 32);
    ASSERT_EQ(last, 9);
    EXPECT_EQ(Utf8(grid.Text(1, 0)), "■日別出納簿(2024年05月)");
    EXPECT_EQ(Utf8(grid.Text(4, 0)), "　2024年05月01日(水)");
    EXPECT_EQ(grid.Row(5).marker, ReportMarker::kHeading);
    EXPECT_EQ(Utf8(RowText(grid, 5)), "番号|費目|品名|入金|出金|口座|お店|メモ");
    const std::u16string food = Category(kFood) + u"|食料品";
    EXPECT_EQ(RowText(grid, 6), u"1|" + food + u"||1,200 |現金支払|スーパー|牛乳");
    EXPECT_EQ(RowText(grid, 7), u"2|" + Category(kSalary) + u"|給与|300,000 ||メインの金融機関||");
    EXPECT_EQ(RowText(grid, 8), u"3|" + food + u"　×3||600 |クレジットカード||");
    EXPECT_EQ(RowText(grid, 9), u"4|" + Category(bank->value) + u"|" + ItemName(bank->value) +
                                    u"||5,000 |現金支払||");
    for (int row = 6; row <= 8; ++row)
        EXPECT_EQ(grid.Row(row).marker, ReportMarker::kEntry) << row;
    EXPECT_EQ(grid.Row(9).marker, ReportMarker::kBlockEnd);
}

TEST_F(CashBookRowsTest, DayWithoutEntriesSaysSoAndTitleNamesTheAccountingMonth) {
    book.GetViewSettings().closingDay = 25;
    book.SetCurrentDate(PackDate(2024, 5, 27)); // in the accounting month named June
    ReportGrid grid(DailyCashBookColumns());
    ASSERT_EQ(FillDailyCashBookGrid(book, grid, 32), 6);
    EXPECT_EQ(Utf8(grid.Text(1, 0)), "■日別出納簿(2024年06月度)");
    EXPECT_EQ(Utf8(RowText(grid, 6)), "||該当データなし|||||");
    EXPECT_EQ(grid.Row(6).marker, ReportMarker::kBlockEnd);
}

// An entry whose item the tree lacks prints the name read from its body
// before the provisional item is made: "*" when the body's item is missing
// too, else the body item's name. The provisional item takes that name.
TEST_F(CashBookRowsTest, MissingItemBecomesProvisionalAndMissingAccountIsNamed) {
    const struct {
        std::int32_t kind;
        std::int32_t bodyItem;
        std::u16string printed;
    } cases[] = {
        {40999999, 40999999, u"*"},
        {40999998, kFood, u"食料品"},
    };
    for (const auto& c : cases) {
        M_TAG* entry = Add(kMay1, kFood, 100, cash);
        entry->SetKind(c.kind);
        entry->item = nullptr; // as an entry read from disk is
        DvData body =
            DvData::FromBytes(std::span<const std::uint8_t, 64>(ReadRecordBody(entry).data(), 64));
        body.itemId = c.bodyItem;
        body.accountId = 9999;
        const auto bytes = body.ToBytes();
        std::copy(bytes.begin(), bytes.end(), ReadRecordBody(entry).data());
    }

    responder.Expect(platform::MessageAnswer::Ok, u"仮登録します");
    ReportGrid grid(DailyCashBookColumns());
    FillDailyCashBookGrid(book, grid, 32);
    for (int i = 0; i < 2; ++i) {
        const auto& c = cases[i];
        const int row = 6 + i;
        SCOPED_TRACE(Utf8(c.printed));
        EXPECT_EQ(Utf8(grid.Text(row, 1)), "仮登録品名");
        EXPECT_EQ(grid.Text(row, 2), c.printed);
        EXPECT_EQ(grid.Text(row, 4), u"100 ");
        EXPECT_EQ(grid.Text(row, 5), u"口座不明");
        const TNode* made = book.ItemTree().FindById(c.kind);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Text().View(), c.printed);
    }
}

// 40 entries, 32 rows a page: 27 fit below the title lines; the first
// page's last entry is ruled underneath and the second page opens with the
// date line and the headings.
TEST_F(CashBookRowsTest, LongDayBreaksOntoASecondPage) {
    for (int i = 0; i < 40; ++i)
        Add(kMay1, kFood, 100 + i, cash);
    ReportGrid grid(DailyCashBookColumns());
    const int last = FillDailyCashBookGrid(book, grid, 32);
    EXPECT_EQ(last, 47);
    EXPECT_EQ(PageCountOf(last, 32), 2);
    EXPECT_EQ(grid.Text(32, 0), u"27");
    EXPECT_EQ(grid.Row(32).marker, ReportMarker::kBlockEnd);
    EXPECT_EQ(grid.Row(33).marker, ReportMarker::kText);
    EXPECT_EQ(grid.Text(33, 0), grid.Text(4, 0));
    EXPECT_EQ(grid.Row(34).marker, ReportMarker::kHeading);
    EXPECT_EQ(grid.Text(35, 0), u"28");
    EXPECT_EQ(grid.Text(47, 0), u"40");
    EXPECT_EQ(grid.Row(47).marker, ReportMarker::kBlockEnd);
}

TEST_F(CashBookRowsTest, AccountCashBookRunsBalancesAndShowsMoves) {
    Add(PackDate(2024, 4, 30), kFood, 800, cash);
    Add(kMay1, kFood, 1200, cash, u"牛乳");
    Add(PackDate(2024, 5, 3), kSalary, 300000, bank);
    Move(PackDate(2024, 5, 3), 5000, cash, bank);
    Add(PackDate(2024, 6, 1), kFood, 700, cash); // after the period

    ReportGrid grid(AccountCashBookColumns());
    const int last = FillAccountCashBookGrid(book, PackDate(2024, 5, 20), grid, 32);
    EXPECT_EQ(Utf8(grid.Text(1, 0)), "■口座別出納簿(2024年05月)");
    EXPECT_EQ(Utf8(grid.Text(4, 0)), "現金支払(期間:24/05/01～24/05/31)");
    EXPECT_EQ(grid.Row(5).marker, ReportMarker::kHeading);
    const std::u16string food = Category(kFood) + u"|食料品";
    EXPECT_EQ(RowText(grid, 6), u"1|5/1(水)|" + food + u"||1,200 |-2,000 ||牛乳");
    EXPECT_EQ(RowText(grid, 7), u"2|5/3(金)|" + Category(bank->value) + u"|" +
                                    ItemName(bank->value) + u"||5,000 |-7,000 ||");
    EXPECT_EQ(grid.Row(7).marker, ReportMarker::kBlockEnd);

    EXPECT_EQ(Utf8(grid.Text(9, 0)), "メインの金融機関(期間:24/05/01～24/05/31)");
    EXPECT_EQ(RowText(grid, 11), u"1|5/3(金)|" + Category(kSalary) + u"|給与|300,000 ||300,000 ||");
    EXPECT_EQ(Utf8(RowText(grid, 12)), "2|〃|(口座移動)|現金支払より|5,000 ||305,000 ||");

    EXPECT_EQ(Utf8(grid.Text(14, 0)), "クレジットカード(期間:24/05/01～24/05/31)");
    EXPECT_EQ(Utf8(RowText(grid, 16)), "|||該当データなし|||||");
    EXPECT_EQ(grid.Row(16).marker, ReportMarker::kBlockEnd);
    EXPECT_EQ(last, 16);
}

// A refund of an expense (a negative food entry) is money in, printed as
// the ledger on the screen shows it: its magnitude under "入金", in the
// day's book and in the account's, where it raises the balance.
TEST_F(CashBookRowsTest, ARefundIsPrintedAsMoneyInAsTheLedgerShowsIt) {
    Add(kMay1, kFood, 1200, cash);
    Add(kMay1, kFood, -500, cash);

    ReportGrid day(DailyCashBookColumns());
    FillDailyCashBookGrid(book, day, 32);
    EXPECT_EQ(Utf8(day.Text(7, 3)), "500 ");
    EXPECT_EQ(Utf8(day.Text(7, 4)), "");

    LedgerChoice choice;
    choice.record = cash;
    ListTbl list;
    CollectLedger(book, choice, kMay1, PackDate(2024, 5, 31), list);
    ASSERT_EQ(list.Count(), 2);
    const LedgerRowText shown = DescribeLedgerEntry(book, LedgerRowsOf(list)[1]);

    ReportGrid account(AccountCashBookColumns());
    FillAccountCashBookGrid(book, kMay1, account, 32);
    EXPECT_EQ(account.Text(7, 4), shown.income);
    EXPECT_EQ(Utf8(account.Text(7, 4)), "500 ");
    EXPECT_EQ(Utf8(account.Text(7, 5)), "");
    EXPECT_EQ(Utf8(account.Text(7, 6)), "-700 ");
}

// A move from an account into itself changes nothing: the list on the
// screen, the printed cash book and the book's balance all keep 5,000.
TEST_F(CashBookRowsTest, AMoveIntoTheSameAccountChangesNoBalance) {
    Add(kMay1, kSalary, 5000, bank);
    Move(PackDate(2024, 5, 2), 1000, bank, bank);
    const PackedDate first = kMay1;
    const PackedDate last = PackDate(2024, 5, 31);

    LedgerChoice choice;
    choice.mode = LedgerChoice::kAccount;
    choice.record = bank;
    ListTbl list;
    CollectLedger(book, choice, first, last, list);
    ASSERT_EQ(list.Count(), 2);
    const std::vector<std::int64_t> shown = RunningBalances(LedgerRowsOf(list), 0);
    EXPECT_EQ(shown, (std::vector<std::int64_t>{5000, 5000}));
    EXPECT_EQ(list.IncomeSum() - list.ExpenseSum(), 5000);

    const AccountLedger printed = AccountLedgerOf(book, *bank, first, last);
    ASSERT_EQ(printed.lines.size(), 2u);
    EXPECT_EQ(printed.lines[1].balance, 5000);
    EXPECT_EQ(Utf8(printed.lines[1].category), "(口座移動)");

    EXPECT_EQ(book.Totals().GetAccountBalance(bank->value, PackDate(2024, 6, 1)), 5000);
}

// The bank's block starts two rows after the cash block ends; with fewer
// than three rows left on the page it starts on the next one.
TEST_F(CashBookRowsTest, AccountBlockNearThePageFootMovesToTheNextPage) {
    struct Case {
        int cashEntries;
        int bankLine;
    };
    for (const Case c : {Case{23, 30}, Case{24, 33}}) {
        SCOPED_TRACE(c.cashEntries);
        for (int i = 0; i < c.cashEntries; ++i)
            Add(kMay1, kFood, 10, cash);
        ReportGrid grid(AccountCashBookColumns());
        FillAccountCashBookGrid(book, kMay1, grid, 32);
        EXPECT_EQ(Utf8(grid.Text(c.bankLine, 0)).substr(0, 24), "メインの金融機関");
        EXPECT_EQ(grid.Row(c.bankLine + 1).marker, ReportMarker::kHeading);
        for (M_TAG* entry : book.GetRecordArray(kFood))
            book.Ledger().DeleteEntry(entry, false);
    }
}

TEST_F(CashBookRowsTest, AccountEntriesBreakingAPageRepeatTheAccountLineAndTheDate) {
    for (int i = 0; i < 30; ++i)
        Add(kMay1, kFood, 10, cash);
    ReportGrid grid(AccountCashBookColumns());
    FillAccountCashBookGrid(book, kMay1, grid, 32);
    // Rows 6..32 hold entries 1..27; row 33 repeats the account line.
    EXPECT_EQ(grid.Text(7, 1), u"〃");
    EXPECT_EQ(grid.Row(32).marker, ReportMarker::kBlockEnd);
    EXPECT_EQ(grid.Text(33, 0), grid.Text(4, 0));
    EXPECT_EQ(grid.Row(34).marker, ReportMarker::kHeading);
    EXPECT_EQ(grid.Text(35, 0), u"28");
    EXPECT_EQ(Utf8(grid.Text(35, 1)), "5/1(水)");
    EXPECT_EQ(grid.Text(36, 1), u"〃");
    EXPECT_EQ(Utf8(grid.Text(37, 6)), "-300 ");
}

} // namespace
} // namespace zl
