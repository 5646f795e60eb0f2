/*
 * Writes the book, or only its personal items, plans or diary, as tab-separated UTF-8 text with a
 * leading byte order mark and CR LF line ends, and saves it through a temporary file. BookText
 * writes a header line, the item file, personal items, accounts, shops and conversion rules, and
 * then walks the ledger once. That walk sorts fixed charges, budgets and entries into separate
 * line sets, which are joined in that order with the later sets' marks dropped. Progress and
 * stopping go through the JobReport. A stop during the walk yields no text and writes no file. The
 * write functions return an empty string on success, or the failure message.
 */
#include "store/book/TextExport.h"

#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/MString.h"
#include "lib/TextEncoding.h"
#include "store/book/BookShops.h"
#include "store/book/ListTbl.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/ConversionRuleBody.h"
#include "store/format/EventBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <utility>

namespace zl {

namespace {

// Every TextLines starts with this mark. Append strips it by its size.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lookup table for WeatherWord and WeatherCode. An unlisted code gives an empty word, and an
// unlisted word gives 0.
constexpr std::array<std::pair<int, std::u16string_view>, 7> kWeather{{{1, u"快晴"},
                                                                       {2, u"晴れ"},
                                                                       {4, u"曇り"},
                                                                       {7, u"地ふぶき"},
                                                                       {10, u"雨"},
                                                                       {11, u"みぞれ"},
                                                                       {12, u"雪"}}};

// A field as the reader takes it back. The reader takes a field that
// begins with a double quote for a quoted one, so such a field is written
// quoted, its double quotes doubled; any other as it stands.
void AppendField(std::string& bytes, std::u16string_view field) {
    // Example: the field `"a` is written as `"""a"`. The opening quote is doubled and the whole
    // field is wrapped in quotes.
    if (!field.starts_with(u'"')) {
        bytes += ToUtf8(field);
        return;
    }
    std::u16string quoted(u"\"");
    for (const char16_t unit : field) {
        quoted += unit;
        if (unit == u'"')
            quoted += unit;
    }
    quoted += u'"';
    bytes += ToUtf8(quoted);
}

// Collects the lines of one text.
class TextLines {
public:
    TextLines() { bytes_ = kByteOrderMark; }
    // A line of fields joined by tabs.
    void Add(std::initializer_list<std::u16string_view> fields) { AddLine(fields); }
    void AddFields(const std::vector<std::u16string>& fields) { AddLine(fields); }
    // Moves the bytes out, so each set is taken once.
    std::string Take() { return std::move(bytes_); }

private:
    // Tabs go only between fields, and every line ends in CR LF. Fields are not cleaned here; free
    // texts pass through FieldText first.
    template <class Fields> void AddLine(const Fields& fields) {
        bool first = true;
        for (std::u16string_view field : fields) {
            if (!first)
                bytes_ += '\t';
            first = false;
            AppendField(bytes_, field);
        }
        bytes_ += "\r\n";
    }

    std::string bytes_;
};

std::u16string Number(std::int64_t value) {
    // ASCII digits widened unit by unit. A negative value keeps its minus sign.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A text that must stay inside one field: tabs become spaces and line
// breaks the two-unit marker the readers turn back into CR LF.
std::u16string FieldText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'\t') {
            out += u' ';
        } else if (unit == u'\r' || unit == u'\n' || unit == u'\u2029') {
            // CR LF counts as one break. Example: "a\r\nb" becomes a, two backslashes, b. A lone
            // CR, a lone LF or U+2029 also gives one marker.
            if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"\\\\";
        } else {
            out += unit;
        }
    }
    return out;
}

std::u16string ItemName(dzCARGO& book, std::int32_t itemId, std::u16string_view missing) {
    const TNode* item = book.ItemTree().FindById(itemId);
    // Returns `missing` when no node has the id.
    return item != nullptr ? std::u16string(item->Text().View()) : std::u16string(missing);
}

std::u16string ShopName(dzCARGO& book, std::int32_t shopId) {
    // Both id 0 and an id naming no shop give an empty name.
    return shopId == 0 ? std::u16string()
                       : book.Shops().GetShopOrTagText(shopId, RecordKind::Shop).value_or(u"");
}

bool IsExportedPrivateItem(const TNode* item, std::int32_t provisionalParent) {
    // Excludes nodes without a parent, protected nodes, and items filed under the provisional
    // parent.
    return item != nullptr && item->Parent() != nullptr &&
           (item->flagsA & NodeFlagA::kProtected) == 0 && item->Parent()->id != provisionalParent;
}

