/*
 * Checks ReadEMoneyHistory on a card-history CSV, on an OFX history and on small in-memory
 * streams. Rows come back newest first, so each amount is worked out by comparing a row's balance
 * with the next, older row's balance. Journey rows whose balance does not move are kept as faulty
 * with no amount. Whole-file refusals are checked through the result code, errorPlace and
 * StatementFaultMessage.
 */
#include "tests/import/StatementFixtures.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::Fixture;
using test::Utf8;

// Expected view of one row: the grid texts, then Direction, State and Amount.
struct HistoryRow {
    std::u16string_view description, withdrawal, deposit, balance;
    std::uint32_t direction, state;
    std::int32_t amount;
};

// Amounts come from balances. Row 2 goes from the older 970 down to 800, a withdrawal of 170. The
// oldest row has nothing older to compare with, so its amount is its own balance.
TEST(EMoneyHistory, ReadsACardHistoryWithAmountsFromBalancesAndJourneys) {
    const StatementRead read = ReadEMoneyHistory(Fixture("emoney.csv"), 0);
    EXPECT_EQ(read.result, StatementError::kNone);
    EXPECT_TRUE(read.newestFirst);
    EXPECT_EQ(Utf8(*read.info), "カードID=0123456789ABCDEF");
    // clang-format off
    const HistoryRow expected[] = {
        {u"コンビニ", u"300 ", u"", u"1,500 ", BankData::kWithdrawal, BankData::kMarked, 300},
        {u"", u"", u"1,000 ", u"1,800 ", BankData::kDeposit, BankData::kMarked, 1000},          // 1,800 over 800
        {u"(ＪＲ東)品川 → 大崎 → 渋谷", u"170 ", u"", u"800 ", BankData::kWithdrawal, BankData::kMarked, 170},
        {u"(東急)渋谷 → (ＪＲ東)品川", u"", u" ", u"970 ", BankData::kDeposit, BankData::kFaulty, 0},
        {u"(ＪＲ東)品川 → 大崎", u"", u" ", u"970 ", BankData::kDeposit, BankData::kFaulty, 0},
        {u"", u"", u"970 ", u"970 ", BankData::kDeposit, BankData::kMarked, 970},               // the oldest: its balance
    };
    // clang-format on
    ASSERT_EQ(read.rows.size(), std::size(expected));
    // Rows keep their file line, so a skipped blank line leaves a gap between row index and line.
    const int lines[] = {3, 4, 6, 7, 8, 9}; // line 5 is blank
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
        SCOPED_TRACE(i);
        const StatementRow& got = read.rows[i];
        EXPECT_EQ(got.line, lines[i]);
        EXPECT_EQ(Utf8(got.data.Description.View()), Utf8(expected[i].description));
        EXPECT_EQ(Utf8(got.withdrawalText), Utf8(expected[i].withdrawal));
        EXPECT_EQ(Utf8(got.depositText), Utf8(expected[i].deposit));
        EXPECT_EQ(Utf8(got.balanceText), Utf8(expected[i].balance));
        EXPECT_EQ(got.data.Direction, expected[i].direction);
        EXPECT_EQ(got.data.State, expected[i].state);
        EXPECT_EQ(got.data.Amount, expected[i].amount);
    }
    // The entry company comes from the parenthesised prefix. An exit with no prefix of its own
    // leaves OutCompany empty, while row 3's exit names ＪＲ東.
    EXPECT_EQ(read.rows[2].data.InCompany, MString(u"ＪＲ東"));
    EXPECT_EQ(read.rows[2].data.OutCompany, MString()); // the same company as the entry
    EXPECT_EQ(read.rows[3].data.OutCompany, MString(u"ＪＲ東"));
}

// The card ID and h lines come before the data, and a zero amount column makes the reader use
// balances instead: the older 2,000 minus the newer 1,500 gives a 500 withdrawal, formatted with
// the trailing space the other amount texts carry.
TEST(EMoneyHistory, AFallingBalanceWithoutAmountIsAWithdrawal) {
    ByteStream stream(
        std::string("カードID=1\nh\n2024/01/02,,,,,,,0,1500\n2024/01/01,,,,,,,0,2000\n"));
    const StatementRead read = ReadEMoneyHistory(stream, 2);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].data.Direction, BankData::kWithdrawal);
    EXPECT_EQ(read.rows[0].data.Amount, 500);
    EXPECT_EQ(read.rows[0].withdrawalText, u"500 ");
    EXPECT_EQ(read.rows[0].depositText, u"");
}

TEST(EMoneyHistory, AHistoryWithoutBalancesIsRefused) {
    const StatementRead read = ReadEMoneyHistory(Fixture("emoney_no_balance.csv"), 0);
    EXPECT_EQ(read.result, StatementError::kBalance);
    EXPECT_TRUE(Utf8(StatementFaultMessage(read.result, read.errorPlace))
                    .starts_with("残高データを正しく変換できませんでした。"));
}

// One impossible date refuses the whole history. The place counts the card ID and header lines, so
// the second data row is 4行目, and that row is still returned, marked faulty.
TEST(EMoneyHistory, ADateThatDoesNotExistRefusesTheHistoryAndNamesTheLine) {
    ByteStream stream(
        std::string("カードID=1\nh\n2024/01/02,,,,,,,100,1500\n2024/02/30,,,,,,,100,1600\n"));
    const StatementRead read = ReadEMoneyHistory(stream, 2);
    EXPECT_EQ(read.result, StatementError::kDate);
    EXPECT_EQ(Utf8(read.errorPlace), "4行目");
    EXPECT_EQ(read.rows[1].data.State, BankData::kFaulty);
}

TEST(EMoneyHistory, AnOfxHistoryIsReadAsOfx) {
    const StatementRead read = ReadEMoneyHistory(Fixture("emoney.ofx"), 0);
    EXPECT_EQ(read.result, StatementError::kNone);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].data.Description, MString(u"ＪＲ東 新宿 → 渋谷"));
    // A file that cannot be opened reports kLoadFailed rather than a parse fault.
    EXPECT_EQ(ReadEMoneyHistory(Fixture("missing.csv"), 0).result, StatementError::kLoadFailed);
}

} // namespace
} // namespace zl
