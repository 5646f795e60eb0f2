/*
 * Keeps the book's money entries, each a record whose DvData body mirrors into the record's sort
 * key, kind, value and flags. PrepareEntry fills a record from an item; MakeEntry, AddEntry,
 * CreateEntryFromBody and ApplyEntryEdit build on it, then insert, resort or dirty the record.
 * After an insert, edit or delete that touches money, the card payments of the affected account
 * and date are recomputed. Memo strings are shared by id, and a lazily built index tells whether
 * another entry still uses one. Receipt lines share a serial and can be edited together, or wait
 * outside the book in pendingEntries_ until inserted or discarded.
 */
#include "store/book/dzCargo.h"

#include "lib/AppUtils.h"
#include "lib/LineInput.h"
#include "lib/MString.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace zl {
namespace {
// Compared with TNode::Kind(): income items flag the entry as income, and transfer items need a
// savings account.
constexpr int kIncomeKind = 1;
constexpr int kTransferKind = 2;
// ShowMessageBox results. EnsureTransferAccount treats 0 as the dialog's cancel.
constexpr int kAnswerYes = 1;
constexpr int kAnswerNo = -1;
// Transfer items this shallow are categories, not places to keep money.
constexpr int kDeepestRefusedTransferDepth = 4;
// The longest account name the input dialog accepts.
constexpr int kAccountNameLimit = 20;

constexpr std::u16string_view kReceiptQuestion =
    u"修正しようとしているデータはレシート入力されています。\n"
    u"同一レシートのデータを全て同じように処理しますか？\n\n"
    u"選択したデータだけを処理する場合は[いいえ]ボタンを押してください。";
constexpr std::u16string_view kDeleteQuestion = u"削除してよろしいですか？\n\n品名：";
constexpr std::u16string_view kItemRefused = u"この品名は使用できません。";
constexpr std::u16string_view kNewAccountQuestion =
    u" の名称で新しい口座を作成します。よろしいですか？\n\n";
constexpr std::u16string_view kNewAccountEditHint =
    u"口座名を編集したい場合は、[いいえ]ボタンを押してください。\n"
    u"※ 編集した口座は、選択している口座名の子ノードに作成されます。";
constexpr std::u16string_view kTransferExplained =
    u"「貯蓄・投資」グループへの出金は、口座への資金移動として取り扱われます。\n"
    u"選択した品名のユーザー口座がない場合、新たに口座を作成しそこへ資金を移動します。";
constexpr std::u16string_view kAccountNamePrompt = u"新しい口座名";
constexpr std::u16string_view kAccountNameTaken =
    u"口座を追加できません。\n\n指定した口座名は既に存在しているか予約されています。";

bool HasDay(PackedDate date) {
    // A date whose day is 0 gets no card payment update.
    return DateDay(date) != 0;
}

bool IsNoPayment(std::int32_t entryFlags) {
    // A plain numeric comparison, not a bit test. Such entries skip receipts and card payments in
    // CreateEntryFromBody and ApplyEntryEdit.
    return entryFlags >= dzCARGO::kNoPaymentFlags;
}

bool IsBookEntry(const M_TAG* node) {
    // Pending receipt lines fail this test because they are not linked into the book's list.
    return node != nullptr && node->IsLinked() && IsDatedEntry(*node);
}

dzCARGO::EntryMoney MoneyOf(const DvData& body) {
    return {body.accountId, body.date, body.amount};
}
} // namespace

// ---- dates and card payments

void dzCARGO::SetCurrentDate(PackedDate date) {
    // Only the date is kept; the flag bit and the time of day are cleared.
    currentDate_ = date & ~(kDateFlagBit | kDateTimeMask);
}

