/*
 * Keeps the book's dated entries: creating, editing and deleting them, the memo strings they point
 * to, receipt groups, lines held outside the book until inserted, and the rows and memo texts that
 * lists and searches read. Writes go through WriteEntry, then item usage is updated and, for
 * entries with a payment side, FixedCharges is told which account and date to recompute. A memo
 * index maps each memo string id to the entries using it, so a shared string is only rewritten or
 * deleted when no other entry uses it. Row and memo-text caches are rebuilt lazily; record changes
 * are collected first so they mark stale data before the caches are read.
 */
#include "store/book/dzCargo.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/InParts.h"
#include "lib/LineInput.h"
#include "lib/MString.h"
#include "lib/Prompts.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace zl {
namespace {
// Item Kind() for income items; WriteEntry sets the entry's income flag from it.
constexpr int kIncomeKind = 1;
// Item Kind() for savings and investment items, the only ones EnsureTransferAccount makes an
// account for.
constexpr int kTransferKind = 2;
// Transfer items this shallow are categories, not places to keep money.
constexpr int kDeepestRefusedTransferDepth = 4;
// Longest account name the user may type in EnsureTransferAccount.
constexpr int kAccountNameLimit = 20;

// Asked when an edited receipt line moves to another account, shop or date: yes applies the move
// to every line of the receipt, no to the edited line only.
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

// A date whose day is 0 is no date; CardPaymentUpdatesFor adds no update for it.
bool HasDay(PackedDate date) {
    return DateDay(date) != 0;
}

// Flag values at or above kNoPaymentFlags mark entries without a payment side: they skip card
// payment updates and the receipt question.
bool IsNoPayment(std::int32_t entryFlags) {
    return entryFlags >= BookLedger::kNoPaymentFlags;
}

// Only linked, dated nodes count; a pending line still outside the book is never one, so the memo
// index and receipt walks skip it.
bool IsBookEntry(const M_TAG* node) {
    return node != nullptr && node->IsLinked() && IsDatedEntry(*node);
}

// The three values a card payment depends on: account, date and amount.
BookLedger::EntryMoney MoneyOf(const DvData& body) {
    return {body.accountId, body.date, body.amount};
}
} // namespace

// References to the book's record list and item tree are held, so the ledger must not outlive the
// book.
BookLedger::BookLedger(dzCARGO& book)
    : book_(book), records_(book.Records()), tree_(book.ItemTree()) {}

// ---- card payments

std::vector<BookLedger::CardPaymentUpdate>
BookLedger::CardPaymentUpdatesFor(const EntryMoney& before, const EntryMoney& after) {
    // Updates come out earlier date first. Example: before (account A, day 5), after (account B,
    // day 2) gives B on day 2, then A on day 5.
    std::vector<CardPaymentUpdate> updates;
    auto add = [&](std::int32_t account, PackedDate date) {
        if (HasDay(date))
            updates.push_back({account, date});
    };
    // Same date, account and amount: nothing a card payment depends on changed, so no updates.
    const bool sameDate = DateEqual(before.date, after.date);
    if (sameDate && before.accountId == after.accountId && before.amount == after.amount)
        return updates;
    // On the same date one update covers the after account; the before account needs its own only
    // when the account changed.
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

void BookLedger::NoteCardPayments(std::vector<CardPaymentUpdate> updates) {
    // The list is replaced, not extended, so it holds only the latest change's updates.
    dueCardPayments_ = std::move(updates);
    for (const CardPaymentUpdate& update : dueCardPayments_)
        book_.FixedCharges().UpdateCardPayment(update.accountId, update.date, 0);
}

// ---- preparing and adding

void BookLedger::WriteEntry(M_TAG& entry, TNode* item, const DvData& body) {
    // The body is written first; the header fields below are all derived from it and the item:
    // sort key from date, kind from item id, value from amount, key3 from quantity.
    WriteEntryBody(entry, body);
    entry.SetSortKey(AsSortKey(body.date));
    entry.SetKind(item->id);
    entry.SetValue(body.amount);
    entry.SetKey3(body.quantity);
    entry.item = item;
    // A negative quantity marks an estimate; ConfirmEstimate later turns it positive.
    entry.SetFlag(kTagEstimate, body.quantity < 0);
    entry.SetFlag2(kTagIncome, item->Kind() == kIncomeKind);
    entry.MarkDirty();
}

M_TAG* BookLedger::PrepareEntry(TNode* item, std::int32_t amount, std::int32_t quantity,
                                M_TAG* entry, PackedDate date) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr || entry == nullptr)
        return nullptr;
    // An entry without a readable body starts from an empty body.
    DvData body = ReadEntryBody(entry).value_or(DvData{});
    TNode* oldItem = nullptr;
    // The old item is looked up before the body is overwritten, so its usage can be recomputed
    // afterwards.
    if (body.itemId != 0 && body.itemId != item->id)
        oldItem = tree_.FindById(body.itemId);
    // Date 0 keeps the date the entry's sort key already holds.
    body.date = date != 0 ? date : static_cast<PackedDate>(entry->sortKey);
    // An amount locked by a statement import is kept; any other is replaced.
    if ((body.entryFlags & DvData::kAmountLocked) == 0)
        body.amount = amount;
    body.itemId = item->id;
    body.quantity = quantity;
    WriteEntry(*entry, item, body);

    book_.AddItemUsage(item, 0);
    // The old item may have lost its last use with this change.
    if (oldItem != nullptr)
        book_.ItemNames().UpdateItemUsage(oldItem, false);
    return entry;
}

