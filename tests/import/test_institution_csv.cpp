/*
 * Runs ReadInstitutionCsv over each built-in institution layout and over encoded copies of one
 * statement, comparing every returned row field by field through ExpectRows. Further tests feed in
 * files in the wrong layout, damaged rows, over-long lines, a sparse gibibyte file and more rows
 * than kMaxStatementRows. They check the result code, errorPlace, fault texts and the exact
 * messages built by StatementFaultMessage and StatementFaultList. Some faults refuse the whole
 * read, such as every row being faulty or one line over the limit. A statement with some sound
 * rows instead returns its faulty rows beside them.
 */
#include "tests/import/StatementFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace zl {
namespace {

using test::BuiltInLayout;
using test::Fixture;
using test::U16;
using test::Utf8;

// A row as the review grid shows it.
struct ShownRow {
    // line is the 1-based line in the file; the texts are as the grid shows them, amounts with a
    // trailing space; balanceWord is compared with data.Balance.
    int line;
    std::u16string_view date, description, withdrawal, deposit, balance;
    std::uint32_t direction;
    std::int32_t amount, balanceWord;
};

// One built-in layout case: the fixture file, the institution name BuiltInLayout looks up, the
// encoding setting passed through, and the rows expected.
struct LayoutCase {
    const char* file;
    std::u16string_view institution;
    int encoding;
    std::vector<ShownRow> rows;
};

// Short aliases keep the direction column of the case tables narrow.
constexpr auto kOut = BankData::kWithdrawal;
constexpr auto kIn = BankData::kDeposit;

// Every row here must come back marked with an empty fault reason, so these tables hold only sound
// rows. Line, texts, direction, amount and balance must match exactly.
void ExpectRows(const StatementRead& read, const std::vector<ShownRow>& rows) {
    ASSERT_EQ(read.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const StatementRow& got = read.rows[i];
        const ShownRow& want = rows[i];
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(Utf8(got.dateText), Utf8(want.date));
        EXPECT_EQ(Utf8(got.data.Description.View()), Utf8(want.description));
        EXPECT_EQ(Utf8(got.withdrawalText), Utf8(want.withdrawal));
        EXPECT_EQ(Utf8(got.depositText), Utf8(want.deposit));
        EXPECT_EQ(Utf8(got.balanceText), Utf8(want.balance));
        EXPECT_EQ(got.data.Direction, want.direction);
        EXPECT_EQ(got.data.Amount, want.amount);
        EXPECT_EQ(got.data.Balance, want.balanceWord);
        EXPECT_EQ(got.data.State, BankData::kMarked);
        EXPECT_EQ(Utf8(got.faultReason), "");
    }
}

// clang-format off
const LayoutCase kLayouts[] = {
    {"yucho.csv", u"ゆうちょ銀行", 0, {
        {9,  u"2024/01/05", u"振込、ゼムラーク（カ", u"", u"10,000 ", u"160,000 ", kIn, 10000, 160000},
        {10, u"2024/01/10", u"カード", u"2,000 ", u"", u"158,000 ", kOut, 2000, 158000}}},
    {"mufg.csv", u"三菱UFJ銀行", 0, {
        {2, u"2024/01/05", u"ｾﾞﾑﾗｰｸ", u"", u"250,000 ", u"1,250,000 ", kIn, 250000, 1250000},
        {3, u"2024/01/25", u"ｽｰﾊﾟｰ", u"3,456 ", u"", u"1,246,544 ", kOut, 3456, 1246544}}},
    {"smbc.csv", u"三井住友銀行", 0, {
        {2, u"2024/01/05", u"ﾌﾘｺﾐ ｾﾞﾑﾗｰｸ", u"", u"30,000 ", u"130,000 ", kIn, 30000, 130000},
        {3, u"2024/01/06", u"ATM", u"5,000 ", u"", u"125,000 ", kOut, 5000, 125000}}},
    {"mizuho.csv", u"みずほ銀行", 1, {
        {12, u"2024/01/05", u"ATM", u"3,000 ", u"", u"--  ", kOut, 3000, 3000},
        {13, u"2024/01/07", u"ﾌﾘｺﾐ", u"", u"12,000 ", u"--  ", kIn, 12000, 12000}}},
    {"rakuten_bank.csv", u"楽天銀行", 2, {
        {2, u"2024/01/05", u"デビット ｾﾌﾞﾝ", u"3,000 ", u"", u"97,000 ", kOut, 3000, 97000},
        {3, u"2024/01/10", u"振込 ｾﾞﾑﾗｰｸ", u"", u"20,000 ", u"117,000 ", kIn, 20000, 117000}}},
    {"paypay.csv", u"PayPay銀行", 0, {
        {2, u"2024/01/05", u"振込 ｾﾞﾑﾗｰｸ", u"", u"50,000 ", u"150,000 ", kIn, 50000, 150000},
        {3, u"2024/01/31", u"Visaデビット", u"1,200 ", u"", u"148,800 ", kOut, 1200, 148800}}},
    {"sbi.csv", u"住信SBIネット銀行", 0, {
        {2, u"2024/01/05", u"ATM、セブン銀行", u"10,000 ", u"", u"90,000 ", kOut, 10000, 90000},
        {3, u"2024/01/08", u"振込", u"", u"5,000 ", u"95,000 ", kIn, 5000, 95000}}},
    {"sony.csv", u"ソニー銀行", 0, {
        {2, u"2024/01/05", u"振込、ｾﾞﾑﾗｰｸ", u"", u"50,000 ", u"150,000 ", kIn, 50000, 150000},
        {3, u"2024/01/09", u"口座振替", u"8,000 ", u"", u"142,000 ", kOut, 8000, 142000}}},
    {"shinsei.csv", u"新生銀行", 0, {
        {10, u"2024/01/05", u"振込、REF0001", u"", u"20,000 ", u"120,000 ", kIn, 20000, 120000},
        {11, u"2024/01/06", u"ATM、REF0002", u"3,000 ", u"", u"117,000 ", kOut, 3000, 117000}}},
    {"rakuten_card.csv", u"楽天カード", 0, {
        {2, u"2024/01/05", u"ＡＭＡＺＯＮ．ＣＯ．ＪＰ", u"1,980 ", u"", u"--  ", kOut, 1980, 1980},
        {3, u"2024/01/12", u"返品 ＡＭＡＺＯＮ", u"-500 ", u"", u"--  ", kOut, -500, -500}}},
};
// clang-format on

class EveryLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EveryLayout, ReadsItsStatementRowByRow) {
    const LayoutCase& c = GetParam();
    const StatementRead read =
        ReadInstitutionCsv(Fixture(c.file), BuiltInLayout(c.institution), c.encoding);
    EXPECT_EQ(read.result, StatementError::kNone);
    ExpectRows(read, c.rows);
}

