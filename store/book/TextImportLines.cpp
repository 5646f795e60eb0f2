#include "store/book/TextImportLines.h"

#include "lib/Csv.h"
#include "lib/DateText.h"
#include "lib/InParts.h"
#include "lib/MFile.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "lib/TextEncoding.h"
#include "store/book/BookShops.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace zl::text_import {

std::u16string Number(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string LineFault(int line, std::u16string_view what) {
    std::u16string text(
        u"このファイルは読み込めません。何も取り込んでいません。\n\n　該当行番号：");
    text.append(Number(line)).append(u"行目\n　");
    text.append(what);
    return text;
}

namespace {

// The lines of one stretch of a text, numbered from 1 within it, and the
// number and fault of the first line that cannot be read (0: none).
struct SplitPart {
    std::vector<TextLine> lines;
    int faultLine = 0;
    std::u16string fault;
};

// The encoding a text's lines are read in: its byte-order mark's, else the
// one guess the program makes for every text without a mark: UTF-8 where
// the bytes are UTF-8, else the code page (Shift-JIS).
int LineEncodingOf(std::string_view bytes) {
    const DetectedEncoding marked = DetectTextEncoding(bytes.substr(0, 3));
    if (marked.markBytes != 0)
        return marked.encoding;
    ByteStream stream = ByteStream::Over(bytes);
    return ChosenOrGuessedEncoding(stream, kEncodingUnknown);
}

std::u16string_view WrongEncodingFault(int encoding) {
    switch (encoding) {
    case kEncodingUtf16LE:
        return u"文字コードが正しくありません。UTF-16 のテキストではありません。";
    case kEncodingNoMark:
        return u"文字コードが正しくありません。UTF-8 のテキストでも Shift-JIS "
               u"のテキストでもありません。";
    default:
        return u"文字コードが正しくありません。UTF-8 のテキストではありません。";
    }
}

// A field can hold neither a tab nor a line break: the export writes its
// names as they stand and turns them in a memo into a space and a marker,
// so neither would read back as it was taken.
bool BreaksAField(char16_t unit) {
    return unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\u2029';
}

std::u16string BrokenFieldFault(int field) {
    return Number(field) +
           u"番目の項目にタブまたは改行が含まれています。項目の中にタブと改行は使えません。";
}

// The fault of one line as the reader split it, empty when it reads.
std::u16string LineReadFault(const CWord& reader, int encoding) {
    for (int i = 0; i < reader.Count(); ++i) {
        const std::u16string_view field = reader.Field(i);
        if (field.find(u'\uFFFD') != std::u16string_view::npos)
            return std::u16string(WrongEncodingFault(encoding));
        if (std::any_of(field.begin(), field.end(), BreaksAField))
            return BrokenFieldFault(i + 1);
    }
    if (reader.HoldsCarriageReturn())
        return u"行の終わりが CR だけになっています。行の終わりは CR LF か LF にしてください。";
    return {};
}

void SplitStretch(std::string_view bytes, int encoding, FieldStore& store, SplitPart& out) {
    ByteStream stream = ByteStream::Over(bytes);
    CWord reader(8000);
    store.Reserve(bytes.size());
    int number = 0;
    while (reader.ReadLine(stream, encoding)) {
        ++number;
        if (std::u16string fault = LineReadFault(reader, encoding); !fault.empty()) {
            out.faultLine = number;
            out.fault = std::move(fault);
            return;
        }
        const std::size_t first = store.Count();
        for (int i = 0; i < reader.Count(); ++i)
            store.Add(reader.Field(i));
        out.lines.emplace_back(number, store, first, store.Count() - first);
    }
}

// Every line the export writes ends in a line feed: a last line without
// one was cut off. A text of its mark alone is empty.
bool CutShort(std::string_view bytes, int encoding) {
    const std::size_t mark = DetectTextEncoding(bytes.substr(0, 3)).markBytes;
    if (bytes.size() == mark)
        return false;
    if (encoding == kEncodingUtf16LE)
        return bytes.size() % 2 != 0 || !bytes.ends_with(std::string_view("\n\0", 2));
    return bytes.back() != '\n';
}

// Where a text is cut into stretches split side by side: just after a line
// feed (a whole UTF-16 unit in a UTF-16 text), never before bytes the reader
// would take for a byte-order mark. One stretch for a small text.
std::vector<std::size_t> StretchStarts(std::string_view bytes, int encoding) {
    constexpr std::size_t kBytesWorthAPart = std::size_t{4} << 20;
    constexpr std::size_t kMostParts = 8;
    const std::size_t unitSize = encoding == kEncodingUtf16LE ? 2 : 1;
    std::vector<std::size_t> starts{0};
    const std::size_t parts = PartsWorth(bytes.size(), kBytesWorthAPart, kMostParts);
    for (std::size_t part = 1; part < parts; ++part) {
        std::size_t at = std::max(bytes.size() / parts * part, starts.back());
        do {
            at = LineFeedAt(bytes, at, unitSize);
            if (at == std::string_view::npos || (at += unitSize) >= bytes.size())
                return starts;
        } while (DetectTextEncoding(bytes.substr(at, 3)).markBytes != 0);
        starts.push_back(at);
    }
    return starts;
}

} // namespace

// The lines of a text file's bytes, or the fault of the first line that
// cannot be read. A large text is split in stretches side by side.
std::u16string SplitLines(std::string_view bytes, TextLines& lines) {
    lines.Clear();
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return LineFault(1,
                         u"文字コードが UTF-16 ビッグエンディアンです。UTF-8 で保存してください。");
    const int encoding = LineEncodingOf(bytes);
    const std::vector<std::size_t> starts = StretchStarts(bytes, encoding);
    std::vector<SplitPart> parts(starts.size());
    std::vector<FieldStore*> stores;
    for (std::size_t part = 0; part < parts.size(); ++part)
        stores.push_back(&lines.NewStore());
    RunInParts(parts.size(), [&](std::size_t part) {
        const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : bytes.size();
        SplitStretch(bytes.substr(starts[part], end - starts[part]), encoding, *stores[part],
                     parts[part]);
    });
    int number = 0;
    std::size_t total = 0;
    for (const SplitPart& part : parts)
        total += part.lines.size();
    lines.Lines().reserve(total);
    for (SplitPart& part : parts) {
        if (part.faultLine != 0)
            return LineFault(number + part.faultLine, part.fault);
        for (TextLine& line : part.lines) {
            line.number += number;
            lines.Lines().push_back(line);
        }
        number += static_cast<int>(part.lines.size());
    }
    if (CutShort(bytes, encoding))
        return LineFault(number, u"行が途中で切れています（ファイルの終わりが欠けています）。");
    return {};
}

// A number of the file cut to a whole number within ±2,000,000,000;
// nullopt beyond that (or for no number at all).
std::optional<std::int32_t> WholeNumber(std::u16string_view text) {
    const double value = std::trunc(ParseAmountText(text));
    if (!(std::abs(value) <= kAmountLimit))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A switch or a card term: a number out of range counts as 0.
std::int32_t SmallNumber(std::u16string_view text) {
    return WholeNumber(text).value_or(0);
}

// The whole file, read in parts side by side: the fresh memory a large text
// fills is then taken by several threads at once.
std::optional<FileBytes> ReadWholeFile(const std::u16string& path) {
    constexpr std::size_t kBytesWorthAPart = std::size_t{4} << 20;
    constexpr std::size_t kMostParts = 8;
    MFILE file;
    if (!file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyNone))
        return std::nullopt;
    const std::int64_t size = file.Size();
    if (size < 0)
        return std::nullopt;
    const auto total = static_cast<std::size_t>(size);
    FileBytes bytes(total);
    const std::size_t parts = PartsWorth(total, kBytesWorthAPart, kMostParts);
    std::vector<char> read(parts, 0);
    RunInParts(parts, [&](std::size_t part) {
        const std::size_t from = total / parts * part;
        const std::size_t to = part + 1 == parts ? total : total / parts * (part + 1);
        read[part] = to == from ||
                     file.ReadAt(static_cast<std::int64_t>(from), bytes.Data() + from, to - from);
    });
    if (!std::all_of(read.begin(), read.end(), [](char whole) { return whole != 0; }))
        return std::nullopt;
    return bytes;
}

namespace {

// "yyyy/mm/dd" as the export writes it, without the general parser; nullopt
// for any other text.
std::optional<PackedDate> ReadPlainDate(std::u16string_view text) {
    if (text.size() != 10 || text[4] != u'/' || text[7] != u'/')
        return std::nullopt;
    auto digits = [&](std::size_t at, std::size_t count) -> int {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return -1;
            value = value * 10 + (text[i] - u'0');
        }
        return value;
    };
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    if (year < 1753 || year > 4000 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return std::nullopt;
    return PackDate(year, month, day);
}

// A date of the file: year/month/day or month/day/year; a budget's day 00.
std::optional<PackedDate> ReadDate(std::u16string_view text, bool budget) {
    if (const auto plain = ReadPlainDate(text))
        return plain;
    if (budget && text.size() >= 3 && text.substr(text.size() - 3) == u"/00") {
        const auto month = ParseDateText(std::u16string(text.substr(0, text.size() - 3)) + u"/01");
        if (!month)
            return std::nullopt;
        return PackDate(DateYear(*month), DateMonth(*month), 0);
    }
    return ParseDateText(text, true);
}

// A fixed charge's cycle as FormatDateRule writes it: "0000/毎月/05",
// "0000/04/末日", and the even and odd months 13 and 14 that a calendar
// date cannot hold.
std::optional<PackedDate> ReadCycle(std::u16string_view text) {
    if (const auto date = ParseDateText(text, true))
        return PackDate(kNoParticularYear, DateMonth(*date), DateDay(*date)) |
               static_cast<PackedDate>(DateTimeCode(*date));
    const std::size_t first = text.find(u'/');
    const std::size_t second =
        first == std::u16string_view::npos ? first : text.find(u'/', first + 1);
    if (second == std::u16string_view::npos)
        return std::nullopt;
    auto number = [](std::u16string_view part) -> std::optional<int> {
        const auto value = ParseNumberText(part);
        if (!value || *value != std::trunc(*value) || !(std::abs(*value) <= 99))
            return std::nullopt;
        return static_cast<int>(*value);
    };
    const std::u16string_view monthText = text.substr(first + 1, second - first - 1);
    const std::u16string_view dayText = text.substr(second + 1);
    const std::optional<int> month = monthText == u"毎月" ? 0 : number(monthText);
    const std::optional<int> day = dayText == u"末日" ? 0 : number(dayText);
    if (!month || !day || *month < 0 || *month > 14 || *day < 0 || *day > 31)
        return std::nullopt;
    return PackDate(kNoParticularYear, *month, *day);
}

bool StartsLikeEntry(std::u16string_view field) {
    return field.empty() || field[0] == u'-' || (field[0] >= u'0' && field[0] <= u'9');
}

} // namespace

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

namespace {

bool IsSavingsGroupWord(dzCARGO* book, std::u16string_view word) {
    if (word == BookAccounts::kAccountsRootName)
        return true;
    if (book == nullptr)
        return false;
    const TNode* node = book->ItemTree().FindByText(word);
    return node != nullptr && node->Kind() == 2 && node->depth <= 4;
}

std::optional<LineKind> KindOf(dzCARGO* book, const TextLine& line) {
    const std::u16string_view word = line.Field(0);
    if (StartsLikeEntry(word))
        return LineKind::Entry;
    if (Contains(word, u"予算"))
        return LineKind::Budget;
    if (Contains(word, u"固定"))
        return LineKind::FixedCharge;
    if (word == u"個人品名")
        return LineKind::PrivateItem;
    if (word == u"品名変換")
        return LineKind::Rule;
    if (Contains(word, u"お店"))
        return LineKind::Shop;
    if (Contains(word, u"口座") || IsSavingsGroupWord(book, word))
        return LineKind::Account;
    if (Contains(word, u"品名ファイル"))
        return LineKind::ItemFile;
    return std::nullopt;
}

} // namespace

std::u16string MissingField(std::u16string_view name) {
    std::u16string text(u"項目が足りません：");
    text += name;
    return text;
}

namespace {

// The numbers of an entry, budget or fixed charge; the fault when they do not read.
std::u16string CheckLedgerLine(LineKind kind, const TextLine& line, LedgerLine& out) {
    static constexpr std::array<std::u16string_view, 6> kNames{u"区分", u"日付", u"品名",
                                                               u"金額", u"数量", u"口座"};
    const std::size_t needed = kind == LineKind::Budget ? 5 : 6;
    if (line.Count() < needed)
        return MissingField(kNames[line.Count()]);
    const auto date = kind == LineKind::FixedCharge
                          ? ReadCycle(line.Field(1))
                          : ReadDate(line.Field(1), kind == LineKind::Budget);
    if (!date)
        return std::u16string(kBadDate);
    out.date = *date;
    const std::u16string_view amountText = line.Field(3);
    const double amount = std::trunc(ParseAmountText(amountText));
    const double quantity = std::trunc(ParseAmountText(line.Field(4)));
    constexpr std::u16string_view kOutOfRange =
        u"金額または数量が扱える範囲を超えています。金額は±20億、数量は±2億までです。";
    if (!(std::abs(amount) <= kAmountLimit) || !(std::abs(quantity) <= kQuantityLimit))
        return std::u16string(kOutOfRange);
    if (amount == 0)
        return u"金額の変換数値が0(ゼロ)"
               u"です。金額に数値変換できない文字が含まれているか、空欄です。";
    out.amount = static_cast<std::int32_t>(amount);
    out.quantity = quantity == 0 ? 1 : static_cast<std::int32_t>(quantity);
    if (const std::size_t open = amountText.find(u'['); open != std::u16string_view::npos) {
        const auto tax = WholeNumber(amountText.substr(open + 1));
        if (!tax)
            return std::u16string(kOutOfRange);
        out.tax = *tax;
    }
    if (const std::size_t open = amountText.find(u'('); open != std::u16string_view::npos) {
        const auto word = WholeNumber(amountText.substr(open + 1));
        if (!word)
            return std::u16string(kOutOfRange);
        out.statementWord = *word;
        out.imported = true;
    }
    if (line.Field(2).empty())
        return u"品名が空欄です。";
    if (kind == LineKind::Entry) {
        const auto serial = WholeNumber(line.Field(0));
        if (!serial)
            return u"レシート番号または目標残高が扱える範囲を超えています。";
        out.serial = *serial;
    }
    return {};
}

std::u16string CheckBalanceField(std::u16string_view text) {
    if (!WholeNumber(text))
        return u"残高が扱える範囲を超えています。金額は±20億までです。";
    return {};
}

} // namespace

// A rule's number when the line makes a number rule of it.
std::optional<std::int32_t> RuleNumber(std::u16string_view condition) {
    const std::optional<double> value = ParseNumberText(condition);
    if (!value || *value != std::trunc(*value) || !(std::abs(*value) <= kAmountLimit))
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

bool IsNumberRuleLine(const TextLine& line) {
    return SmallNumber(line.Field(3)) != 0;
}

namespace {

// An empty condition is no fault of the file: the user is asked whether
// to leave the rule out.
std::u16string CheckRuleLine(const TextLine& line) {
    static constexpr std::array<std::u16string_view, 4> kNames{u"区分", u"品名", u"変換条件",
                                                               u"条件の種別"};
    if (line.Count() < kNames.size())
        return MissingField(kNames[line.Count()]);
    if (IsNumberRuleLine(line) && !line.Field(2).empty() && !RuleNumber(line.Field(2)))
        return u"変換条件の金額が正しくありません。金額は±20億までの整数です。";
    return {};
}

} // namespace

std::u16string CheckLine(dzCARGO* book, const TextLine& line, CheckedLine& out) {
    out.line = &line;
    const auto kind = KindOf(book, line);
    if (!kind) {
        std::u16string text(u"区分不明のデータです。不明の区分：");
        text += line.Field(0);
        return text;
    }
    out.kind = *kind;
    switch (*kind) {
    case LineKind::Entry:
    case LineKind::Budget:
    case LineKind::FixedCharge:
        return CheckLedgerLine(*kind, line, out.ledger);
    case LineKind::PrivateItem:
        if (line.Count() < 3)
            return MissingField(line.Count() < 2 ? u"品名" : u"親品名");
        return line.Field(1).empty() ? std::u16string(u"品名が空欄です。") : std::u16string();
    case LineKind::Shop:
        if (line.Count() < 2)
            return MissingField(u"店名");
        return WideCopyLimited(line.Field(1), BookShops::kNameLimit).empty()
                   ? std::u16string(u"店名が空欄です。")
                   : std::u16string();
    case LineKind::Rule:
        return CheckRuleLine(line);
    case LineKind::Account:
        if (line.Count() < 2)
            return MissingField(u"口座名");
        if (AccountNameOf(line.Field(1)).empty())
            return u"口座名が空欄です。";
        if (line.Field(0) == u"信販口座") {
            if (line.Count() < 9)
                return MissingField(u"カードの支払条件と残高");
            return CheckBalanceField(line.Field(8));
        }
        if (line.Count() < 3)
            return MissingField(u"残高");
        return CheckBalanceField(line.Field(2));
    default:
        return {};
    }
}

namespace {

// The lines first..end checked into `checked`; the fault of the first one
// that fails.
std::u16string CheckStretch(dzCARGO* book, std::span<const TextLine> lines,
                            std::vector<CheckedLine>& checked) {
    checked.reserve(lines.size());
    for (const TextLine& line : lines) {
        if (line.number == 1 || line.Count() == 0)
            continue;
        CheckedLine one;
        if (std::u16string fault = CheckLine(book, line, one); !fault.empty())
            return LineFault(line.number, fault);
        checked.push_back(one);
    }
    return {};
}

} // namespace

// Every line of a whole-book text checked, a large text in parts side by
// side (a check only reads the book); the fault of the first one that
// fails. The first line is the header.
std::u16string CheckLines(dzCARGO* book, const TextLines& text, std::vector<CheckedLine>& checked) {
    const std::vector<TextLine>& lines = text.Lines();
    constexpr std::size_t kLinesWorthAPart = 1 << 16;
    constexpr std::size_t kMostParts = 8;
    checked.clear();
    const std::size_t parts = PartsWorth(lines.size(), kLinesWorthAPart, kMostParts);
    std::vector<std::vector<CheckedLine>> own(parts);
    std::vector<std::u16string> faults(parts);
    RunInParts(parts, [&](std::size_t part) {
        const std::size_t first = lines.size() / parts * part;
        const std::size_t end =
            part + 1 == parts ? lines.size() : lines.size() / parts * (part + 1);
        faults[part] = CheckStretch(book, std::span(lines).subspan(first, end - first), own[part]);
    });
    std::size_t total = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        if (!faults[part].empty())
            return faults[part];
        total += own[part].size();
    }
    checked.reserve(total);
    for (const std::vector<CheckedLine>& part : own)
        checked.insert(checked.end(), part.begin(), part.end());
    return {};
}

std::u16string RestoredText(std::u16string_view text, std::size_t limit) {
    MString restored(text);
    restored.EncodeLineBreaks(false);
    return std::u16string(WideCopyLimited(restored.View(), limit));
}

PackedDate DayOf(PackedDate date) {
    return PackDate(DateYear(date), DateMonth(date), DateDay(date));
}

TaggedMemo SplitTaggedMemo(std::u16string_view field) {
    constexpr std::u16string_view kMark = u"//";
    // The shortest tagged field: a one-unit name between the marks.
    constexpr std::size_t kShortestTagged = 5;
    if (field.size() < kShortestTagged || !field.starts_with(kMark))
        return {{}, field};
    const std::size_t end = field.find(kMark, kMark.size());
    if (end == std::u16string_view::npos || end == kMark.size())
        return {{}, field};
    return {field.substr(kMark.size(), end - kMark.size()), field.substr(end + kMark.size())};
}

std::u16string ReadFileLines(const std::u16string& path, TextLines& lines) {
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return SplitLines(bytes->View(), lines);
}

} // namespace zl::text_import