void AddPersonalItems(dzCARGO& book, TextLines& lines) {
    for (M_TAG* record = book.Records().FindFirstOfKind(RecordKind::PrivateItem); record != nullptr;
         record = book.Records().FindNextOfKind(RecordKind::PrivateItem, record)) {
        // The record's value is the item id. The line carries the item's name and its parent's
        // name.
        const TNode* item = book.ItemTree().FindById(record->value);
        if (IsExportedPrivateItem(item, BookItemNames::kProvisionalParentId))
            lines.Add({u"個人品名", item->Text().View(), item->Parent()->Text().View()});
    }
}

std::optional<AccountBody> AccountOf(M_TAG* account) {
    const std::span<std::uint8_t> body = ReadRecordBody(account);
    // A body shorter than an AccountBody makes every pass below skip that account.
    if (body.size() < AccountBody::kSize)
        return std::nullopt;
    return AccountBody::FromBytes(body);
}

void AddAccounts(dzCARGO& book, TextLines& lines) {
    const std::vector<M_TAG*>& accounts = book.Accounts().Accounts();
    // Plain accounts first, so that a card's paying account is known when
    // the card is read back.
    for (M_TAG* account : accounts) {
        const auto body = AccountOf(account);
        if (!body || account->kind > RecordKind::BankAccount)
            continue;
        const std::u16string_view word =
            account->kind == RecordKind::CashAccount ? u"現金口座" : u"預金口座";
        lines.Add({word, body->name, Number(body->initialBalance)});
    }
    for (M_TAG* account : accounts) {
        const auto body = AccountOf(account);
        if (!body || account->kind != RecordKind::CreditCardAccount)
            continue;
        const CardTerms terms = CardTerms::Unpack(body->cardTerms);
        // A link of 0, or a link naming no account, writes the unknown-debit placeholder as the
        // paying account.
        M_TAG* debit = body->link != 0 ? book.Accounts().FindAccount(body->link) : nullptr;
        const std::u16string debitName = debit != nullptr
                                             ? book.Accounts().GetAccountName(debit->id)
                                             : std::u16string(u"引落口座不明");
        // Card fields in order: name, paying account, payment day, payment month, holiday shift,
        // closing day, flag as 1 or 0, initial balance.
        lines.Add({u"信販口座", body->name, debitName, Number(terms.paymentDay),
                   Number(terms.paymentMonth), Number(terms.holidayShift), Number(terms.closingDay),
                   Number(terms.flag ? 1 : 0), Number(body->initialBalance)});
    }
    for (M_TAG* account : accounts) {
        const auto body = AccountOf(account);
        if (!body || account->kind < RecordKind::SavingsAccount)
            continue;
        const TNode* item = book.ItemTree().FindById(body->itemId);
        // The group is the item's depth-4 ancestor. When there is none, or it is the item itself,
        // the accounts root name is written instead.
        const TNode* group = item != nullptr ? item->Ancestor(4) : nullptr;
        const std::u16string groupName = group != nullptr && group != item
                                             ? std::u16string(group->Text().View())
                                             : std::u16string(BookAccounts::kAccountsRootName);
        lines.Add({groupName, body->name, Number(body->initialBalance)});
    }
}

void AddShops(dzCARGO& book, TextLines& lines) {
    const std::vector<M_TAG*>& shops = book.Shops().BuildNamedArray(RecordKind::Shop);
    std::vector<std::pair<M_TAG*, ShopRecord>> read;
    for (M_TAG* shop : shops)
        read.emplace_back(shop, ShopRecord::FromBytes(ReadRecordBody(shop)));
    // Linear search for the first group record with this number. For a group line this is its own
    // name unless an earlier group shares the number.
    auto groupName = [&](std::int16_t number) -> std::u16string {
        for (const auto& [record, body] : read)
            if (body.isGroup && body.group == number)
                return body.name;
        return {};
    };
    // All group lines come before any plain shop.
    for (const auto& [record, body] : read)
        if (body.isGroup)
            lines.Add({u"お店", body.name, groupName(body.group)});
    for (const auto& [record, body] : read) {
        if (body.isGroup)
            continue;
        const std::u16string group = body.group != 0 ? groupName(body.group) : std::u16string();
        // A shop whose group number is 0, or names no group, is written without a group field.
        if (group.empty())
            lines.Add({u"お店", body.name});
        else
            lines.Add({u"お店", body.name, group});
    }
}