std::unique_ptr<M_TAG> BookLedger::PrepareEntry(TNode* item, std::int32_t amount,
                                                std::int32_t quantity, PackedDate date) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr)
        return nullptr;
    // The detached node is dated today first, so PrepareEntry with date 0 takes today's date; the
    // caller owns it until InsertEntry.
    std::unique_ptr<M_TAG> entry = book_.ItemNames().NewDetachedEntry();
    entry->SetSortKey(AsSortKey(book_.CurrentDate()));
    PrepareEntry(item, amount, quantity, entry.get(), date);
    return entry;
}

M_TAG* BookLedger::InsertEntry(std::unique_ptr<M_TAG> entry) {
    M_TAG* added = book_.AddRecord(std::move(entry));
    // The new record joins the memo index, if built, so MemoUsedByAnother sees it.
    NoteMemoUser(added);
    return added;
}

bool BookLedger::AsksForCardPayments(EntryJoin join, const DvData& body) {
    // Only entries joined to the book with a payment side ask for card payment updates; system
    // entries and pending lines do not.
    return join == EntryJoin::Book && !IsNoPayment(body.entryFlags);
}

M_TAG* BookLedger::CreateEntry(TNode* item, const DvData& source, std::u16string_view memo,
                               EntryJoin join) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr)
        return nullptr;
    // The entry's slot and its memo's blocks are had before anything is made.
    const std::int64_t freshSlots = join == EntryJoin::Pending ? 0 : 1;
    if (!book_.HasRoomFor(book_.StringBlocksToAdd(0, memo, kEntryMemoLimit), freshSlots))
        return nullptr;
    DvData body = source;
    body.itemId = item->id;
    body.memoId = 0; // a new entry never shares the memo it was copied with
    std::unique_ptr<M_TAG> entry = book_.ItemNames().NewDetachedEntry();
    WriteEntry(*entry, item, body);
    if (!memo.empty())
        SetEntryMemo(entry.get(), memo);
    // A line waiting outside the book keeps its item in use without bits.
    book_.AddItemUsage(
        item, join == EntryJoin::Pending ? 0 : static_cast<std::uint32_t>(body.entryFlags));
    // The balance adjustment item goes through the account code, which may give back no entry;
    // then nothing is added.
    if (item->id == BookAccounts::kBalanceAdjustItemId) {
        entry = book_.Accounts().ApplyBalanceSetting(std::move(entry));
        if (entry == nullptr)
            return nullptr;
    }
    if (join == EntryJoin::Pending) {
        // The ledger keeps ownership of pending lines; the returned pointer is valid until
        // TakePendingEntry or DiscardPendingEntries.
        pendingEntries_.push_back(std::move(entry));
        return pendingEntries_.back().get();
    }
    M_TAG* added = InsertEntry(std::move(entry));
    if (added != nullptr && AsksForCardPayments(join, body))
        NoteCardPayments(CardPaymentUpdatesFor({}, MoneyOf(body)));
    return added;
}

M_TAG* BookLedger::AddEntry(TNode* item, const DvData& source, std::u16string_view memo,
                            bool insert) {
    // A null item falls back to the item the source body names.
    if (item == nullptr)
        item = tree_.FindById(source.itemId);
    return CreateEntry(item, source, memo, insert ? EntryJoin::Book : EntryJoin::Pending);
}

M_TAG* BookLedger::AddSystemEntry(TNode* item, const DvData& body, std::u16string_view memo) {
    // Inserted into the book like a Book entry but never asking for card payments.
    return CreateEntry(item, body, memo, EntryJoin::System);
}

// ---- creating and updating

bool BookLedger::AskAboutReceipt() {
    return book_.GetPrompts().Ask(kReceiptQuestion, kMessageAskYesNo);
}

M_TAG* BookLedger::ApplyEntryEdit(M_TAG* entry, const DvData& source, const std::u16string* memo) {
    const dzCARGO::ChangeScope scope(book_);
    // Both the item and the account must exist; otherwise nothing changes.
    TNode* item = tree_.FindById(source.itemId);
    if (item == nullptr || book_.Accounts().FindAccount(source.accountId) == nullptr)
        return nullptr;
    // No entry means a new one, made from the source with the memo, or without one when memo is
    // null.
    if (entry == nullptr)
        return CreateEntry(item, source, memo != nullptr ? *memo : std::u16string_view(),
                           EntryJoin::Book);
    const std::optional<DvData> old = ReadEntryBody(entry);
    if (!old || entry->IsFree())
        return nullptr;
    // Room is checked before any write, so a full book leaves the entry and its memo untouched.
    if (!HasRoomForEntry(entry, memo))
        return nullptr; // the entry stays as it was
    const std::int32_t oldKey = entry->sortKey;
    TNode* oldItem =
        old->itemId != 0 && old->itemId != item->id ? tree_.FindById(old->itemId) : nullptr;

    DvData body = source;
    // The entry keeps its memo id; a null memo leaves the memo as it was.
    body.memoId = old->memoId;
    // An amount locked by a statement import stays.
    if ((old->entryFlags & DvData::kAmountLocked) != 0)
        body.amount = old->amount;
    WriteEntry(*entry, item, body);
    if (memo != nullptr)
        SetEntryMemo(entry, *memo);
    book_.AddItemUsage(item, static_cast<std::uint32_t>(body.entryFlags));
    if (oldItem != nullptr)
        book_.ItemNames().UpdateItemUsage(oldItem, false);
    // WriteEntry set the sort key from the new date, so a differing key means the date moved and
    // the record must be re-sorted.
    const bool dateChanged = entry->sortKey != oldKey;

    // Entries without a payment side skip the receipt question and card payments.
    if (IsNoPayment(body.entryFlags)) {
        if (dateChanged)
            book_.ResortRecord(entry);
        else
            entry->MarkDirty();
        return entry;
    }
    bool resorted = false;
    const bool sameReceiptPlace =
        old->accountId == body.accountId && old->shopId == body.shopId && !dateChanged;
    // A receipt line asks only when its account, shop or date changed. Example: only the amount
    // changed, so no question.
    if (old->receiptSerial != 0 && !sameReceiptPlace) {
        if (AskAboutReceipt()) {
            // ApplyToReceipt re-sorts or marks every line of the receipt, this one included.
            ApplyToReceipt(old->receiptSerial, body);
            resorted = true;
        } else {
            // Read again because SetEntryMemo may have written a new memo id that the local body
            // lacks; only the receipt serial is cleared, detaching the line from its receipt.
            body = ReadEntryBody(entry).value_or(body);
            body.receiptSerial = 0;
            WriteEntryBody(*entry, body);
        }
    }
    if (!resorted) {
        if (dateChanged)
            book_.ResortRecord(entry);
        else
            entry->MarkDirty();
    }
    NoteCardPayments(
        CardPaymentUpdatesFor(MoneyOf(*old), {body.accountId, body.date, entry->value}));
    return entry;
}

