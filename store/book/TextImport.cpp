#include "store/book/TextImport.h"

#include "lib/ByteOrder.h"
#include "lib/Csv.h"
#include "lib/DateText.h"
#include "lib/InParts.h"
#include "lib/MFile.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "lib/Prompts.h"
#include "lib/TextEncoding.h"
#include "platform/Folders.h"
#include "store/book/BookShops.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/ConversionRuleBody.h"
#include "store/format/EventBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "store/records/PromptsScope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zl {

namespace {

constexpr double kAmountLimit = 2'000'000'000;
constexpr double kQuantityLimit = 200'000'000;
constexpr std::size_t kPlanMemoUnits = 100;
constexpr std::size_t kDiaryUnits = 1024;

// The fields of many lines, held in one text.
class FieldStore {
public:
    // Room for the fields of `bytes` bytes of text: a UTF-8 or UTF-16 text
    // never has more units than bytes.
    void Reserve(std::size_t bytes) {
        text_.reserve(bytes);
        ends_.reserve(bytes / kBytesPerFieldAtLeast);
    }
    void Add(std::u16string_view field) {
        text_ += field;
        ends_.push_back(text_.size());
    }
    std::size_t Count() const { return ends_.size(); }
    std::u16string_view Field(std::size_t k) const {
        const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        return std::u16string_view(text_).substr(begin, ends_[k] - begin);
    }

private:
    // The export's lines hold a field for about every 8 bytes.
    static constexpr std::size_t kBytesPerFieldAtLeast = 8;
    std::u16string text_;
    std::vector<std::size_t> ends_;
};

// One line of a text as read: its number from 1 and its fields, kept in a
// store with the fields of the lines around it.
class TextLine {
public:
    TextLine(int number, const FieldStore& store, std::size_t first, std::size_t count)
        : number(number), store_(&store), first_(first), count_(count) {}
    int number = 0;

    std::size_t Count() const { return count_; }
    // The field, empty past the last.
    std::u16string_view Field(std::size_t i) const {
        return i < count_ ? store_->Field(first_ + i) : std::u16string_view();
    }

private:
    const FieldStore* store_;
    std::size_t first_;
    std::size_t count_;
};

// The lines of a text and the stores that hold their fields.
class TextLines {
public:
    std::vector<TextLine>& Lines() { return lines_; }
    const std::vector<TextLine>& Lines() const { return lines_; }
    FieldStore& NewStore() { return *stores_.emplace_back(std::make_unique<FieldStore>()); }
    void Clear() {
        lines_.clear();
        stores_.clear();
    }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }
    std::size_t size() const { return lines_.size(); }

private:
    std::vector<std::unique_ptr<FieldStore>> stores_;
    std::vector<TextLine> lines_;
};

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

// The lines of one stretch of a text, numbered from 1 within it, and the
// number and fault of the first line that cannot be read (0: none).
struct SplitPart {
    std::vector<TextLine> lines;
    int faultLine = 0;
    std::u16string_view fault;
};

void SplitStretch(std::string_view bytes, FieldStore& store, SplitPart& out) {
    ByteStream stream = ByteStream::Over(bytes);
    CWord reader(8000);
    store.Reserve(bytes.size());
    int number = 0;
    while (reader.ReadLine(stream, kEncodingUtf8)) {
        ++number;
        const std::size_t first = store.Count();
        for (int i = 0; i < reader.Count(); ++i) {
            const std::u16string_view field = reader.Field(i);
            if (field.find(u'\uFFFD') != std::u16string_view::npos) {
                out.faultLine = number;
                out.fault = u"文字コードが正しくありません。UTF-8 のテキストではありません。";
                return;
            }
            store.Add(field);
        }
        out.lines.emplace_back(number, store, first, store.Count() - first);
    }
}

// Where a text is cut into stretches split side by side: just after a line
// feed, never before bytes the reader would take for a byte-order mark. One
// stretch for a small text and for a UTF-16 one.
std::vector<std::size_t> StretchStarts(std::string_view bytes) {
    constexpr std::size_t kBytesWorthAPart = std::size_t{4} << 20;
    constexpr std::size_t kMostParts = 8;
    std::vector<std::size_t> starts{0};
    if (DetectTextEncoding(bytes.substr(0, 3)).encoding == kEncodingUtf16LE)
        return starts;
    const std::size_t parts = PartsWorth(bytes.size(), kBytesWorthAPart, kMostParts);
    for (std::size_t part = 1; part < parts; ++part) {
        std::size_t at = std::max(bytes.size() / parts * part, starts.back());
        do {
            at = bytes.find('\n', at);
            if (at == std::string_view::npos || ++at >= bytes.size())
                return starts;
        } while (DetectTextEncoding(bytes.substr(at, 3)).markBytes != 0);
        starts.push_back(at);
    }
    return starts;
}

