/*
 * Keeps the book's private items, and the usage, state and tax class of items, as records kept in
 * step with the item tree. Each private item has a 64-byte record that holds its id, parent id,
 * name, state, extra, flags and previous sibling. Whenever a node is marked private, changed,
 * moved or deleted, its record is rebuilt from the node or removed, and it is placed after the
 * record of its parent or previous sibling. LoadItemRecords rebuilds the nodes from those records
 * in stored order. Item states are packed five to a record and written back in full.
 */
#include "store/book/BookItemNames.h"

#include "store/book/dzCargo.h"

#include "store/records/BodyAccess.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"

#include <algorithm>
#include <array>

namespace zl {
namespace {
// Private item record.
constexpr std::uint8_t kPrivateFiller = 0x83;
// These are byte offsets in the 64-byte body built by PrivateItemBody, and bytes that are not
// written keep the filler.
constexpr std::size_t kIdAt = 4;
constexpr std::size_t kParentAt = 8;
constexpr std::size_t kNameAt = 12;
constexpr std::size_t kNameBytes = 42;
constexpr std::size_t kNameUnits = 20;
constexpr std::size_t kStateAt = 56;
constexpr std::size_t kExtraAt = 57;
constexpr std::size_t kFlagsAt = 58;
constexpr std::size_t kPrevSiblingAt = 60;
// This value is stored as the previous sibling id of a first child, and LoadItemRecords treats any
// negative id this way.
constexpr std::int32_t kFirstChild = -1;

// Item state record: five entries of 12 bytes from offset 4.
constexpr std::size_t kStatesPerRecord = 5;
// Each entry holds the id at +0, usage at +4, state at +8 and extra at +9. Five 12-byte entries
// starting at 4 end at byte 64, and a zero id ends the list.
constexpr std::size_t kStateEntriesAt = 4;
constexpr std::size_t kStateEntrySize = 12;

constexpr std::u16string_view kUnplacedMessage =
    u"プライベート品名をロードできません。\n品名ファイルが不正または破壊されています。\n品名ファイ"
    u"ルを再設定してください。";

constexpr std::u16string_view kIncomeName = u"収入";
constexpr std::u16string_view kOtherName = u"その他";
constexpr std::u16string_view kExpenseName = u"支出の部";
// These kinds pick a fallback parent when a record's parent id is not in the tree.
constexpr int kIncomeKind = 1;
constexpr int kTransferKind = 2;

struct TaxClassRoot {
    std::u16string_view name;
    int taxClass;
};
// The roots are applied in this order, so a root listed later overrides the class an earlier root
// gave it and its subtree if it lies below that root.
constexpr std::array<TaxClassRoot, 4> kTaxClassRoots = {{
    {u"支出の部", 1},
    {u"食費", 2},
    {u"外食", 1},
    {u"お酒", 1},
}};
// This bit in receiptFlags records that the classes have been set once.
constexpr std::uint8_t kTaxClassesSet = 0x02;

std::vector<std::uint8_t> PrivateItemBody(const TNode& item) {
    std::vector<std::uint8_t> body(64, kPrivateFiller);
    PutI32(body, 0, RecordKind::PrivateItem);
    PutI32(body, kIdAt, item.id);
    // A node without a parent is stored with parent id 0.
    PutI32(body, kParentAt, item.Parent() != nullptr ? item.Parent()->id : 0);
    // The 42-byte name area is zeroed before the text goes in, so a shorter name leaves no filler
    // behind it.
    std::fill_n(body.begin() + kNameAt, kNameBytes, 0);
    PutBodyText(body, kNameAt, item.Text().View(), kNameUnits);
    body[kStateAt] = item.state;
    body[kExtraAt] = item.extra;
    PutU16(body, kFlagsAt, item.Flags());
    const TNode* prev = item.PrevSibling();
    PutI32(body, kPrevSiblingAt, prev != nullptr ? prev->id : kFirstChild);
    return body;
}

// The first node with the text that is not one of the book's own.
TNode* FindSharedByText(Tree& tree, std::u16string_view text) {
    for (TNode* n = tree.FindByText(text); n != nullptr; n = tree.Root()->FindText(text, n))
        if (!n->IsPrivate())
            return n;
    return nullptr;
}
} // namespace

// ---- private item records

M_TAG* BookItemNames::FindItemRecord(std::int32_t itemId) {
    return book_.FindRecordByValue(RecordKind::PrivateItem, itemId);
}

// After the record of the private previous sibling or, for a first child, of
// the private parent; else after every other private record.
void BookItemNames::PlaceItemRecord(M_TAG* record, TNode* item) {
    // A record follows its leader's record so that LoadItemRecords, reading in order, finds the
    // parent or previous sibling already built. A shared leader has no record, so the record stays
    // where AddRecord put it.
    const TNode* prev = item->PrevSibling();
    const TNode* leader = prev != nullptr ? prev : item->Parent();
    if (leader == nullptr || !leader->IsPrivate())
        return;
    M_TAG* hint = FindItemRecord(leader->id);
    // A missing leader record, or the record itself, gives no place to move beside.
    if (hint != nullptr && hint != record)
        records_.MoveBeside(record, hint, false);
}

M_TAG* BookItemNames::StoreItemRecord(TNode* item) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr)
        return nullptr;
    // The private mark and the inherited tax class are set before the body is built, so the record
    // holds them.
    item->state |= NodeState::kPrivate;
    if (item->Parent() != nullptr)
        item->SetTaxClass(item->Parent()->TaxClass());
    // An item that already has a record has it rewritten rather than getting a second one.
    if (M_TAG* existing = FindItemRecord(item->id); existing != nullptr) {
        UpdateItemRecord(item);
        return existing;
    }
    M_TAG* record = book_.NewRecord();
    if (record == nullptr)
        return nullptr;
    record->SetKind(RecordKind::PrivateItem);
    record->SetSortKey(RecordKind::PrivateItem);
    record->SetValue(item->id);
    record->SetBody(PrivateItemBody(*item));
    if (book_.AddRecord(record) == nullptr)
        return nullptr;
    PlaceItemRecord(record, item);
    return record;
}