// ---- deleting

bool BookLedger::DeleteEntry(M_TAG* entry, bool confirm) {
    const dzCARGO::ChangeScope scope(book_);
    const std::optional<DvData> body = ReadEntryBody(entry);
    // Only ledger kinds with a readable body that are not free can be deleted.
    if (!body || entry->IsFree() || !IsLedgerKind(entry->kind))
        return false;
    if (confirm) {
        // The question ends with the entry's item name, or "*" when the tree lacks the item.
        const std::u16string question = std::u16string(kDeleteQuestion) +
                                        book_.ItemNames().GetEntryItemName(ReadFullBody(entry));
        if (!book_.GetPrompts().Ask(question, kMessageAskYesNo))
            return false;
    }
    // Taken before deleting, since the node is gone afterwards.
    const PackedDate date = static_cast<PackedDate>(entry->sortKey);
    TNode* item = tree_.FindById(body->itemId);
    // The memo goes first, while the body that names it can still be read.
    DeleteEntryMemo(*entry);
    if (entry->IsDetached()) {
        // A pending line is destroyed here; it was never in the book, so no card payment depends
        // on it.
        TakePendingEntry(entry).reset();
    } else {
        book_.DeleteRecord(entry);
        NoteCardPayments(CardPaymentUpdatesFor({body->accountId, date, body->amount}, {}));
    }
    if (item != nullptr)
        book_.ItemNames().UpdateItemUsage(item, false);
    return true;
}

// ---- memos

void BookLedger::MemoUsers::Clear() {
    // sealed_ is a vector sorted by memo id for binary search; noted_ maps memo ids to users added
    // after sealing out of order.
    sealed_.clear();
    noted_.clear();
}

void BookLedger::MemoUsers::Collect(std::int32_t memo, TagRef entry) {
    // Appends unsorted: Seal must run before any lookup.
    sealed_.push_back({memo, entry});
}

void BookLedger::MemoUsers::Seal() {
    std::sort(sealed_.begin(), sealed_.end(),
              [](const Pair& a, const Pair& b) { return a.memo < b.memo; });
}

bool BookLedger::MemoUsers::SealedHolds(std::int32_t memo) const {
    // Compares memo ids only, so the empty ref in the probe does not matter.
    return std::binary_search(sealed_.begin(), sealed_.end(), Pair{memo, {}},
                              [](const Pair& a, const Pair& b) { return a.memo < b.memo; });
}

bool BookLedger::MemoUsers::Contains(std::int32_t memo) const {
    return SealedHolds(memo) || noted_.contains(memo);
}

namespace {
bool SameRef(const TagRef& a, const TagRef& b) {
    // The serial tells apart two records that used the same slot one after another.
    return a.id == b.id && a.serial == b.serial;
}
} // namespace

void BookLedger::MemoUsers::Note(std::int32_t memo, TagRef entry) {
    // A memo past every sealed one and not noted yet (a new record's, as an
    // import makes them one after another) joins the sealed ones, which
    // stay in order.
    if ((sealed_.empty() || memo > sealed_.back().memo) && !noted_.contains(memo)) {
        sealed_.push_back({memo, entry});
        return;
    }
    // Example: sealed memos 3 and 7; Note(9) appended; Note(5) goes to noted_[5]; Note(7) for an
    // entry already sealed under 7 does nothing.
    const auto [from, to] =
        std::equal_range(sealed_.begin(), sealed_.end(), Pair{memo, {}},
                         [](const Pair& a, const Pair& b) { return a.memo < b.memo; });
    if (std::any_of(from, to, [&](const Pair& pair) { return SameRef(pair.entry, entry); }))
        return;
    // Duplicates are refused, so each user appears once per memo.
    std::vector<TagRef>& users = noted_[memo];
    if (std::none_of(users.begin(), users.end(),
                     [&](const TagRef& ref) { return SameRef(ref, entry); }))
        users.push_back(entry);
}

template <class Gone>
std::vector<TagRef> BookLedger::MemoUsers::Keep(std::int32_t memo, Gone&& gone) {
    // Returns the users still holding the memo, dropping those `gone` rejects.
    std::vector<TagRef> kept;
    const auto [from, to] =
        std::equal_range(sealed_.begin(), sealed_.end(), Pair{memo, {}},
                         [](const Pair& a, const Pair& b) { return a.memo < b.memo; });
    for (auto pair = from; pair != to; ++pair) {
        if (pair->entry.id < 0)
            continue; // forgotten earlier
        if (gone(pair->entry))
            pair->entry = TagRef{};
        else
            kept.push_back(pair->entry);
    }
    if (const auto found = noted_.find(memo); found != noted_.end()) {
        std::erase_if(found->second, gone);
        kept.insert(kept.end(), found->second.begin(), found->second.end());
        // A memo with no noted users left is dropped from the map.
        if (found->second.empty())
            noted_.erase(found);
    }
    return kept;
}