// The lines of a text file's bytes, or the fault of the first line that
// cannot be read. A large text is split in stretches side by side.
std::u16string SplitLines(std::string_view bytes, TextLines& lines) {
    lines.Clear();
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return LineFault(1,
                         u"文字コードが UTF-16 ビッグエンディアンです。UTF-8 で保存してください。");
    const std::vector<std::size_t> starts = StretchStarts(bytes);
    std::vector<SplitPart> parts(starts.size());
    std::vector<FieldStore*> stores;
    for (std::size_t part = 0; part < parts.size(); ++part)
        stores.push_back(&lines.NewStore());
    RunInParts(parts.size(), [&](std::size_t part) {
        const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : bytes.size();
        SplitStretch(bytes.substr(starts[part], end - starts[part]), *stores[part], parts[part]);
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
    // Every line the export writes ends in a line feed: a last line without
    // one was cut off.
    const bool onlyMark = bytes == "\xEF\xBB\xBF";
    if (!bytes.empty() && !onlyMark && bytes.back() != '\n')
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

// A file's bytes in memory, left uninitialised until the read fills them.
class FileBytes {
public:
    explicit FileBytes(std::size_t size) : data_(new char[size]), size_(size) {}
    char* Data() { return data_.get(); }
    std::string_view View() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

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

constexpr std::u16string_view kReadOnlyBook =
    u"この家計簿は参照モードで開いているため、インポートできません。";
constexpr std::u16string_view kCannotOpen = u"ファイルを開くことができませんでした。";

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

constexpr std::u16string_view kBadDate =
    u"日付の書式が正しくありません。\n\n"
    u"※日付の書式は、'年/月/日'または '月/日/年'でなければなりません。\n"
    u"　また、日付は全て半角で指定してください。年は４桁の西暦でなければなりません。";

// ---- the whole-book text

enum class LineKind {
    Header,
    Entry,
    Budget,
    FixedCharge,
    PrivateItem,
    Rule,
    Shop,
    Account,
    ItemFile
};

// A dated line checked: its numbers as they go into the record.
struct LedgerLine {
    PackedDate date = 0;
    std::int32_t amount = 0;
    std::int32_t quantity = 1;
    std::int32_t tax = 0;
    std::int32_t statementWord = 0;
    bool imported = false;
    std::int64_t serial = 0;
};

// Where a ledger line's item comes from, as the plan decided.
enum class ItemChoice {
    Found,       // in the tree, or made by a private item line before it
    Provisional, // made under "仮登録品名"
    Skipped      // a node above item depth: the line makes nothing
};

struct CheckedLine {
    LineKind kind = LineKind::Header;
    const TextLine* line = nullptr;
    LedgerLine ledger;
    // What the plan decided, which the apply carries out: a line the book
    // cannot take is left out once the user said so; the item of a ledger
    // line; an entry, fixed charge or account line that goes to
    // "仮登録の口座" in place of the account it names.
    bool leftOut = false;
    ItemChoice item = ItemChoice::Found;
    bool toProvisionalAccount = false;
};

bool StartsLikeEntry(std::u16string_view field) {
    return field.empty() || field[0] == u'-' || (field[0] >= u'0' && field[0] <= u'9');
}

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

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

std::u16string MissingField(std::u16string_view name) {
    std::u16string text(u"項目が足りません：");
    text += name;
    return text;
}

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
    if (!(std::abs(amount) <= kAmountLimit) || !(std::abs(quantity) <= kQuantityLimit))
        return u"金額または数量が扱える範囲を超えています。金額は±20億、数量は±2億までです。";
    if (amount == 0)
        return u"金額の変換数値が0(ゼロ)"
               u"です。金額に数値変換できない文字が含まれているか、空欄です。";
    out.amount = static_cast<std::int32_t>(amount);
    out.quantity = quantity == 0 ? 1 : static_cast<std::int32_t>(quantity);
    constexpr std::u16string_view kOutOfRange =
        u"金額または数量が扱える範囲を超えています。金額は±20億、数量は±2億までです。";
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

// ---- what the user hears of before a text goes in

constexpr std::u16string_view kGoOnQuestion = u"\n\nインポートを続行しますか？";
constexpr std::u16string_view kProvisionalAccount = u"仮登録の口座";
// A question names its parts in this many lines at most (the lines between
// them counted) and counts the rest, so that its box stays within the screen
// at the large font: the parts run to several lines each.
constexpr std::size_t kNamedLinesAtMost = 15;

std::size_t LineCount(std::u16string_view text) {
    return 1 + static_cast<std::size_t>(std::ranges::count(text, u'\n'));
}

// The parts joined by the separator, as many as fit kNamedLinesAtMost (one
// at least), the others counted in the unit.
std::u16string NamedParts(const std::vector<std::u16string>& parts, std::u16string_view separator,
                          std::u16string_view unit = u"件") {
    const std::size_t linesBetween = LineCount(separator) - 2;
    std::u16string text;
    std::size_t named = 0;
    std::size_t lines = 0;
    for (; named < parts.size(); ++named) {
        const std::size_t more = LineCount(parts[named]) + (named != 0 ? linesBetween : 0);
        if (named != 0 && lines + more > kNamedLinesAtMost)
            break;
        if (named != 0)
            text += separator;
        text += parts[named];
        lines += more;
    }
    if (named < parts.size())
        text.append(separator)
            .append(u"ほか")
            .append(Number(static_cast<std::int64_t>(parts.size() - named)))
            .append(unit);
    return text;
}

// The "個人品名" lines as the book would take them, in the file's order:
// an item the book or an earlier line has already, or whose parent is
// missing or cannot take one, is named in a question.
class PrivateItemPlan {
public:
    explicit PrivateItemPlan(dzCARGO& book) : book_(book) {}

    // False when the line cannot go in.
    bool Take(const TextLine& line) {
        const std::u16string name(WideCopyLimited(line.Field(1), BookShops::kNameLimit));
        const std::u16string_view parentName = line.Field(2);
        if (const std::optional<std::u16string> place = PlaceOf(name)) {
            registered_.push_back(u"品名：" + name + u"\n品名のある場所：" + *place);
            return false;
        }
        const std::optional<Node> parent = NodeNamed(parentName);
        if (!parent || !TakesChildren(*parent)) {
            std::u16string text(parent ? u"指定した親ノード品名には子ノードを作成できません。"
                                       : u"指定した親ノード品名が存在しません。");
            text.append(u"\n　親ノード品名：").append(parentName);
            text.append(u"\n　登録する品名：").append(name);
            refused_.push_back(std::move(text));
            return false;
        }
        made_.emplace(name, Node{name, parent->depth + 1, parent->kind, PlaceBelow(*parent)});
        return true;
    }

    // Whether the tree has the item, or a line taken makes it.
    bool Known(std::u16string_view name) const {
        return book_.ItemTree().FindByText(name) != nullptr || Makes(name);
    }
    // Whether a line taken makes the item.
    bool Makes(std::u16string_view name) const {
        return made_.find(std::u16string(name)) != made_.end();
    }

    // The questions for the lines that cannot go in.
    void AddQuestions(std::vector<std::u16string>& questions) const {
        if (!registered_.empty())
            questions.push_back(u"インポートしようとしている品名は既に登録されています。\n\n" +
                                NamedParts(registered_, u"\n\n") + std::u16string(kGoOnQuestion));
        if (!refused_.empty())
            questions.push_back(u"インポートしようとしている品名は登録できません。\n\n(原因)\n" +
                                NamedParts(refused_, u"\n\n") + std::u16string(kGoOnQuestion));
    }

private:
    struct Node {
        std::u16string name;
        int depth = 0;
        int kind = 0;
        std::u16string place; // its ancestors from depth 2, joined by "/"
    };

    std::optional<Node> NodeNamed(std::u16string_view name) const {
        if (const auto made = made_.find(std::u16string(name)); made != made_.end())
            return made->second;
        const TNode* node = book_.ItemTree().FindByText(name);
        if (node == nullptr)
            return std::nullopt;
        return Node{std::u16string(node->Text().View()), node->depth, node->Kind(),
                    node->ParentPath(2, u"/").Str()};
    }

    // Where an item of the name is already: in the tree or made by a line.
    std::optional<std::u16string> PlaceOf(std::u16string_view name) const {
        if (const auto made = made_.find(std::u16string(name)); made != made_.end())
            return made->second.place;
        const TNode* node = book_.ItemNames().FindItemByName(name, false);
        if (node == nullptr)
            return std::nullopt;
        return node->ParentPath(2, u"/").Str();
    }

    // The place of a child of the node: the node's own place and name.
    static std::u16string PlaceBelow(const Node& parent) {
        return parent.depth > 2 ? parent.place + u"/" + parent.name : parent.name;
    }

    // Deep enough for a private item: any node at depth 4 or more, an
    // expense node at depth 2 or 3, an income node at depth 3.
    static bool TakesChildren(const Node& parent) {
        return parent.depth >= 4 || (parent.kind == 0 && parent.depth >= 2) ||
               (parent.kind == 1 && parent.depth == 3);
    }

    dzCARGO& book_;
    std::unordered_map<std::u16string, Node> made_;
    std::vector<std::u16string> registered_;
    std::vector<std::u16string> refused_;
};

constexpr std::u16string_view kAccountNoticeTail =
    u"この口座は、あとで変更することができます。\n\n(参考)\n"
    u"環境設定ページの［口座の管理］で、口座名の編集や口座の「付け替え」ができます。\n"
    u"　※口座名の編集をするには、口座名をダブルクリックしてください。\n"
    u"　※口座の「付け替え」をするには、付け替えたい口座を付け替え先口座にドロップしてください。\n";

// The kind of account an account line's word names; any other word is the
// group of a savings account.
std::int32_t AccountKindOfWord(std::u16string_view word) {
    static constexpr std::array<std::pair<std::u16string_view, std::int32_t>, 4> kWords{
        {{u"現金口座", RecordKind::CashAccount},
         {u"電子口座", RecordKind::ElectronicMoneyAccount},
         {u"預金口座", RecordKind::BankAccount},
         {u"信販口座", RecordKind::CreditCardAccount}}};
    for (const auto& [text, kind] : kWords)
        if (text == word)
            return kind;
    return RecordKind::SavingsAccount;
}

// The accounts a text's lines make, in the order they make them: an account
// line's own account, and for an entry or fixed charge naming an account the
// book lacks, a bank account of the name (unless it names an item that is no
// account's), else "仮登録の口座".
class AccountPlan {
public:
    explicit AccountPlan(dzCARGO& book) : book_(book) {}

    // Whether the account line goes to "仮登録の口座"; the reason when the
    // account it names cannot be made.
    std::optional<std::u16string> TakeAccountLine(const TextLine& line, bool& toProvisional) {
        toProvisional = false;
        const std::u16string_view name = line.Field(1);
        if (Has(name))
            return std::nullopt;
        const std::u16string_view word = line.Field(0);
        const std::int32_t kind = AccountKindOfWord(word);
        const std::int32_t itemId = book_.Accounts().FindTransferItemId(name);
        if (kind != RecordKind::SavingsAccount && itemId < 0) {
            toProvisional = true;
            return NeedProvisional();
        }
        const std::u16string parent(word);
        const bool makes =
            kind != RecordKind::SavingsAccount
                ? book_.Accounts().CanCreateAccount(name, kind, 0, nullptr)
                : book_.Accounts().CanCreateAccount(name, kind, std::max(itemId, 0), &parent);
        if (!makes)
            return u"この口座は作成できません。口座の種類（" + parent +
                   u"）の下に口座を作成できる"
                   u"品名がありません。";
        made_.insert(AccountNameOf(name));
        return std::nullopt;
    }

    // Whether an entry or fixed charge naming the account goes to
    // "仮登録の口座"; the reason when even that cannot be made.
    std::optional<std::u16string> TakeLedgerLine(std::u16string_view name, bool& toProvisional) {
        toProvisional = false;
        if (Has(name))
            return std::nullopt;
        if (!name.empty() && book_.Accounts().FindTransferItemId(name) >= 0 &&
            book_.Accounts().CanCreateAccount(name, RecordKind::BankAccount, 0, nullptr)) {
            made_.insert(AccountNameOf(name));
            unregistered_.emplace_back(name);
            return std::nullopt;
        }
        toProvisional = true;
        return NeedProvisional();
    }

    void AddNotices(std::vector<std::u16string>& notices) const {
        if (!unregistered_.empty()) {
            std::u16string names;
            for (const std::u16string& name : unregistered_)
                names.append(names.empty() ? u"" : u"、").append(name);
            notices.push_back(names +
                              u" は、未登録口座です。\nこの名称の口座を新たに作成し、その口座に"
                              u"データを格納します。\n" +
                              std::u16string(kAccountNoticeTail));
        }
        if (provisional_)
            notices.push_back(
                u"口座を特定できないデータがありました。\n口座を特定できないデータは、"
                u"すべて「仮登録の口座」に格納します。\n" +
                std::u16string(kAccountNoticeTail));
    }

private:
    bool Has(std::u16string_view name) {
        std::u16string key = AccountNameOf(name);
        if (made_.count(key) != 0)
            return true;
        const auto [at, first] = inBook_.try_emplace(std::move(key), false);
        if (first)
            at->second = book_.Accounts().FindAccountByName(name) != nullptr;
        return at->second;
    }

    std::optional<std::u16string> NeedProvisional() {
        if (Has(kProvisionalAccount))
            return std::nullopt;
        if (!book_.Accounts().CanCreateAccount(kProvisionalAccount, RecordKind::BankAccount, 0,
                                               nullptr))
            return u"口座を特定できないデータがありましたが、「仮登録の口座」を作成できません。";
        provisional_ = true;
        made_.insert(AccountNameOf(kProvisionalAccount));
        return std::nullopt;
    }

    dzCARGO& book_;
    std::unordered_set<std::u16string> made_;
    std::unordered_map<std::u16string, bool> inBook_;
    std::vector<std::u16string> unregistered_;
    bool provisional_ = false;
};

// The item the book has for a ledger line's name: the node of the name,
// else an item (at item depth) of the name cut to 20 units; null for none.
TNode* FindLineItem(dzCARGO& book, std::u16string_view name) {
    if (TNode* node = book.ItemTree().FindByText(name))
        return node;
    TNode* node =
        book.ItemNames().FindItemByName(WideCopyLimited(name, BookShops::kNameLimit), false);
    return node != nullptr && node->depth >= 3 ? node : nullptr;
}

// Where a ledger line's item comes from: the book (a node above item depth
// makes no record, unless it is the balance-adjustment item), a private
// item line before it, else a provisional item.
ItemChoice ChooseItem(dzCARGO& book, const PrivateItemPlan& items, std::u16string_view name) {
    if (const TNode* node = FindLineItem(book, name))
        return node->depth >= 3 || node->id == BookAccounts::kBalanceAdjustItemId
                   ? ItemChoice::Found
                   : ItemChoice::Skipped;
    if (items.Makes(name) || items.Makes(WideCopyLimited(name, BookShops::kNameLimit)))
        return ItemChoice::Found;
    return ItemChoice::Provisional;
}

// The conversion rules the book cannot take: an item that neither the tree
// nor the text has, or no condition.
std::optional<std::u16string> RuleRefusal(const PrivateItemPlan& items, const TextLine& line) {
    if (!items.Known(line.Field(1)))
        return u"変換しようとする品名が存在しません。\n　品名：" + std::u16string(line.Field(1));
    if (line.Field(2).empty())
        return u"変換条件が指定されていないか空欄です。\n　該当行番号：" + Number(line.number) +
               u"行目";
    return std::nullopt;
}

// The plan of a whole-book text against a book: what each line does (kept
// in its CheckedLine, which the apply carries out), what the user is to
// hear of first, and the message refusing the file when a line cannot go
// into the book at all.
struct BookTextPlan {
    BookTextNotes notes;
    std::u16string refusal;
};

// Decides, line by line in the file's order, what each line does in the
// book: the lines the book cannot take are left out (a question names
// them), the item and account of each ledger line, the accounts and
// provisional items it makes (told).
BookTextPlan PlanChanges(dzCARGO& book, std::vector<CheckedLine>& checked) {
    PrivateItemPlan items(book);
    AccountPlan accounts(book);
    std::vector<std::u16string> rules;
    bool provisionalItems = false;
    BookTextPlan plan;
    for (CheckedLine& line : checked) {
        std::optional<std::u16string> refusal;
        switch (line.kind) {
        case LineKind::PrivateItem:
            line.leftOut = !items.Take(*line.line);
            break;
        case LineKind::Rule:
            if (std::optional<std::u16string> left = RuleRefusal(items, *line.line)) {
                rules.push_back(std::move(*left));
                line.leftOut = true;
            }
            break;
        case LineKind::Account:
            refusal = accounts.TakeAccountLine(*line.line, line.toProvisionalAccount);
            break;
        case LineKind::Entry:
        case LineKind::FixedCharge:
        case LineKind::Budget:
            line.item = ChooseItem(book, items, line.line->Field(2));
            if (line.item == ItemChoice::Skipped)
                break;
            provisionalItems = provisionalItems || line.item == ItemChoice::Provisional;
            if (line.kind != LineKind::Budget)
                refusal = accounts.TakeLedgerLine(line.line->Field(5), line.toProvisionalAccount);
            break;
        default:
            break;
        }
        if (refusal) {
            plan.refusal = LineFault(line.line->number, *refusal);
            return plan;
        }
    }
    items.AddQuestions(plan.notes.questions);
    if (!rules.empty())
        plan.notes.questions.push_back(
            u"インポートしようとしている品名変換リストは登録できません。\n\n(原因)\n" +
            NamedParts(rules, u"\n") + std::u16string(kGoOnQuestion));
    accounts.AddNotices(plan.notes.notices);
    if (provisionalItems)
        plan.notes.notices.push_back(
            u"登録されていない品名がありました。\n未登録の品名は、支出の部/"
            u"仮登録品名という費目に仮登録します。\n\n仮登録品名に登録した品名は集計されないため、"
            u"あとで品名を変更してください。\n");
    return plan;
}

// Asks the questions (false at the first No), then tells the notices.
bool AskAndTell(Prompts& prompts, const BookTextNotes& notes) {
    for (const std::u16string& question : notes.questions)
        if (!prompts.Ask(question, kMessageAskYesNo))
            return false;
    for (const std::u16string& notice : notes.notices)
        prompts.Tell(notice);
    return true;
}

// What stopped the apply of a plan: the line and the cause.
struct ApplyFault {
    int line = 0;
    std::u16string cause;
};
using ApplyOutcome = std::optional<ApplyFault>;

// Why a record of the line could not be made.
ApplyFault RecordNotMade(dzCARGO& book, int line) {
    if (!book.Records().CanTakeRecord())
        return {line, u"家計簿ファイルが一杯で、これ以上記録を追加できません。"};
    return {line, u"家計簿ファイルに記録を作成できませんでした。"};
}

// Carries out the plan of a whole-book text; asks nothing. The plan has
// decided each line's item, account and whether it goes in at all.
class BookTextReader {
public:
    explicit BookTextReader(dzCARGO& book) : book_(book) {}

    // The fault of the line whose record could not be made, if any.
    ApplyOutcome Read(const std::vector<CheckedLine>& lines, const JobReport& report = {}) {
        constexpr std::size_t kLinesPerStep = 4096;
        // A text of many records changes the book as a whole: told so, the
        // change notice and the sums start again from the records.
        constexpr std::size_t kRecordsOfAWholeChange = std::size_t{1} << 16;
        const std::size_t records = RecordsToMake(lines);
        if (records >= kRecordsOfAWholeChange)
            book_.Records().NoteEverythingChanged();
        book_.Records().ReserveForAdding(records);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].leftOut && !ReadLine(lines[i]))
                return fault_ ? fault_ : RecordNotMade(book_, lines[i].line->number);
            if (i % kLinesPerStep == kLinesPerStep - 1)
                ReportStep(report, static_cast<std::int64_t>(i + 1));
        }
        return std::nullopt;
    }

private:
    // The records the lines make, about: one for each ledger line and one
    // for each memo.
    static std::size_t RecordsToMake(const std::vector<CheckedLine>& lines) {
        std::size_t records = 0;
        for (const CheckedLine& line : lines) {
            const bool ledger = line.kind == LineKind::Entry || line.kind == LineKind::Budget ||
                                line.kind == LineKind::FixedCharge;
            if (ledger)
                records += line.line->Field(7).empty() ? 1 : 2;
        }
        return records;
    }

    bool ReadLine(const CheckedLine& line) {
        switch (line.kind) {
        case LineKind::Entry:
        case LineKind::Budget:
        case LineKind::FixedCharge:
            return ReadLedgerLine(line);
        case LineKind::PrivateItem:
            return ReadPrivateItem(*line.line);
        case LineKind::Shop:
            return ReadShop(*line.line);
        case LineKind::Rule:
            return ReadRule(*line.line);
        case LineKind::Account:
            return ReadAccount(line);
        default:
            return true;
        }
    }

    // The names a large text repeats on every line are looked up once (the
    // names are the lines' own fields, which outlive the reader).
    TNode* ItemOf(const CheckedLine& checked) {
        const std::u16string_view name = checked.line->Field(2);
        if (auto known = items_.find(name); known != items_.end())
            return known->second;
        TNode* item = FindLineItem(book_, name);
        if (item == nullptr && checked.item == ItemChoice::Provisional)
            item = book_.ItemNames().CreateProvisionalItem(
                WideCopyLimited(name, BookShops::kNameLimit), 0);
        if (item == nullptr && checked.item == ItemChoice::Found)
            fault_ =
                ApplyFault{checked.line->number, u"品名が見つかりません：" + std::u16string(name)};
        if (item != nullptr)
            items_.emplace(name, item);
        return item;
    }

    // The account the plan chose for the line: the one it names, or
    // "仮登録の口座"; made as a bank account when the book lacks it.
    M_TAG* AccountOf(const CheckedLine& checked) {
        const std::u16string_view name =
            checked.toProvisionalAccount ? kProvisionalAccount : checked.line->Field(5);
        if (auto known = accounts_.find(name); known != accounts_.end())
            return known->second;
        M_TAG* account = book_.Accounts().FindAccountByName(name);
        if (account == nullptr) {
            account =
                book_.Accounts().CreateAccount(name, RecordKind::BankAccount, 0, nullptr, nullptr);
            if (account == nullptr)
                return nullptr;
            book_.Accounts().BuildAccountLists();
        }
        accounts_.emplace(name, account);
        return account;
    }

    std::int32_t ShopIdOf(std::u16string_view name) {
        return NamedId(RecordKind::Shop, name, shops_);
    }

    // The shop or tag of the name, made when missing; 0 for none.
    std::int32_t NamedId(std::int32_t kind, std::u16string_view name,
                         std::unordered_map<std::u16string, std::int32_t>& known) {
        if (name.empty())
            return 0;
        const std::u16string key(name);
        if (auto found = known.find(key); found != known.end())
            return found->second;
        M_TAG* record = book_.Shops().CreateShopOrTag(kind, name);
        const std::int32_t id = record != nullptr ? record->id : 0;
        known.emplace(key, id);
        return id;
    }

    // A leading "//tag//" of the memo field names the entry's tag.
    std::int32_t TakeTag(std::u16string& memo) {
        if (memo.size() < 5 || memo.compare(0, 2, u"//") != 0)
            return 0;
        const std::size_t end = memo.find(u"//", 2);
        if (end == std::u16string::npos || end == 2)
            return 0;
        const std::int32_t tag = NamedId(RecordKind::Tag, memo.substr(2, end - 2), tags_);
        if (tag == 0)
            return 0;
        memo.erase(0, end + 2);
        return tag;
    }

    std::int32_t ReceiptSerialOf(const LedgerLine& ledger) {
        if (ledger.serial == 0)
            return 0;
        if (ledger.serial != lastSerial_ || !DateEqual(ledger.date, lastDate_)) {
            lastSerial_ = ledger.serial;
            lastDate_ = ledger.date;
            currentSerial_ = book_.Ledger().NextReceiptSerial();
        }
        return currentSerial_;
    }

    bool ReadLedgerLine(const CheckedLine& checked) {
        if (checked.item == ItemChoice::Skipped)
            return true;
        const TextLine& line = *checked.line;
        const LedgerLine& ledger = checked.ledger;
        TNode* item = ItemOf(checked);
        if (item == nullptr)
            return false;
        const bool adjustment = item->id == BookAccounts::kBalanceAdjustItemId;
        PackedDate date = ledger.date;
        if (checked.kind == LineKind::Budget)
            date = PackDate(DateYear(date), DateMonth(date), 0);
        std::unique_ptr<M_TAG> entry =
            book_.Ledger().PrepareEntry(item, ledger.amount, ledger.quantity, date);
        if (entry == nullptr)
            return false;
        DvData body = ReadEntryBody(entry.get()).value_or(DvData{});
        body.includedTax = ledger.tax;
        body.entryFlags = DvData::kByUser;
        if (ledger.imported) {
            body.statementWord = ledger.statementWord;
            body.entryFlags = DvData::kImported;
        }
        std::u16string memo;
        if (checked.kind == LineKind::Budget) {
            body.entryFlags = DvData::kBudget;
        } else {
            M_TAG* account = AccountOf(checked);
            if (account == nullptr)
                return false;
            body.accountId = account->id;
            body.shopId = ShopIdOf(line.Field(6));
            memo = std::u16string(line.Field(7));
            body.tagId = TakeTag(memo);
            if (adjustment) {
                date = (date & ~kDateTimeMask) | 1020u;
                body.receiptSerial = static_cast<std::int32_t>(ledger.serial);
            } else {
                body.receiptSerial = ReceiptSerialOf(ledger);
            }
        }
        if (checked.kind == LineKind::FixedCharge)
            return AddFixedCharge(std::move(entry), body, line, item);
        body.date = date;
        WriteEntryBody(*entry, body);
        entry->SetSortKey(AsSortKey(date));
        M_TAG* added = book_.AddRecord(std::move(entry));
        if (added == nullptr)
            return false;
        if (!memo.empty())
            book_.Ledger().SetEntryMemo(added, WideCopyLimited(memo, BookLedger::kEntryMemoLimit));
        item->AddUsage(static_cast<std::uint32_t>(body.entryFlags));
        return true;
    }

    bool AddFixedCharge(std::unique_ptr<M_TAG> entry, DvData body, const TextLine& line,
                        TNode* item) {
        body.itemId = item->id;
        body.entryFlags = DvData::kFixedCharge;
        body.statementWord = static_cast<std::int32_t>(body.date);
        const int shift = SmallNumber(line.Field(8));
        body.extra40[FixedCharge::kHolidayShiftAt - 40] =
            static_cast<std::uint8_t>(shift == 1 || shift == 2 ? shift : 0);
        body.extra40[FixedCharge::kActiveAt - 40] = SmallNumber(line.Field(9)) != 0 ? 1 : 0;
        body.extra40[FixedCharge::kAutomaticAt - 40] = SmallNumber(line.Field(10)) != 0 ? 1 : 0;
        body.extra40[FixedCharge::kAmountKindAt - 40] = body.quantity > 0 ? 1 : 0;
        WriteEntryBody(*entry, body);
        entry->SetKind(RecordKind::FixedCharge);
        entry->SetValue(item->id);
        entry->SetKey3(1);
        entry->SetSortKey(AsSortKey(body.date));
        if (book_.AddRecord(std::move(entry)) == nullptr)
            return false;
        item->AddUsage(DvData::kFixedCharge);
        return true;
    }

    // An item the plan took: under its parent, stored as a private item.
    bool ReadPrivateItem(const TextLine& line) {
        const std::u16string name(WideCopyLimited(line.Field(1), BookShops::kNameLimit));
        Tree& tree = book_.ItemTree();
        TNode* parent = tree.FindByText(line.Field(2));
        if (parent == nullptr) {
            fault_ = ApplyFault{line.number,
                                u"親品名が見つかりません：" + std::u16string(line.Field(2))};
            return false;
        }
        TNode* item = tree.AddNewChild(parent, name);
        return item != nullptr && book_.ItemNames().StoreItemRecord(item) != nullptr;
    }

    // A rule made as the list's last: its condition, its kind and the
    // directions its item takes (both for an account's own item, as the
    // line says), and the item marked as used by a rule.
    bool ReadRule(const TextLine& line) {
        TNode* item = book_.ItemTree().FindByText(line.Field(1));
        if (item == nullptr) {
            fault_ =
                ApplyFault{line.number, u"品名が見つかりません：" + std::u16string(line.Field(1))};
            return false;
        }
        ConversionRule rule;
        rule.isNumber = IsNumberRuleLine(line);
        rule.amount = rule.isNumber ? RuleNumber(line.Field(2)).value_or(0) : 0;
        rule.text = rule.isNumber ? std::u16string() : std::u16string(line.Field(2));
        constexpr int kTransferKind = 2;
        rule.mask = static_cast<std::uint16_t>(
            item->Kind() == kTransferKind ? SmallNumber(line.Field(4)) & ConversionRule::kBoth
                                          : item->Kind() + 1);
        rule.itemId = item->id;
        M_TAG* record =
            book_.CreateNamedRecord(line.Field(2), RecordKind::ConversionRule, item->id);
        if (record == nullptr)
            return false;
        WriteConversionRule(book_, record, rule);
        item->AddUsage(ConversionRule::kRuleUsage);
        return true;
    }

    bool ReadShop(const TextLine& line) {
        const std::u16string_view name = line.Field(1);
        const std::u16string_view group = line.Field(2);
        if (name == group)
            return book_.Shops().CreateShopOrTag(BookShops::kShopGroupKind, name) != nullptr;
        M_TAG* shop = book_.Shops().CreateShopOrTag(RecordKind::Shop, name);
        if (shop == nullptr)
            return false;
        if (group.empty())
            return true;
        M_TAG* groupRecord = book_.Shops().FindNamedRecord(group, RecordKind::Shop);
        const std::span<std::uint8_t> body = ReadRecordBody(shop);
        if (groupRecord == nullptr || body.size() < DvData::kSize || IsGroupRecord(body))
            return true;
        const std::span<std::uint8_t> groupBody = ReadRecordBody(groupRecord);
        if (!IsGroupRecord(groupBody))
            return true;
        PutI16(body, ShopRecord::kGroupNumberOffset, GroupNumberOf(groupBody));
        shop->MarkDirty();
        return true;
    }

    // The account the plan chose: "仮登録の口座", the one of the name, or a
    // new one of the line's kind.
    M_TAG* AccountOfLine(const CheckedLine& checked) {
        const TextLine& line = *checked.line;
        if (checked.toProvisionalAccount)
            return AccountOf(checked);
        const std::u16string name(line.Field(1));
        if (M_TAG* account = book_.Accounts().FindAccountByName(name))
            return account;
        const std::u16string_view word = line.Field(0);
        const std::int32_t kind = AccountKindOfWord(word);
        M_TAG* account = nullptr;
        if (kind == RecordKind::SavingsAccount) {
            const std::int32_t itemId = book_.Accounts().FindTransferItemId(name);
            const std::u16string parent(word);
            account = itemId > 0
                          ? book_.Accounts().CreateAccount(name, kind, itemId, nullptr, nullptr)
                          : book_.Accounts().CreateAccount(name, kind, 0, &parent, nullptr);
        } else {
            M_TAG* debit = kind == RecordKind::CreditCardAccount
                               ? book_.Accounts().FindAccountByName(line.Field(2))
                               : nullptr;
            account = book_.Accounts().CreateAccount(name, kind, 0, nullptr, debit);
        }
        if (account != nullptr)
            book_.Accounts().BuildAccountLists();
        return account;
    }

    bool ReadAccount(const CheckedLine& checked) {
        const TextLine& line = *checked.line;
        M_TAG* account = AccountOfLine(checked);
        if (account == nullptr)
            return false;
        std::u16string_view balance = line.Field(2);
        if (account->kind == RecordKind::CreditCardAccount &&
            AccountKindOfWord(line.Field(0)) == RecordKind::CreditCardAccount) {
            SetCardTerms(account, line);
            balance = line.Field(8);
        }
        book_.Accounts().SetInitialBalance(account, SmallNumber(balance));
        account->MarkDirty();
        return true;
    }

    void SetCardTerms(M_TAG* card, const TextLine& line) {
        std::optional<AccountBody> body = book_.Accounts().GetAccountBody(card->id);
        if (!body)
            return;
        auto number = [&](std::size_t i) { return SmallNumber(line.Field(i)); };
        M_TAG* debit = book_.Accounts().FindAccountByName(line.Field(2));
        body->link = debit != nullptr ? debit->id : 0;
        CardTerms terms;
        terms.paymentDay = number(3) & 0x1F;
        terms.paymentMonth = number(4) & 0x3;
        terms.holidayShift = number(5) & 0x3;
        terms.closingDay = number(6) & 0x1F;
        terms.flag = (number(7) & 1) != 0;
        body->cardTerms = terms.Pack();
        book_.Accounts().SetAccountBody(card, *body);
    }

    dzCARGO& book_;
    std::unordered_map<std::u16string_view, TNode*> items_;
    std::unordered_map<std::u16string_view, M_TAG*> accounts_;
    std::unordered_map<std::u16string, std::int32_t> shops_;
    std::unordered_map<std::u16string, std::int32_t> tags_;
    std::int64_t lastSerial_ = 0;
    PackedDate lastDate_ = 0;
    std::int32_t currentSerial_ = 0;
    // A fault the failing step named itself; else the record was not made.
    ApplyOutcome fault_;
};

// Saves the book; with someone waiting, the save tells its steps as it
// writes, and its flushes run beside the job until they are done, so the
// waiting window paints all through.
bool SaveTellingSteps(dzCARGO& book, const JobReport& report) {
    if (!report.step)
        return book.SaveBook(false);
    constexpr std::int64_t kSaveSteps = 1000;
    ReportStage(report, u"家計簿を保存しています…", kSaveSteps);
    return book.SaveBook(false, [&report](std::int64_t done, std::int64_t total) {
        ReportStep(report, total > 0 ? done * kSaveSteps / total : 0);
        return true;
    });
}

// The message of an apply that stopped: the book went back to its file.
std::u16string NothingTaken(const ApplyFault& fault) {
    std::u16string text(u"インポートを中止しました。何も取り込んでいません。"
                        u"家計簿はインポートの前のままです。\n\n　該当行番号：");
    text.append(Number(fault.line)).append(u"行目\n　").append(fault.cause);
    return text;
}

// Runs the work as one change of the book that asks nothing, then saves
// once; the message of a failure. The book is saved first, so that its file
// holds it as it was: when the work stops part-way, what it did is given
// up (told to no one, never saved) and the book is to be opened again from
// its file.
template <class Work>
std::u16string AsOneChange(dzCARGO& book, Work&& work, const JobReport& report = {}) {
    if (book.ReferenceMode())
        return std::u16string(kReadOnlyBook);
    if (book.HasUnsavedChanges() && !book.SaveBook(false))
        return u"インポートの前に家計簿を保存できませんでした。何も取り込んでいません。";
    ApplyOutcome fault;
    {
        const dzCARGO::ChangeScope scope(book);
        QuietPrompts quiet;
        const PromptsScope quietImport(book, quiet);
        fault = work();
        if (fault)
            book.GiveUpUnsavedChanges();
    }
    if (fault)
        return NothingTaken(*fault);
    if (!SaveTellingSteps(book, report))
        return u"インポートしたデータを保存できませんでした。家計簿ファイルは前回の保存のままです"
               u"。";
    return {};
}

std::u16string ReadFileLines(const std::u16string& path, TextLines& lines) {
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return SplitLines(bytes->View(), lines);
}

} // namespace

