#pragma once

#include "import/BankData.h"
#include "lib/Csv.h"
#include "lib/MString.h"
#include "store/format/InstitutionRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// The result of a statement read: 0 no fault, else the fault that keeps the
// file from being posted.
namespace StatementError {
constexpr int kNone = 0;
constexpr int kDate = 1;
constexpr int kDirection = 2;
constexpr int kBalance = 3;
constexpr int kDescription = 4;
constexpr int kNoRows = 5; // the general text alone
constexpr int kUnreadable = 8;
constexpr int kOfxLeadIn = 10;
constexpr int kLoadFailed = 11;
constexpr int kNotYen = 12;
constexpr int kNotOfx = 13;
constexpr int kNoDateTag = 14;
constexpr int kNoAmountTag = 15;
constexpr int kEmptyOrTooLarge = 16;
constexpr int kTooManyRows = 17;
constexpr int kLineTooLong = 18;

// Whether the code names faulty rows rather than a fault of the file: the
// rows without a fault can still be posted.
constexpr bool IsRowFault(int code) {
    return code == kDate || code == kDirection || code == kDescription;
}
} // namespace StatementError

// Why a row is faulty (bits of StatementRow::faults).
namespace RowFault {
constexpr int kDate = 1;
constexpr int kAmount = 2;
constexpr int kDescription = 4;
constexpr int kCutShort = 8; // the file ended inside it
} // namespace RowFault

// OFX files from this size on are not read.
constexpr std::int64_t kOfxSizeLimit = 4'000'000;
// A statement holds at most this many rows, and a line at most this many
// units; a file beyond either is refused.
constexpr std::size_t kMaxStatementRows = 100'000;
constexpr std::size_t kMaxStatementLineUnits = 2048;
// The text of the item column of a row that is never posted.
constexpr std::u16string_view kNotImportedText = u"(このデータは取込みません)";

// One row as the review grid shows it: the data, the line of the file it
// came from (the transaction's number in an OFX file), the column texts and
// what is wrong with it.
struct StatementRow {
    BankData data; // data.Description is the description column
    int line = 0;
    std::u16string dateText;
    std::u16string withdrawalText;
    std::u16string depositText;
    std::u16string balanceText;
    int faults = 0;
    std::u16string faultReason; // empty when the row is sound
    // The book holds this row's entry already (MarkRowsInBook): posting it
    // again doubles it.
    bool inBook = false;
};

// What a reader made of a file.
struct StatementRead {
    int result = StatementError::kNone;
    std::vector<StatementRow> rows;
    // About the file (institution and account, or the card id); nullopt
    // when the reader says nothing about it.
    std::optional<std::u16string> info;
    std::u16string accountType;
    // Where the fault lies: the element sought (OFX) or the line.
    std::u16string errorPlace;
    bool newestFirst = false;
    // What the review tells of the file beside its rows: that it broke off
    // early, and where, so the rows after that point are missing. Empty for
    // a whole file.
    std::u16string fileNote;
    // Rows are numbered by transaction (OFX), not by line.
    bool numberedByTransaction = false;
};

// An amount of a statement: ',' '\' and '￥' dropped, the fraction cut
// toward zero. nullopt for a magnitude beyond 2,000,000,000; text that is
// no number reads as 0.
std::optional<std::int32_t> ParseStatementAmount(std::u16string_view text);
// "#,### ": thousands separators and one blank; zero shows only the blank.
std::u16string FormatStatementAmount(std::int64_t amount);
// The years a reader takes: a bank's CSV only from 2000 on (a two-digit
// year from 20 up reads as one of the 1900s), OFX and card histories any.
enum class StatementYears { kFrom2000, kAny };
// Whether a date read from a statement names a real day of those years.
bool IsStatementDate(std::optional<PackedDate> date, StatementYears years);

// The readers. Each reads the whole file as a stream; nothing is written.
StatementRead ReadOfxStatement(const MString& path);
// The same over text already in memory, at any size.
StatementRead ReadOfxText(std::string_view bytes);
// A CSV in the institution's layout; `encoding` (0 automatic, 1 Shift-JIS,
// 2 UTF-8, 3 UTF-16) applies to a file without a byte-order mark, and
// automatic reads such a file of UTF-8 as UTF-8 (ChosenOrGuessedEncoding).
StatementRead ReadInstitutionCsv(const MString& path, const InstitutionRecord& layout,
                                 int encoding);
StatementRead ReadInstitutionCsv(ByteStream& stream, const InstitutionRecord& layout, int encoding);
// A card history written by a card reader program: its CSV, or OFX.
StatementRead ReadEMoneyHistory(const MString& path, int encoding);
StatementRead ReadEMoneyHistory(ByteStream& stream, int encoding);

// The message for a read's result (empty for 0), with the place of the fault.
std::u16string StatementFaultMessage(int code, std::u16string_view place);
// Each faulty row by its line (or transaction) and reason, one a line;
// empty when none is.
std::u16string StatementFaultList(const StatementRead& read);
// "12行目", or "12件目の取引" for a transaction.
std::u16string RowPlace(const StatementRead& read, int line);

// Rows that are never posted get no item and keep it so.
void SetAsideFaultyRows(std::vector<StatementRow>& rows);

// How a statement file is read, by its extension.
enum class StatementFileKind { Ofx, Csv, Refused };
StatementFileKind StatementFileKindOf(std::u16string_view path);
// Whether the file's first line names a card ("カードID="); nullopt when it
// cannot be opened.
std::optional<bool> IsCardHistory(const MString& path, int encoding);
// The refusal of a file of another extension.
std::u16string RefusedFileMessage(std::u16string_view path);
// Asked when a CSV arrives and no institution is chosen.
constexpr std::u16string_view kChooseCsvTypeMessage =
    u"CSVファイルを取り込もうとしていますが、\n金融機関が不明です。\n\nファイル形式を選択してくださ"
    u"い。";

// Keeps a copy of the statement in the folder csvFile beside the book, under
// its name with the extension upper-cased, or with "(n)" added when that is
// taken; nothing when the file is in that folder already. The copy's path,
// or nullopt when none was made.
std::optional<std::u16string> KeepStatementCopy(const std::u16string& filePath,
                                                const std::u16string& bookPath);

} // namespace zl