std::vector<dzCARGO::CardPaymentUpdate> dzCARGO::CardPaymentUpdatesFor(const EntryMoney& before,
                                                                       const EntryMoney& after) {
    std::vector<CardPaymentUpdate> updates;
    auto add = [&](std::int32_t account, PackedDate date) {
        if (HasDay(date))
            updates.push_back({account, date});
    };
    const bool sameDate = DateEqual(before.date, after.date);
    // An unchanged date, account and amount needs no update at all.
    if (sameDate && before.accountId == after.accountId && before.amount == after.amount)
        return updates;
    // On the same date, a change of account updates both accounts, while a change of amount alone
    // updates just the one.
    if (sameDate) {
        add(after.accountId, after.date);
        if (before.accountId != after.accountId)
            add(before.accountId, before.date);
    } else if (DateLess(after.date, before.date)) {
        add(after.accountId, after.date);
        add(before.accountId, before.date);
    } else {
        add(before.accountId, before.date);
        add(after.accountId, after.date);
    }
    return updates;
}

void dzCARGO::NoteCardPayments(std::vector<CardPaymentUpdate> updates) {
    // The list replaces any earlier one in dueCardPayments_, and each account and date is updated
    // with 0.
    dueCardPayments_ = std::move(updates);
    for (const CardPaymentUpdate& update : dueCardPayments_)
        UpdateCardPayment(update.accountId, update.date, 0);
}

// ---- preparing and adding

M_TAG* dzCARGO::PrepareEntry(TNode* item, std::int32_t amount, std::int32_t quantity, M_TAG* entry,
                             PackedDate date) {
    const ChangeScope scope(*this);
    if (item == nullptr || entry == nullptr)
        return nullptr;
    // An entry without a readable body starts from a default body.
    DvData body = ReadEntryBody(entry).value_or(DvData{});
    TNode* oldItem = nullptr;
    // The old item is looked up only when the entry moves to another item; its usage is recounted
    // at the end.
    if (body.itemId != 0 && body.itemId != item->id)
        oldItem = ItemTree().FindById(body.itemId);
    // A date of 0 keeps the entry's own sort-key date.
    PackedDate when = static_cast<PackedDate>(entry->sortKey);
    if (date != 0)
        when = date;
    // A locked amount, such as one set by a statement import, is not overwritten.
    if ((body.entryFlags & DvData::kAmountLocked) == 0)
        body.amount = amount;
    body.date = when;
    body.itemId = item->id;
    body.quantity = quantity;
    WriteEntryBody(*entry, body);

    entry->SetSortKey(AsSortKey(when));
    entry->SetKind(item->id);
    entry->SetValue(body.amount);
    entry->SetKey3(quantity);
    entry->item = item;
    entry->entryWord = 1;
    // A negative quantity marks the entry as an estimate; ConfirmEstimate clears the mark.
    if (quantity < 0)
        entry->SetFlag(kTagEstimate, true);
    else
        entry->SetFlag(kTagEstimate, false);
    if (item->Kind() == kIncomeKind)
        entry->SetFlag2(kTagIncome, true);
    else
        entry->SetFlag2(kTagIncome, false);
    entry->MarkDirty();

    AddItemUsage(item, 0);
    if (oldItem != nullptr)
        UpdateItemUsage(oldItem, false);
    return entry;
}

std::unique_ptr<M_TAG> dzCARGO::PrepareEntry(TNode* item, std::int32_t amount,
                                             std::int32_t quantity, PackedDate date) {
    const ChangeScope scope(*this);
    if (item == nullptr)
        return nullptr;
    std::unique_ptr<M_TAG> entry = NewDetachedEntry();
    // Setting the current date first means a `date` of 0 prepares the entry under the book's
    // current date.
    entry->SetSortKey(AsSortKey(currentDate_));
    PrepareEntry(item, amount, quantity, entry.get(), date);
    return entry;
}

M_TAG* dzCARGO::InsertEntry(std::unique_ptr<M_TAG> entry) {
    // The inserted entry is noted in the memo index, if that index is built.
    M_TAG* added = AddRecord(std::move(entry));
    NoteMemoUser(added);
    return added;
}

std::unique_ptr<M_TAG> dzCARGO::MakeEntry(TNode* item, const DvData& source,
                                          std::u16string_view memo) {
    // The entry is prepared under the current date, then both body and sort key take source's
    // date. Clearing memoId makes SetEntryMemo create a memo record of the entry's own rather than
    // rewrite the source's.
    std::unique_ptr<M_TAG> entry = PrepareEntry(item, source.amount, source.quantity, 0);
    DvData body = source;
    body.itemId = item->id;
    body.memoId = 0;
    WriteEntryBody(*entry, body);
    SetEntryMemo(entry.get(), memo);
    entry->SetSortKey(AsSortKey(body.date));
    return entry;
}