// One pass over the bodies in file order, reading what is not in memory in
// large runs and keeping none of it.
void BookLedger::BuildMemoIndex() {
    // The whole index is rebuilt from nothing; users noted earlier are discarded.
    memoUsers_.Clear();
    // The entries' walks start at the target marker: made here when the book
    // has none yet, as the walk over the entries always made it.
    book_.GetTargetMarker();
    // Only entry bodies at least DvData::kSize long are read; their memo id is read directly at
    // kMemoAt.
    const bool read =
        records_.ForEachBody([&](const M_TAG& node, std::span<const std::uint8_t> body) {
            if (!IsBookEntry(&node) || body.size() < DvData::kSize)
                return;
            if (const std::int32_t memo = GetI32(body.data() + DvData::kMemoAt); memo != 0)
                memoUsers_.Collect(memo, records_.RefOf(&node));
        });
    if (!read) {
        // A run that cannot be read: body by body, which stops at the body
        // that cannot be read as every other read does.
        memoUsers_.Clear();
        for (M_TAG* node = book_.GetTargetMarker()->next; node != nullptr; node = node->next) {
            if (!IsBookEntry(node))
                continue;
            if (const std::optional<DvData> body = ReadEntryBody(node); body && body->memoId != 0)
                memoUsers_.Collect(body->memoId, records_.RefOf(node));
        }
    }
    // Sealed once here; later users come in through Note.
    memoUsers_.Seal();
    memoIndexBuilt_ = true;
    // Text positions were tied to the old index, so ReadMemoTexts must read all of them again.
    memoTextsRead_ = false;
}

void BookLedger::NoteMemoUser(M_TAG* entry) {
    // Before the index is built nothing is noted; BuildMemoIndex will find this entry itself.
    if (!memoIndexBuilt_ || !IsBookEntry(entry))
        return;
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body || body->memoId == 0)
        return;
    memoUsers_.Note(body->memoId, records_.RefOf(entry));
}

bool BookLedger::MemoUsedByAnother(std::int32_t memoId, const M_TAG* entry) {
    // Memo 0 is no memo and is never shared.
    if (memoId == 0)
        return false;
    if (!memoIndexBuilt_)
        BuildMemoIndex();
    // Entries whose memo changed since they were noted drop out here.
    const std::vector<TagRef> users = memoUsers_.Keep(memoId, [&](const TagRef& ref) {
        M_TAG* user = records_.Resolve(ref);
        if (!IsBookEntry(user))
            return true;
        const std::optional<DvData> body = ReadEntryBody(user);
        return !body || body->memoId != memoId;
    });
    // Example: memo 12 held by entries A and B; asked for A, B remains, so true. Once B's memo
    // changed, Keep drops B and the answer is false.
    return std::any_of(users.begin(), users.end(),
                       [&](const TagRef& ref) { return records_.Resolve(ref) != entry; });
}

void BookLedger::DeleteEntryMemo(M_TAG& entry) {
    std::optional<DvData> body = ReadEntryBody(&entry);
    if (!body || body->memoId == 0)
        return;
    // A line waiting outside the book never shares its memo.
    if (entry.IsDetached() || !MemoUsedByAnother(body->memoId, &entry))
        book_.DeleteObjectChain(book_.FindStringRecord(body->memoId));
    // The entry's reference is always cleared, whether or not the string was deleted.
    body->memoId = 0;
    WriteEntryBody(entry, *body);
    entry.MarkDirty();
}

// The memo string the entry may rewrite: its own, not one it shares with
// another entry (that one stays with the others); 0 when it has none.
std::int32_t BookLedger::OwnMemoId(M_TAG* entry, const DvData& body) {
    std::int32_t id = body.memoId;
    if (id != 0 && MemoUsedByAnother(id, entry))
        id = 0;
    // A memo id whose string record is missing counts as none, so a new string will be made.
    if (id != 0 && book_.FindStringRecord(id) == nullptr)
        id = 0;
    return id;
}

bool BookLedger::HasRoomForEntry(M_TAG* entry, const std::u16string* memo) {
    const std::u16string_view text = memo != nullptr ? *memo : std::u16string_view();
    // A new entry needs one record slot plus the blocks of its memo.
    if (entry == nullptr)
        return book_.HasRoomFor(book_.StringBlocksToAdd(0, text, kEntryMemoLimit), 1);
    // A null memo leaves the memo unchanged, needing no room.
    if (memo == nullptr)
        return true;
    const std::optional<DvData> body = ReadEntryBody(entry);
    const std::int32_t id = body ? OwnMemoId(entry, *body) : 0;
    // Rewriting its own string may reuse that string's blocks; a shared memo counts as a new
    // string.
    return book_.HasRoomFor(book_.StringBlocksToAdd(id, text, kEntryMemoLimit));
}

M_TAG* BookLedger::SetEntryMemo(M_TAG* entry, std::u16string_view memo) {
    const dzCARGO::ChangeScope scope(book_);
    std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return nullptr;
    std::int32_t id = OwnMemoId(entry, *body);
    M_TAG* record = nullptr;
    // An empty memo blanks only the entry's own string; a shared one is left untouched, and the
    // entry drops its reference.
    if (memo.empty()) {
        if (id != 0)
            book_.ReplaceString(id, u"");
        id = 0;
    } else {
        const std::optional<std::int32_t> stored =
            book_.ReplaceString(id, memo, BookLedger::kEntryMemoLimit);
        if (!stored)
            return nullptr; // no room: the entry keeps the memo it had
        id = *stored;
        record = book_.FindStringRecord(id);
    }
    // The memo id is kept only when the string record is found.
    body->memoId = record != nullptr ? id : 0;
    WriteEntryBody(*entry, *body);
    entry->MarkDirty();
    // Registers the entry under its new memo id so the index follows the change.
    NoteMemoUser(entry);
    return record;
}