void BookItemNames::UpdateItemRecord(TNode* item) {
    const dzCARGO::ChangeScope scope(book_);
    M_TAG* record = item != nullptr ? FindItemRecord(item->id) : nullptr;
    if (record == nullptr)
        return;
    record->SetBody(PrivateItemBody(*item));
    record->MarkDirty();
}

void BookItemNames::MoveItemRecord(TNode* item) {
    const dzCARGO::ChangeScope scope(book_);
    // The body is rewritten first because it holds the new parent and previous sibling, and then
    // the record moves to follow its new leader.
    UpdateItemRecord(item);
    if (M_TAG* record = item != nullptr ? FindItemRecord(item->id) : nullptr; record != nullptr)
        PlaceItemRecord(record, item);
}

void BookItemNames::UnstoreItemRecord(TNode* item) {
    const dzCARGO::ChangeScope scope(book_);
    if (item == nullptr)
        return;
    // The node stays in the tree, and only its private mark and its record are removed.
    item->state &= static_cast<std::uint8_t>(~NodeState::kPrivate);
    if (M_TAG* record = FindItemRecord(item->id); record != nullptr)
        book_.DeleteRecord(record);
}

void BookItemNames::DeletePrivateItem(TNode* item) {
    const dzCARGO::ChangeScope scope(book_);
    // Items no longer in the tree, or still in use, are left as they are.
    if (item == nullptr || tree_.Contains(item) == nullptr || item->IsInUse())
        return;
    // Ids are gathered while the nodes still exist, so every private node of the deleted subtree
    // loses its record.
    std::vector<std::int32_t> ids;
    if (item->IsPrivate())
        ids.push_back(item->id);
    for (TNode* n : NodesBelow(item))
        if (n->IsPrivate())
            ids.push_back(n->id);
    // The next sibling is kept because its previous-sibling field changes once the item is gone,
    // so its record is rewritten after the deletion.
    TNode* next = item->NextSibling();
    if (!tree_.DeleteNode(item))
        return;
    for (std::int32_t id : ids)
        if (M_TAG* record = FindItemRecord(id); record != nullptr)
            book_.DeleteRecord(record);
    if (next != nullptr && next->IsPrivate())
        UpdateItemRecord(next);
}

