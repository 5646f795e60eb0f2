#include "store/book/TextImport.h"

#include "lib/ByteOrder.h"
#include "lib/Csv.h"
#include "lib/DateText.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "lib/Prompts.h"
#include "platform/Folders.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/EventBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "store/records/PromptsScope.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zl {

namespace {

constexpr double kAmountLimit = 2'000'000'000;
constexpr double kQuantityLimit = 200'000'000;
constexpr std::size_t kPlanMemoUnits = 100;
constexpr std::size_t kDiaryUnits = 1024;

// One line of a text as read: its number from 1 and its fields, held in
// one text.
class TextLine {
public:
    int number = 0;

    void Add(std::u16string_view field) {
        text_ += field;
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    std::size_t Count() const { return ends_.size(); }
    // The field, empty past the last.
    std::u16string_view Field(std::size_t i) const {
        if (i >= ends_.size())
            return {};
        const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::u16string_view(text_).substr(begin, ends_[i] - begin);
    }

private:
    std::u16string text_;
    std::vector<std::uint32_t> ends_;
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

// The lines of a text file's bytes, or the fault of the first line that
// cannot be read.
std::u16string SplitLines(std::string_view bytes, std::vector<TextLine>& lines) {
    lines.clear();
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return LineFault(1,
                         u"文字コードが UTF-16 ビッグエンディアンです。UTF-8 で保存してください。");
    ByteStream stream{std::string(bytes)};
    CWord reader(8000);
    int number = 0;
    while (reader.ReadLine(stream, kEncodingUtf8)) {
        ++number;
        TextLine line;
        line.number = number;
        for (int i = 0; i < reader.Count(); ++i) {
            const std::u16string_view field = reader.Field(i);
            if (field.find(u'\uFFFD') != std::u16string_view::npos)
                return LineFault(number,
                                 u"文字コードが正しくありません。UTF-8 のテキストではありません。");
            line.Add(field);
        }
        lines.push_back(std::move(line));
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

std::optional<std::string> ReadWholeFile(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    u"日付の書式が正しくありません。日付は '年/月/日' または '月/日/年' で、年は４桁の西暦です。";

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

struct CheckedLine {
    LineKind kind = LineKind::Header;
    const TextLine* line = nullptr;
    LedgerLine ledger;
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
        return line.Count() < 3 ? MissingField(line.Count() < 2 ? u"品名" : u"親品名")
                                : std::u16string();
    case LineKind::Shop:
        return line.Count() < 2 ? MissingField(u"店名") : std::u16string();
    case LineKind::Account:
        if (line.Count() < 2)
            return MissingField(u"口座名");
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

// Every line of a whole-book text checked; the fault of the first one
// that fails. The first line is the header.
std::u16string CheckLines(dzCARGO* book, const std::vector<TextLine>& lines,
                          std::vector<CheckedLine>& checked) {
    checked.clear();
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

// Puts the lines into the book; asks nothing.
class BookTextReader {
public:
    explicit BookTextReader(dzCARGO& book) : book_(book) {}

    // False when a record could not be made (the book is full).
    bool Read(const std::vector<CheckedLine>& lines) {
        for (const CheckedLine& line : lines)
            if (!ReadLine(line))
                return false;
        return true;
    }

private:
    bool ReadLine(const CheckedLine& line) {
        switch (line.kind) {
        case LineKind::Entry:
        case LineKind::Budget:
        case LineKind::FixedCharge:
            return ReadLedgerLine(line);
        case LineKind::PrivateItem:
            ReadPrivateItem(*line.line);
            return true;
        case LineKind::Shop:
            return ReadShop(*line.line);
        case LineKind::Account:
            return ReadAccount(*line.line);
        default:
            return true;
        }
    }

    // The names a large text repeats on every line are looked up once.
    TNode* ItemOf(std::u16string_view name) {
        const std::u16string key(name);
        if (auto known = items_.find(key); known != items_.end())
            return known->second;
        TNode* item = FindOrMakeItem(name);
        if (item != nullptr)
            items_.emplace(key, item);
        return item;
    }

    TNode* FindOrMakeItem(std::u16string_view name) {
        Tree& tree = book_.ItemTree();
        if (TNode* node = tree.FindByText(name))
            return node;
        const std::u16string cut(WideCopyLimited(name, BookShops::kNameLimit));
        if (TNode* node = book_.ItemNames().FindItemByName(cut, false);
            node != nullptr && node->depth >= 3)
            return node;
        return book_.ItemNames().CreateProvisionalItem(cut, 0);
    }

    M_TAG* AccountOf(std::u16string_view name) {
        const std::u16string key(name);
        if (auto known = accounts_.find(key); known != accounts_.end())
            return known->second;
        M_TAG* account = FindOrMakeAccount(name);
        if (account != nullptr && !name.empty())
            accounts_.emplace(key, account);
        return account;
    }

    M_TAG* FindOrMakeAccount(std::u16string_view name) {
        if (M_TAG* account = book_.Accounts().FindAccountByName(name))
            return account;
        if (!name.empty() && book_.Accounts().FindTransferItemId(name) >= 0) {
            M_TAG* made =
                book_.Accounts().CreateAccount(name, RecordKind::BankAccount, 0, nullptr, nullptr);
            if (made != nullptr) {
                book_.Accounts().BuildAccountLists();
                return made;
            }
        }
        constexpr std::u16string_view kProvisionalAccount = u"仮登録の口座";
        if (M_TAG* account = book_.Accounts().FindAccountByName(kProvisionalAccount))
            return account;
        M_TAG* made = book_.Accounts().CreateAccount(kProvisionalAccount, RecordKind::BankAccount,
                                                     0, nullptr, nullptr);
        if (made != nullptr)
            book_.Accounts().BuildAccountLists();
        return made;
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
        const TextLine& line = *checked.line;
        const LedgerLine& ledger = checked.ledger;
        TNode* item = ItemOf(line.Field(2));
        if (item == nullptr)
            return false;
        const bool adjustment = item->id == BookAccounts::kBalanceAdjustItemId;
        if (item->depth < 3 && !adjustment)
            return true;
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
            M_TAG* account = AccountOf(line.Field(5));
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

    void ReadPrivateItem(const TextLine& line) {
        const std::u16string name(WideCopyLimited(line.Field(1), BookShops::kNameLimit));
        Tree& tree = book_.ItemTree();
        if (name.empty() || tree.FindByText(name) != nullptr)
            return;
        TNode* parent = tree.FindByText(line.Field(2));
        if (parent == nullptr)
            return;
        const bool deepEnough = parent->depth >= 4 || (parent->Kind() == 0 && parent->depth >= 2) ||
                                (parent->Kind() == 1 && parent->depth == 3);
        if (!deepEnough)
            return;
        if (TNode* item = tree.AddNewChild(parent, name))
            book_.ItemNames().StoreItemRecord(item);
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

    bool ReadAccount(const TextLine& line) {
        static constexpr std::array<std::pair<std::u16string_view, std::int32_t>, 4> kWords{
            {{u"現金口座", RecordKind::CashAccount},
             {u"電子口座", RecordKind::ElectronicMoneyAccount},
             {u"預金口座", RecordKind::BankAccount},
             {u"信販口座", RecordKind::CreditCardAccount}}};
        const std::u16string_view word = line.Field(0);
        const std::u16string name(line.Field(1));
        std::int32_t kind = RecordKind::SavingsAccount;
        for (const auto& [text, k] : kWords)
            if (text == word)
                kind = k;
        M_TAG* account = book_.Accounts().FindAccountByName(name);
        if (account == nullptr) {
            const std::int32_t itemId = book_.Accounts().FindTransferItemId(name);
            if (kind == RecordKind::SavingsAccount && itemId > 0) {
                account = book_.Accounts().CreateAccount(name, kind, itemId, nullptr, nullptr);
            } else if (kind == RecordKind::SavingsAccount) {
                const std::u16string parent(word);
                account = book_.Accounts().CreateAccount(name, kind, 0, &parent, nullptr);
            } else if (itemId < 0) {
                account = AccountOf(u"");
            } else {
                M_TAG* debit = kind == RecordKind::CreditCardAccount
                                   ? book_.Accounts().FindAccountByName(line.Field(2))
                                   : nullptr;
                account = book_.Accounts().CreateAccount(name, kind, 0, nullptr, debit);
            }
            if (account == nullptr)
                return false;
            book_.Accounts().BuildAccountLists();
        }
        std::u16string_view balance = line.Field(2);
        if (account->kind == RecordKind::CreditCardAccount &&
            kind == RecordKind::CreditCardAccount) {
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
    std::unordered_map<std::u16string, TNode*> items_;
    std::unordered_map<std::u16string, M_TAG*> accounts_;
    std::unordered_map<std::u16string, std::int32_t> shops_;
    std::unordered_map<std::u16string, std::int32_t> tags_;
    std::int64_t lastSerial_ = 0;
    PackedDate lastDate_ = 0;
    std::int32_t currentSerial_ = 0;
};

// Runs the work as one change of the book that asks nothing, then saves
// once; the message of a failure.
template <class Work> std::u16string AsOneChange(dzCARGO& book, Work&& work) {
    if (book.ReferenceMode())
        return std::u16string(kReadOnlyBook);
    bool done = false;
    {
        const dzCARGO::ChangeScope scope(book);
        QuietPrompts quiet;
        const PromptsScope quietImport(book, quiet);
        done = work();
    }
    if (!done)
        return u"記録を追加できませんでした（家計簿ファイルが一杯です）。インポートを中断しました"
               u"。";
    if (!book.SaveBook(false))
        return u"インポートしたデータを保存できませんでした。家計簿ファイルは前回の保存のままです"
               u"。";
    return {};
}

std::u16string ReadFileLines(const std::u16string& path, std::vector<TextLine>& lines) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return SplitLines(*bytes, lines);
}

} // namespace

std::u16string CheckBookText(std::string_view bytes) {
    std::vector<TextLine> lines;
    if (std::u16string fault = SplitLines(bytes, lines); !fault.empty())
        return fault;
    std::vector<CheckedLine> checked;
    return CheckLines(nullptr, lines, checked);
}

std::u16string CheckBookTextFile(const std::u16string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return CheckBookText(*bytes);
}

namespace {

// The split lines of a whole-book text checked against the book and, when
// they all read, put into it.
std::u16string ImportLines(dzCARGO& book, const std::vector<TextLine>& lines) {
    if (book.ReferenceMode())
        return std::u16string(kReadOnlyBook);
    std::vector<CheckedLine> checked;
    if (std::u16string fault = CheckLines(&book, lines, checked); !fault.empty())
        return fault;
    std::u16string outcome = AsOneChange(book, [&] {
        BookTextReader reader(book);
        return reader.Read(checked);
    });
    book.Accounts().BuildAccountLists();
    book.Shops().BuildShopArray();
    book.Shops().BuildNamedArray(RecordKind::Tag);
    book.ItemTree().RecomputeUsage();
    return outcome;
}

} // namespace

std::u16string ImportBookTextBytes(dzCARGO& book, std::string_view bytes) {
    std::vector<TextLine> lines;
    if (std::u16string fault = SplitLines(bytes, lines); !fault.empty())
        return fault;
    return ImportLines(book, lines);
}

std::u16string ImportBookText(dzCARGO& book, const std::u16string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return ImportBookTextBytes(book, *bytes);
}

std::u16string ImportIntoNewBook(const std::u16string& textPath, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath) {
    namespace fs = std::filesystem;
    const std::optional<std::string> bytes = ReadWholeFile(textPath);
    if (!bytes)
        return std::u16string(kCannotOpen);
    // A text that does not split makes no book; its lines are checked
    // against the new book, which goes again when one fails.
    std::vector<TextLine> lines;
    if (std::u16string fault = SplitLines(*bytes, lines); !fault.empty())
        return fault;
    const fs::path book(bookPath);
    std::error_code ec;
    if (fs::exists(book, ec))
        return u"同じ名前の家計簿ファイルがあります。別の名前を指定してください。";
    const fs::path tree =
        itemFilePath.empty() ? book.parent_path() / u"dv品名ファイル.dvf" : fs::path(itemFilePath);
    if (!fs::exists(tree, ec))
        fs::copy_file(fs::path(platform::ResourceFolder()) / u"dv品名ファイル.msr", tree, ec);
    auto removeBook = [&] {
        std::error_code ignored;
        fs::remove(book, ignored);
    };
    {
        dzCARGO created;
        if (!created.ItemTree().Load(MString(tree.u16string()), false))
            return u"品名ファイルを読み込めませんでした。";
        if (!created.CreateBook(MString(book.u16string()))) {
            removeBook();
            return u"家計簿ファイルを作成できませんでした。";
        }
        created.StoreItemFileIdentity();
        created.Close();
    }
    auto made = std::make_unique<dzCARGO>();
    // A book that opens only for reading (its making did not reach the disk
    // whole) would take the records and save nothing.
    if (made->Open(MString(book.u16string())) != 1 || !made->LoadBook() || made->ReferenceMode()) {
        made.reset();
        removeBook();
        return u"家計簿ファイルを作成できませんでした。";
    }
    std::u16string fault = ImportLines(*made, lines);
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
    made->Close();
    return {};
}

std::u16string ImportPersonalItems(dzCARGO& book, const std::u16string& path) {
    std::vector<TextLine> lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<CheckedLine> checked;
    for (const TextLine& line : lines) {
        if (line.Field(0) != u"個人品名")
            continue;
        CheckedLine one;
        if (std::u16string fault = CheckLine(&book, line, one); !fault.empty())
            return LineFault(line.number, fault);
        checked.push_back(one);
    }
    std::u16string outcome = AsOneChange(book, [&] { return BookTextReader(book).Read(checked); });
    book.ItemTree().RecomputeUsage();
    return outcome;
}

namespace {

struct PlanLine {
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
    const auto start = ParseDateText(line.Field(1), true);
    if (!start)
        return std::u16string(kBadDate);
    plan.start = WithTime(*start, line.Field(2));
    const auto end = ParseDateText(line.Field(3), true);
    plan.end = end ? WithTime(*end, line.Field(4)) : 0;
    plan.subject = std::u16string(line.Field(5));
    plan.memo = RestoredText(line.Field(6), kPlanMemoUnits);
    return {};
}

} // namespace

std::u16string ImportPlans(dzCARGO& book, const std::u16string& path) {
    std::vector<TextLine> lines;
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
    return AsOneChange(book, [&] {
        for (const PlanLine& plan : plans) {
            M_TAG* event = book.Calendar().CreateEvent(plan.start, plan.subject, plan.kind,
                                                       plan.memo.empty() ? nullptr : &plan.memo);
            if (event == nullptr)
                return false;
            const std::span<std::uint8_t> body = ReadFullBody(event);
            if (body.empty())
                return false;
            PutU32(body, EventBody::kSecondAt, plan.end);
            event->MarkDirty();
        }
        return true;
    });
}

namespace {

struct DiaryLine {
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

std::u16string ImportDiary(dzCARGO& book, const std::u16string& path) {
    std::vector<TextLine> lines;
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
        diaries.push_back(
            {*date, WeatherCode(line.Field(2)), RestoredText(line.Field(3), kDiaryUnits)});
    }
    return AsOneChange(book, [&] {
        for (const DiaryLine& diary : diaries) {
            const std::u16string subject = DiarySubject(diary);
            // A text the subject holds whole needs no memo beside it.
            const std::u16string memo = subject == diary.text ? std::u16string() : diary.text;
            M_TAG* event = book.Calendar().FindEvent(diary.date, RecordKind::Diary);
            if (event != nullptr)
                book.Calendar().SetEventText(event, &subject, &memo);
            else
                event = book.Calendar().CreateEvent(diary.date, subject, RecordKind::Diary, &memo);
            if (event == nullptr)
                return false;
            const std::span<std::uint8_t> body = ReadFullBody(event);
            if (body.empty())
                return false;
            PutI32(body, EventBody::kSecondAt, diary.weather);
            event->MarkDirty();
        }
        return true;
    });
}

} // namespace zl