// CaseName turns each fixture file name into the parameterised test's name.
INSTANTIATE_TEST_SUITE_P(BuiltInInstitutions, EveryLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return test::CaseName(info.param.file); });

// One statement in each encoding it comes in, read under 自動判定 (0) and
// in the encoding chosen, gives the same rows. Half-width katakana in CP932
// can be valid UTF-8 byte for byte (ﾄｳﾎｳ is C4 B3 CE B3) and are still read
// in the code page; a UTF-8 file with an accented Latin name stays UTF-8.
struct EncodedStatement {
    // what names the case for its test name; every entry of files is read with its own encoding
    // setting and must give the same rows.
    const char* what;
    std::vector<std::pair<const char*, int>> files; // file, encoding chosen
    std::vector<ShownRow> rows;
};

// clang-format off
const EncodedStatement kEncodedStatements[] = {
    {"kanji", {{"smbc_utf8.csv", 0}, {"smbc_sjis.csv", 0}, {"smbc_utf8.csv", 2}, {"smbc_sjis.csv", 1}}, {
        {2, u"2024/01/05", u"振込 ゼムラーク", u"", u"30,000 ", u"130,000 ", kIn, 30000, 130000},
        {3, u"2024/01/27", u"東京電力", u"8,200 ", u"", u"121,800 ", kOut, 8200, 121800},
        {4, u"2024/01/28", u"東京ガス", u"4,300 ", u"", u"117,500 ", kOut, 4300, 117500}}},
    {"half-width katakana alone", {{"smbc_kana_sjis.csv", 0}, {"smbc_kana_utf8.csv", 0}}, {
        {2, u"2024/01/05", u"ﾄｳﾎｳ ﾏｽ", u"", u"30,000 ", u"130,000 ", kIn, 30000, 130000},
        {3, u"2024/01/06", u"ﾏｽ", u"5,000 ", u"", u"125,000 ", kOut, 5000, 125000}}},
    {"kanji and an accented latin name", {{"smbc_cafe_utf8.csv", 0}}, {
        {2, u"2024/01/27", u"東京電力", u"8,200 ", u"", u"121,800 ", kOut, 8200, 121800},
        {3, u"2024/01/28", u"CAFÉ", u"650 ", u"", u"121,150 ", kOut, 650, 121150}}},
};
// clang-format on