M_TAG* dzCARGO::InsertNewEntry(TNode* item, std::unique_ptr<M_TAG> entry) {
    // The entry's flags add their usage bits to the item.
    if (const auto body = ReadEntryBody(entry.get()))
        AddItemUsage(item, static_cast<std::uint32_t>(body->entryFlags));
    return InsertEntry(std::move(entry));
}

M_TAG* dzCARGO::AddEntry(TNode* item, const DvData& source, std::u16string_view memo, bool insert) {
    const ChangeScope scope(*this);
    // Without an item, the one named by source.itemId is used.
    if (item == nullptr)
        item = ItemTree().FindById(source.itemId);
    if (item == nullptr)
        return nullptr;
    std::unique_ptr<M_TAG> entry = MakeEntry(item, source, memo);
    if (item->id == kBalanceAdjustItemId) {
        // A balance-adjust entry passes through ApplyBalanceSetting, and a null result adds
        // nothing.
        entry = ApplyBalanceSetting(std::move(entry));
        if (entry == nullptr)
            return nullptr;
    }
    // Without insert, the line waits outside the book in pendingEntries_, which owns it. The
    // returned pointer lasts until the line is inserted or discarded, and no card payment is
    // touched.
    if (!insert) {
        pendingEntries_.push_back(std::move(entry));
        return pendingEntries_.back().get();
    }
    M_TAG* added = InsertNewEntry(item, std::move(entry));
    if (added != nullptr)
        NoteCardPayments(CardPaymentUpdatesFor({}, MoneyOf(source)));
    return added;
}

M_TAG* dzCARGO::AddSystemEntry(TNode* item, const DvData& body, std::u16string_view memo) {
    if (item == nullptr)
        return nullptr;
    return InsertNewEntry(item, MakeEntry(item, body, memo));
}

// ---- creating and updating

bool dzCARGO::AskAboutReceipt() {
    return ShowMessageBox(kReceiptQuestion, nullptr, kMessageAskYesNo) == kAnswerYes;
}

// Called from ApplyEntryEdit when there is no entry to edit, inside that call's change scope.
M_TAG* dzCARGO::CreateEntryFromBody(TNode* item, const DvData& source, const std::u16string* memo) {
    std::unique_ptr<M_TAG> entry = PrepareEntry(item, source.amount, source.quantity, 0);
    DvData body = source;
    body.memoId = 0; // a new entry never shares the memo it was copied with
    WriteEntryBody(*entry, body);
    if (memo != nullptr)
        SetEntryMemo(entry.get(), *memo);
    AddItemUsage(item, static_cast<std::uint32_t>(body.entryFlags));
    entry->SetSortKey(AsSortKey(body.date));
    if (item->id == kBalanceAdjustItemId) {
        entry = ApplyBalanceSetting(std::move(entry));
        if (entry == nullptr)
            return nullptr;
    }
    M_TAG* added = InsertEntry(std::move(entry));
    if (added != nullptr && !IsNoPayment(body.entryFlags))
        NoteCardPayments(CardPaymentUpdatesFor({}, MoneyOf(body)));
    return added;
}