std::u16string CheckBookText(std::string_view bytes) {
    TextLines lines;
    if (std::u16string fault = SplitLines(bytes, lines); !fault.empty())
        return fault;
    std::vector<CheckedLine> checked;
    return CheckLines(nullptr, lines, checked);
}

std::u16string CheckBookTextFile(const std::u16string& path) {
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return CheckBookText(bytes->View());
}

struct BookTextImport::Lines {
    TextLines text;
    std::vector<CheckedLine> checked;
    std::optional<BookTextPlan> plan;
};

BookTextImport::BookTextImport() : lines_(std::make_unique<Lines>()) {}
BookTextImport::~BookTextImport() = default;

std::u16string BookTextImport::Read(const std::u16string& path) {
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return ReadBytes(bytes->View());
}

std::u16string BookTextImport::ReadBytes(std::string_view bytes) {
    lines_->checked.clear();
    lines_->plan.reset();
    return SplitLines(bytes, lines_->text);
}

std::u16string BookTextImport::Check(dzCARGO* book) {
    lines_->plan.reset();
    if (book != nullptr && book->ReferenceMode())
        return std::u16string(kReadOnlyBook);
    return CheckLines(book, lines_->text, lines_->checked);
}

std::u16string BookTextImport::Plan(dzCARGO& book) {
    lines_->plan = PlanChanges(book, lines_->checked);
    return lines_->plan->refusal;
}