// ---- tag and memo as the lists show them

namespace {
// Memo units shown in the short form before "..." is added.
constexpr std::size_t kShortMemoUnits = 25;
// Upper limit for the joined tag and memo text.
constexpr std::size_t kTagMemoUnits = 507;

struct TagAndMemo {
    std::u16string tag;
    std::u16string memo;
};

TagAndMemo ReadTagAndMemo(dzCARGO& book, const DvData& body) {
    TagAndMemo texts;
    // A missing tag reads as empty; the tag is cut to kNamedTextUnits.
    const std::u16string tag =
        book.Shops().GetShopOrTagText(body.tagId, RecordKind::Tag).value_or(u"");
    texts.tag = WideCopyLimited(tag, kNamedTextUnits);
    if (body.memoId != 0)
        texts.memo = book.GetString(body.memoId);
    return texts;
}

std::u16string JoinTagAndMemo(std::u16string_view tag, std::u16string_view memo) {
    // Example: tag "Food" and memo "lunch" give "Food,lunch"; when either is empty the other
    // stands alone.
    if (tag.empty() || memo.empty())
        return std::u16string(tag.empty() ? memo : tag);
    std::u16string text(tag);
    text += u',';
    text += memo;
    return text;
}
} // namespace

std::u16string BookLedger::GetTagMemoShort(M_TAG* entry) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    // A single space stands for nothing to show, here and when tag and memo are both empty.
    if (!body)
        return u" ";
    const TagAndMemo texts = ReadTagAndMemo(book_, *body);
    // Example: a 30-unit memo shows its first 25 units followed by "...".
    std::u16string memo(WideCopyLimited(texts.memo, kShortMemoUnits));
    if (texts.memo.size() > kShortMemoUnits)
        memo += u"...";
    const std::u16string text = JoinTagAndMemo(texts.tag, memo);
    return text.empty() ? u" " : text;
}

std::u16string BookLedger::GetTagMemo(M_TAG* entry) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return {};
    const TagAndMemo texts = ReadTagAndMemo(book_, *body);
    // The joined text is cut as a whole, so a long tag can leave little room for the memo.
    return std::u16string(WideCopyLimited(JoinTagAndMemo(texts.tag, texts.memo), kTagMemoUnits));
}

// ---- estimates

bool BookLedger::ConfirmEstimate(M_TAG* entry, std::int32_t amount) {
    const dzCARGO::ChangeScope scope(book_);
    // Only an estimate can be confirmed, and only with a nonzero amount.
    if (amount == 0 || entry == nullptr || (entry->flags & kTagEstimate) == 0)
        return false;
    std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return false;
    entry->SetFlag(kTagEstimate, false);
    body->amount = amount;
    // key3 holds the estimate's negative quantity; abs makes it positive, and INT32_MIN, which abs
    // cannot negate, becomes INT32_MAX.
    body->quantity = entry->key3 == INT32_MIN ? INT32_MAX : std::abs(entry->key3);
    // Goes through the full edit, with the memo left unchanged, so usage, re-sorting, receipts and
    // card payments follow as for any edit.
    return ApplyEntryEdit(entry, *body, nullptr) != nullptr;
}

// ---- receipts

std::int32_t BookLedger::NextReceiptSerial() {
    const dzCARGO::ChangeScope scope(book_);
    ViewSettings& settings = book_.GetViewSettings();
    // At the limit 0 is returned; ApplyToReceipt treats serial 0 as no receipt.
    if (settings.receiptSerial >= BookLedger::kReceiptSerialLimit)
        return 0;
    ++settings.receiptSerial;
    // Marks the view settings as needing to be saved.
    settings.changed = 1;
    return settings.receiptSerial;
}

int BookLedger::ApplyToReceipt(std::int32_t receiptSerial, const DvData& source) {
    const dzCARGO::ChangeScope scope(book_);
    // Serial 0 names no receipt.
    if (receiptSerial == 0)
        return 0;
    // Lines are gathered before any change, because ResortRecord moves nodes in the list being
    // walked.
    std::vector<M_TAG*> lines;
    for (M_TAG* node = book_.GetTargetMarker()->next; node != nullptr; node = node->next) {
        if (!IsBookEntry(node))
            continue;
        if (const std::optional<DvData> body = ReadEntryBody(node);
            body && body->receiptSerial == receiptSerial)
            lines.push_back(node);
    }
    for (M_TAG* line : lines) {
        DvData body = *ReadEntryBody(line);
        // Only date, account and shop are shared by a receipt; item, amount and memo stay per
        // line.
        body.date = source.date;
        body.accountId = source.accountId;
        body.shopId = source.shopId;
        WriteEntryBody(*line, body);
        const bool moved = line->sortKey != AsSortKey(source.date);
        line->SetSortKey(AsSortKey(source.date));
        if (moved)
            book_.ResortRecord(line);
        else
            line->MarkDirty();
    }
    // The number of lines rewritten, including the one being edited.
    return static_cast<int>(lines.size());
}

std::unique_ptr<M_TAG> BookLedger::TakePendingEntry(M_TAG* line) {
    // Returns ownership of a pending line, or null when the line is not pending.
    const auto found =
        std::find_if(pendingEntries_.begin(), pendingEntries_.end(),
                     [&](const std::unique_ptr<M_TAG>& p) { return p.get() == line; });
    if (found == pendingEntries_.end())
        return nullptr;
    std::unique_ptr<M_TAG> taken = std::move(*found);
    pendingEntries_.erase(found);
    ListTbl& list = PendingReceiptLines();
    // PendingReceiptLines is 1-based and walked backwards, so removing a match does not shift
    // indices still to be visited.
    for (int i = list.Count(); i >= 1; --i)
        if (list.Get(i) == line)
            list.Remove(i);
    return taken;
}