M_TAG* dzCARGO::ApplyEntryEdit(M_TAG* entry, const DvData& source, const std::u16string* memo) {
    const ChangeScope scope(*this);
    TNode* item = ItemTree().FindById(source.itemId);
    // Both the item and the account must exist, even for a new entry.
    if (item == nullptr || FindAccount(source.accountId) == nullptr)
        return nullptr;
    if (entry == nullptr)
        return CreateEntryFromBody(item, source, memo);
    const std::optional<DvData> old = ReadEntryBody(entry);
    if (!old || entry->IsFree())
        return nullptr;
    // The old sort key tells whether the date moved, and so whether the entry must be resorted.
    const std::int32_t oldKey = entry->sortKey;

    PrepareEntry(item, source.amount, source.quantity, entry, 0);
    DvData body = source;
    // An edit keeps the entry's memo id; SetEntryMemo decides whether that memo must split off.
    body.memoId = old->memoId;
    body.amount = entry->value; // an amount locked by a statement import stays
    WriteEntryBody(*entry, body);
    if (memo != nullptr)
        SetEntryMemo(entry, *memo);
    AddItemUsage(item, static_cast<std::uint32_t>(body.entryFlags));
    entry->SetSortKey(AsSortKey(body.date));
    const bool dateChanged = entry->sortKey != oldKey;

    // Entries flagged as no payment skip the receipt question and the card payments.
    if (IsNoPayment(body.entryFlags)) {
        if (dateChanged)
            ResortRecord(entry);
        else
            entry->MarkDirty();
        return entry;
    }
    bool resorted = false;
    // The receipt question is asked only when the entry has a receipt serial and its account, shop
    // or date changed.
    const bool sameReceiptPlace =
        old->accountId == body.accountId && old->shopId == body.shopId && !dateChanged;
    if (old->receiptSerial != 0 && !sameReceiptPlace) {
        // Yes applies the date, account and shop to every line of the receipt, which resorts them.
        // No reads the body back as written and takes this entry alone off the receipt by clearing
        // its serial.
        if (AskAboutReceipt()) {
            ApplyToReceipt(old->receiptSerial, body);
            resorted = true;
        } else {
            body = ReadEntryBody(entry).value_or(body);
            body.receiptSerial = 0;
            WriteEntryBody(*entry, body);
        }
    }
    if (!resorted) {
        if (dateChanged)
            ResortRecord(entry);
        else
            entry->MarkDirty();
    }
    NoteCardPayments(
        CardPaymentUpdatesFor(MoneyOf(*old), {body.accountId, body.date, entry->value}));
    return entry;
}

// ---- deleting

bool dzCARGO::DeleteEntry(M_TAG* entry, bool confirm) {
    const ChangeScope scope(*this);
    const std::optional<DvData> body = ReadEntryBody(entry);
    // Only entries with a body that are live and of a ledger kind can be deleted.
    if (!body || entry->IsFree() || !IsLedgerKind(entry->kind))
        return false;
    if (confirm) {
        const std::u16string question =
            std::u16string(kDeleteQuestion) + GetEntryItemName(FullBody(entry));
        // Any answer but yes keeps the entry.
        if (ShowMessageBox(question, nullptr, kMessageAskYesNo) != kAnswerYes)
            return false;
    }
    // The date and item are read before the record goes.
    const PackedDate date = static_cast<PackedDate>(entry->sortKey);
    TNode* item = ItemTree().FindById(body->itemId);
    // The memo goes first, while the entry's body can still be read.
    DeleteEntryMemo(*entry);
    // A detached entry is a pending receipt line: it is dropped from the pending list and
    // destroyed, with no card payments.
    if (entry->IsDetached()) {
        TakePendingEntry(entry).reset();
    } else {
        DeleteRecord(entry);
        NoteCardPayments(CardPaymentUpdatesFor({body->accountId, date, body->amount}, {}));
    }
    if (item != nullptr)
        UpdateItemUsage(item, false);
    return true;
}

// ---- memos

void dzCARGO::BuildMemoIndex() {
    // Walks every entry after the target marker and maps each memo id to references of the entries
    // using it.
    memoUsers_.clear();
    for (M_TAG* node = GetTargetMarker()->next; node != nullptr; node = node->next) {
        if (!IsBookEntry(node))
            continue;
        if (const std::optional<DvData> body = ReadEntryBody(node); body && body->memoId != 0)
            memoUsers_[body->memoId].push_back(Records().RefOf(node));
    }
    memoIndexBuilt_ = true;
}

