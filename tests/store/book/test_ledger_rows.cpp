#include "store/book/LedgerRows.h"
#include "store/book/ListTbl.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "tests/store/NewBookFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UserEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;   // 食料品
constexpr std::int32_t kSalary = 40001101; // 給与
constexpr PackedDate kFirst = PackDate(2024, 5, 1);
constexpr PackedDate kLast = PackDate(2024, 5, 31);

using Lines = std::vector<std::string>;

// Line by line, so that a failure names the rows that read otherwise.
void ExpectSameReading(const Lines& read, const Lines& alone) {
    ASSERT_EQ(read.size(), alone.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], alone[i]) << "line " << i;
}

// Cash and the bank with two transfers between them, one each way, and
// entries of their own:
//   05/01 cash   食料品 1,200
//   05/02 bank   給与 300,000
//   05/03 cash → bank 10,000
//   05/05 bank → cash 3,000
//   05/06 cash   食料品 -500 (a refund)
//   05/08 bank   食料品 800
class LedgerRowsTest : public test::NewBookTest {
protected:
    void SetUp() override {
        NewBookTest::SetUp();
        Add(PackDate(2024, 5, 1), kFood, 1200, cash, u"牛乳");
        Add(PackDate(2024, 5, 2), kSalary, 300000, bank);
        Add(PackDate(2024, 5, 3), bank->value, 10000, cash, u"預け入れ");
        Add(PackDate(2024, 5, 5), cash->value, 3000, bank);
        Add(PackDate(2024, 5, 6), kFood, -500, cash);
        Add(PackDate(2024, 5, 8), kFood, 800, bank);
    }

    void Add(PackedDate date, std::int32_t item, std::int32_t amount, const M_TAG* account,
             std::u16string_view memo = u"") {
        const DvData body = test::UserEntryBody(date, item, account->id, amount);
        ASSERT_NE(book.Ledger().AddEntry(nullptr, body, memo, true), nullptr);
    }

    void Gather(M_TAG* account, ListTbl& list) {
        LedgerChoice choice;
        choice.mode = LedgerChoice::kAccount;
        choice.record = account;
        CollectLedger(book, choice, kFirst, kLast, list);
    }

    std::string Line(const LedgerRow& row) {
        const LedgerRowText text = DescribeLedgerEntry(book, row);
        std::u16string line;
        for (const std::u16string* cell : {&text.category, &text.item, &text.income, &text.expense,
                                           &text.account, &text.shop, &text.memo})
            line += *cell + u"|";
        return test::Utf8(line) + (LedgerMoneyIn(row) ? "in|" : "out|") +
               std::to_string(SignedLedgerAmount(row));
    }

    // How the list reads: its rows' texts, sides and signed amounts with
    // their running balances in book order, its rows in every sort state,
    // and its sums.
    Lines ReadingOf(const ListTbl& list) {
        Lines lines;
        const std::vector<LedgerRow> rows = LedgerRowsOf(list);
        const std::vector<std::int64_t> balances = RunningBalances(rows, 0);
        for (std::size_t i = 0; i < rows.size(); ++i)
            lines.push_back(Line(rows[i]) + "|" + std::to_string(balances[i]));
        for (int state = -8; state <= 8; ++state) {
            std::vector<LedgerRow> sorted = rows;
            SortLedgerRows(book, sorted, state);
            for (const LedgerRow& row : sorted)
                lines.push_back(std::to_string(state) + ": " + Line(row));
        }
        lines.push_back("sums " + std::to_string(list.IncomeSum()) + " " +
                        std::to_string(list.ExpenseSum()));
        return lines;
    }
};

TEST_F(LedgerRowsTest, EachListOfATransferReadsItFromItsOwnSide) {
    ListTbl cashList;
    Gather(cash, cashList);
    const Lines cashAlone = ReadingOf(cashList);
    ListTbl bankList;
    Gather(bank, bankList);
    const Lines bankAlone = ReadingOf(bankList);

    ASSERT_EQ(cashList.Count(), 4);
    EXPECT_EQ(cashAlone[1],
              "［出金］|メインの金融機関へ||10,000 |現金支払||預け入れ|out|-10000|-11200");
    EXPECT_EQ(cashAlone[2],
              "［入金］|メインの金融機関から|3,000 ||メインの金融機関|||in|3000|-8200");
    EXPECT_EQ(cashAlone.back(), "sums 3500 11200");
    ASSERT_EQ(bankList.Count(), 4);
    EXPECT_EQ(bankAlone[1], "［入金］|現金支払から|10,000 ||現金支払||預け入れ|in|10000|310000");
    EXPECT_EQ(bankAlone[2], "［出金］|現金支払へ||3,000 |メインの金融機関|||out|-3000|307000");
    EXPECT_EQ(bankAlone.back(), "sums 310000 3800");

    for (const bool cashFirst : {true, false}) {
        SCOPED_TRACE(cashFirst ? "cash gathered first" : "the bank gathered first");
        ListTbl first;
        ListTbl second;
        Gather(cashFirst ? cash : bank, first);
        Gather(cashFirst ? bank : cash, second);
        const ListTbl& cashBoth = cashFirst ? first : second;
        const ListTbl& bankBoth = cashFirst ? second : first;
        ExpectSameReading(ReadingOf(cashBoth), cashAlone);
        ExpectSameReading(ReadingOf(bankBoth), bankAlone);

        // A list of other classes over the same entries (a search's, the
        // day grid's) changes neither.
        ListTbl search;
        for (int i = 1; i <= cashBoth.Count(); ++i)
            search.AddClassified(cashBoth.Get(i), 0);
        search.Reclassify(0);
        ExpectSameReading(ReadingOf(cashBoth), cashAlone);
        ExpectSameReading(ReadingOf(bankBoth), bankAlone);
    }
}

// A list keeps each entry's class beside the entry: through a removal and
// a recomputation of its sums, and in a list of its own.
TEST_F(LedgerRowsTest, AListKeepsItsClassesThroughItsOwnChanges) {
    ListTbl cashList;
    Gather(cash, cashList);
    ListTbl bankList;
    Gather(bank, bankList);
    ASSERT_EQ(cashList.ClassAt(2), ListTbl::kTransfer);
    ASSERT_EQ(cashList.ClassAt(3), ListTbl::kTransferIn);
    EXPECT_EQ(bankList.ClassAt(2), ListTbl::kTransferIn);
    EXPECT_EQ(bankList.ClassAt(3), ListTbl::kTransfer);
    EXPECT_EQ(cashList.ClassAt(0), ListTbl::kExpense);
    EXPECT_EQ(cashList.ClassAt(5), ListTbl::kExpense);

    ASSERT_TRUE(cashList.Remove(1));
    EXPECT_EQ(cashList.ClassAt(1), ListTbl::kTransfer);
    EXPECT_EQ(cashList.ClassAt(2), ListTbl::kTransferIn);
    cashList.Balance(true);
    EXPECT_EQ(cashList.ClassAt(1), ListTbl::kTransfer);
    EXPECT_EQ(cashList.ClassAt(2), ListTbl::kTransferIn);
    EXPECT_EQ(bankList.ClassAt(2), ListTbl::kTransferIn);
}

} // namespace
} // namespace zl