bool BookItemNames::LoadItemRecords(bool merge) {
    const dzCARGO::ChangeScope scope(book_);
    // In merge mode, found marks and userValue are cleared and then set afresh. A loaded item
    // whose name matches a shared node is marked found, and it is linked to that node when the
    // kinds agree, for MergePrivateItems.
    if (merge) {
        tree_.ClearFound();
        tree_.ClearNodeValues();
    }
    TNode* provisionalParent = nullptr;
    std::vector<M_TAG*> records;
    // Records are sorted by key, so the walk stops at the first key past the private item kind.
    // Freed records are skipped.
    for (M_TAG* n = records_.Head()->next; n != nullptr && n->sortKey <= RecordKind::PrivateItem;
         n = n->next)
        if (n->kind == RecordKind::PrivateItem && !n->IsFree())
            records.push_back(n);
    for (M_TAG* record : records) {
        const std::span<std::uint8_t> body = ReadFullBody(record);
        if (body.empty())
            continue;
        std::unique_ptr<TNode> node =
            tree_.NewNode(BodyText(body, kNameAt, kNameUnits), GetI32(body, kIdAt));
        node->state = body[kStateAt];
        node->extra = body[kExtraAt];
        node->SetFlags(GetU16(body, kFlagsAt));
        const int kind = node->Kind();
        if (merge) {
            if (TNode* same = FindSharedByText(tree_, node->Text().View()); same != nullptr) {
                node->flagsB |= NodeFlagB::kFound;
                if (same->Kind() == kind)
                    node->userValue = static_cast<std::uint32_t>(same->id);
            }
        }
        TNode* parent = tree_.FindById(GetI32(body, kParentAt));
        // When the parent id is not in the tree, income items go under the income node, transfers
        // under the accounts root, and the rest under その他 or, failing that, 支出の部.
        if (parent == nullptr) {
            if (kind == kIncomeKind)
                parent = tree_.FindByText(kIncomeName);
            else if (kind == kTransferKind)
                parent = tree_.FindByText(BookAccounts::kAccountsRootName);
            else if (parent = tree_.FindByText(kOtherName); parent == nullptr)
                parent = tree_.FindByText(kExpenseName);
        }
        // Nodes already placed stay in the tree when loading stops here.
        if (parent == nullptr) {
            book_.GetPrompts().Tell(kUnplacedMessage);
            return false;
        }
        const std::int32_t prevId = GetI32(body, kPrevSiblingAt);
        TNode* placed = nullptr;
        // A negative previous id makes a first child, and a previous sibling not yet under this
        // parent puts the node last.
        if (prevId < 0)
            placed = parent->InsertFirstChild(std::move(node));
        else if (TNode* prev = parent->ChildById(prevId); prev != nullptr)
            placed = prev->InsertAfter(std::move(node));
        else
            placed = parent->AppendChild(std::move(node));
        if (placed->id == BookItemNames::kProvisionalParentId)
            provisionalParent = placed;
    }
    // The provisional parent is dropped only if it has no children after every record is placed.
    // Its in-use mark is cleared first, and its record goes once the node is deleted.
    if (provisionalParent != nullptr && !provisionalParent->HasChildren()) {
        provisionalParent->state &= static_cast<std::uint8_t>(~NodeState::kInUse);
        const std::int32_t id = provisionalParent->id;
        if (tree_.DeleteNode(provisionalParent))
            if (M_TAG* record = FindItemRecord(id); record != nullptr)
                book_.DeleteRecord(record);
    }
    return true;
}

// ---- item states

bool BookItemNames::LoadItemStates() {
    const dzCARGO::ChangeScope scope(book_);
    // Through the kind's own key run: no walk over the book.
    for (M_TAG* n : book_.GetRecordArray(RecordKind::ItemStates)) {
        const std::span<std::uint8_t> body = ReadFullBody(n);
        for (std::size_t i = 0; i < kStatesPerRecord && !body.empty(); ++i) {
            const std::size_t at = kStateEntriesAt + i * kStateEntrySize;
            const std::int32_t id = GetI32(body, at);
            // A zero id ends the entries of this record only, and the next record is still read.
            if (id == 0)
                break;
            TNode* node = tree_.FindById(id);
            // Ids no longer in the tree are skipped.
            if (node == nullptr)
                continue;
            node->usage = GetU32(body, at + 4);
            // Whether an item is private is the business of its kind-50 record.
            node->state = static_cast<std::uint8_t>((body[at + 8] & ~NodeState::kPrivate) |
                                                    (node->state & NodeState::kPrivate));
            // Only the tax-class bits of extra come from the record, and the node keeps its other
            // bits.
            node->extra = static_cast<std::uint8_t>((node->extra & ~NodeExtra::kTaxClassMask) |
                                                    (body[at + 9] & NodeExtra::kTaxClassMask));
        }
    }
    tree_.RecomputeUsage();
    return true;
}