class EncodedStatementTest : public ::testing::TestWithParam<EncodedStatement> {};

// Every file is read with the 三井住友銀行 layout. In the pairs, 1 goes with the CP932 copy and 2 with
// the UTF-8 one, while 0 leaves the choice to the reader. Each file and setting is traced so a
// failing read names itself.
TEST_P(EncodedStatementTest, ReadsAlikeInEitherEncodingWhenTheProgramDecides) {
    const InstitutionRecord layout = BuiltInLayout(u"三井住友銀行");
    for (const auto& [file, encoding] : GetParam().files) {
        SCOPED_TRACE(std::string(file) + " " + std::to_string(encoding));
        const StatementRead read = ReadInstitutionCsv(Fixture(file), layout, encoding);
        EXPECT_EQ(read.result, StatementError::kNone);
        ExpectRows(read, GetParam().rows);
    }
}

INSTANTIATE_TEST_SUITE_P(InstitutionCsv, EncodedStatementTest,
                         ::testing::ValuesIn(kEncodedStatements),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST(InstitutionCsv, AFileInAnotherLayoutIsRefusedByItsFirstLine) {
    // A bank statement read as a card one: every row is faulty.
    const StatementRead read =
        ReadInstitutionCsv(Fixture("yucho.csv"), BuiltInLayout(u"楽天カード"), 0);
    EXPECT_EQ(read.result, StatementError::kDate);
    EXPECT_EQ(Utf8(read.errorPlace), "2行目");
    EXPECT_EQ(Utf8(StatementFaultMessage(read.result, read.errorPlace)),
              "日付データを正しく変換できませんでした。\n\nインポートしようとしたファイルが\n"
              "選択した金融機関のデータか確認してください。\n\n不正箇所:2行目");
}

// The layout expects more leading lines than the file has, so no row is read at all, and the place
// text says there are no data lines.
TEST(InstitutionCsv, AFileWithoutDataLinesIsRefused) {
    // Three lines, where a ゆうちょ銀行 statement has eight before its data.
    const StatementRead read =
        ReadInstitutionCsv(Fixture("rakuten_card.csv"), BuiltInLayout(u"ゆうちょ銀行"), 0);
    EXPECT_EQ(read.result, StatementError::kNoRows);
    EXPECT_TRUE(read.rows.empty());
    EXPECT_EQ(Utf8(StatementFaultMessage(read.result, read.errorPlace)),
              "データを正しく変換できませんでした。\n\nインポートしようとしたファイルが\n"
              "選択した金融機関のデータか確認してください。\n\n不正箇所:データの行がありません");
}

TEST(InstitutionCsv, FaultyRowsAreSetAsideWithTheirLineAndReason) {
    const StatementRead read =
        ReadInstitutionCsv(Fixture("mufg_faults.csv"), BuiltInLayout(u"三菱UFJ銀行"), 0);
    EXPECT_EQ(read.result, StatementError::kNone); // some rows are sound
    ASSERT_EQ(read.rows.size(), 6u);
    std::vector<std::uint32_t> states;
    for (const StatementRow& row : read.rows)
        states.push_back(row.data.State);
    EXPECT_EQ(states, (std::vector<std::uint32_t>{1, 2, 2, 2, 1, 2}));
    EXPECT_EQ(read.rows[1].dateText, u"2024/2/30");
    EXPECT_EQ(read.rows[4].dateText, u"2019/03/05"); // two-digit years below 20 are 20xx
    EXPECT_EQ(Utf8(StatementFaultList(read)),
              "3行目: 日付「2024/2/30」を読めません\n"
              "4行目: 金額「3,000,000,000」が±2,000,000,000を超えています\n"
              "5行目: 日付「24/03/05」を読めません\n"
              "7行目: 日付「合計」を読めません\n");
}

// The cut last line fails several checks at once, and all its reasons are joined with 、 on one
// line.
TEST(InstitutionCsv, ACutOffLastLineIsNamed) {
    const StatementRead read =
        ReadInstitutionCsv(Fixture("mufg_cut.csv"), BuiltInLayout(u"三菱UFJ銀行"), 0);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].data.State, BankData::kMarked);
    EXPECT_EQ(read.rows[1].data.State, BankData::kFaulty);
    EXPECT_EQ(
        Utf8(StatementFaultList(read)),
        "3行目: "
        "日付「2024/1/」を読めません、入金・出金の金額がありません、内容・摘要がありません\n");
}

