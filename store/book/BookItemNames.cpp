/*
 * Ties ledger records to nodes of the book's item tree and keeps each node's usage marks current.
 * An entry's item comes from its cached pointer, else from its body's item id, else from its
 * record kind; an id the tree lacks becomes a provisional item under a provisional parent, which
 * is created on demand under the expense node. Usage is recounted by walking the record index,
 * fixed charges, usual goods, conversion rules and pending receipt lines. Renaming and reassigning
 * rewrite account names, entries, budgets, fixed charges and rules, and every mutating method
 * holds a dzCARGO::ChangeScope for its whole run.
 */
#include "store/book/BookItemNames.h"

#include "store/book/dzCargo.h"

#include "store/records/BodyAccess.h"
#include "store/records/FatalStop.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"

#include <algorithm>
#include <array>

namespace zl {
namespace {
// FindItemByName returns this node for blank names and for reserved names that have no node of
// their own.
constexpr std::u16string_view kRootName = u"家計簿の分類";
constexpr std::u16string_view kExpenseName = u"支出の部";
constexpr std::u16string_view kProvisionalParentName = u"仮登録品名";
constexpr std::u16string_view kUnknownItemName = u"品名不明";
// A reserved name missing from the tree still resolves to the root, so it never comes back as not
// found.
constexpr std::array<std::u16string_view, 5> kReservedNames = {
    u"仮登録品名", u"口座残高設定", u"ステルス", u"残高調整", u"仮登録の口座",
};

// Shown by ProvisionalParent only when it first creates the parent for a nonzero id, that is, for
// a record whose item id the tree lacks.
constexpr std::u16string_view kUnknownItemMessage =
    u"登録されていない品名がありました。\n\n(原因)\n"
    u"・この家計簿ファイルで使用していた品名ファイルを削除してしまったか、他の品名ファイルを上書き"
    u"してしまった。\n"
    u"・一つの品名ファイルを複数の人で共有している場合は、他のユーザーに品名を削除されてしまった可"
    u"能性があります。\n\n"
    u"この品名を、支出の部/仮登録品名/に仮登録します。[品名の管理]ページで確認してください。";
constexpr std::u16string_view kNoProvisionalParentMessage =
    u"仮登録品名を作成できませんでした。\n\n品名ファイルが設定されていないか、不正な品名ファイルを"
    u"使用しています。";
constexpr std::u16string_view kReservedNameMessage =
    u"この品名は、すでに登録されているか予約されています。";
constexpr std::u16string_view kReassignQuestionTail =
    u"付け替え前の品名を、メモ欄に記録して付け替える場合は、[はい]\n"
    u"メモ欄に記録しないで付け替える場合は、[いいえ]ボタンを押してください。";
constexpr std::u16string_view kBudgetQuestionTail =
    u" に予算データがありました。\n\n予算データも付け替えますか？";

// Usage bits by the kind of use.
constexpr std::uint32_t kUsedByEntry = 4;
constexpr std::uint32_t kUsedByBudget = 129;
constexpr std::uint32_t kUsedByFixedCharge = 513;
constexpr std::uint32_t kUsedByUsualGoods = 321;
constexpr std::uint32_t kUsedByRule = 529;

// Entry body offsets.
constexpr std::size_t kItemAt = 4;
constexpr std::size_t kMemoAt = 52;
constexpr std::size_t kAmountAt = 60;
// Accounts: the name.
constexpr std::size_t kAccountNameAt = 12;
constexpr std::size_t kAccountNameUnits = 20;
// Conversion rules: the direction byte.
constexpr std::size_t kRuleDirectionAt = 56;
constexpr std::uint8_t kRuleDirectionsSet = 3;
constexpr std::size_t kMemoUnits = 50;
constexpr int kTransferKind = 2;
constexpr int kIncomeKind = 1;
// MoveBudget clamps merged budget sums to plus or minus this limit, so the result still fits the
// record's int32 value.
constexpr std::int64_t kAmountLimit = 2'000'000'000;
// Fixed charges carry the year 44; their scan ends after this date.
constexpr PackedDate kLastFixedChargeDate = PackDate(100, 1, 1);

// all_of is true on an empty view, so an empty name counts as blank as well.
bool IsBlank(std::u16string_view name) {
    return std::all_of(name.begin(), name.end(),
                       [](char16_t c) { return c == u' ' || c == u'\u3000' || c == u'\t'; });
}

// An empty span, such as the one GetEntryItem uses when it skips the read, fails this test, and
// callers then fall back to the record's own fields.
bool HasBody(std::span<const std::uint8_t> body) {
    return body.size() >= DvData::kSize;
}

bool IsRecordInUse(const M_TAG* node) {
    return node != nullptr && !node->IsFree();
}

// The records after `start` up to the tail, collected first so that callers
// may change and delete records as they go.
std::vector<M_TAG*> RecordsAfter(M_TAG* start) {
    // A null start yields an empty list; freed records are left out at collection time.
    std::vector<M_TAG*> nodes;
    for (M_TAG* n = start != nullptr ? start->next : nullptr; n != nullptr; n = n->next)
        if (IsRecordInUse(n))
            nodes.push_back(n);
    return nodes;
}
} // namespace

BookItemNames::BookItemNames(dzCARGO& book)
    : book_(book), records_(book.Records()), tree_(book.ItemTree()) {}

// ---- entries and their items

TNode* BookItemNames::GetEntryItem(M_TAG* entry) {
    if (entry == nullptr)
        return nullptr;
    // The cached pointer is trusted only while the tree still contains it; otherwise the item is
    // resolved again and cached below.
    if (entry->item != nullptr && tree_.Contains(entry->item) != nullptr)
        return entry->item;
    // The item of a body left on disk is its record's kind when the open
    // found the two agreeing: no read for it.
    const bool kindSpeaks = !entry->IsBodyLoaded() && !entry->IsDetached() &&
                            IsLedgerKind(entry->kind) && book_.Ledger().IndexAgreesWithBodies();
    // When kindSpeaks holds, no body is read and the empty span sends the lookup to the record's
    // kind.
    const std::span<std::uint8_t> body =
        kindSpeaks ? std::span<std::uint8_t>() : ReadFullBody(entry);
    // For example, a loaded body holding item 57 looks up 57 whatever the kind; with no usable
    // body the kind itself is the id.
    const std::int32_t id = HasBody(body) ? GetI32(body, kItemAt) : entry->kind;
    TNode* item = tree_.FindById(id);
    // The provisional item keeps the missing id, so other records carrying it find the same node;
    // if no place exists this is null and null is cached.
    if (item == nullptr)
        item = CreateProvisionalItem(kUnknownItemName, id);
    entry->item = item;
    return item;
}

void BookItemNames::SetEntryItem(M_TAG* entry, TNode* item) {
    const dzCARGO::ChangeScope scope(book_);
    if (entry == nullptr || item == nullptr)
        return;
    entry->item = item;
    // Kind, body item and cached pointer are all set to the same id, so each of GetEntryItem's
    // three sources gives the same answer.
    entry->SetKind(item->id);
    if (std::span<std::uint8_t> body = ReadFullBody(entry); HasBody(body))
        PutI32(body, kItemAt, item->id);
    // The income flag follows the item's kind and is cleared for every non-income kind.
    if (item->Kind() == kIncomeKind)
        entry->SetFlag2(kTagIncome, true);
    else
        entry->SetFlag2(kTagIncome, false);
    entry->MarkDirty();
}

std::u16string BookItemNames::GetEntryItemName(std::span<const std::uint8_t> body) {
    // "*" stands for both a short body and an id the tree does not hold.
    if (!HasBody(body))
        return u"*";
    const TNode* item = tree_.FindById(GetI32(body, kItemAt));
    return item != nullptr ? item->Text().Str() : u"*";
}

std::unique_ptr<M_TAG> BookItemNames::NewDetachedEntry() {
    // Sized to a full entry body, so HasBody accepts the new record.
    return TagList::MakeDetached(DvData::kSize, kOutOfMemoryMessage);
}

// ---- provisional items

TNode* BookItemNames::ProvisionalPlace() const {
    // An existing provisional parent, found by its fixed id, wins; otherwise the expense node is
    // found by text; null if neither exists.
    if (TNode* parent = tree_.FindById(BookItemNames::kProvisionalParentId); parent != nullptr)
        return parent;
    return tree_.FindByText(kExpenseName);
}

TNode* BookItemNames::ProvisionalParent(bool tellUser) {
    TNode* place = ProvisionalPlace();
    // An existing parent is returned as is; only the expense node gets a new child.
    if (place == nullptr || place->id == BookItemNames::kProvisionalParentId)
        return place;
    if (tellUser)
        book_.GetPrompts().Tell(kUnknownItemMessage);
    // The new parent takes the fixed provisional id, so the next ProvisionalPlace finds it by id;
    // it is protected and stored as an item record.
    TNode* parent = place->AppendChild(
        tree_.NewNode(kProvisionalParentName, BookItemNames::kProvisionalParentId));
    parent->flagsA |= NodeFlagA::kProtected;
    parent->extra |= NodeExtra::kProvisional;
    StoreItemRecord(parent);
    return parent;
}

bool BookItemNames::CanCreateProvisionalItems() const {
    return ProvisionalPlace() != nullptr;
}

TNode* BookItemNames::CreateProvisionalItem(std::u16string_view name, std::int32_t id) {
    const dzCARGO::ChangeScope scope(book_);
    // Id 0 lets the tree assign a new id and suppresses the message; a nonzero id is kept so that
    // records holding it resolve to this node.
    TNode* parent = ProvisionalParent(id != 0);
    if (parent == nullptr) {
        book_.GetPrompts().Tell(kNoProvisionalParentMessage);
        return nullptr;
    }
    TNode* item =
        id != 0 ? parent->AppendChild(tree_.NewNode(name, id)) : tree_.AddNewChild(parent, name);
    item->extra |= NodeExtra::kProvisional;
    book_.AddItemUsage(item, 0);
    StoreItemRecord(item);
    return item;
}

// ---- finding by name

TNode* BookItemNames::FindItemByName(std::u16string_view name, bool warn) {
    if (IsBlank(name))
        return tree_.FindByText(kRootName);
    TNode* node = tree_.FindByText(name);
    // Only when the tree has no node of a reserved name's text does the root stand in for it.
    if (node == nullptr &&
        std::find(kReservedNames.begin(), kReservedNames.end(), name) != kReservedNames.end())
        node = tree_.FindByText(kRootName);
    // The warning is given only for protected nodes and only when warn is set; the node is
    // returned either way.
    if (node != nullptr && (node->flagsA & NodeFlagA::kProtected) != 0 && warn)
        book_.GetPrompts().Tell(kReservedNameMessage);
    return node;
}

TNode* BookItemNames::FindUserItemByName(std::u16string_view name) {
    TNode* node = tree_.FindByText(name);
    // Nodes below kFirstUserItemId count as not found.
    return node != nullptr && node->id >= BookItemNames::kFirstUserItemId ? node : nullptr;
}

// ---- usage

bool BookItemNames::UpdateItemUsage(TNode* item, bool all) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr)
        return false;
    // The usage and in-use state are snapshotted so itemsChanged is raised only when the recount
    // actually changes them.
    const std::uint32_t usage = item->usage;
    const bool inUse = item->IsInUse();
    const bool used = ComputeItemUsage(item, all);
    if (item->usage != usage || item->IsInUse() != inUse)
        book_.PendingChange().itemsChanged = true;
    return used;
}