// One line per conversion rule whose item exists, in the order the rules
// apply.
void AddConversionRules(dzCARGO& book, TextLines& lines) {
    ListTbl& list = book.Shops().ConversionRuleList();
    // The list is refilled after the reference is taken, so Count() is read from the rebuilt list.
    // Its indices run from 1.
    book.Shops().BuildConversionRuleList();
    for (int i = 1; i <= list.Count(); ++i) {
        const std::optional<ConversionRule> rule = ReadConversionRule(list.Get(i));
        const TNode* item = rule ? book.ItemTree().FindById(rule->itemId) : nullptr;
        if (item == nullptr)
            continue;
        // A number rule writes its amount and "1". A text rule writes its field-safe text and "0".
        // The mask follows in both cases.
        lines.Add({u"品名変換", item->Text().View(),
                   rule->isNumber ? Number(rule->amount) : FieldText(rule->text),
                   rule->isNumber ? u"1" : u"0", Number(rule->mask)});
    }
}

std::u16string AmountField(const DvData& body) {
    // Example: amount 1000, included tax 74 and an imported entry with statement word 5 give
    // "1000[74](5)".
    std::u16string field = Number(body.amount);
    if (body.includedTax != 0)
        field.append(u"[").append(Number(body.includedTax)).append(u"]");
    if (body.entryFlags == DvData::kImported)
        field.append(u"(").append(Number(body.statementWord)).append(u")");
    return field;
}

void AddFixedCharge(dzCARGO& book, M_TAG* record, TextLines& lines) {
    const std::span<std::uint8_t> bytes = ReadFullBody(record);
    // Bodies shorter than DvData are skipped. The statement word carries the charge's date rule.
    if (bytes.size() < DvData::kSize)
        return;
    const DvData body = DvData::FromBytes(bytes.first<DvData::kSize>());
    const std::u16string account = body.accountId != 0
                                       ? book.Accounts().GetAccountName(body.accountId)
                                       : std::u16string(u"口座不明");
    // The empty field fills the memo column. Holiday shift, active and automatic flags then
    // follow, read as raw bytes at their fixed offsets.
    lines.Add({u"固定費", FormatDateRule(static_cast<PackedDate>(body.statementWord)),
               ItemName(book, body.itemId, u"品名不明"), Number(body.amount), Number(body.quantity),
               account, ShopName(book, body.shopId), u"",
               Number(bytes[FixedCharge::kHolidayShiftAt]), Number(bytes[FixedCharge::kActiveAt]),
               Number(bytes[FixedCharge::kAutomaticAt])});
}

void AddEntry(dzCARGO& book, M_TAG* record, const DvData& body, TextLines& lines) {
    std::vector<std::u16string> fields;
    fields.reserve(8);
    fields.push_back(Number(body.receiptSerial));
    fields.push_back(FormatDate(static_cast<PackedDate>(record->sortKey), u"/L"));
    fields.push_back(book.ItemNames().GetEntryItemName(ReadFullBody(record)));
    fields.push_back(AmountField(body));
    fields.push_back(Number(body.quantity));
    fields.push_back(body.accountId != 0 ? book.Accounts().GetAccountName(body.accountId)
                                         : std::u16string(u"現金支払"));
    std::u16string memo;
    // Example: tag text x and memo y give the memo "//x//y".
    if (body.tagId != 0)
        if (auto tag = book.Shops().GetShopOrTagText(body.tagId, RecordKind::Tag))
            memo.append(u"//").append(*tag).append(u"//");
    if (body.memoId != 0)
        memo += FieldText(book.GetString(body.memoId));
    // The shop column is written, even when empty, whenever a memo follows, so the memo stays in
    // its column. Trailing empty columns are left off.
    if (body.shopId != 0 || !memo.empty())
        fields.push_back(ShopName(book, body.shopId));
    if (!memo.empty())
        fields.push_back(std::move(memo));
    lines.AddFields(fields);
}

