/*
 * Checks the shared helpers of statement import with literal inputs or small files written into a
 * temporary directory. The helpers cover amount parsing and display, which dates count as
 * statement dates, and how error codes become message texts. Others pick a reader by file
 * extension, tell a card history by its first line, set faulty rows aside, and keep a copy of an
 * imported statement beside the book. No test relies on state left by another.
 */
#include "tests/import/StatementFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zl {
namespace {

using test::Utf8;

// Amounts are cut toward zero (-1,500.9 gives -1500), and a leading yen sign of either form is
// skipped along with thousands commas. Values past plus or minus 2,000,000,000 give nullopt. Empty
// or non-numeric text gives 0, not nullopt, so an overflow and a blank cell give different
// results.
TEST(StatementAmount, ReadsAmountsWithinTheLimit) {
    struct Case {
        std::u16string_view text;
        std::optional<std::int32_t> amount;
    };
    // clang-format off
    const Case cases[] = {
        {u"1,234", 1234}, {u"-1,500.9", -1500}, {u"\\2,000", 2000}, {u"￥300", 300},
        {u"2,000,000,000", 2000000000}, {u"-2,000,000,000", -2000000000},
        {u"2,000,000,001", std::nullopt}, {u"1e300", std::nullopt},
        {u"", 0}, {u"abc", 0}, {u"nan", 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ParseStatementAmount(c.text), c.amount) << Utf8(c.text);
}

// Zero shows as a lone blank rather than "0 ", while every other value gets comma grouping and a
// trailing blank, negatives included.
TEST(StatementAmount, ShowsThousandsAndATrailingBlank) {
    EXPECT_EQ(FormatStatementAmount(0), u" ");
    EXPECT_EQ(FormatStatementAmount(1234567), u"1,234,567 ");
    EXPECT_EQ(FormatStatementAmount(-500), u"-500 ");
}

// Both year modes reject day 0, month 0 and a missing date. Within these cases the two modes
// differ only on 1999-12-31, which kFrom2000 refuses.
TEST(StatementDate, OnlyRealDaysAndForABankCsvFromTwoThousandOn) {
    for (const StatementYears years : {StatementYears::kFrom2000, StatementYears::kAny}) {
        EXPECT_TRUE(IsStatementDate(PackDate(2000, 1, 1), years));
        EXPECT_FALSE(IsStatementDate(PackDate(2024, 1, 0), years));
        EXPECT_FALSE(IsStatementDate(PackDate(2024, 0, 5), years));
        EXPECT_FALSE(IsStatementDate(std::nullopt, years));
    }
    EXPECT_FALSE(IsStatementDate(PackDate(1999, 12, 31), StatementYears::kFrom2000));
    EXPECT_TRUE(IsStatementDate(PackDate(1999, 12, 31), StatementYears::kAny));
}

// Code 0 gives an empty text. A non-empty second argument is added after 不正箇所: as the place of the
// fault, and an empty one adds nothing.
TEST(StatementFaultMessage, ComposesTheTextsOfEachCode) {
    EXPECT_EQ(StatementFaultMessage(0, u""), u"");
    EXPECT_EQ(Utf8(StatementFaultMessage(StatementError::kBalance, u"")),
              "残高データを正しく変換できませんでした。\n\nインポートしようとしたファイルが\n"
              "選択した金融機関のデータか確認してください。\n");
    EXPECT_EQ(Utf8(StatementFaultMessage(StatementError::kUnreadable, u"")),
              "ファイルの読込ができませんでした。");
    EXPECT_EQ(Utf8(StatementFaultMessage(StatementError::kNotYen, u"CURDEF")),
              "OFXファイルを正しく変換できませんでした。\n\n(原因)\n  "
              "利用できない通貨(日本円のデータでない)\n不正箇所:CURDEF");
    EXPECT_EQ(Utf8(StatementFaultMessage(StatementError::kTooManyRows, u"100002行目")),
              "明細の行数が多すぎます(100,000行まで)\n不正箇所:100002行目");
}

// The extension is matched without regard to case, and .TXT is read as OFX. Any other extension is
// refused, and the refusal message shows the extension upper-cased.
TEST(StatementFile, KindByExtension) {
    EXPECT_EQ(StatementFileKindOf(u"/a/明細.ofx"), StatementFileKind::Ofx);
    EXPECT_EQ(StatementFileKindOf(u"/a/明細.TXT"), StatementFileKind::Ofx);
    EXPECT_EQ(StatementFileKindOf(u"/a/明細.Csv"), StatementFileKind::Csv);
    EXPECT_EQ(StatementFileKindOf(u"/a/明細.xls"), StatementFileKind::Refused);
    EXPECT_EQ(Utf8(RefusedFileMessage(u"/a/明細.xls")),
              "拡張子：XLS\nファイルを開くことができません。\n\nOFX形式またはCSV形式以外のファイル"
              "は開けません。");
}

// The answer has three values: true or false from the first line, and nullopt when the file cannot
// be read.
TEST(StatementFile, ACardHistoryIsKnownByItsFirstLine) {
    EXPECT_EQ(IsCardHistory(test::Fixture("emoney.csv"), 0), true);
    EXPECT_EQ(IsCardHistory(test::Fixture("mufg.csv"), 0), false);
    EXPECT_EQ(IsCardHistory(test::Fixture("missing.csv"), 0), std::nullopt);
    // The same history in UTF-8 without a mark, left to the program or said.
    test::TempDir dir;
    const std::u16string utf8 = dir.File(u"history.csv");
    // The file opens with a カードID= line, and the test passes 0 and 2 as the second argument; both
    // give true.
    ASSERT_TRUE(test::WriteFileBytes(utf8, "カードID=JE1234,\r\n日付,種別\r\n"));
    EXPECT_EQ(IsCardHistory(MString(utf8), 0), true);
    EXPECT_EQ(IsCardHistory(MString(utf8), 2), true);
}

// ManualItem set to 1 is what sets the faulty row aside, while the marked row keeps 0.
TEST(StatementFile, FaultyRowsAreSetAsideFromTheRules) {
    std::vector<StatementRow> rows(2);
    rows[0].data.State = BankData::kMarked;
    rows[1].data.State = BankData::kFaulty;
    SetAsideFaultyRows(rows);
    EXPECT_EQ(rows[0].data.ManualItem, 0u);
    EXPECT_EQ(rows[1].data.ManualItem, 1u);
}

// Only the folders are made, never the book file, since KeepStatementCopy is given just the book's
// path.
class StatementCopy : public ::testing::Test {
protected:
    test::TempDir dir;
    std::u16string book = dir.File(u"books/家計簿.dvb");
    std::u16string statement = dir.File(u"downloads/明細.csv");
    void SetUp() override {
        std::filesystem::create_directories(Utf8(dir.File(u"books")));
        std::filesystem::create_directories(Utf8(dir.File(u"downloads")));
        ASSERT_TRUE(test::WriteFileBytes(statement, "a,b\n"));
    }
};

TEST_F(StatementCopy, CopiesIntoCsvFileUnderAFreeName) {
    std::filesystem::create_directories(Utf8(dir.File(u"books/csvFile")));
    ASSERT_TRUE(test::WriteFileBytes(dir.File(u"books/csvFile/明細.CSV"), "older"));
    EXPECT_EQ(KeepStatementCopy(statement, book), dir.File(u"books/csvFile/明細(1).CSV"));
    EXPECT_EQ(KeepStatementCopy(statement, book), dir.File(u"books/csvFile/明細(2).CSV"));
    EXPECT_EQ(test::ReadFileBytes(dir.File(u"books/csvFile/明細(2).CSV")), "a,b\n");
    EXPECT_EQ(test::ReadFileBytes(dir.File(u"books/csvFile/明細.CSV")), "older");
}

// A statement that already lies inside csvFile gives nullopt and no (1) copy is made, so importing
// from a kept copy does not copy it again.
TEST_F(StatementCopy, AFileFromCsvFileIsNotCopiedAgain) {
    const std::optional<std::u16string> copy = KeepStatementCopy(statement, book);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, dir.File(u"books/csvFile/明細.CSV"));
    EXPECT_EQ(KeepStatementCopy(*copy, book), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(Utf8(dir.File(u"books/csvFile/明細(1).CSV"))));
}

} // namespace
} // namespace zl