void dzCARGO::NoteMemoUser(M_TAG* entry) {
    // Before the index is built this does nothing, since building it later finds the entry anyway.
    // A reference equal in id and serial is not added twice.
    if (!memoIndexBuilt_ || !IsBookEntry(entry))
        return;
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body || body->memoId == 0)
        return;
    std::vector<TagRef>& users = memoUsers_[body->memoId];
    const TagRef ref = Records().RefOf(entry);
    if (std::none_of(users.begin(), users.end(),
                     [&](const TagRef& r) { return r.id == ref.id && r.serial == ref.serial; }))
        users.push_back(ref);
}

bool dzCARGO::MemoUsedByAnother(std::int32_t memoId, const M_TAG* entry) {
    if (memoId == 0)
        return false;
    // The index is built on first need.
    if (!memoIndexBuilt_)
        BuildMemoIndex();
    const auto found = memoUsers_.find(memoId);
    if (found == memoUsers_.end())
        return false;
    // Entries whose memo changed since they were noted drop out here.
    std::vector<TagRef>& users = found->second;
    std::erase_if(users, [&](const TagRef& ref) {
        M_TAG* user = Records().Resolve(ref);
        if (!IsBookEntry(user))
            return true;
        const std::optional<DvData> body = ReadEntryBody(user);
        return !body || body->memoId != memoId;
    });
    // The memo is shared when any remaining user resolves to a record other than `entry`. A memo
    // id whose list ran empty is dropped from the index.
    const bool shared = std::any_of(users.begin(), users.end(), [&](const TagRef& ref) {
        return Records().Resolve(ref) != entry;
    });
    if (users.empty())
        memoUsers_.erase(found);
    return shared;
}

void dzCARGO::DeleteEntryMemo(M_TAG& entry) {
    std::optional<DvData> body = ReadEntryBody(&entry);
    if (!body || body->memoId == 0)
        return;
    // A line waiting outside the book never shares its memo.
    if (entry.IsDetached() || !MemoUsedByAnother(body->memoId, &entry))
        DeleteObjectChain(FindStringRecord(body->memoId));
    body->memoId = 0;
    WriteEntryBody(entry, *body);
    entry.string = nullptr;
    entry.MarkDirty();
}

M_TAG* dzCARGO::SetEntryMemo(M_TAG* entry, std::u16string_view memo) {
    const ChangeScope scope(*this);
    std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return nullptr;
    std::int32_t id = body->memoId;
    // When the memo is shared or its record is gone, the id is dropped so that a new record is
    // made and the other entries keep theirs.
    if (id != 0 && MemoUsedByAnother(id, entry))
        id = 0; // the shared memo stays with the others
    if (id != 0 && FindStringRecord(id) == nullptr)
        id = 0;
    M_TAG* record = nullptr;
    // An empty memo blanks the entry's own memo string and leaves the entry with no memo id.
    if (memo.empty()) {
        if (id != 0)
            ReplaceString(id, u"");
        id = 0;
    } else if (id != 0) {
        // ReplaceString may return another id, so the record is looked up by the id it returns.
        id = ReplaceString(id, memo, kEntryMemoLimit);
        record = FindStringRecord(id);
    } else {
        record = CreateString(memo, kEntryMemoLimit);
        id = record != nullptr ? record->id : 0;
    }
    // When no memo record exists, including a failed CreateString, the entry keeps no memo id.
    body->memoId = record != nullptr ? id : 0;
    WriteEntryBody(*entry, *body);
    entry->string = record;
    entry->MarkDirty();
    NoteMemoUser(entry);
    return record;
}

// ---- tag and memo as the lists show them

namespace {
// The short list form shows 25 memo units; the full form shows 507 units of tag and memo together.
constexpr std::size_t kShortMemoUnits = 25;
constexpr std::size_t kTagMemoUnits = 507;

struct TagAndMemo {
    std::u16string tag;
    std::u16string memo;
};

TagAndMemo ReadTagAndMemo(dzCARGO& book, const DvData& body) {
    TagAndMemo texts;
    // A tag without text counts as empty, and its text is cut to kNamedTextUnits.
    const std::u16string tag = book.GetShopOrTagText(body.tagId, RecordKind::Tag).value_or(u"");
    texts.tag = WideCopyLimited(tag, kNamedTextUnits);
    if (body.memoId != 0)
        texts.memo = book.GetString(body.memoId);
    return texts;
}

std::u16string JoinTagAndMemo(std::u16string_view tag, std::u16string_view memo) {
    // With one part empty, the other stands alone; both present give "tag,memo"; both empty give
    // an empty string.
    if (tag.empty() || memo.empty())
        return std::u16string(tag.empty() ? memo : tag);
    std::u16string text(tag);
    text += u',';
    text += memo;
    return text;
}
} // namespace

