/*
 * Tests the OFX readers: ReadOfxStatement takes a fixture path and ReadOfxText takes the text
 * itself. Rows are compared through ExpectRows, and refused files through their result code and
 * the message StatementFaultMessage builds. For files cut off part way, the tests check the note
 * in fileNote, the rows kept and the fault reason of the transaction the cut fell in. One test
 * cuts each fixture at every byte and judges the outcome by counts of transaction start and end
 * tags. Others cover dates before 2000, CDATA, size and nesting limits, and amounts past
 * ±2,000,000,000.
 */
#include "tests/import/StatementFixtures.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::Fixture;
using test::Utf8;

struct OfxRow {
    std::u16string_view date, description, withdrawal, deposit;
    std::uint32_t direction, state;
    std::int32_t amount, balanceWord;
};

// OFX rows have no file lines, so line is the 1-based transaction index. The balance text is
// always --, and Balance is compared with the values the row comments explain.
void ExpectRows(const StatementRead& read, const std::vector<OfxRow>& rows) {
    ASSERT_EQ(read.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const StatementRow& got = read.rows[i];
        EXPECT_EQ(got.line, static_cast<int>(i) + 1);
        EXPECT_EQ(Utf8(got.dateText), Utf8(rows[i].date));
        EXPECT_EQ(Utf8(got.data.Description.View()), Utf8(rows[i].description));
        EXPECT_EQ(Utf8(got.withdrawalText), Utf8(rows[i].withdrawal));
        EXPECT_EQ(Utf8(got.depositText), Utf8(rows[i].deposit));
        EXPECT_EQ(got.balanceText, u"--  ");
        EXPECT_EQ(got.data.Direction, rows[i].direction);
        EXPECT_EQ(got.data.State, rows[i].state);
        EXPECT_EQ(got.data.Amount, rows[i].amount);
        EXPECT_EQ(got.data.Balance, rows[i].balanceWord);
    }
}

constexpr auto kOut = BankData::kWithdrawal;
constexpr auto kIn = BankData::kDeposit;
// Aliases for the marked and faulty states used in the expected tables.
constexpr auto kOk = BankData::kMarked;
constexpr auto kBad = BankData::kFaulty;

// The fifth transaction has no TRNAMT. It stays among the rows as kNeither and faulty, the read
// still succeeds, and StatementFaultList names it by its ordinal.
TEST(OfxStatement, ReadsABankStatementInSgml) {
    const StatementRead read = ReadOfxStatement(Fixture("bank.ofx"));
    EXPECT_EQ(read.result, StatementError::kNone);
    EXPECT_EQ(Utf8(*read.info),
              "  金融機関名:ゼムラーク銀行   口座番号：1234567   種別:[通帳明細]");
    // clang-format off
    ExpectRows(read, {
        {u"2024/01/05", u"給与 ゼムラーク", u" ", u"250,000 ", kIn, kOk, 250000, 10500001},      // last nine digits of the id
        {u"2024/01/06", u"カード スーパー", u"3,456 ", u" ", kOut, kOk, 3456, 77},
        {u"2024/01/07", u"出金", u"1,200 ", u" ", kOut, kOk, 1200, 678901234},                  // PAYMENT
        {u"2024/01/08", u"ご利用金額 1,234円", u"1,234 ", u" ", kOut, kOk, 1234, 1234},        // amount from the memo, no id
        {u"2024/01/09", u"金額なし", u" ", u" ", BankData::kNeither, kBad, 0, 99},             // no TRNAMT
    });
    // clang-format on
    EXPECT_EQ(Utf8(StatementFaultList(read)), "5件目の取引: 金額がありません\n");
}

// The same reader handles XML; the account type comes back both in accountType and inside info.
TEST(OfxStatement, ReadsACardStatementInXml) {
    const StatementRead read = ReadOfxStatement(Fixture("card.ofx"));
    EXPECT_EQ(read.result, StatementError::kNone);
    EXPECT_EQ(read.accountType, u"[クレジット明細]");
    EXPECT_EQ(
        Utf8(*read.info),
        "  金融機関名:ゼムラークカード   口座番号：4980-XXXX-XXXX-1234   種別:[クレジット明細]");
    ExpectRows(read, {{u"2024/01/15", u"書店 & カフェ", u"5,400 ", u" ", kOut, kOk, 5400, 123},
                      {u"2024/01/20", u"ポイント還元", u" ", u"300 ", kIn, kOk, 300, 124}});
}

// A file the reader must refuse, with its result code and the start of its message.
struct DamagedOfx {
    const char* file;
    int result;
    const char* message;
};

const std::string kLeadIn = "OFXファイルを正しく変換できませんでした。\n\n(原因)\n  ";