BookTextNotes BookTextImport::Foresee(dzCARGO& book) {
    if (!lines_->plan)
        Plan(book);
    return lines_->plan->notes;
}

bool BookTextImport::AskFirst(dzCARGO& book, Prompts& prompts) {
    if (!lines_->plan)
        Plan(book);
    if (!lines_->plan->refusal.empty()) {
        prompts.Tell(lines_->plan->refusal);
        return false;
    }
    return AskAndTell(prompts, lines_->plan->notes);
}

std::optional<std::u16string> BookTextImport::NamedItemFile() const {
    const std::vector<TextLine>& lines = lines_->text.Lines();
    if (lines.size() < 2)
        return std::nullopt;
    const TextLine& second = lines[1];
    if (!Contains(second.Field(0), u"品名ファイル") || second.Field(1).empty())
        return std::nullopt;
    return std::u16string(second.Field(1));
}

namespace {

constexpr std::u16string_view kCashAccountWord = u"現金支払";

// What makes two entries the same for the question before an import: the
// day, item, amount, account and memo, the memo by the number of its text
// (0: none).
struct EntryKey {
    PackedDate day = 0;
    std::int32_t item = 0;
    std::int32_t amount = 0;
    std::int32_t account = 0;
    std::uint32_t memo = 0;
    bool operator==(const EntryKey&) const = default;
};

struct EntryKeyHash {
    std::size_t operator()(const EntryKey& key) const {
        std::uint64_t hash = 0;
        for (const std::uint32_t part :
             {std::uint32_t{key.day}, static_cast<std::uint32_t>(key.item),
              static_cast<std::uint32_t>(key.amount), static_cast<std::uint32_t>(key.account),
              key.memo})
            hash = (hash ^ part) * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(hash ^ (hash >> 32));
    }
};

// The entry keys of a book: an open-addressed table, as a million of them
// are made and asked for at once.
class EntryKeys {
public:
    explicit EntryKeys(std::size_t count) {
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        slots_.resize(size);
        used_.resize(size, 0);
    }
    void Insert(const EntryKey& key) {
        const std::size_t at = Find(key);
        slots_[at] = key;
        used_[at] = 1;
    }
    bool Contains(const EntryKey& key) const { return used_[Find(key)] != 0; }

private:
    // The slot holding the key, else the empty one where it would go.
    std::size_t Find(const EntryKey& key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = EntryKeyHash()(key) & mask;
        while (used_[at] != 0 && !(slots_[at] == key))
            at = (at + 1) & mask;
        return at;
    }
    std::vector<EntryKey> slots_;
    std::vector<std::uint8_t> used_;
};

PackedDate DayOf(PackedDate date) {
    return PackDate(DateYear(date), DateMonth(date), DateDay(date));
}

// The memo an entry line leaves in the book: without its leading "//tag//".
std::u16string_view MemoOfLine(std::u16string_view memo) {
    if (memo.size() >= 5 && memo.substr(0, 2) == u"//") {
        const std::size_t end = memo.find(u"//", 2);
        if (end != std::u16string_view::npos && end != 2)
            memo.remove_prefix(end + 2);
    }
    return memo;
}

constexpr std::int64_t kCountsPerStep = 4096;

// The ledger of a book as keys, one table for each kind of line a text
// adds: entries by day, item, amount, account and memo; budgets by month,
// item and amount; fixed charges by cycle, item, amount and account.
struct LedgerKeys {
    EntryKeys entries;
    EntryKeys budgets;
    EntryKeys fixedCharges;
};

// The kind of line a record of the book would be written as, if any.
std::optional<LineKind> LineKindOfRecord(const M_TAG& node) {
    if (node.IsFree())
        return std::nullopt;
    if (node.kind == RecordKind::FixedCharge)
        return LineKind::FixedCharge;
    if (!IsLedgerKind(node.kind))
        return std::nullopt;
    if (DateDay(static_cast<PackedDate>(node.sortKey)) == 0)
        return LineKind::Budget;
    return LineKind::Entry;
}

// The book's ledger read in one pass over the bodies side by side.
std::optional<LedgerKeys> LedgerOfBook(dzCARGO& book) {
    struct Found {
        LineKind kind;
        EntryKey key;
        std::int32_t memoId;
    };
    TagList& records = book.Records();
    std::vector<std::vector<Found>> parts(records.PartsForAPass());
    const bool read = records.ForEachBodyInParts(
        parts.size(), [&](std::size_t part, const M_TAG& node, std::span<const std::uint8_t> body) {
            const std::optional<LineKind> kind = LineKindOfRecord(node);
            if (!kind || body.size() < DvData::kSize)
                return;
            const DvData entry = DvData::FromBytes(body.first<DvData::kSize>());
            const auto date = static_cast<PackedDate>(node.sortKey);
            switch (*kind) {
            case LineKind::FixedCharge:
                parts[part].push_back({*kind,
                                       {DayOf(static_cast<PackedDate>(entry.statementWord)),
                                        entry.itemId, entry.amount, entry.accountId, 0},
                                       0});
                break;
            case LineKind::Budget:
                parts[part].push_back({*kind, {DayOf(date), entry.itemId, entry.amount, 0, 0}, 0});
                break;
            default:
                parts[part].push_back(
                    {*kind,
                     {DayOf(date), entry.itemId, entry.amount, entry.accountId, 0},
                     entry.memoId});
                break;
            }
        });
    if (!read)
        return std::nullopt;
    std::array<std::size_t, 3> sizes{};
    auto slot = [](LineKind kind) {
        return kind == LineKind::Entry ? 0 : kind == LineKind::Budget ? 1 : 2;
    };
    for (const std::vector<Found>& part : parts)
        for (const Found& found : part)
            ++sizes[slot(found.kind)];
    BookLedger& ledger = book.Ledger();
    ledger.ReadMemoTexts();
    LedgerKeys keys{EntryKeys(sizes[0]), EntryKeys(sizes[1]), EntryKeys(sizes[2])};
    for (const std::vector<Found>& part : parts)
        for (Found found : part) {
            if (found.kind != LineKind::Entry) {
                (found.kind == LineKind::Budget ? keys.budgets : keys.fixedCharges)
                    .Insert(found.key);
                continue;
            }
            found.key.memo = ledger.MemoTextNumber(found.memoId);
            keys.entries.Insert(found.key);
        }
    return keys;
}

// The names a text repeats on every line, each looked up once.
class NamesOfBook {
public:
    explicit NamesOfBook(dzCARGO& book) : book_(book) {}
    const TNode* Item(std::u16string_view name) {
        const auto [at, made] = items_.try_emplace(name, nullptr);
        if (made)
            at->second = book_.ItemTree().FindByText(name);
        return at->second;
    }
    const M_TAG* Account(std::u16string_view name) {
        const auto [at, made] = accounts_.try_emplace(name, nullptr);
        if (made)
            at->second = book_.Accounts().FindAccountByName(name);
        return at->second;
    }

private:
    dzCARGO& book_;
    std::unordered_map<std::u16string_view, const TNode*> items_;
    std::unordered_map<std::u16string_view, const M_TAG*> accounts_;
};

// The id of the account a line names, 0 for cash; nullopt when the book has
// no account of the name.
std::optional<std::int32_t> AccountIdOfLine(const TextLine& line, NamesOfBook& names) {
    const std::u16string_view name = line.Field(5);
    if (const M_TAG* account = names.Account(name))
        return account->id;
    if (name == kCashAccountWord)
        return 0;
    return std::nullopt;
}

bool BudgetInBook(const CheckedLine& line, NamesOfBook& names, const EntryKeys& inBook) {
    const TNode* item = names.Item(line.line->Field(2));
    const PackedDate month = PackDate(DateYear(line.ledger.date), DateMonth(line.ledger.date), 0);
    return item != nullptr && inBook.Contains({month, item->id, line.ledger.amount, 0, 0});
}

bool FixedChargeInBook(const CheckedLine& line, NamesOfBook& names, const EntryKeys& inBook) {
    const TNode* item = names.Item(line.line->Field(2));
    const std::optional<std::int32_t> account = AccountIdOfLine(*line.line, names);
    return item != nullptr && account &&
           inBook.Contains({DayOf(line.ledger.date), item->id, line.ledger.amount, *account, 0});
}

bool EntryInBook(dzCARGO& book, const CheckedLine& line, NamesOfBook& names,
                 const EntryKeys& inBook) {
    const TNode* item = names.Item(line.line->Field(2));
    const std::optional<std::int32_t> account = AccountIdOfLine(*line.line, names);
    if (item == nullptr || !account)
        return false;
    const std::optional<std::uint32_t> memo = book.Ledger().FindMemoText(
        WideCopyLimited(MemoOfLine(line.line->Field(7)), BookLedger::kEntryMemoLimit));
    if (!memo)
        return false; // no entry of the book has the memo
    return inBook.Contains(
        {DayOf(line.ledger.date), item->id, line.ledger.amount, *account, *memo});
}

} // namespace