bool BookItemNames::ComputeItemUsage(TNode* item, bool all) {
    std::uint32_t bits = 0;
    bool used = false;
    // note returns !all: with all false the first use found ends every scan; with all true every
    // source is checked and the bits add up, e.g. an entry and a rule give
    // kUsedByEntry|kUsedByRule.
    auto note = [&](std::uint32_t use) {
        bits |= use;
        used = true;
        return !all;
    };
    M_TAG* marker = book_.GetTargetMarker();
    bool done = false;
    // The record index counts the item's entries and budgets; only an item
    // with both, asked for its first use alone, looks for which comes first.
    const TagList::KindCount ledger = records_.CountOfKind(item->id);
    // Records dated on day 0 are budgets and the others are entries; with both present, the first
    // record in list order decides which bit is set.
    if (ledger.dated > 0 && ledger.undated > 0 && !all) {
        for (M_TAG* n = marker->next; n != nullptr && !done; n = n->next) {
            if (n->kind == item->id && !n->IsFree())
                done = note(DateDay(static_cast<PackedDate>(n->sortKey)) != 0 ? kUsedByEntry
                                                                              : kUsedByBudget);
        }
    } else {
        if (ledger.dated > 0)
            done = note(kUsedByEntry);
        if (ledger.undated > 0 && !done)
            done = note(kUsedByBudget);
    }
    // Fixed charges hold their item id in value and sort before kLastFixedChargeDate, so the walk
    // stops once a key passes that date.
    for (M_TAG* n = marker->next;
         !done && n != nullptr &&
         !DateGreater(static_cast<PackedDate>(n->sortKey), kLastFixedChargeDate);
         n = n->next)
        if (n->kind == RecordKind::FixedCharge && !n->IsFree() && n->value == item->id)
            done = note(kUsedByFixedCharge);
    for (M_TAG* n : book_.RecordsWithKey(RecordKind::UsualGoods)) {
        if (done)
            break;
        const std::span<std::uint8_t> body = ReadFullBody(n);
        if (HasBody(body) && GetI32(body, kItemAt) == item->id)
            done = note(kUsedByUsualGoods);
    }
    for (M_TAG* n : book_.RecordsWithKey(RecordKind::ConversionRule)) {
        if (done)
            break;
        if (n->value == item->id)
            done = note(kUsedByRule);
    }
    // Pending receipt lines are indexed from 1; a match marks the item used without adding a usage
    // bit.
    for (int i = 1; !done && i <= book_.Ledger().PendingReceiptLines().Count(); ++i)
        if (M_TAG* line = book_.Ledger().PendingReceiptLines().Get(i);
            line != nullptr && line->kind == item->id)
            done = note(0);
    item->usage = bits;
    // With no use found the used mark is dropped, and the result is whatever IsInUse reports
    // afterwards.
    if (!used) {
        item->UnmarkUsed();
        return item->IsInUse();
    }
    item->AddUsage(bits);
    return true;
}