// clang-format off
const DamagedOfx kDamaged[] = {
    {"bank_usd.ofx", StatementError::kNotYen, "利用できない通貨(日本円のデータでない)\n不正箇所:CURDEF"},
    {"no_statement.ofx", StatementError::kNotOfx, "OFXファイルでないか、対応していないOFXファイル\n不正箇所:CURDEF"},
    {"no_date.ofx", StatementError::kNoDateTag, "(書式エラー)日付タグがない\n不正箇所:DTPOSTED (2件目の取引)"},
    {"bad_date.ofx", StatementError::kDate, "日付データを正しく変換できませんでした。"},
    {"mufg.csv", StatementError::kNotOfx, "OFXファイルでないか、対応していないOFXファイル\n不正箇所:OFX"},
    {"missing.ofx", StatementError::kLoadFailed, "ファイル読込エラー(0B)"},
};
// clang-format on

class DamagedOfxFile : public ::testing::TestWithParam<DamagedOfx> {};

// Codes at or above kOfxLeadIn get kLeadIn before their own text. starts_with lets a message run
// on past the expected part, and the whole message is printed on failure.
TEST_P(DamagedOfxFile, IsRefusedWithItsMessage) {
    const DamagedOfx& c = GetParam();
    const StatementRead read = ReadOfxStatement(Fixture(c.file));
    EXPECT_EQ(read.result, c.result);
    const std::string message = Utf8(StatementFaultMessage(read.result, read.errorPlace));
    const std::string expected =
        c.result >= StatementError::kOfxLeadIn ? kLeadIn + c.message : std::string(c.message);
    EXPECT_TRUE(message.starts_with(expected)) << message;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedOfxFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return test::CaseName(info.param.file); });

// The bank statement broken off: cut just after the first `cutAfter`, or
// without the first `drop`.
std::string BrokenBankStatement(std::string_view cutAfter, std::string_view drop) {
    std::string text = test::ReadFileBytes(Fixture("bank.ofx").Str());
    // Carriage returns are removed first, so the pieces, written with bare line feeds, match
    // however the fixture ends its lines.
    std::erase(text, '\r');
    if (!cutAfter.empty()) {
        const std::size_t at = text.find(cutAfter);
        EXPECT_NE(at, std::string::npos) << cutAfter;
        text.resize(at + cutAfter.size());
    }
    if (!drop.empty()) {
        const std::size_t at = text.find(drop);
        EXPECT_NE(at, std::string::npos) << drop;
        text.erase(at, drop.size());
    }
    return text;
}

// Empty states means the cut text must be refused, and told is then compared with errorPlace;
// otherwise told is the note without kNoteEnd.
struct BrokenOfx {
    const char* what;
    std::string_view cutAfter;
    std::string_view drop;
    std::vector<std::uint32_t> states; // none: refused
    const char* told;                  // the review's note, or the refusal's place
};

// Every note on a read kept after a break ends with this sentence.
const std::string kNoteEnd = "。そこまでの明細だけを読み込みました。";

// clang-format off
const BrokenOfx kBroken[] = {
    {"no end tag of the transaction list", {}, "</BANKTRANLIST>\n", {kOk, kOk, kOk, kOk, kBad},
     "※終了タグ</STMTRS>が合いません(不正箇所:BANKTRANLIST)"},
    {"cut after a whole transaction", "カード スーパー\n</STMTTRN>\n", {}, {kOk, kOk},
     "※ファイルが途中で終わっています(不正箇所:BANKTRANLIST)"},
    {"cut inside a tag", "<TRNTYPE>DEBIT\n<DT", {}, {kOk, kBad},
     "※ファイルが途中で終わっています(不正箇所:STMTTRN)"},
    {"cut inside an amount", "<TRNAMT>-34", {}, {kOk, kBad},
     "※ファイルが途中で終わっています(不正箇所:STMTTRN)"},
    {"cut inside the first transaction", "<TRNAMT>2500", {}, {},
     "STMTTRN (ファイルが途中で終わっています)"},
    {"cut before the transaction list", "<CURDEF>JPY\n", {}, {},
     "BANKTRANLIST (ファイルが途中で終わっています)"},
};
// clang-format on

class BrokenOfxFile : public ::testing::TestWithParam<BrokenOfx> {};