// False when the one waiting asked to stop.
bool AddLedger(dzCARGO& book, TextLines& fixed, TextLines& budgets, TextLines& entries,
               const JobReport& report) {
    constexpr std::int64_t kRecordsPerStep = 4096;
    std::int64_t seen = 0;
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        // The check runs before the increment, so reports fall on records 0, 4096, 8192 and so on,
        // with counts 1, 4097 and so on. A refused step stops the walk.
        if (seen++ % kRecordsPerStep == 0 && !ReportStep(report, seen))
            return false;
        if (node->IsFree())
            continue;
        // Fixed charges are taken before the ledger-kind test.
        if (node->kind == RecordKind::FixedCharge) {
            AddFixedCharge(book, node, fixed);
            continue;
        }
        if (!IsLedgerKind(node->kind))
            continue;
        const PackedDate date = static_cast<PackedDate>(node->sortKey);
        const std::optional<DvData> body = ReadEntryBody(node);
        if (!body)
            continue;
        // Day 0 marks a budget record. Dated entries are written only from year 1753 on. Anything
        // else is dropped.
        if (DateDay(date) == 0) {
            budgets.Add({u"予算", FormatDate(date, u"/L"), ItemName(book, body->itemId, u"*"),
                         Number(body->amount), Number(body->quantity)});
        } else if (DateYear(date) >= 1753) {
            AddEntry(book, node, *body, entries);
        }
    }
    return true;
}

// Appends the lines of `more` (without their mark) to `text`.
void Append(std::string& text, TextLines& more) {
    const std::string bytes = more.Take();
    // Skips the mark at the start of `more`.
    text.append(bytes, kByteOrderMark.size());
}

std::u16string EventMemo(dzCARGO& book, M_TAG* event, std::span<std::uint8_t> body) {
    const std::int32_t memoId = EventMemoId(body);
    if (memoId == 0)
        return {};
    // An unknown memo id is cleared in the record and the record is marked dirty, so exporting can
    // change the book.
    if (book.Records().FindById(memoId) == nullptr) {
        // A memo id that names no string: the record forgets it.
        PutI32(body, EventBody::kMemoAt, 0);
        event->MarkDirty();
        return {};
    }
    return book.GetString(memoId);
}

std::u16string_view PlanWord(std::int32_t kind) {
    switch (kind) {
    case RecordKind::Anniversary:
        return u"記念";
    case RecordKind::PersonalHoliday:
        return u"休日";
    case RecordKind::Plan:
        return u"予定";
    default:
        // Every other kind in the plans range is written as a reservation.
        return u"予約";
    }
}

template <class Visit> void ForEachEvent(dzCARGO& book, Visit&& visit) {
    // Walks from the event marker to the tail, skipping free records, non-event kinds and empty
    // bodies.
    for (M_TAG* node = book.Calendar().GetEventMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        if (node->IsFree() || !IsEventKind(node->kind))
            continue;
        const std::span<std::uint8_t> body = ReadFullBody(node);
        if (!body.empty())
            visit(node, body);
    }
}

} // namespace

std::u16string_view WeatherWord(int code) {
    for (const auto& [number, word] : kWeather)
        if (number == code)
            return word;
    return {};
}

int WeatherCode(std::u16string_view word) {
    for (const auto& [number, text] : kWeather)
        if (text == word)
            return number;
    return 0;
}

std::string BookText(dzCARGO& book) {
    // Without a report, a stop would give an empty string.
    return BookText(book, JobReport()).value_or(std::string());
}

std::optional<std::string> BookText(dzCARGO& book, const JobReport& report) {
    // The stage total is the record slot count, matching the walk's record count.
    ReportStage(report, u"家計簿データを書き出しています…", book.Records().SlotCount());
    TextLines head;
    head.Add({u"区分", u"日付", u"品名", u"金額", u"数量", u"口座", u"お店", u"メモ"});
    // The item file line appears only when a path exists and is not empty.
    if (const auto itemFile = book.GetItemFilePath(); itemFile && !itemFile->empty())
        head.Add({u"品名ファイル", *itemFile});
    AddPersonalItems(book, head);
    AddAccounts(book, head);
    AddShops(book, head);
    AddConversionRules(book, head);
    // Separate sets keep all fixed charges before all budgets before all entries, whatever their
    // ledger order.
    TextLines fixed, budgets, entries;
    if (!AddLedger(book, fixed, budgets, entries, report))
        return std::nullopt;
    std::string text = head.Take();
    Append(text, fixed);
    Append(text, budgets);
    Append(text, entries);
    return text;
}

std::string PersonalItemsText(dzCARGO& book) {
    // Unlike the plans and diary texts, this one has no header line.
    TextLines lines;
    AddPersonalItems(book, lines);
    return lines.Take();
}