// ---- renaming and moving data

void BookItemNames::RenameItem(TNode* item, std::u16string_view name) {
    const dzCARGO::ChangeScope scope(book_);
    // itemsChanged is raised even when the call returns at the null or empty check.
    book_.PendingChange().itemsChanged = true;
    if (item == nullptr || name.empty())
        return;
    // The new text is cut to kTreeMaxTextUnits.
    item->SetText(WideCopyLimited(name, kTreeMaxTextUnits));
    if (item->IsPrivate())
        UpdateItemRecord(item);
    // Only a transfer-kind item that is in use renames accounts: each account kind from
    // CashAccount to InvestmentAccount with a record valued at the item id gets the name, limited
    // to kAccountNameUnits.
    if (item->Kind() != kTransferKind || !item->IsInUse())
        return;
    for (std::int32_t kind = RecordKind::CashAccount; kind <= RecordKind::InvestmentAccount;
         ++kind) {
        M_TAG* account = book_.FindRecordByValue(kind, item->id);
        if (std::span<std::uint8_t> body = ReadFullBody(account); HasBody(body)) {
            PutBodyText(body, kAccountNameAt, item->Text().View(), kAccountNameUnits);
            account->MarkDirty();
        }
    }
}

void BookItemNames::SetRecordItem(M_TAG* node, TNode* item, std::size_t itemOffset) {
    if (std::span<std::uint8_t> body = ReadFullBody(node); HasBody(body))
        PutI32(body, itemOffset, item->id);
    // value is set as well, because fixed charges and rules are matched to items by value.
    node->SetValue(item->id);
    node->MarkDirty();
}