// A refused read has no rows and no note. A kept read starts with the 給与 transaction, which is
// whole in every kept case.
TEST_P(BrokenOfxFile, KeepsTheTransactionsBeforeTheBreakAndSaysWhereItBroke) {
    const BrokenOfx& c = GetParam();
    const StatementRead read = ReadOfxText(BrokenBankStatement(c.cutAfter, c.drop));
    std::vector<std::uint32_t> states;
    for (const StatementRow& row : read.rows)
        states.push_back(row.data.State);
    EXPECT_EQ(states, c.states);
    if (c.states.empty()) {
        EXPECT_EQ(read.result, StatementError::kNotOfx);
        EXPECT_EQ(Utf8(read.errorPlace), c.told);
        EXPECT_EQ(read.fileNote, u"");
        return;
    }
    EXPECT_EQ(read.result, StatementError::kNone);
    EXPECT_EQ(Utf8(read.fileNote), c.told + kNoteEnd);
    EXPECT_EQ(Utf8(read.rows[0].data.Description.View()), "給与 ゼムラーク");
    // The transaction the file ended in is never posted, whatever it holds.
    const StatementRow& last = read.rows.back();
    // Only breaks inside STMTTRN leave the last row as a cut-short transaction with this reason.
    // In the dropped end tag case, the fifth row is faulty for its missing amount instead.
    if (std::string_view(c.told).find("STMTTRN") != std::string_view::npos) {
        EXPECT_EQ(Utf8(last.faultReason), "ファイルがこの取引の途中で終わっています");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenOfxFile, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return test::CaseName(info.param.what); });

// Counts non-overlapping matches by resuming the search after each one. part must not be empty,
// since the search would then not advance.
std::size_t Occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A download may stop at any byte. Before the start tag nothing is OFX;
// after it every cut keeps the whole transactions before it, the one it
// stopped in set aside as cut short, or is refused as cut short when none
// is whole.
TEST(OfxStatement, EveryCutKeepsTheWholeTransactionsBeforeItOrIsRefusedAsCutShort) {
    const std::string kCut = "ファイルが途中で終わっています";
    for (const char* file : {"bank.ofx", "card.ofx"}) {
        const std::string text = test::ReadFileBytes(Fixture(file).Str());
        const StatementRead full = ReadOfxText(text);
        ASSERT_EQ(full.result, StatementError::kNone);
        // Each size keeps that many leading bytes, from one byte up to one short of the whole
        // file.
        for (std::size_t size = 1; size < text.size(); ++size) {
            const std::string_view cut = std::string_view(text).substr(0, size);
            // The trace ends with up to 24 of the last bytes; min keeps substr's start in range
            // for shorter cuts.
            SCOPED_TRACE(
                std::string(file) + " cut after " + std::to_string(size) + " bytes: …" +
                std::string(cut.substr(cut.size() - std::min<std::size_t>(cut.size(), 24))));
            const StatementRead read = ReadOfxText(cut);
            // Until the start tag is complete, the text is refused with OFX as the place.
            if (cut.find("<OFX>") == std::string_view::npos) {
                EXPECT_EQ(read.result, StatementError::kNotOfx);
                EXPECT_EQ(Utf8(read.errorPlace), "OFX");
                continue;
            }
            // Once the end tag is in, only trailing bytes are missing, so the read must match the
            // full one.
            if (cut.find("</OFX>") != std::string_view::npos) {
                EXPECT_EQ(read.result, StatementError::kNone);
                EXPECT_EQ(read.rows.size(), full.rows.size());
                EXPECT_EQ(read.fileNote, u"");
                continue;
            }
            // whole counts finished transactions, and inside is set when a start tag has no end
            // yet. For example, a cut just past the third start tag gives whole 2 and inside true:
            // three rows, the last one faulty.
            const std::size_t whole = Occurrences(cut, "</STMTTRN>");
            const bool inside = Occurrences(cut, "<STMTTRN>") > whole;
            // With no whole transaction the read is refused, and the place ends with the cut-short
            // reason in parentheses.
            if (whole == 0) {
                EXPECT_EQ(read.result, StatementError::kNotOfx);
                EXPECT_TRUE(read.rows.empty());
                EXPECT_TRUE(Utf8(read.errorPlace).ends_with(" (" + kCut + ")"))
                    << Utf8(read.errorPlace);
                continue;
            }
            EXPECT_EQ(read.result, StatementError::kNone);
            const std::string note = Utf8(read.fileNote);
            EXPECT_TRUE(note.starts_with("※" + kCut + "(不正箇所:") && note.ends_with(kNoteEnd))
                << note;
            ASSERT_EQ(read.rows.size(), whole + (inside ? 1 : 0));
            // The whole transactions must match the full read's rows at the same index.
            for (std::size_t i = 0; i < whole; ++i) {
                EXPECT_EQ(read.rows[i].dateText, full.rows[i].dateText);
                EXPECT_EQ(read.rows[i].data.Description.Str(), full.rows[i].data.Description.Str());
                EXPECT_EQ(read.rows[i].data.Amount, full.rows[i].data.Amount);
                EXPECT_EQ(read.rows[i].data.State, full.rows[i].data.State);
            }
            if (inside) {
                EXPECT_EQ(read.rows.back().data.State, kBad);
                EXPECT_EQ(Utf8(read.rows.back().faultReason),
                          "ファイルがこの取引の途中で終わっています");
            }
        }
    }
}