M_TAG* BookLedger::InsertPendingEntry(M_TAG* line) {
    const dzCARGO::ChangeScope scope(book_);
    std::unique_ptr<M_TAG> entry = TakePendingEntry(line);
    if (entry == nullptr)
        return nullptr;
    // Written into the book, the line's item counts as used as any entry's.
    TNode* item = tree_.FindById(entry->kind);
    if (const std::optional<DvData> body = ReadEntryBody(entry.get()); item != nullptr && body)
        book_.AddItemUsage(item, static_cast<std::uint32_t>(body->entryFlags));
    // Also joins the memo index through InsertEntry.
    return InsertEntry(std::move(entry));
}

void BookLedger::DiscardPendingEntries() {
    const dzCARGO::ChangeScope scope(book_);
    std::vector<TNode*> items;
    for (const std::unique_ptr<M_TAG>& line : pendingEntries_) {
        // Pending lines never share a memo, so each line's string is deleted outright.
        if (const std::optional<DvData> body = ReadEntryBody(line.get()); body && body->memoId != 0)
            book_.DeleteObjectChain(book_.FindStringRecord(body->memoId));
        if (TNode* item = tree_.FindById(line->kind))
            items.push_back(item);
    }
    PendingReceiptLines().Clear();
    pendingEntries_.clear();
    // Sorted and deduplicated so each item's usage is recomputed once, after all lines are gone.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (TNode* item : items)
        book_.ItemNames().UpdateItemUsage(item, false);
}

// ---- money to savings and investments

TNode* BookLedger::EnsureTransferAccount(TNode* item) {
    const dzCARGO::ChangeScope scope(book_);
    // Items of other kinds, and transfer items that already have an account, are returned as they
    // are.
    if (item == nullptr || item->Kind() != kTransferKind ||
        book_.Accounts().FindAccountByItem(item->id) != nullptr)
        return item;
    Prompts& prompts = book_.GetPrompts();
    // Items at depth 4 or less are refused.
    if (item->depth <= kDeepestRefusedTransferDepth) {
        prompts.Tell(kItemRefused);
        return nullptr;
    }
    const std::u16string name = item->Text().Str();
    const bool reserved = (item->flagsA & NodeFlagA::kProtected) != 0;
    const std::u16string question = name + std::u16string(kNewAccountQuestion);
    // A reserved name cannot be edited: its question has no No to rename.
    const Choice answer =
        reserved ? (prompts.Ask(question, kMessageAskYesNo) ? Choice::Yes : Choice::Cancel)
                 : prompts.Choose(question + std::u16string(kNewAccountEditHint));
    if (answer == Choice::Cancel) {
        prompts.Tell(kTransferExplained);
        return nullptr;
    }
    TNode* target = item;
    if (answer == Choice::No) {
        MString typed(name);
        LineInputRequest request;
        request.prompt = std::u16string(kAccountNamePrompt);
        request.maxLength = kAccountNameLimit;
        request.ime = 1;
        // Asks until the name is not in the tree or the user cancels; cancelling gives null with
        // nothing made.
        for (;;) {
            if (!prompts.AskLine(typed, request))
                return nullptr;
            if (tree_.FindByText(typed.View()) == nullptr)
                break;
            prompts.Tell(kAccountNameTaken);
        }
        // The typed name becomes a child of the chosen item and is stored as a private item
        // record.
        target = tree_.AddNewChild(item, typed.View());
        if (target == nullptr)
            return nullptr;
        book_.ItemNames().StoreItemRecord(target);
    }
    if (book_.Accounts().CreateAccount(target->Text().View(), RecordKind::SavingsAccount,
                                       target->id, nullptr, nullptr) == nullptr) {
        // When the account cannot be made, a child created above is removed again, record and
        // node, so nothing is left over.
        if (target != item) {
            book_.ItemNames().UnstoreItemRecord(target);
            tree_.DeleteNode(target);
        }
        return nullptr;
    }
    // The account lists are rebuilt to include the new account.
    book_.Accounts().BuildAccountLists();
    return target;
}

// ---- lists of entries

int BookLedger::CollectRecords(ListTbl& list, std::int32_t key) {
    // The list is replaced by every record with the key; returns their count.
    list.Clear();
    for (M_TAG* record : book_.RecordsWithKey(key))
        list.Add(record);
    return list.Count();
}

ListTbl& BookLedger::NewSearchList(std::u16string title) {
    // Title and list share an index; the list lives on the heap, so the returned reference stays
    // valid until ClearSearchLists even as the vector grows.
    searchTitles_.push_back(std::move(title));
    return *searchLists_.emplace_back(std::make_unique<ListTbl>());
}

ListTbl* BookLedger::SearchList(std::size_t index) const {
    // An index past the end gives null, and SearchTitle an empty title.
    return index < searchLists_.size() ? searchLists_[index].get() : nullptr;
}

std::u16string BookLedger::SearchTitle(std::size_t index) const {
    return index < searchTitles_.size() ? searchTitles_[index] : std::u16string();
}

void BookLedger::ClearSearchLists() {
    searchLists_.clear();
    searchTitles_.clear();
}

std::uint32_t BookLedger::MemoTextPosition(std::int32_t memoId) {
    // Memo ids of 0 or less map to position 0.
    if (memoId <= 0)
        return 0;
    const auto at = static_cast<std::size_t>(memoId);
    // Grown to at least the slot count plus one, so most later ids fit without growing again.
    if (at >= memoTextOf_.size())
        memoTextOf_.resize(std::max<std::size_t>(at + 1, records_.SlotCount() + 1), 0);
    // Entries hold position plus one, so 0 means not read yet. Example: a memo whose text landed
    // at position 3 stores 4.
    if (memoTextOf_[at] != 0)
        return memoTextOf_[at] - 1;
    const std::uint32_t position = PositionOfText(book_.GetString(memoId));
    memoTextOf_[at] = position + 1;
    return position;
}