std::int32_t BookItemNames::EntryMemoId(M_TAG* entry) {
    const std::span<std::uint8_t> body = ReadFullBody(entry);
    return HasBody(body) ? GetI32(body, kMemoAt) : 0;
}

std::u16string BookItemNames::MemoWithOldName(std::int32_t memoId, std::u16string_view oldName) {
    std::u16string memo = memoId != 0 ? book_.GetString(memoId) : std::u16string();
    // The old name is appended after the separator, e.g. memo "lunch" becomes "lunch、Old"; an
    // empty memo becomes just the old name.
    if (!memo.empty())
        memo += u"、";
    memo += oldName;
    return memo;
}

void BookItemNames::AppendOldNameToMemo(M_TAG* entry, std::u16string_view oldName) {
    const std::span<std::uint8_t> body = ReadFullBody(entry);
    if (!HasBody(body))
        return;
    const std::int32_t memoId = GetI32(body, kMemoAt);
    const std::optional<std::int32_t> stored =
        book_.ReplaceString(memoId, MemoWithOldName(memoId, oldName), kMemoUnits);
    if (!stored)
        return; // not reached: the move had the room first
    PutI32(body, kMemoAt, *stored);
    entry->MarkDirty();
}

bool BookItemNames::HasRoomForOldNames(const std::vector<M_TAG*>& records, std::int32_t fromId,
                                       std::u16string_view oldName) {
    // Adds up the string blocks that AppendOldNameToMemo would need for every dated entry of
    // fromId, so room is checked before any record changes; budgets get no memo and are not
    // counted.
    std::int64_t blocks = 0;
    for (M_TAG* n : records) {
        if (!n->IsFree() && n->kind == fromId &&
            DateDay(static_cast<PackedDate>(n->sortKey)) != 0) {
            const std::int32_t memoId = EntryMemoId(n);
            blocks += book_.StringBlocksToAdd(memoId, MemoWithOldName(memoId, oldName), kMemoUnits);
        }
    }
    return book_.HasRoomFor(blocks);
}