std::string PlansText(dzCARGO& book) {
    TextLines lines;
    lines.Add({u"種別", u"開始日", u"開始時刻", u"終了日", u"終了時刻", u"件名", u"メモ"});
    ForEachEvent(book, [&](M_TAG* event, std::span<std::uint8_t> body) {
        const std::int32_t kind = event->kind;
        // Only kinds from Observance to Plan are written. The memo field is added only when it is
        // not empty.
        if (kind < RecordKind::Observance || kind > RecordKind::Plan)
            return;
        const PackedDate start = EventDate(body);
        const PackedDate end = EventSecondWord(body);
        std::vector<std::u16string> fields{
            std::u16string(PlanWord(kind)), FormatDateRule(start),
            FormatDate(start, u"T"),        FormatDateRule(end),
            FormatDate(end, u"T"),          FieldText(EventName(body))};
        const std::u16string memo = EventMemo(book, event, body);
        if (!memo.empty())
            fields.push_back(FieldText(memo));
        lines.AddFields(fields);
    });
    return lines.Take();
}

std::string DiaryText(dzCARGO& book) {
    TextLines lines;
    lines.Add({u"種別", u"日付", u"天気", u"日記・メモ"});
    ForEachEvent(book, [&](M_TAG* event, std::span<std::uint8_t> body) {
        if (event->kind != RecordKind::Diary)
            return;
        const std::u16string memo = EventMemo(book, event, body);
        // The weather comes from the event's second word. The text is the memo, or the event name
        // when there is no memo.
        lines.Add({u"日記", FormatDateRule(EventDate(body)),
                   WeatherWord(GetI32(body, EventBody::kSecondAt)),
                   FieldText(memo.empty() ? EventName(body) : memo)});
    });
    return lines.Take();
}

std::u16string WriteTextFile(const std::u16string& path, std::string_view bytes,
                             const JobReport& report) {
    namespace fs = std::filesystem;
    // Writes in chunks of 4,194,304 bytes and reports the bytes written after each one. The loop
    // ends early once the stream fails.
    constexpr std::size_t kBytesPerStep = std::size_t{4} << 20;
    const fs::path target(path);
    fs::path temporary = target;
    temporary += u".part";
    {
        // Empty input still creates an empty file and renames it. The target is touched only by
        // the final rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (std::size_t at = 0; at < bytes.size() && out; at += kBytesPerStep) {
            const std::string_view part = bytes.substr(at, kBytesPerStep);
            out.write(part.data(), static_cast<std::streamsize>(part.size()));
            ReportStep(report, static_cast<std::int64_t>(at + part.size()));
        }
        out.flush();
        // On a failed write the partial file is removed and the failure message returned.
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return std::u16string(kTextWriteFailed);
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    // If the rename fails, the temporary file is removed.
    if (ec) {
        fs::remove(temporary, ec);
        return std::u16string(kTextWriteFailed);
    }
    return {};
}

std::u16string ExportBookText(dzCARGO& book, const std::u16string& path, const JobReport& report) {
    const std::optional<std::string> text = BookText(book, report);
    // A stop returns an empty message, just as success does, and no file is written.
    if (!text)
        return {};
    // No stop is taken from here on: the window says so before it tells
    // the writing.
    ReportWriting(report);
    // The stage total is the byte count, matching WriteTextFile's reports.
    ReportStage(report, u"ファイルに書き込んでいます…", static_cast<std::int64_t>(text->size()));
    return WriteTextFile(path, *text, report);
}

std::u16string ExportPersonalItems(dzCARGO& book, const std::u16string& path) {
    return WriteTextFile(path, PersonalItemsText(book));
}

std::u16string ExportPlans(dzCARGO& book, const std::u16string& path) {
    return WriteTextFile(path, PlansText(book));
}

std::u16string ExportDiary(dzCARGO& book, const std::u16string& path) {
    return WriteTextFile(path, DiaryText(book));
}

std::u16string DatedTextFileName(std::u16string_view pattern, PackedDate today) {
    // Up to three "%02d" slots take the two-digit year, month and day in order. Extra slots stay
    // as written.
    const std::array<int, 3> numbers{DateYear(today) % 100, DateMonth(today), DateDay(today)};
    constexpr std::u16string_view kSlot = u"%02d";
    std::u16string name;
    std::size_t next = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t slot = pattern.find(kSlot, at);
        if (slot == std::u16string_view::npos || next == numbers.size())
            break;
        name += pattern.substr(at, slot - at);
        const int n = numbers[next++];
        // Tens digit, then units digit. Example: 5 gives "05".
        name += static_cast<char16_t>(u'0' + n / 10 % 10);
        name += static_cast<char16_t>(u'0' + n % 10);
        at = slot + kSlot.size();
    }
    name += pattern.substr(at);
    return name;
}

} // namespace zl