// The first date becomes 19991231, and the payee becomes a CDATA section whose & and angle
// brackets come back as written.
TEST(OfxStatement, TakesADateBeforeTwoThousandAndAPayeeInACdataSection) {
    std::string text = test::ReadFileBytes(Fixture("card.ofx").Str());
    text.replace(text.find("20240115"), 8, "19991231");
    text.replace(text.find("ポイント還元"), std::string_view("ポイント還元").size(),
                 "<![CDATA[ポイント & <還元>]]>");
    const StatementRead read = ReadOfxText(text);
    EXPECT_EQ(read.result, StatementError::kNone);
    ExpectRows(read, {{u"1999/12/31", u"書店 & カフェ", u"5,400 ", u" ", kOut, kOk, 5400, 123},
                      {u"2024/01/20", u"ポイント & <還元>", u" ", u"300 ", kIn, kOk, 300, 124}});
}

// The bad date text is kept as the file gives it, and the place names the tag and the
// transaction's ordinal.
TEST(OfxStatement, ADateThatDoesNotExistNamesItsTransaction) {
    const StatementRead read = ReadOfxStatement(Fixture("bad_date.ofx"));
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[1].data.State, BankData::kFaulty);
    EXPECT_EQ(read.rows[1].dateText, u"20240230");
    EXPECT_EQ(Utf8(read.errorPlace), "DTPOSTED (2件目の取引)");
}

// The card statement is padded with spaces to one byte below kOfxSizeLimit and then to exactly
// kOfxSizeLimit, rewritten at the same path each time; only the smaller file is read. An empty
// file gives kEmptyOrTooLarge.
TEST(OfxStatement, FilesFromFourMillionBytesOnAreNotRead) {
    test::TempDir dir;
    const std::string statement = test::ReadFileBytes(Fixture("card.ofx").Str());
    for (const std::size_t size : {kOfxSizeLimit - 1, kOfxSizeLimit}) {
        SCOPED_TRACE(size);
        std::string bytes = statement;
        bytes.append(static_cast<std::size_t>(size) - bytes.size(), ' ');
        const std::u16string path = dir.File(u"big.ofx");
        ASSERT_TRUE(test::WriteFileBytes(path, bytes));
        const StatementRead read = ReadOfxStatement(MString(path));
        if (size < static_cast<std::size_t>(kOfxSizeLimit)) {
            EXPECT_EQ(read.result, StatementError::kNone);
            EXPECT_EQ(read.rows.size(), 2u);
        } else {
            EXPECT_EQ(Utf8(StatementFaultMessage(read.result, read.errorPlace)),
                      kLeadIn + "ファイル読込エラー(10)");
        }
    }
    ASSERT_TRUE(test::WriteFileBytes(dir.File(u"empty.ofx"), ""));
    EXPECT_EQ(ReadOfxStatement(MString(dir.File(u"empty.ofx"))).result,
              StatementError::kEmptyOrTooLarge);
}

// 1,200,000 unclosed elements under the OFX tag go past the reader's nesting depth. The refusal
// names OFX and adds the depth reason to the place.
TEST(OfxStatement, AFileNestedTooDeepIsRefusedWithTheReadersFault) {
    std::string nested = "<OFX>";
    for (int level = 0; level < 1200000; ++level)
        nested += "<L>";
    const StatementRead read = ReadOfxText(nested);
    EXPECT_EQ(read.result, StatementError::kNotOfx);
    EXPECT_TRUE(read.rows.empty());
    EXPECT_EQ(Utf8(StatementFaultMessage(read.result, read.errorPlace)),
              kLeadIn + "OFXファイルでないか、対応していないOFXファイル\n不正箇所:OFX "
                        "(要素の入れ子が深すぎます)");
}

// -2000000001 is one past the limit in size. Only that transaction turns faulty, with amount 0,
// the read still succeeds, and the fault list quotes the amount text.
TEST(OfxStatement, AnAmountBeyondTheLimitMakesItsTransactionFaulty) {
    std::string text = test::ReadFileBytes(Fixture("card.ofx").Str());
    text.replace(text.find("-5400"), 5, "-2000000001");
    const StatementRead read = ReadOfxText(text);
    EXPECT_EQ(read.result, StatementError::kNone);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].data.State, BankData::kFaulty);
    EXPECT_EQ(read.rows[0].data.Amount, 0);
    EXPECT_EQ(Utf8(StatementFaultList(read)),
              "1件目の取引: 金額「-2000000001」が±2,000,000,000を超えています\n");
}

} // namespace
} // namespace zl