std::u16string dzCARGO::GetTagMemoShort(M_TAG* entry) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return u" ";
    const TagAndMemo texts = ReadTagAndMemo(*this, *body);
    // A memo longer than 25 units is cut to 25 with "..." after it.
    std::u16string memo(WideCopyLimited(texts.memo, kShortMemoUnits));
    if (texts.memo.size() > kShortMemoUnits)
        memo += u"...";
    const std::u16string text = JoinTagAndMemo(texts.tag, memo);
    // An empty result and an entry without a body both give a single space rather than an empty
    // string.
    return text.empty() ? u" " : text;
}

std::u16string dzCARGO::GetTagMemo(M_TAG* entry) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return {};
    const TagAndMemo texts = ReadTagAndMemo(*this, *body);
    // The cut to 507 units applies after joining, so a long tag leaves less room for the memo.
    return std::u16string(WideCopyLimited(JoinTagAndMemo(texts.tag, texts.memo), kTagMemoUnits));
}

// ---- estimates

bool dzCARGO::ConfirmEstimate(M_TAG* entry, std::int32_t amount) {
    const ChangeScope scope(*this);
    // Only an estimate can be confirmed, and only with a nonzero amount.
    if (amount == 0 || entry == nullptr || (entry->flags & kTagEstimate) == 0)
        return false;
    std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return false;
    entry->SetFlag(kTagEstimate, false);
    body->amount = amount;
    // INT32_MIN maps to INT32_MAX because std::abs would overflow on it; any other value gives its
    // magnitude, so -3 becomes 3.
    body->quantity = entry->key3 == INT32_MIN ? INT32_MAX : std::abs(entry->key3);
    return UpdateEntry(entry, *body) != nullptr;
}

// ---- receipts

std::int32_t dzCARGO::NextReceiptSerial() {
    const ChangeScope scope(*this);
    ViewSettings& settings = GetViewSettings();
    // At the limit, 0 is returned and the counter never wraps.
    if (settings.receiptSerial >= kReceiptSerialLimit)
        return 0;
    ++settings.receiptSerial;
    // Marks the settings as changed, so the new counter is stored.
    settings.changed = 1;
    return settings.receiptSerial;
}

int dzCARGO::ApplyToReceipt(std::int32_t receiptSerial, const DvData& source) {
    const ChangeScope scope(*this);
    // Serial 0 means no receipt, and no line changes.
    if (receiptSerial == 0)
        return 0;
    // Lines are collected first and changed afterwards, because ResortRecord moves records within
    // the list being walked.
    std::vector<M_TAG*> lines;
    for (M_TAG* node = GetTargetMarker()->next; node != nullptr; node = node->next) {
        if (!IsBookEntry(node))
            continue;
        if (const std::optional<DvData> body = ReadEntryBody(node);
            body && body->receiptSerial == receiptSerial)
            lines.push_back(node);
    }
    for (M_TAG* line : lines) {
        // Each collected line had a readable body when it was collected.
        DvData body = *ReadEntryBody(line);
        body.date = source.date;
        body.accountId = source.accountId;
        body.shopId = source.shopId;
        WriteEntryBody(*line, body);
        const bool moved = line->sortKey != AsSortKey(source.date);
        line->SetSortKey(AsSortKey(source.date));
        if (moved)
            ResortRecord(line);
        else
            line->MarkDirty();
    }
    return static_cast<int>(lines.size());
}

