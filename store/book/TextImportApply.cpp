#include "store/book/TextImportApply.h"

#include "lib/ByteOrder.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "store/book/BookShops.h"
#include "store/book/OneChange.h"
#include "store/book/TextImportPlan.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/ConversionRuleBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zl::text_import {

ApplyFault RecordNotMade(dzCARGO& book, int line) {
    if (!book.Records().CanTakeRecord())
        return {line, std::u16string(kBookFullMessage)};
    return {line, u"家計簿ファイルに記録を作成できませんでした。"};
}

namespace {

// Carries out the plan of a text; asks nothing. The plan has decided each
// line's records, the items and accounts it needs and whether it goes in
// at all; what the plan makes is made here once, at the first line needing
// it, and kept by its number.
class BookTextReader {
public:
    BookTextReader(dzCARGO& book, const BookTextPlan& plan)
        : book_(book), plan_(plan), items_(plan.items.size(), nullptr),
          accounts_(plan.accounts.size(), nullptr), shopsAndTags_(plan.shopsAndTags.size()) {
        for (std::size_t i = 0; i < shopsAndTags_.size(); ++i)
            shopsAndTags_[i] = plan.shopsAndTags[i].had;
    }

    // The fault of the line whose record could not be made, if any.
    ApplyOutcome Read(const JobReport& report = {}) {
        constexpr std::size_t kLinesPerStep = 4096;
        // A text of many records changes the book as a whole: told so, the
        // change notice and the sums start again from the records.
        constexpr std::size_t kRecordsOfAWholeChange = std::size_t{1} << 16;
        const std::size_t records = RecordsToMake();
        if (records >= kRecordsOfAWholeChange)
            book_.Records().NoteEverythingChanged();
        book_.Records().ReserveForAdding(records);
        const std::vector<PlannedLine>& lines = plan_.lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].goesIn && !ReadLine(lines[i]))
                return fault_ ? fault_ : RecordNotMade(book_, lines[i].checked->line->number);
            if (i % kLinesPerStep == kLinesPerStep - 1)
                ReportStep(report, static_cast<std::int64_t>(i + 1));
        }
        return std::nullopt;
    }