// When every row is faulty, the read is refused with the code of the first reason found. Rows with
// readable dates but no amount give kDirection. Rows dated x and y give kDate even though one has
// an amount.
TEST(InstitutionCsv, EveryRowFaultyForSeveralReasonsNamesTheFirstReason) {
    // Dates that read but no amounts anywhere, and no description either.
    ByteStream stream(std::string("h\n2024/01/05,,,,,\n2024/01/06,,,,,\n"));
    const StatementRead read = ReadInstitutionCsv(stream, BuiltInLayout(u"三菱UFJ銀行"), 2);
    EXPECT_EQ(read.result, StatementError::kDirection);
    ByteStream bad(std::string("h\nx,,,,1,\ny,,,,,\n"));
    EXPECT_EQ(ReadInstitutionCsv(bad, BuiltInLayout(u"三菱UFJ銀行"), 2).result,
              StatementError::kDate);
}

// The fifth field is quoted because it holds a comma. A negative deposit becomes a withdrawal of
// the positive amount, and its text moves to the withdrawal column.
TEST(InstitutionCsv, ADepositColumnWithAMinusIsAWithdrawal) {
    ByteStream stream(std::string("h\n2024/01/05,x,,,\"-3,000\",10000\n"));
    const StatementRead read = ReadInstitutionCsv(stream, BuiltInLayout(u"三菱UFJ銀行"), 2);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].data.Direction, BankData::kWithdrawal);
    EXPECT_EQ(read.rows[0].data.Amount, 3000);
    EXPECT_EQ(read.rows[0].withdrawalText, u"3,000 ");
}

// A file that will not open gives kUnreadable here, and its message carries no place.
TEST(InstitutionCsv, AMissingFileIsUnreadable) {
    const StatementRead read =
        ReadInstitutionCsv(Fixture("missing.csv"), BuiltInLayout(u"三菱UFJ銀行"), 0);
    EXPECT_EQ(read.result, StatementError::kUnreadable);
    EXPECT_EQ(Utf8(StatementFaultMessage(read.result, read.errorPlace)),
              "ファイルの読込ができませんでした。");
}

TEST(InstitutionCsv, ALineOfAMebibyteIsRefusedByItsNumber) {
    std::string bytes = "h\n2024/01/05,x,,,1000,2000\n2024/01/06,";
    bytes.append(1 << 20, 'y');
    bytes.append(",,,1000,3000\n2024/01/07,z,,,1000,4000\n");
    ByteStream stream(std::move(bytes));
    const StatementRead read = ReadInstitutionCsv(stream, BuiltInLayout(u"三菱UFJ銀行"), 2);
    EXPECT_EQ(read.result, StatementError::kLineTooLong);
    EXPECT_EQ(Utf8(StatementFaultMessage(read.result, read.errorPlace)),
              "1行が長すぎます(2,048文字まで)\n不正箇所:3行目");
}

TEST(InstitutionCsv, AGibibyteFileIsReadAsAStreamAndRefused) {
    // A sparse file of zero bytes: no line ends, so the first line is too long.
    test::TempDir dir;
    const std::u16string path = dir.File(u"huge.csv");
    ASSERT_TRUE(test::WriteFileBytes(path, ""));
    // truncate grows the empty file to 1 << 30 bytes without writing them; the path is converted
    // to UTF-8 for the POSIX call.
    ASSERT_EQ(::truncate(test::Utf8(path).c_str(), std::int64_t{1} << 30), 0);
    const StatementRead read = ReadInstitutionCsv(MString(path), BuiltInLayout(u"三菱UFJ銀行"), 0);
    EXPECT_EQ(read.result, StatementError::kLineTooLong);
    EXPECT_EQ(Utf8(read.errorPlace), "1行目");
}

// The loop writes kMaxStatementRows + 1 data rows after one header line. The place is the line of
// the first row past the limit, 1 + kMaxStatementRows + 1, which the expected string gives as
// 100002行目.
TEST(InstitutionCsv, MoreRowsThanAStatementHoldsAreRefused) {
    std::string bytes = "h\n";
    for (std::size_t i = 0; i <= kMaxStatementRows; ++i)
        bytes += "2024/01/05,x,,,1,2\n";
    ByteStream stream(std::move(bytes));
    const StatementRead read = ReadInstitutionCsv(stream, BuiltInLayout(u"三菱UFJ銀行"), 2);
    EXPECT_EQ(read.result, StatementError::kTooManyRows);
    EXPECT_EQ(Utf8(read.errorPlace), "100002行目");
}

} // namespace
} // namespace zl