std::optional<BookTextCounts> BookTextImport::Count(dzCARGO& book, const JobReport& report) const {
    const std::vector<CheckedLine>& lines = lines_->checked;
    ReportStage(report, u"家計簿と照らし合わせています…", static_cast<std::int64_t>(lines.size()));
    const bool anyLedger = std::any_of(lines.begin(), lines.end(), [](const CheckedLine& line) {
        return line.kind == LineKind::Entry || line.kind == LineKind::Budget ||
               line.kind == LineKind::FixedCharge;
    });
    std::optional<LedgerKeys> inBook;
    if (anyLedger && (!(inBook = LedgerOfBook(book)) || !ReportStep(report, 0)))
        return std::nullopt;
    NamesOfBook names(book);
    BookTextCounts counts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CheckedLine& line = lines[i];
        if (i % kCountsPerStep == 0 && !ReportStep(report, static_cast<std::int64_t>(i)))
            return std::nullopt;
        switch (line.kind) {
        case LineKind::Budget:
            ++counts.budgets;
            counts.budgetsInBook += BudgetInBook(line, names, inBook->budgets);
            break;
        case LineKind::FixedCharge:
            ++counts.fixedCharges;
            counts.fixedChargesInBook += FixedChargeInBook(line, names, inBook->fixedCharges);
            break;
        case LineKind::Entry:
            ++counts.entries;
            counts.entriesInBook += EntryInBook(book, line, names, inBook->entries);
            break;
        default:
            break;
        }
    }
    ReportStep(report, static_cast<std::int64_t>(lines.size()));
    return counts;
}