std::unique_ptr<M_TAG> dzCARGO::TakePendingEntry(M_TAG* line) {
    // Not found gives null and leaves both lists as they were; found, the caller owns the line.
    const auto found =
        std::find_if(pendingEntries_.begin(), pendingEntries_.end(),
                     [&](const std::unique_ptr<M_TAG>& p) { return p.get() == line; });
    if (found == pendingEntries_.end())
        return nullptr;
    std::unique_ptr<M_TAG> taken = std::move(*found);
    pendingEntries_.erase(found);
    ListTbl& list = PendingReceiptLines();
    // The list counts from 1 and is walked backwards, so a removal never shifts a position not yet
    // visited.
    for (int i = list.Count(); i >= 1; --i)
        if (list.Get(i) == line)
            list.Remove(i);
    return taken;
}

M_TAG* dzCARGO::InsertPendingEntry(M_TAG* line) {
    const ChangeScope scope(*this);
    std::unique_ptr<M_TAG> entry = TakePendingEntry(line);
    // A line that is not pending gives null.
    return entry != nullptr ? InsertEntry(std::move(entry)) : nullptr;
}

void dzCARGO::DiscardPendingEntries() {
    const ChangeScope scope(*this);
    std::vector<TNode*> items;
    for (const std::unique_ptr<M_TAG>& line : pendingEntries_) {
        if (const std::optional<DvData> body = ReadEntryBody(line.get()); body && body->memoId != 0)
            DeleteObjectChain(FindStringRecord(body->memoId));
        // An entry's kind holds its item id, set by PrepareEntry.
        if (TNode* item = ItemTree().FindById(line->kind))
            items.push_back(item);
    }
    PendingReceiptLines().Clear();
    pendingEntries_.clear();
    // Sorting and removing duplicates recounts each item once, however many lines it had.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (TNode* item : items)
        UpdateItemUsage(item, false);
}

// ---- money to savings and investments

TNode* dzCARGO::EnsureTransferAccount(TNode* item) {
    const ChangeScope scope(*this);
    // An item that is not a transfer item, or that already has an account, is returned unchanged.
    if (item == nullptr || item->Kind() != kTransferKind || FindAccountByItem(item->id) != nullptr)
        return item;
    // Items at depth 4 or less are refused with a notice.
    if (item->depth <= kDeepestRefusedTransferDepth) {
        ShowMessageBox(kItemRefused, nullptr, kMessageInfo);
        return nullptr;
    }
    const std::u16string name = item->Text().Str();
    const bool reserved = (item->flagsA & NodeFlagA::kProtected) != 0;
    // A protected item can only be confirmed or refused. Any other item may answer No, to type
    // another name for a new child, or cancel with 0.
    const int answer = reserved ? ShowMessageBox(name + std::u16string(kNewAccountQuestion),
                                                 nullptr, kMessageAskYesNo)
                                : ShowMessageBox(name + std::u16string(kNewAccountQuestion) +
                                                     std::u16string(kNewAccountEditHint),
                                                 nullptr, kMessageAskYesNoCancel);
    if ((reserved && answer != kAnswerYes) || (!reserved && answer == 0)) {
        ShowMessageBox(kTransferExplained, nullptr, kMessageInfo);
        return nullptr;
    }
    TNode* target = item;
    if (answer == kAnswerNo) {
        MString typed(name);
        for (;;) {
            // Cancelling the dialog gives up. A name already in the tree asks again, starting from
            // the text typed.
            if (!ShowLineInputDialog(kAccountNamePrompt, typed, u"", kAccountNameLimit, true))
                return nullptr;
            if (ItemTree().FindByText(typed.View()) == nullptr)
                break;
            ShowMessageBox(kAccountNameTaken, nullptr, kMessageInfo);
        }
        target = ItemTree().AddNewChild(item, typed.View());
        if (target == nullptr)
            return nullptr;
        StoreItemRecord(target);
    }
    if (CreateAccount(target->Text().View(), RecordKind::SavingsAccount, target->id, nullptr,
                      nullptr) == nullptr) {
        // When the account cannot be made, a child created here is removed from the records and
        // the tree again.
        if (target != item) {
            UnstoreItemRecord(target);
            ItemTree().DeleteNode(target);
        }
        return nullptr;
    }
    BuildAccountLists();
    return target;
}

} // namespace zl