std::uint32_t BookLedger::MemoTextNumber(std::int32_t memoId) {
    if (memoId <= 0)
        return 0;
    const std::uint32_t position = MemoTextPosition(memoId);
    // 1-based text number; a memo with empty text gets 0 like no memo.
    return memoTexts_[position].empty() ? 0 : position + 1;
}

std::optional<std::uint32_t> BookLedger::FindMemoText(std::u16string_view text) const {
    // Empty text is number 0, matching MemoTextNumber for empty and missing memos.
    if (text.empty())
        return 0;
    const auto found = memoTextPositions_.find(text);
    if (found == memoTextPositions_.end())
        return std::nullopt;
    // Numbered as MemoTextNumber numbers them: position plus one.
    return found->second + 1;
}

std::uint32_t BookLedger::PositionOfText(std::u16string text) {
    // Each distinct text is stored once; an existing text keeps its first position.
    auto [found, made] =
        memoTextPositions_.try_emplace(text, static_cast<std::uint32_t>(memoTexts_.size()));
    if (made)
        memoTexts_.push_back(std::move(text));
    return found->second;
}

void BookLedger::ReadShortMemoTexts() {
    const auto slots = static_cast<std::size_t>(std::max(records_.SlotCount(), 0)) + 1;
    // Marks the memo ids the index uses, so other string records are skipped.
    std::vector<char> wanted(slots, 0);
    memoUsers_.ForEachMemo([&](std::int32_t memoId) {
        if (memoId > 0 && static_cast<std::size_t>(memoId) < slots)
            wanted[static_cast<std::size_t>(memoId)] = 1;
    });
    // Each part keeps its own texts, each once, and which memo has which.
    struct PartTexts {
        std::unordered_map<std::u16string, std::uint32_t> positions;
        std::vector<std::u16string> texts;
        std::vector<std::pair<std::int32_t, std::uint32_t>> memos;
        std::u16string scratch; // the text being read, its room kept
    };
    // Each part reads on its own with its own tables, so the parts share no state while reading.
    std::vector<PartTexts> parts(records_.PartsForAPass());
    const bool read = records_.ForEachBodyInParts(
        parts.size(), [&](std::size_t part, const M_TAG& node, std::span<const std::uint8_t> body) {
            if (node.kind != RecordKind::String || !wanted[static_cast<std::size_t>(node.id)] ||
                body.size() < std::tuple_size_v<RecordBody>)
                return;
            PartTexts& found = parts[part];
            found.scratch.clear();
            // Texts continuing in further records are left here; MemoTextPosition later reads them
            // whole.
            if (!AppendStringBlock(body, StringLength(body), found.scratch))
                return; // continued in other records: read whole later
            auto at = found.positions.find(found.scratch);
            if (at == found.positions.end()) {
                at = found.positions
                         .emplace(found.scratch, static_cast<std::uint32_t>(found.texts.size()))
                         .first;
                found.texts.push_back(found.scratch);
            }
            found.memos.emplace_back(node.id, at->second);
        });
    // After a failed pass nothing is merged; MemoTextPosition reads each memo on its own.
    if (!read)
        return; // each memo is then read alone
    if (memoTextOf_.size() < slots)
        memoTextOf_.resize(slots, 0);
    // Merged one part after another into the shared table, turning each part's local position into
    // the shared one.
    for (PartTexts& found : parts) {
        std::vector<std::uint32_t> positions;
        positions.reserve(found.texts.size());
        for (std::u16string& text : found.texts)
            positions.push_back(PositionOfText(std::move(text)));
        for (const auto& [memoId, local] : found.memos)
            memoTextOf_[static_cast<std::size_t>(memoId)] = positions[local] + 1;
    }
}

void BookLedger::NoteRecordChanges(const BookChange& change) {
    // Any change of everything or of order makes the whole row list stale.
    if (change.everything || change.orderChanged)
        entryRowsMade_ = false;
    else if (change.firstKey != 0 || change.lastKey != 0) {
        // Otherwise the stale key range widens to cover the change. Example: stale 100..200 and
        // change 150..300 give 100..300.
        const bool stale = staleFirstKey_ != 0 || staleLastKey_ != 0;
        staleFirstKey_ = stale ? std::min(staleFirstKey_, change.firstKey) : change.firstKey;
        staleLastKey_ = stale ? std::max(staleLastKey_, change.lastKey) : change.lastKey;
    }
    // Everything changed: all text positions are forgotten and ReadMemoTexts starts over.
    if (change.everything) {
        memoTextOf_.clear();
        memoTextsRead_ = false;
        memoTextsDropped_.clear();
        return;
    }
    for (const auto* ids : {&change.added, &change.changed, &change.removed})
        for (const std::int32_t id : *ids) {
            if (id <= 0)
                continue;
            // A changed record's text position is reset; once texts were read, its id is queued
            // for ReadMemoTexts.
            if (static_cast<std::size_t>(id) < memoTextOf_.size())
                memoTextOf_[static_cast<std::size_t>(id)] = 0;
            if (memoTextsRead_)
                memoTextsDropped_.push_back(id);
        }
}