std::u16string BookTextImport::Apply(dzCARGO& book, const JobReport& report) {
    if (book.ReferenceMode())
        return std::u16string(kReadOnlyBook);
    if (!lines_->plan)
        Plan(book);
    if (!lines_->plan->refusal.empty())
        return lines_->plan->refusal;
    ReportStage(report, u"家計簿に取り込んでいます…",
                static_cast<std::int64_t>(lines_->checked.size()));
    ReportWriting(report);
    std::u16string outcome = AsOneChange(
        book,
        [&] {
            BookTextReader reader(book);
            ApplyOutcome read = reader.Read(lines_->checked, report);
            // The lists and the items' usage brought level before the save, so
            // that the states it stores are the final ones.
            book.Accounts().BuildAccountLists();
            book.Shops().BuildShopArray();
            book.Shops().BuildNamedArray(RecordKind::Tag);
            book.ItemTree().RecomputeUsage();
            return read;
        },
        report);
    return outcome;
}

std::u16string BookTextQuestion(const BookTextCounts& counts) {
    struct Kind {
        std::u16string_view name;
        std::int64_t count;
        std::int64_t inBook;
    };
    const std::array<Kind, 3> kinds{{{u"入出金", counts.entries, counts.entriesInBook},
                                     {u"予算", counts.budgets, counts.budgetsInBook},
                                     {u"固定費", counts.fixedCharges, counts.fixedChargesInBook}}};
    std::u16string text(u"このファイルを開いている家計簿に追加します。\n\n");
    bool anyInBook = false;
    for (const Kind& kind : kinds) {
        text.append(u"　").append(kind.name).append(u"：").append(Number(kind.count)).append(u"件");
        if (kind.count > 0)
            text.append(u"（うち既に家計簿にあるもの：")
                .append(Number(kind.inBook))
                .append(u"件）");
        text.append(u"\n");
        anyInBook = anyInBook || kind.inBook > 0;
    }
    if (anyInBook)
        text.append(
            u"\n既に家計簿にあるもの（入出金は日付・品名・金額・口座・メモ、予算は月・品名・"
            u"金額、固定費は周期・品名・金額・口座が同じもの）は、追加すると二重になります。"
            u"\n");
    text.append(u"\nインポートしますか？");
    return text;
}