private:
    // The records the lines make, about: one for each ledger line and one
    // for each memo.
    std::size_t RecordsToMake() const {
        std::size_t records = 0;
        for (const PlannedLine& planned : plan_.lines) {
            const CheckedLine& line = *planned.checked;
            const bool ledger = line.kind == LineKind::Entry || line.kind == LineKind::Budget ||
                                line.kind == LineKind::FixedCharge;
            if (ledger && planned.goesIn)
                records += line.line->Field(7).empty() ? 1 : 2;
        }
        return records;
    }

    bool ReadLine(const PlannedLine& planned) {
        switch (planned.checked->kind) {
        case LineKind::Entry:
        case LineKind::Budget:
        case LineKind::FixedCharge:
            return ReadLedgerLine(planned);
        case LineKind::PrivateItem:
            return ReadPrivateItem(planned);
        case LineKind::Shop:
            return ReadShop(planned);
        case LineKind::Rule:
            return ReadRule(planned);
        case LineKind::Account:
            return ReadAccount(planned);
        default:
            return true;
        }
    }

    void Fail(const PlannedLine& planned, std::u16string_view cause) {
        fault_ = ApplyFault{planned.checked->line->number, std::u16string(cause)};
    }

    // The item the plan named: the book's, or the one it makes (a
    // provisional item made here, at the first line naming it).
    TNode* ItemOf(const PlannedLine& planned, const ItemNeeded& needed) {
        if (needed.had != nullptr || needed.made < 0)
            return needed.had;
        TNode*& made = items_[static_cast<std::size_t>(needed.made)];
        const ItemToMake& item = plan_.items[static_cast<std::size_t>(needed.made)];
        if (made == nullptr && item.by == ItemToMake::By::Provisional) {
            made = book_.ItemNames().CreateProvisionalItem(item.name, 0);
            if (made == nullptr)
                Fail(planned, u"仮登録品名を作成できませんでした。品名：" + item.name);
        } else if (made == nullptr) {
            Fail(planned, u"品名が見つかりません：" + item.name);
        }
        return made;
    }

    // The account the plan named: the book's, or the one it makes (made
    // here, at the first line needing it, with the item it makes).
    M_TAG* AccountOf(const PlannedLine& planned, const AccountNeeded& needed) {
        if (needed.had != nullptr || needed.made < 0)
            return needed.had;
        M_TAG*& made = accounts_[static_cast<std::size_t>(needed.made)];
        if (made != nullptr)
            return made;
        const AccountToCreate& account = plan_.accounts[static_cast<std::size_t>(needed.made)];
        M_TAG* debit = account.debit.Any() ? AccountOf(planned, account.debit) : nullptr;
        made = book_.Accounts().CreateAccount(account.name, account.how.kind, account.how.itemId,
                                              account.how.Group(), debit);
        if (made == nullptr)
            return nullptr;
        book_.Accounts().BuildAccountLists();
        if (account.item >= 0) {
            const std::optional<AccountBody> body = book_.Accounts().GetAccountBody(made->id);
            items_[static_cast<std::size_t>(account.item)] =
                body ? book_.ItemTree().FindById(body->itemId) : nullptr;
        }
        return made;
    }

    // The shop, group or tag the plan named: the book's, or the one it
    // makes (made here, at the first line naming it); null when it could
    // not be made.
    M_TAG* ShopOrTagOf(int place) {
        M_TAG*& record = shopsAndTags_[static_cast<std::size_t>(place)];
        if (record == nullptr) {
            const ShopOrTag& named = plan_.shopsAndTags[static_cast<std::size_t>(place)];
            record = book_.Shops().AddShopOrTag(named.kind, named.name);
        }
        return record;
    }

    // The id of the shop or tag the plan named, 0 for none; nullopt when
    // it could not be made.
    std::optional<std::int32_t> ShopOrTagIdOf(int place) {
        if (place == kNoShopOrTag)
            return 0;
        const M_TAG* record = ShopOrTagOf(place);
        return record != nullptr ? std::optional(record->id) : std::nullopt;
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

    bool ReadLedgerLine(const PlannedLine& planned) {
        const CheckedLine& checked = *planned.checked;
        const TextLine& line = *checked.line;
        const LedgerLine& ledger = checked.ledger;
        TNode* item = ItemOf(planned, planned.item);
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
            M_TAG* account = AccountOf(planned, planned.account);
            if (account == nullptr)
                return false;
            body.accountId = account->id;
            const std::optional<std::int32_t> shop = ShopOrTagIdOf(planned.shop);
            const std::optional<std::int32_t> tag = ShopOrTagIdOf(planned.tag);
            if (!shop || !tag)
                return false;
            body.shopId = *shop;
            body.tagId = *tag;
            memo = std::u16string(SplitTaggedMemo(line.Field(7)).memo);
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
        if (!memo.empty() &&
            book_.Ledger().SetEntryMemo(
                added, WideCopyLimited(memo, BookLedger::kEntryMemoLimit)) == nullptr)
            return false;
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
    bool ReadPrivateItem(const PlannedLine& planned) {
        const ItemToMake& made = plan_.items[static_cast<std::size_t>(planned.item.made)];
        TNode* parent = ItemOf(planned, made.parent);
        if (parent == nullptr)
            return false;
        TNode* item = book_.ItemTree().AddNewChild(parent, made.name);
        if (item == nullptr || book_.ItemNames().StoreItemRecord(item) == nullptr)
            return false;
        items_[static_cast<std::size_t>(planned.item.made)] = item;
        return true;
    }

    // A rule made as the list's last: its condition, its kind and the
    // directions its item takes (both for an account's own item, as the
    // line says), and the item marked as used by a rule.
    bool ReadRule(const PlannedLine& planned) {
        const TextLine& line = *planned.checked->line;
        TNode* item = ItemOf(planned, planned.item);
        if (item == nullptr)
            return false;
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

    // The shop or group the line makes; a shop joins the group the plan
    // found for it.
    bool ReadShop(const PlannedLine& planned) {
        M_TAG* shop = ShopOrTagOf(planned.shop);
        if (shop == nullptr)
            return false;
        if (planned.group == kNoShopOrTag)
            return true;
        M_TAG* group = ShopOrTagOf(planned.group);
        if (group == nullptr)
            return false;
        const std::span<std::uint8_t> body = ReadRecordBody(shop);
        if (body.size() < DvData::kSize)
            return true;
        PutI16(body, ShopRecord::kGroupNumberOffset, GroupNumberOf(ReadRecordBody(group)));
        shop->MarkDirty();
        return true;
    }

    bool ReadAccount(const PlannedLine& planned) {
        const TextLine& line = *planned.checked->line;
        M_TAG* account = AccountOf(planned, planned.account);
        if (account == nullptr)
            return false;
        std::u16string_view balance = line.Field(2);
        if (planned.cardTerms) {
            if (!SetCardTerms(account, line, AccountOf(planned, planned.debit)))
                return false;
            balance = line.Field(8);
        }
        if (!book_.Accounts().SetInitialBalance(account, SmallNumber(balance)))
            return false;
        account->MarkDirty();
        return true;
    }

    bool SetCardTerms(M_TAG* card, const TextLine& line, M_TAG* debit) {
        std::optional<AccountBody> body = book_.Accounts().GetAccountBody(card->id);
        if (!body)
            return false;
        auto number = [&](std::size_t i) { return SmallNumber(line.Field(i)); };
        body->link = debit != nullptr ? debit->id : 0;
        CardTerms terms;
        terms.paymentDay = number(3) & 0x1F;
        terms.paymentMonth = number(4) & 0x3;
        terms.holidayShift = number(5) & 0x3;
        terms.closingDay = number(6) & 0x1F;
        terms.flag = (number(7) & 1) != 0;
        body->cardTerms = terms.Pack();
        book_.Accounts().SetAccountBody(card, *body);
        return true;
    }

    dzCARGO& book_;
    const BookTextPlan& plan_;
    std::vector<TNode*> items_;
    std::vector<M_TAG*> accounts_;
    std::vector<M_TAG*> shopsAndTags_;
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

// The message of an apply that stopped: the book went back to its file, or
// the new book goes.
std::u16string NothingTaken(const ApplyFault& fault, StoppedBook stopped) {
    std::u16string text(stopped == StoppedBook::NotMade
                            ? kNewBookNotMade
                            : u"インポートを中止しました。何も取り込んでいません。"
                              u"家計簿はインポートの前のままです。");
    text.append(u"\n\n　該当行番号：").append(Number(fault.line)).append(u"行目\n　");
    text.append(fault.cause);
    return text;
}

} // namespace

ApplyOutcome ApplyPlan(dzCARGO& book, const BookTextPlan& plan, const JobReport& report) {
    return BookTextReader(book, plan).Read(report);
}

std::u16string AsOneChange(dzCARGO& book, const std::function<ApplyOutcome()>& work,
                           const JobReport& report, StoppedBook stopped) {
    if (book.ReferenceMode())
        return std::u16string(kReadOnlyBook);
    ApplyOutcome fault;
    const OneChangeEnd end = MakeOneChange(
        book,
        [&] {
            fault = work();
            return !fault;
        },
        [&] { return SaveTellingSteps(book, report); });
    switch (end) {
    case OneChangeEnd::NotSavedBefore:
        if (stopped == StoppedBook::NotMade)
            return u"家計簿ファイルを保存できませんでした。家計簿ファイルは作成していません。";
        return u"インポートの前に家計簿を保存できませんでした。何も取り込んでいません。";
    case OneChangeEnd::GivenUp:
        return NothingTaken(*fault, stopped);
    case OneChangeEnd::NotSaved:
        if (stopped == StoppedBook::NotMade)
            return NotSavedNotice(u"インポートしたデータを保存できませんでした。"
                                  u"家計簿ファイルは作成していません。",
                                  book);
        return NotSavedNotice(
            u"インポートしたデータを保存できませんでした。何も取り込んでいません。"
            u"家計簿ファイルは前回の保存のままです。",
            book);
    default:
        return {};
    }
}

} // namespace zl::text_import