// Gives every memo of the index its text position: all of them the first
// time, afterwards those whose records changed since.
void BookLedger::ReadMemoTexts() {
    if (!memoIndexBuilt_)
        BuildMemoIndex();
    // Texts read before a change that has not been told yet are dropped first.
    book_.CollectRecordChanges();
    // The first read takes the bulk pass, then gives every memo in the index a position, reading
    // alone those the pass left.
    if (!memoTextsRead_) {
        ReadShortMemoTexts();
        memoUsers_.ForEachMemo([this](std::int32_t memoId) { MemoTextPosition(memoId); });
        memoTextsRead_ = true;
    } else {
        // Later reads handle only dropped ids still used as memos.
        for (const std::int32_t id : memoTextsDropped_)
            if (memoUsers_.Contains(id))
                MemoTextPosition(id);
    }
    memoTextsDropped_.clear();
}

const std::vector<BookLedger::EntryRow>& BookLedger::EntryRows() {
    M_TAG* marker = book_.GetTargetMarker();
    // Changes not told yet name their dates first.
    book_.CollectRecordChanges();
    // The whole list is made once; afterwards only the stale key range is redone.
    if (!entryRowsMade_) {
        MakeAllEntryRows(marker);
        entryRowsMade_ = true;
    } else if (staleFirstKey_ != 0 || staleLastKey_ != 0) {
        MakeEntryRows(staleFirstKey_, staleLastKey_);
    }
    // Cleared here so the next change starts a fresh range.
    staleFirstKey_ = 0;
    staleLastKey_ = 0;
    return entryRows_;
}

// The rows of the entries from `node` on up to sort key `lastKey`.
void BookLedger::AppendEntryRows(M_TAG* node, std::int32_t lastKey, std::vector<EntryRow>& rows) {
    // Relies on the list being sorted by sort key: the walk stops at the first key past lastKey.
    for (; node != nullptr && node->sortKey <= lastKey; node = node->next)
        if (IsDatedEntry(*node))
            rows.push_back({node, node->id, node->sortKey, node->kind, node->value});
}

// Every row, the list cut by sort key into parts walked side by side.
void BookLedger::MakeAllEntryRows(M_TAG* marker) {
    entryRows_.clear();
    M_TAG* first = marker->next;
    if (first == nullptr)
        return;
    // Example: cuts {100, 200} give three parts: first..99, 100..199 and 200 up to INT32_MAX.
    const std::vector<std::int32_t> cuts =
        records_.KeysDividing(first->sortKey, records_.PartsForAPass());
    const std::size_t parts = cuts.size() + 1;
    std::vector<std::vector<EntryRow>> rows(parts);
    RunInParts(parts, [&](std::size_t part) {
        M_TAG* from = part == 0 ? first : records_.FirstAtOrAfter(cuts[part - 1]);
        const std::int32_t lastKey = part + 1 == parts ? INT32_MAX : cuts[part] - 1;
        // A single part writes straight into entryRows_; otherwise each part fills its own vector.
        AppendEntryRows(from, lastKey, parts == 1 ? entryRows_ : rows[part]);
    });
    if (parts == 1)
        return;
    std::size_t total = 0;
    for (const std::vector<EntryRow>& own : rows)
        total += own.size();
    entryRows_.reserve(total);
    // Joined in part order, so the rows stay in sort-key order.
    for (const std::vector<EntryRow>& own : rows)
        entryRows_.insert(entryRows_.end(), own.begin(), own.end());
}

// The rows of the sort keys first..last made again from the list.
void BookLedger::MakeEntryRows(std::int32_t firstKey, std::int32_t lastKey) {
    std::vector<EntryRow> rows;
    // Rebuilt rows are read from the list, not from the cache.
    AppendEntryRows(records_.FirstAtOrAfter(firstKey), lastKey, rows);
    // entryRows_ is sorted by sort key, so the rows of the range are one block that is replaced
    // whole.
    const auto begin =
        std::lower_bound(entryRows_.begin(), entryRows_.end(), firstKey,
                         [](const EntryRow& row, std::int32_t key) { return row.sortKey < key; });
    const auto end =
        std::upper_bound(begin, entryRows_.end(), lastKey,
                         [](std::int32_t key, const EntryRow& row) { return key < row.sortKey; });
    const auto at = entryRows_.erase(begin, end);
    entryRows_.insert(at, rows.begin(), rows.end());
}

std::vector<M_TAG*> BookLedger::EntriesWithMemoWords(std::span<const std::u16string> words) {
    std::vector<M_TAG*> found;
    // No words find nothing.
    if (words.empty())
        return found;
    ReadMemoTexts();
    // Each distinct text is tested once; an entry matches when its memo text holds any of the
    // words.
    std::vector<bool> holds(memoTexts_.size());
    for (std::size_t i = 0; i < memoTexts_.size(); ++i)
        holds[i] = std::any_of(words.begin(), words.end(), [&](const std::u16string& w) {
            return memoTexts_[i].find(w) != std::u16string::npos;
        });
    memoUsers_.ForEachMemoUser([&](std::int32_t memoId, const TagRef& ref) {
        const auto at = static_cast<std::size_t>(memoId);
        // Memos with no text position, or whose text holds none of the words, are skipped.
        if (memoId <= 0 || at >= memoTextOf_.size() || memoTextOf_[at] == 0 ||
            !holds[memoTextOf_[at] - 1])
            return;
        M_TAG* user = records_.Resolve(ref);
        if (!IsBookEntry(user))
            return;
        // A body not in memory is the one the memo index was made from: an
        // entry's body, once changed, stays in memory. An entry whose memo
        // changed since it was noted is not this memo's.
        if (!user->IsBodyLoaded()) {
            found.push_back(user);
            return;
        }
        const std::span<const std::uint8_t> body = ReadFullBody(user);
        // A loaded body must still name this memo; otherwise the entry's memo changed since it was
        // noted.
        if (body.size() >= DvData::kSize && GetI32(body.data() + DvData::kMemoAt) == memoId)
            found.push_back(user);
    });
    return found;
}

} // namespace zl