std::u16string ImportBookTextBytes(dzCARGO& book, std::string_view bytes) {
    BookTextImport text;
    if (std::u16string fault = text.ReadBytes(bytes); !fault.empty())
        return fault;
    if (std::u16string fault = text.Check(&book); !fault.empty())
        return fault;
    if (std::u16string fault = text.Plan(book); !fault.empty())
        return fault;
    if (!text.AskFirst(book, book.GetPrompts()))
        return {};
    return text.Apply(book);
}

std::u16string ImportBookText(dzCARGO& book, const std::u16string& path) {
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return ImportBookTextBytes(book, bytes->View());
}

namespace {

constexpr std::u16string_view kNewBookStopped =
    u"インポートを中止しました。家計簿ファイルは作成していません。";

enum class ItemFileChoice { Named, Default, None, Declined };

// Loads the new book's tree: the file the text names, found as the book's
// own file would be (at its path, else by its name in the data folders);
// else, after the question, the default file (the master's copy beside the
// book unless the caller names one).
ItemFileChoice LoadNewBookItemFile(dzCARGO& created, const BookTextImport& text,
                                   const std::filesystem::path& book,
                                   const std::u16string& itemFilePath) {
    namespace fs = std::filesystem;
    if (const std::optional<std::u16string> named = text.NamedItemFile()) {
        if (created.LoadItemFile(*named) != CARGO::kNoItemFileLoaded)
            return ItemFileChoice::Named;
        if (!created.GetPrompts().Ask(u"バックアップファイルに指定されている品名ファイルが見つかり"
                                      u"ませんでした。\n\nデフォルトの品名ファイルを使用しますか？",
                                      kMessageStopYesNo))
            return ItemFileChoice::Declined;
    }
    std::error_code ec;
    const fs::path tree =
        itemFilePath.empty() ? book.parent_path() / u"dv品名ファイル.dvf" : fs::path(itemFilePath);
    if (!fs::exists(tree, ec))
        fs::copy_file(fs::path(platform::ResourceFolder()) / u"dv品名ファイル.msr", tree, ec);
    return created.ItemTree().Load(MString(tree.u16string()), false) ? ItemFileChoice::Default
                                                                     : ItemFileChoice::None;
}

} // namespace

std::u16string ImportIntoNewBook(const std::u16string& textPath, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath) {
    BookTextImport text;
    if (std::u16string fault = text.Read(textPath); !fault.empty())
        return fault;
    return ImportIntoNewBook(text, bookPath, itemFilePath);
}

std::u16string ImportIntoNewBook(BookTextImport& text, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath, const JobReport& report) {
    namespace fs = std::filesystem;
    // A text that does not split makes no book; its lines are checked
    // against the new book, which goes again when one fails.
    const fs::path book(bookPath);
    std::error_code ec;
    if (fs::exists(book, ec))
        return u"同じ名前の家計簿ファイルがあります。別の名前を指定してください。";
    if (const fs::path folder = book.parent_path();
        !folder.empty() && !fs::is_directory(folder, ec))
        return u"指定したフォルダが見つかりません。家計簿ファイルを作成できませんでした。\n\n"
               u"フォルダ：" +
               folder.u16string();
    ReportStage(report, u"家計簿を作成しています…", 1);
    ReportWriting(report);
    auto removeBook = [&] {
        std::error_code ignored;
        fs::remove(book, ignored);
    };
    {
        dzCARGO created;
        const ItemFileChoice items = LoadNewBookItemFile(created, text, book, itemFilePath);
        if (items == ItemFileChoice::Declined)
            return std::u16string(kNewBookStopped);
        if (items == ItemFileChoice::None)
            return u"品名ファイルを読み込めませんでした。";
        if (!created.CreateBook(MString(book.u16string()))) {
            removeBook();
            return u"家計簿ファイルを作成できませんでした。";
        }
        if (items == ItemFileChoice::Named)
            created.SetItemFilePath(created.ItemTree().Path().View());
        created.StoreItemFileIdentity();
        created.CloseWithoutBackup();
    }
    auto made = std::make_unique<dzCARGO>();
    // A book that opens only for reading (its making did not reach the disk
    // whole) would take the records and save nothing.
    if (made->Open(MString(book.u16string())) != 1 || !made->LoadBook() || made->ReferenceMode()) {
        made.reset();
        removeBook();
        return u"家計簿ファイルを作成できませんでした。";
    }
    // The view settings a new book stores at its close go in with the
    // import's save, which the close then need not repeat.
    made->SaveViewSettings(false);
    std::u16string fault = text.Check(made.get());
    if (fault.empty())
        fault = text.Plan(*made);
    if (fault.empty() && !text.AskFirst(*made, made->GetPrompts()))
        fault = kNewBookStopped;
    if (fault.empty())
        fault = text.Apply(*made, report);
    if (!fault.empty()) {
        // The half-made book goes without a save: its handle is closed and
        // its file and safety copy removed.
        const std::u16string safety = made->GetSafetyCopyPath();
        made.reset();
        removeBook();
        if (!safety.empty())
            fs::remove(fs::path(safety), ec);
        return fault;
    }
    // The text it was made from is the copy of its data: no dated backup.
    made->CloseWithoutBackup();
    return {};
}

std::u16string ImportPersonalItems(dzCARGO& book, const std::u16string& path,
                                   const ImportConfirm& confirm) {
    TextLines lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<CheckedLine> checked;
    PrivateItemPlan plan(book);
    for (const TextLine& line : lines) {
        if (line.Field(0) != u"個人品名")
            continue;
        CheckedLine one;
        if (std::u16string fault = CheckLine(&book, line, one); !fault.empty())
            return LineFault(line.number, fault);
        one.leftOut = !plan.Take(line);
        checked.push_back(one);
    }
    BookTextNotes notes;
    plan.AddQuestions(notes.questions);
    const ImportConfirm ask = confirm ? confirm : [&book](const std::u16string& question) {
        return book.GetPrompts().Ask(question, kMessageAskYesNo);
    };
    for (const std::u16string& question : notes.questions)
        if (!ask(question))
            return {};
    // The items' usage brought level before the save, as for a whole-book text.
    return AsOneChange(book, [&] {
        ApplyOutcome read = BookTextReader(book).Read(checked);
        book.ItemTree().RecomputeUsage();
        return read;
    });
}