void BookItemNames::SaveItemStates() {
    const dzCARGO::ChangeScope scope(book_);
    // Without a tree_ the stored states are all the book has of them.
    if (book_.ReferenceMode() || !book_.IsOpen() || !tree_.Loaded())
        return;
    // Only items with some usage, state or tax class are written, and all others read back as
    // zero.
    std::vector<TNode*> nodes;
    for (TNode* n : NodesBelow(tree_.Root()))
        if (n->usage != 0 || n->state != 0 || n->TaxClass() != 0)
            nodes.push_back(n);
    std::vector<M_TAG*> old = book_.GetRecordArray(RecordKind::ItemStates);
    // The count is one more than whole division, so 10 items need 3 records, and the third holds
    // only the ending zero id. With no items, one all-zero record is still written.
    const std::size_t needed = nodes.size() / kStatesPerRecord + 1;
    for (std::size_t r = 0; r < needed; ++r) {
        std::vector<std::uint8_t> body(64, 0);
        PutI32(body, 0, RecordKind::ItemStates);
        for (std::size_t i = 0; i < kStatesPerRecord; ++i) {
            const std::size_t index = r * kStatesPerRecord + i;
            if (index >= nodes.size())
                break; // the zero id ends the list
            const std::size_t at = kStateEntriesAt + i * kStateEntrySize;
            const TNode* node = nodes[index];
            PutI32(body, at, node->id);
            PutU32(body, at + 4, node->usage);
            body[at + 8] = node->state;
            body[at + 9] = node->extra;
        }
        // Old records are reused in order, and a new one is made only after they run out, so
        // returning on failure leaves no surplus old record to delete.
        M_TAG* record = r < old.size() ? old[r] : book_.NewRecord();
        if (record == nullptr)
            return;
        if (r >= old.size()) {
            record->SetKind(RecordKind::ItemStates);
            record->SetSortKey(RecordKind::ItemStates);
            record->SetValue(0);
            record->SetBody(std::move(body));
            book_.AddRecord(record);
            continue;
        }
        const std::span<std::uint8_t> current = ReadFullBody(record);
        // An unchanged body is left as it is, so the record is not marked dirty.
        if (current.size() == body.size() && std::equal(body.begin(), body.end(), current.begin()))
            continue;
        record->SetBody(std::move(body));
        record->MarkDirty();
    }
    // Old records beyond those needed are deleted.
    for (std::size_t r = needed; r < old.size(); ++r)
        book_.DeleteRecord(old[r]);
}

// ---- tax classes, the reserved item, categories

void BookItemNames::InitTaxClasses() {
    const dzCARGO::ChangeScope scope(book_);
    ViewSettings& view = book_.GetViewSettings();
    if ((view.receiptFlags & kTaxClassesSet) != 0)
        return;
    view.receiptFlags |= kTaxClassesSet;
    view.changed = 1; // the mark must reach the book, or the classes are set again
    // Each root and every node below it get the root's class, and roots absent from the tree are
    // skipped.
    for (const TaxClassRoot& root : kTaxClassRoots) {
        TNode* node = tree_.FindByText(root.name);
        if (node == nullptr)
            continue;
        node->SetTaxClass(root.taxClass);
        for (TNode* n : NodesBelow(node))
            n->SetTaxClass(root.taxClass);
    }
}

TNode* BookItemNames::EnsureBalanceAdjustItem() {
    const dzCARGO::ChangeScope scope(book_);
    // The item found by its fixed id is cached and returned, and a new one is made only when it is
    // absent.
    if (TNode* existing = tree_.FindById(BookAccounts::kBalanceAdjustItemId); existing != nullptr)
        return balanceAdjustItem_ = existing;
    TNode* root = tree_.FindByText(u"家計簿の分類");
    if (root == nullptr)
        return nullptr;
    TNode* item = root->AppendChild(tree_.NewNode(u"残高調整", BookAccounts::kBalanceAdjustItemId));
    // The kind bits become the income kind and the item is protected. The run-time bit set next is
    // one that ImportMasterItems strips from the flags it copies.
    item->flagsA = static_cast<std::uint8_t>((item->flagsA & ~NodeFlagA::kKindMask) |
                                             NodeFlagA::kProtected | kIncomeKind);
    item->flagsB |= NodeFlagB::kRunTime;
    return balanceAdjustItem_ = item;
}

void BookItemNames::BuildCategoryArray() {
    // The list is rebuilt from nothing, from nodes at depth 3 that are neither hidden nor
    // provisional, in the order NodesBelow yields them.
    categories_.clear();
    constexpr int kCategoryDepth = 3;
    for (TNode* n : NodesBelow(tree_.Root()))
        if (n->depth == kCategoryDepth && !n->IsHidden() &&
            (n->extra & NodeExtra::kProvisional) == 0)
            categories_.push_back(n);
}

} // namespace zl
