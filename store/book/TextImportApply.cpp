#include "store/book/TextImportApply.h"

#include "lib/ByteOrder.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "lib/Prompts.h"
#include "store/book/BookShops.h"
#include "store/book/TextImportPlan.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/ConversionRuleBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "store/records/PromptsScope.h"

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace zl::text_import {

ApplyFault RecordNotMade(dzCARGO& book, int line) {
    if (!book.Records().CanTakeRecord())
        return {line, u"家計簿ファイルが一杯で、これ以上記録を追加できません。"};
    return {line, u"家計簿ファイルに記録を作成できませんでした。"};
}

namespace {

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
        const AccountToMake made =
            AccountToMakeOf(line.Field(0), book_.Accounts().FindTransferItemId(name));
        M_TAG* debit = made.kind == RecordKind::CreditCardAccount
                           ? book_.Accounts().FindAccountByName(line.Field(2))
                           : nullptr;
        M_TAG* account =
            book_.Accounts().CreateAccount(name, made.kind, made.itemId, made.Group(), debit);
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

} // namespace

ApplyOutcome ApplyLines(dzCARGO& book, const std::vector<CheckedLine>& lines,
                        const JobReport& report) {
    return BookTextReader(book).Read(lines, report);
}

std::u16string AsOneChange(dzCARGO& book, const std::function<ApplyOutcome()>& work,
                           const JobReport& report) {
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

} // namespace zl::text_import