namespace {

struct PlanLine {
    int line = 0;
    std::int32_t kind = 0;
    PackedDate start = 0;
    PackedDate end = 0;
    std::u16string subject;
    std::u16string memo;
};

std::u16string RestoredText(std::u16string_view text, std::size_t limit) {
    MString restored(text);
    restored.EncodeLineBreaks(false);
    return std::u16string(WideCopyLimited(restored.View(), limit));
}

PackedDate WithTime(PackedDate date, std::u16string_view time) {
    PackedDate timed = date;
    if (!time.empty() && time != u"0")
        ParseTimeText(timed, time);
    return timed;
}

std::u16string CheckPlan(const TextLine& line, PlanLine& plan) {
    const std::u16string_view word = line.Field(0);
    if (word == u"記念")
        plan.kind = RecordKind::Anniversary;
    else if (word == u"休日")
        plan.kind = RecordKind::PersonalHoliday;
    else if (word == u"予定")
        plan.kind = RecordKind::Plan;
    else {
        std::u16string text(u"種別不明のデータです。種別：");
        text += word;
        return text;
    }
    if (line.Count() < 6)
        return MissingField(u"件名");
    if (WideCopyLimited(line.Field(5), BookShops::kNameLimit).empty())
        return u"件名が空欄です。";
    const auto start = ParseDateText(line.Field(1), true);
    if (!start)
        return std::u16string(kBadDate);
    plan.start = WithTime(*start, line.Field(2));
    const auto end = ParseDateText(line.Field(3), true);
    plan.end = end ? WithTime(*end, line.Field(4)) : 0;
    plan.line = line.number;
    plan.subject = std::u16string(line.Field(5));
    plan.memo = RestoredText(line.Field(6), kPlanMemoUnits);
    return {};
}

// Whether the book holds an event of the plan's kind, start, end, subject
// and memo.
bool PlanInBook(dzCARGO& book, const PlanLine& plan) {
    for (M_TAG* event = book.Calendar().FindEvent(plan.start, plan.kind); event != nullptr;
         event = book.Calendar().FindEvent(plan.start, plan.kind, event)) {
        const std::span<std::uint8_t> body = ReadFullBody(event);
        if (body.empty() || EventDate(body) != plan.start || EventSecondWord(body) != plan.end ||
            EventName(body) != WideCopyLimited(plan.subject, BookShops::kNameLimit))
            continue;
        const std::int32_t memoId = EventMemoId(body);
        const std::u16string memo = memoId != 0 && book.Records().FindById(memoId) != nullptr
                                        ? book.GetString(memoId)
                                        : std::u16string();
        if (memo == plan.memo)
            return true;
    }
    return false;
}

// The question before lines go in of which `inBook` are there already; the
// kind of line and what happens to those the book holds.
std::u16string HeldLinesQuestion(std::u16string_view what, std::u16string_view kind,
                                 std::int64_t count, std::u16string_view unit, std::int64_t inBook,
                                 std::u16string_view held, std::u16string_view outcome) {
    std::u16string text(u"このファイルの");
    text.append(what).append(u"を開いている家計簿に取り込みます。\n\n　");
    text.append(kind).append(u"：").append(Number(count)).append(unit);
    text.append(u"（うち").append(held).append(u"：").append(Number(inBook)).append(unit);
    text.append(u"）\n\n").append(outcome).append(u"\n\nインポートしますか？");
    return text;
}

std::u16string PlansQuestion(std::int64_t plans, std::int64_t inBook) {
    return HeldLinesQuestion(u"予定・記念日", u"予定・記念日・休日", plans, u"件", inBook,
                             u"既に家計簿にあるもの",
                             u"既に家計簿にあるもの（種別・日時・件名・メモが同じもの）は、"
                             u"追加すると二重になります。");
}

// The question before diary days go in, naming the days whose diary the
// file's replaces.
std::u16string DiaryQuestion(std::int64_t days, const std::vector<PackedDate>& held) {
    std::vector<std::u16string> named;
    named.reserve(held.size());
    for (const PackedDate day : held)
        named.push_back(u"　日付：" + FormatDateRule(day));
    return HeldLinesQuestion(u"日記", u"日記", days, u"日", std::ssize(held), u"既に日記のある日",
                             u"次の日は、その日の日記をファイルの日記で書き換えます。\n" +
                                 NamedParts(named, u"\n", u"日"));
}

} // namespace

std::u16string ImportPlans(dzCARGO& book, const std::u16string& path,
                           const ImportConfirm& confirm) {
    TextLines lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<PlanLine> plans;
    for (const TextLine& line : lines) {
        if (line.number == 1 || line.Count() == 0 || line.Field(0) == u"予約")
            continue;
        PlanLine plan;
        if (std::u16string fault = CheckPlan(line, plan); !fault.empty())
            return LineFault(line.number, fault);
        plans.push_back(std::move(plan));
    }
    const auto inBook = std::count_if(plans.begin(), plans.end(),
                                      [&](const PlanLine& plan) { return PlanInBook(book, plan); });
    if (inBook > 0 && confirm && !confirm(PlansQuestion(std::ssize(plans), inBook)))
        return {};
    return AsOneChange(book, [&]() -> ApplyOutcome {
        for (const PlanLine& plan : plans) {
            M_TAG* event = book.Calendar().CreateEvent(plan.start, plan.subject, plan.kind,
                                                       plan.memo.empty() ? nullptr : &plan.memo);
            const std::span<std::uint8_t> body =
                event != nullptr ? ReadFullBody(event) : std::span<std::uint8_t>();
            if (body.empty())
                return RecordNotMade(book, plan.line);
            PutU32(body, EventBody::kSecondAt, plan.end);
            event->MarkDirty();
        }
        return std::nullopt;
    });
}

namespace {

struct DiaryLine {
    int line = 0;
    PackedDate date = 0;
    int weather = 0;
    std::u16string text;
};

std::u16string DiarySubject(const DiaryLine& diary) {
    std::u16string subject(WideCopyLimited(diary.text, BookShops::kNameLimit));
    if (const std::size_t cut = subject.find_first_of(u"\r\n"); cut != std::u16string::npos)
        subject.resize(cut);
    if (subject.empty())
        subject = FormatDate(diary.date, u"WL") + u"の日記";
    return subject;
}

} // namespace

std::u16string ImportDiary(dzCARGO& book, const std::u16string& path,
                           const ImportConfirm& confirm) {
    TextLines lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<DiaryLine> diaries;
    for (const TextLine& line : lines) {
        if (line.Field(0) != u"日記")
            continue;
        if (line.Count() < 4)
            return LineFault(line.number, MissingField(u"日記・メモ"));
        const auto date = ParseDateText(line.Field(1), true);
        if (!date)
            return LineFault(line.number, kBadDate);
        diaries.push_back({line.number, *date, WeatherCode(line.Field(2)),
                           RestoredText(line.Field(3), kDiaryUnits)});
    }
    // Days, not lines: two lines of one date fill one day.
    std::vector<PackedDate> days;
    for (const DiaryLine& diary : diaries)
        days.push_back(DayOf(diary.date));
    std::sort(days.begin(), days.end(), [](PackedDate a, PackedDate b) { return DateLess(a, b); });
    days.erase(std::unique(days.begin(), days.end(),
                           [](PackedDate a, PackedDate b) { return DateEqual(a, b); }),
               days.end());
    std::vector<PackedDate> held;
    std::copy_if(days.begin(), days.end(), std::back_inserter(held), [&](PackedDate day) {
        return book.Calendar().FindEvent(day, RecordKind::Diary) != nullptr;
    });
    if (!held.empty() && confirm && !confirm(DiaryQuestion(std::ssize(days), held)))
        return {};
    return AsOneChange(book, [&]() -> ApplyOutcome {
        for (const DiaryLine& diary : diaries) {
            const std::u16string subject = DiarySubject(diary);
            // A text the subject holds whole needs no memo beside it.
            const std::u16string memo = subject == diary.text ? std::u16string() : diary.text;
            M_TAG* event = book.Calendar().FindEvent(diary.date, RecordKind::Diary);
            if (event != nullptr)
                book.Calendar().SetEventText(event, &subject, &memo);
            else
                event = book.Calendar().CreateEvent(diary.date, subject, RecordKind::Diary, &memo);
            const std::span<std::uint8_t> body =
                event != nullptr ? ReadFullBody(event) : std::span<std::uint8_t>();
            if (body.empty())
                return RecordNotMade(book, diary.line);
            PutI32(body, EventBody::kSecondAt, diary.weather);
            event->MarkDirty();
        }
        return std::nullopt;
    });
}

} // namespace zl
