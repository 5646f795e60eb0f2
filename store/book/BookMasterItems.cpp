/*
 * Brings items from a newer master item tree into the book's item tree, then folds the book's
 * private items into the master's. The import adds master nodes the book lacks and links each
 * private item of the same name and kind to its new shared node through userValue.
 * MergePrivateItems follows those links: a linked item hands over to its twin and is deleted,
 * while an unlinked found item is renamed with a mark. Afterwards the book takes the master's
 * revision and is saved.
 */
#include "store/book/BookItemNames.h"

#include "store/book/dzCargo.h"

#include "lib/AppUtils.h"
#include "store/file/MasterItemFile.h"

namespace zl {
namespace {
constexpr std::u16string_view kRootName = u"家計簿の分類";
constexpr std::u16string_view kNothingNewMessage = u"追加された品名はありません。";
constexpr std::u16string_view kMasterUnreadableMessage =
    u"品名マスターファイルを読み込めませんでした。\n\nファイル名：\n";
// A private item that finds no master twin keeps its name with this mark;
// the name must still fit the 20 units of its record.
constexpr std::u16string_view kUnmatchedMark = u"**";
constexpr std::size_t kPrivateNameUnits = 20;
// The run-time and found bits, shifted into the high byte of the flags word, are masked off when
// master flags are copied, so a new node carries neither.
constexpr std::uint16_t kRunTimeFlags =
    static_cast<std::uint16_t>((NodeFlagB::kRunTime | NodeFlagB::kFound) << 8);

// The first private node with the text, anywhere in the tree.
TNode* FindPrivateByText(Tree& tree, std::u16string_view text) {
    // FindText resumes the search after n, so each match is tried once until a private one turns
    // up.
    for (TNode* n = tree.FindByText(text); n != nullptr; n = tree.Root()->FindText(text, n))
        if (n->IsPrivate())
            return n;
    return nullptr;
}

// Whether the parent holds a shared (not private) child with the text.
bool HasSharedChild(const TNode* parent, std::u16string_view text) {
    for (const TNode* c = parent != nullptr ? parent->FirstChild() : nullptr; c != nullptr;
         c = c->NextSibling())
        if (!c->IsPrivate() && c->Text().View() == text)
            return true;
    return false;
}
} // namespace

bool BookItemNames::ImportMasterItems() {
    const dzCARGO::ChangeScope scope(book_);
    book_.PendingChange().itemsChanged = true;
    return ImportMasterItems(MString(MasterItemFilePath()));
}

bool BookItemNames::ImportMasterItems(const MString& masterPath) {
    const dzCARGO::ChangeScope scope(book_);
    book_.PendingChange().itemsChanged = true;
    // Found marks and userValue are cleared first, because the loop below reuses them to link
    // private items to their twins.
    tree_.ClearFound();
    tree_.ClearNodeValues();
    Tree master;
    if (!master.Load(masterPath, false)) {
        book_.GetPrompts().Tell(std::u16string(kMasterUnreadableMessage) + masterPath.Str());
        return false;
    }
    // A master no newer than the book adds nothing, and this still counts as success.
    if (master.Revision() <= tree_.Revision()) {
        book_.GetPrompts().Tell(kNothingNewMessage);
        return true;
    }
    const std::int32_t bookRevision = tree_.Revision();
    TNode* masterRoot = master.FindByText(kRootName);
    for (TNode* m : NodesBelow(masterRoot)) {
        // Ids up to the book's revision came with earlier imports, and an id already in the tree
        // is not added twice.
        if (m->id <= bookRevision || tree_.FindById(m->id) != nullptr)
            continue;
        TNode* parent = m->Parent() != nullptr ? tree_.FindById(m->Parent()->id) : nullptr;
        // Only a shared item of the same name in the same place makes the new
        // one a repeat; the same name elsewhere is another item.
        if (HasSharedChild(parent, m->Text().View()))
            continue;
        // The twin is marked found even when its kind differs or the node is not added. A found
        // private item with no twin link is later renamed by MergePrivateItems.
        TNode* twin = FindPrivateByText(tree_, m->Text().View());
        if (twin != nullptr) {
            twin->flagsB |= NodeFlagB::kFound;
            if (twin->Kind() != m->Kind())
                twin = nullptr;
        }
        // A master node whose parent is not in the book tree, either from before or added earlier
        // in this loop, is skipped.
        if (parent == nullptr)
            continue;
        std::unique_ptr<TNode> node = tree_.NewNode(m->Text().View(), m->id);
        node->SetFlags(static_cast<std::uint16_t>(m->Flags() & ~kRunTimeFlags));
        TNode* added = nullptr;
        // A twin under a shared parent keeps the user's placement, and the new node goes right
        // after it. Otherwise the node follows the book child that has the master's previous
        // sibling id, or it comes first.
        if (twin != nullptr && twin->Parent() != nullptr && !twin->Parent()->IsPrivate()) {
            added = twin->InsertAfter(std::move(node));
        } else {
            const TNode* masterPrev = m->PrevSibling();
            TNode* prev = masterPrev != nullptr ? parent->ChildById(masterPrev->id) : nullptr;
            added = prev != nullptr ? prev->InsertAfter(std::move(node))
                                    : parent->InsertFirstChild(std::move(node));
        }
        // This is the link MergePrivateItems reads back through twinOf.
        if (twin != nullptr)
            twin->userValue = static_cast<std::uint32_t>(added->id);
    }
    MergePrivateItems();
    tree_.SetRevision(master.Revision());
    tree_.SetModified(true);
    book_.StoreItemFileIdentity();
    book_.SaveBook(true);
    return true;
}

void BookItemNames::MergePrivateItems() {
    const dzCARGO::ChangeScope scope(book_);
    book_.PendingChange().itemsChanged = true;
    auto twinOf = [&](const TNode* node) -> TNode* {
        return node->userValue != 0 ? tree_.FindById(static_cast<std::int32_t>(node->userValue))
                                    : nullptr;
    };
    // The found list is taken once, and the four passes below work from it while they change the
    // tree.
    const std::vector<TNode*> found = tree_.CollectFound();
    for (TNode* p : found) {
        if (!p->IsPrivate())
            continue;
        if (TNode* twin = twinOf(p); twin != nullptr) {
            ReassignItem(twin, p, false);
            // A provisional private item hands its standing to the twin, which loses both its
            // provisional mark and its private state.
            if ((p->extra & NodeExtra::kProvisional) != 0) {
                twin->extra &= static_cast<std::uint8_t>(~NodeExtra::kProvisional);
                twin->state &= static_cast<std::uint8_t>(~NodeState::kPrivate);
            }
        } else {
            // 20 - 2 = 18 units of the old name are kept, so a 25-unit name becomes its first 18
            // units plus the mark, which fills the record's 20.
            const std::size_t keep = kPrivateNameUnits - kUnmatchedMark.size();
            std::u16string name(WideCopyLimited(p->Text().View(), keep));
            name += kUnmatchedMark;
            RenameItem(p, name);
        }
    }
    for (TNode* p : found) {
        TNode* twin = twinOf(p);
        if (twin == nullptr)
            continue;
        // ChildArray takes the children before any move, because each move changes p's child list.
        // Moved private children get their record rewritten and placed again.
        for (TNode* child : Tree::ChildArray(p))
            if (tree_.MoveUnder(twin, child) && child->IsPrivate())
                MoveItemRecord(child);
    }
    // Replaced items are deleted by id in a separate loop. A deletion can take a whole subtree, so
    // each node is looked up afresh and skipped if it is gone or no longer private.
    std::vector<std::int32_t> replaced;
    for (TNode* p : found) {
        if (tree_.Contains(p) == nullptr)
            continue; // went with a deleted subtree
        if ((p->extra & NodeExtra::kProvisional) != 0)
            DeletePrivateItem(p);
        else if (twinOf(p) != nullptr)
            replaced.push_back(p->id);
    }
    for (std::int32_t id : replaced) {
        TNode* node = tree_.FindById(id);
        if (node != nullptr && node->IsPrivate())
            DeletePrivateItem(node);
    }
}

} // namespace zl