bool BookItemNames::MoveBudget(M_TAG* budget, TNode* to) {
    const std::span<std::uint8_t> body = ReadFullBody(budget);
    std::int64_t amount = budget->value;
    // Only the first other budget on the same key that already carries the target item is merged:
    // 1,500,000,000 plus 800,000,000 clamps to 2,000,000,000, and that other record is deleted.
    for (M_TAG* other = records_.FirstWithKey(budget->sortKey);
         other != nullptr && other->sortKey == budget->sortKey; other = other->next) {
        if (other == budget || other->IsFree() || other->kind != to->id)
            continue;
        amount = std::clamp<std::int64_t>(amount + other->value, -kAmountLimit, kAmountLimit);
        book_.DeleteRecord(other);
        break;
    }
    // SetEntryItem rewrites the kind, item and income flag before the merged amount goes into
    // value and the body.
    SetEntryItem(budget, to);
    budget->SetValue(static_cast<std::int32_t>(amount));
    if (HasBody(body))
        PutI32(body, kAmountAt, budget->value);
    return true;
}

bool BookItemNames::ReassignItem(TNode* to, TNode* from, bool ask,
                                 const ProgressCallback& progress) {
    const dzCARGO::ChangeScope scope(book_);
    book_.PendingChange().itemsChanged = true;
    // Scope and itemsChanged are already set when a null or identical pair returns false.
    if (to == nullptr || from == nullptr || to == from)
        return false;
    const std::u16string oldName = from->Text().Str();
    bool recordOldName = true;
    if (ask) {
        std::u16string question = u"[" + oldName + u"] として記帳したデータを全て [" +
                                  to->Text().Str() + u"] に付け替えます。\n\n";
        question += kReassignQuestionTail;
        const Choice answer = book_.GetPrompts().Choose(question);
        // Cancel aborts before anything changes; Yes records old names in memos; any other answer
        // moves without them.
        if (answer == Choice::Cancel)
            return false;
        recordOldName = answer == Choice::Yes;
    }
    // Records are collected first because budget merges delete records during the walk; the IsFree
    // check below skips those.
    const std::vector<M_TAG*> records = RecordsAfter(book_.GetTargetMarker());
    if (recordOldName && !HasRoomForOldNames(records, from->id, oldName)) {
        book_.GetPrompts().Tell(kBookFullMessage);
        return false;
    }
    // The kOnList state passes from the old item to the new one and is always cleared on the old.
    if ((from->state & NodeState::kOnList) != 0)
        to->state |= NodeState::kOnList;
    from->state &= static_cast<std::uint8_t>(~NodeState::kOnList);

    bool moved = false;
    bool budgetsAsked = false;
    bool moveBudgets = true;
    ProgressWalk walk(progress, static_cast<std::int64_t>(records.size()));
    for (M_TAG* n : records) {
        walk.Step();
        if (n->IsFree())
            continue; // deleted while merging budgets
        // Fixed charges are found by value, since their kind is FixedCharge and not the item id.
        if (n->kind == RecordKind::FixedCharge && n->value == from->id) {
            SetRecordItem(n, to, kItemAt);
            if (to->Kind() == kIncomeKind)
                n->SetFlag2(kTagIncome, true);
            else
                n->SetFlag2(kTagIncome, false);
            moved = true;
        } else if (n->kind == from->id) {
            if (DateDay(static_cast<PackedDate>(n->sortKey)) != 0) {
                SetEntryItem(n, to);
                if (recordOldName)
                    AppendOldNameToMemo(n, oldName);
                moved = true;
                continue;
            }
            // The budget question is asked at most once, on the first budget found; without ask,
            // budgets are always moved.
            if (ask && !budgetsAsked) {
                budgetsAsked = true;
                moveBudgets = book_.GetPrompts().Ask(oldName + std::u16string(kBudgetQuestionTail),
                                                     kMessageAskYesNo);
            }
            if (moveBudgets)
                moved = MoveBudget(n, to) || moved;
        }
    }
    for (M_TAG* rule : book_.GetRecordArray(RecordKind::ConversionRule)) {
        if (rule->value != from->id)
            continue;
        SetRecordItem(rule, to, kBodyLengthOffset);
        const std::span<std::uint8_t> body = ReadFullBody(rule);
        // Only rules whose direction byte is below 3 are retyped, and only for target kinds 0 or
        // income: kind 0 sets 1, kind 1 sets 2.
        if (HasBody(body) && body[kRuleDirectionAt] < kRuleDirectionsSet &&
            (to->Kind() == 0 || to->Kind() == kIncomeKind))
            body[kRuleDirectionAt] = static_cast<std::uint8_t>(to->Kind() + 1);
        moved = true;
    }
    // Both usages are fully recounted only if something moved; true is returned even when nothing
    // did.
    if (moved) {
        UpdateItemUsage(from, true);
        UpdateItemUsage(to, true);
    }
    return true;
}

} // namespace zl
