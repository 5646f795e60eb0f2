/*
 * Helpers shared by the statement readers. They read lines under length limits, record faults on
 * rows and parse amounts within ±2,000,000,000. They also check dates, build error messages from a
 * table indexed by error code, sort files by extension and keep a copy of an imported file beside
 * the book.
 */
#include "import/StatementSupport.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"
#include "lib/NumberFormat.h"
#include "platform/FileCopy.h"

#include <cmath>

namespace zl {
namespace {
// The bound on an amount's absolute value, as quoted in AmountRangeFault.
constexpr double kAmountLimit = 2'000'000'000.0;

// clang-format off
constexpr std::u16string_view kErrorTexts[] = {
    u"データを正しく変換できませんでした。\n\nインポートしようとしたファイルが\n選択した金融機関のデータか確認してください。\n",
    u"日付",
    u"入出金",
    u"残高",
    u"内容・摘要",
    u"",
    u"",
    u"",
    u"ファイルの読込ができませんでした。",
    u"",
    u"OFXファイルを正しく変換できませんでした。\n\n(原因)\n  ",
    u"ファイル読込エラー(0B)",
    u"利用できない通貨(日本円のデータでない)",
    u"OFXファイルでないか、対応していないOFXファイル",
    u"(書式エラー)日付タグがない",
    u"(書式エラー)金額タグがない",
    u"ファイル読込エラー(10)",
    u"明細の行数が多すぎます(100,000行まで)",
    u"1行が長すぎます(2,048文字まで)",
};
// clang-format on

std::u16string_view ErrorText(int code) {
    // An unknown code gives an empty text.
    if (code < 0 || static_cast<std::size_t>(code) >= std::size(kErrorTexts))
        return {};
    return kErrorTexts[code];
}
} // namespace

// Once a fault is set, every later call returns false. A line that was cut or exceeds
// kMaxStatementLineUnits sets kLineTooLong.
bool StatementLines::Next() {
    if (fault_ != 0 || !word_.ReadLine(stream_, encoding_))
        return false;
    ++line_;
    if (word_.LineCut() || word_.LineUnits() > kMaxStatementLineUnits) {
        fault_ = StatementError::kLineTooLong;
        return false;
    }
    return true;
}

// Reads raw and checks only for a cut line, not the unit limit that Next applies.
bool StatementLines::Skip() {
    if (fault_ != 0 || !word_.ReadRawLine(stream_, encoding_))
        return false;
    ++line_;
    if (word_.LineCut()) {
        fault_ = StatementError::kLineTooLong;
        return false;
    }
    return true;
}

std::u16string LinePlace(int line) {
    return MString().AppendInt(line).Append(u"行目").Str();
}

// Bits accumulate, reasons are joined with "、", and the row becomes faulty.
void AddRowFault(StatementRow& row, int fault, std::u16string_view reason) {
    row.faults |= fault;
    row.data.State = BankData::kFaulty;
    if (!row.faultReason.empty())
        row.faultReason.append(u"、");
    row.faultReason.append(reason);
}

std::u16string DateFault(std::u16string_view text) {
    return u"日付「" + std::u16string(text) + u"」を読めません";
}

std::u16string AmountRangeFault(std::u16string_view text) {
    return u"金額「" + std::u16string(text) + u"」が±2,000,000,000を超えています";
}

std::u16string RowPlace(const StatementRead& read, int line) {
    if (!read.numberedByTransaction)
        return LinePlace(line);
    return MString().AppendInt(line).Append(u"件目の取引").Str();
}

// A value that is not finite or exceeds the limit yields nothing. Otherwise it is truncated toward
// zero, so 12.9 becomes 12.
std::optional<std::int32_t> ParseStatementAmount(std::u16string_view text) {
    const double value = ParseAmountText(text);
    if (!std::isfinite(value) || std::fabs(value) > kAmountLimit)
        return std::nullopt;
    return static_cast<std::int32_t>(std::trunc(value));
}

// Zero shows as a single blank; other amounts are grouped digits followed by a blank.
std::u16string FormatStatementAmount(std::int64_t amount) {
    return amount == 0 ? std::u16string(u" ") : GroupedDigits(static_cast<double>(amount)) + u" ";
}

// The date must parse and have a nonzero month and day. Its year must be at least 2000 unless kAny
// is given.
bool IsStatementDate(std::optional<PackedDate> date, StatementYears years) {
    return date && (years == StatementYears::kAny || DateYear(*date) >= 2000) &&
           DateMonth(*date) != 0 && DateDay(*date) != 0;
}

// On failure, the raw text is kept for display and the row is faulted.
bool ReadRowDate(std::u16string_view text, StatementRow& row, StatementYears years) {
    const std::optional<PackedDate> date = ParseDateText(text);
    if (!IsStatementDate(date, years)) {
        row.dateText = text;
        AddRowFault(row, RowFault::kDate, DateFault(text));
        return false;
    }
    row.data.Date = *date;
    row.dateText = FormatDate(*date, u"/L");
    return true;
}

std::u16string StatementFaultMessage(int code, std::u16string_view place) {
    using namespace StatementError;
    std::u16string message;
    if (code == kNone)
        return message;
    // These two codes are tested first, so they never get the OFX lead-in. Codes from kDate
    // through 7 are followed by the text at index kNone.
    if (code == kTooManyRows || code == kLineTooLong) {
        message = ErrorText(code);
    } else if (code >= kOfxLeadIn) {
        message = std::u16string(ErrorText(kOfxLeadIn)) + std::u16string(ErrorText(code));
    } else if (code >= kDate && code <= 7) {
        message = std::u16string(ErrorText(code)) + std::u16string(ErrorText(kNone));
    } else {
        message = ErrorText(code);
    }
    if (!place.empty())
        message.append(u"\n不正箇所:").append(place);
    return message;
}

// One line per row that has reasons, each headed by its place.
std::u16string StatementFaultList(const StatementRead& read) {
    std::u16string list;
    for (const StatementRow& row : read.rows) {
        if (row.faultReason.empty())
            continue;
        list.append(RowPlace(read, row.line)).append(u": ").append(row.faultReason).append(u"\n");
    }
    return list;
}

// Faulty rows lose their item and get ManualItem set to 1.
void SetAsideFaultyRows(std::vector<StatementRow>& rows) {
    for (StatementRow& row : rows) {
        if (row.data.State == BankData::kFaulty) {
            row.data.Item = nullptr;
            row.data.ManualItem = 1;
        }
    }
}

StatementFileKind StatementFileKindOf(std::u16string_view path) {
    // OFX and TXT go to the OFX reader, CSV to the CSV readers; anything else is refused.
    const std::u16string ext = PathExtUpper(path).value_or(std::u16string());
    if (ext == u"OFX" || ext == u"TXT")
        return StatementFileKind::Ofx;
    if (ext == u"CSV")
        return StatementFileKind::Csv;
    return StatementFileKind::Refused;
}

// Returns nullopt when the file cannot be opened and false when it has no line. Otherwise it tells
// whether the first field contains "カードID=".
std::optional<bool> IsCardHistory(const MString& path, int encoding) {
    MFILE file;
    if (!file.Open(path, MFILE::kRead | MFILE::kShareDenyNone))
        return std::nullopt;
    ByteStream stream(file);
    StatementLines lines(stream, encoding);
    if (!lines.Next())
        return false;
    return lines.Word().Field(0).find(u"カードID=") != std::u16string_view::npos;
}

std::u16string RefusedFileMessage(std::u16string_view path) {
    return u"拡張子：" + PathExtUpper(path).value_or(std::u16string()) +
           u"\nファイルを開くことができません。\n\nOFX形式またはCSV形式以外のファイルは開けません"
           u"。";
}

// Copies into a csvFile subfolder of the book's folder, with the extension in upper case. It gives
// nothing when the file already lies there, when the copy fails, or when no unique name is found.
// It never replaces an existing file.
std::optional<std::u16string> KeepStatementCopy(const std::u16string& filePath,
                                                const std::u16string& bookPath) {
    const std::optional<std::u16string> folder = EnsureSubfolder(PathDirPart(bookPath), u"csvFile");
    if (!folder)
        return std::nullopt;
    if (platform::SameFolder(PathDirPart(filePath), *folder))
        return std::nullopt;
    const std::optional<std::u16string> base = PathBaseName(filePath);
    if (!base)
        return std::nullopt;
    std::u16string name = *folder + *base;
    if (const std::optional<std::u16string> ext = PathExtUpper(filePath))
        name.append(u".").append(*ext);
    const std::optional<std::u16string> target = UniqueFileName(MString(name));
    if (!target || !platform::CopyFileNoReplace(filePath, *target))
        return std::nullopt;
    return target;
}

} // namespace zl
