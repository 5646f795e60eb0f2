/*
 * Keeps an ordered tree of TNode. Each node owns its first child and its next sibling through
 * unique_ptr, and points back at its parent. Nodes carry bit flags for in use, hidden, open and
 * found, which the marking methods spread up or down the tree. Tree owns the root and a header
 * byte array holding the version, id seed, next id and serial counter, which node creation reads
 * and advances. Walks use the pre-order successor NextBelow. Tree keeps resumable walk cursors,
 * and Unlink clears any of them that point into a subtree it removes. Moves are first checked by
 * Refuses, then done by Relink, which fixes depth, kind, use and hiding.
 */
#include "lib/Tree.h"

#include "lib/ByteOrder.h"
#include "lib/PackedDate.h"
#include "lib/TreeFileLayout.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace zl {
namespace {
using namespace tree_file;

// Calls f on the node and every node below it, in pre-order.
template <typename F> void ForSubtree(TNode* base, F&& f) {
    // Passing `base` to NextBelow keeps the walk inside its subtree, so base's own siblings are
    // never visited.
    for (TNode* n = base; n != nullptr; n = NextBelow(n, base))
        f(n);
}

} // namespace

// ---------------------------------------------------------------- TNode

TNode::~TNode() {
    DestroySubtrees(std::move(firstChild_));
    DestroySubtrees(std::move(next_));
}

// Each node's links are moved into the vector before it is destroyed, so every destructor finds
// empty links. Freeing a long sibling chain or a deep tree therefore never recurses.
void TNode::DestroySubtrees(std::unique_ptr<TNode> head) {
    std::vector<std::unique_ptr<TNode>> doomed;
    if (head)
        doomed.push_back(std::move(head));
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        TNode* n = doomed[i].get();
        if (n->firstChild_)
            doomed.push_back(std::move(n->firstChild_));
        if (n->next_)
            doomed.push_back(std::move(n->next_));
    }
}

// Needs a parent, as OwnerLink dereferences it. The link that held the node takes over its next
// sibling. The node keeps its children, depth and flags.
std::unique_ptr<TNode> TNode::Detach(TNode* node) {
    std::unique_ptr<TNode>& link = node->OwnerLink();
    std::unique_ptr<TNode> owned = std::move(link);
    link = std::move(owned->next_);
    owned->parent_ = nullptr;
    return owned;
}

// A first child is owned by its parent's firstChild_, any later one by its previous sibling's
// next_, which is found by a linear scan.
std::unique_ptr<TNode>& TNode::OwnerLink() {
    if (parent_->firstChild_.get() == this)
        return parent_->firstChild_;
    return PrevSibling()->next_;
}

// Null for the first child as well as for a node without a parent.
TNode* TNode::PrevSibling() const {
    if (parent_ == nullptr)
        return nullptr;
    TNode* prev = nullptr;
    for (TNode* c = parent_->FirstChild(); c != nullptr && c != this; c = c->NextSibling())
        prev = c;
    return prev;
}

TNode* TNode::LastChild() const {
    TNode* last = FirstChild();
    while (last != nullptr && last->NextSibling() != nullptr)
        last = last->NextSibling();
    return last;
}

// Walks up from `node`, so a node contains itself.
bool TNode::Contains(const TNode* node) const {
    for (const TNode* p = node; p != nullptr; p = p->parent_) {
        if (p == this)
            return true;
    }
    return false;
}

// The height relies on the depth fields being consistent: a leaf gives 0, a node with
// grandchildren gives 2.
int TNode::SubtreeHeight() const {
    int deepest = depth;
    ForSubtree(const_cast<TNode*>(this), [&](TNode* n) { deepest = std::max(deepest, n->depth); });
    return deepest - depth;
}

// Links only. Depth, kind and hiding are left as they were for the caller to set, as Relink does
// with TakePlace.
TNode* TNode::LinkLastChildAsIs(std::unique_ptr<TNode> node) {
    node->parent_ = this;
    TNode* last = LastChild();
    std::unique_ptr<TNode>& slot = last ? last->next_ : firstChild_;
    slot = std::move(node);
    return slot.get();
}

TNode* TNode::LinkAfterAsIs(std::unique_ptr<TNode> node) {
    node->parent_ = parent_;
    node->next_ = std::move(next_);
    next_ = std::move(node);
    return next_.get();
}

// Every node in the subtree shifts by the same amount. A node at depth 3 with a child at 4, placed
// at 1, gives shift -2 and leaves the child at 2. Only the kind bits of flagsA are replaced.
void TNode::TakePlace(int newDepth, int kind) {
    const int shift = newDepth - depth;
    ForSubtree(this, [&](TNode* n) {
        n->depth += shift;
        n->flagsA = static_cast<std::uint8_t>((n->flagsA & ~NodeFlagA::kKindMask) |
                                              (kind & NodeFlagA::kKindMask));
    });
}

// A new child takes its parent's kind, and under a hidden parent its whole subtree is hidden by
// inheritance.
TNode* TNode::AppendChild(std::unique_ptr<TNode> node) {
    TNode* n = LinkLastChildAsIs(std::move(node));
    n->TakePlace(depth + 1, Kind());
    if (IsHidden())
        n->HideInherited();
    return n;
}

TNode* TNode::InsertFirstChild(std::unique_ptr<TNode> node) {
    node->parent_ = this;
    node->next_ = std::move(firstChild_);
    firstChild_ = std::move(node);
    TNode* n = firstChild_.get();
    n->TakePlace(depth + 1, Kind());
    if (IsHidden())
        n->HideInherited();
    return n;
}

// The new sibling takes this node's depth and kind. Hiding is checked on the shared parent.
TNode* TNode::InsertAfter(std::unique_ptr<TNode> node) {
    TNode* n = LinkAfterAsIs(std::move(node));
    n->TakePlace(depth, Kind());
    if (parent_ != nullptr && parent_->IsHidden())
        n->HideInherited();
    return n;
}

// The walk starts after `start`, which is not compared, and stays inside this subtree. Without
// `start`, this node itself is never matched.
TNode* TNode::FindText(std::u16string_view text, const TNode* start) const {
    const TNode* from = start != nullptr ? start : this;
    for (TNode* n = NextBelow(from, this); n != nullptr; n = NextBelow(n, this)) {
        if (n->text_.Equals(text))
            return n;
    }
    return nullptr;
}

TNode* TNode::ChildById(std::int32_t childId) const {
    for (TNode* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->id == childId)
            return c;
    }
    return nullptr;
}

// Below 1 the answer is the parent, and at or past the node's own depth it is null. Otherwise the
// walk climbs: for a node at depth 4 and atDepth 2, it passes the parent at 3 and returns the one
// at 2.
TNode* TNode::Ancestor(int atDepth) const {
    if (atDepth < 1)
        return parent_;
    if (atDepth >= depth)
        return nullptr;
    TNode* p = parent_;
    while (p != nullptr && p->depth > atDepth)
        p = p->parent_;
    return p != nullptr && p->depth == atDepth ? p : nullptr;
}

// "--" stands in when no ancestor sits at that depth, including a depth below the node's own.
MString TNode::AncestorText(int atDepth) const {
    if (atDepth == depth)
        return text_;
    const TNode* a = atDepth < depth ? Ancestor(atDepth) : nullptr;
    return a != nullptr ? a->text_ : MString(u"--");
}

// Joins the ancestors from the top down, leaving out the root and any ancestor shallower than
// max(fromDepth, 1); the node's own text is used only when fromDepth is at least its depth. For
// A(1) > B(2) > C(3), C with fromDepth 1 and "/" gives "A/B". A top node with fromDepth 0 gives an
// empty chain and so "No Regist.".
MString TNode::ParentPath(int fromDepth, std::u16string_view separator) const {
    MString result;
    if (fromDepth >= depth) {
        result = text_;
    } else {
        std::vector<const TNode*> chain;
        for (const TNode* p = parent_;
             p != nullptr && p->parent_ != nullptr && p->depth >= std::max(fromDepth, 1);
             p = p->parent_)
            chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (it != chain.rbegin())
                result.Append(separator);
            result.AppendString((*it)->text_);
        }
    }
    if (result.IsEmpty())
        result.Assign(u"No Regist.");
    return result;
}

TNode* TNode::FirstShownChild() const {
    TNode* c = FirstChild();
    while (c != nullptr && c->IsHidden())
        c = c->NextSibling();
    return c;
}

TNode* TNode::NextShownSibling() const {
    TNode* s = NextSibling();
    while (s != nullptr && s->IsHidden())
        s = s->NextSibling();
    return s;
}

TNode* TNode::FirstUsedChild() const {
    TNode* c = FirstChild();
    while (c != nullptr && !c->IsInUse())
        c = c->NextSibling();
    return c;
}

void TNode::AddUsage(std::uint32_t bits) {
    usage |= bits;
    MarkUsed();
}

// Ancestors of an in-use node are kept in use, so the climb can stop at the first one already
// marked. It also stops below the root, which is never marked here.
void TNode::MarkUsed() {
    state |= NodeState::kInUse;
    for (TNode* p = parent_; p != nullptr && p->parent_ != nullptr && !p->IsInUse(); p = p->parent_)
        p->state |= NodeState::kInUse;
}

// Clears upward from this node and stops at the first node that still has a reason to be in use: a
// lock, an account mark, a child in use or usage bits.
void TNode::UnmarkUsed() {
    if (!IsInUse())
        return;
    for (TNode* n = this; n != nullptr && n->parent_ != nullptr; n = n->parent_) {
        if (n->IsLocked() || (n->state & NodeState::kAccountMark) || n->HasChildInUse() ||
            n->usage != 0)
            break;
        n->state &= ~NodeState::kInUse;
    }
}

void TNode::SetAccountMark() {
    state |= NodeState::kAccountMark;
    MarkUsed();
}

void TNode::ClearAccountMark() {
    state &= ~NodeState::kAccountMark;
    UnmarkUsed();
}

// Unlocking a node that is not locked changes nothing, so its use is not re-evaluated.
void TNode::SetLock(bool on) {
    if (on) {
        flagsB |= NodeFlagB::kLocked;
        MarkUsed();
    } else if (IsLocked()) {
        flagsB &= ~NodeFlagB::kLocked;
        UnmarkUsed();
    }
}

// Own hiding (kHidden) is kept apart from hiding inherited from an ancestor. HideInherited stops
// at nodes already marked, since their subtrees are marked too.
void TNode::Hide() {
    if (state & NodeState::kHidden)
        return;
    state |= NodeState::kHidden;
    for (TNode* c = FirstChild(); c != nullptr; c = c->NextSibling())
        c->HideInherited();
}

void TNode::HideInherited() {
    if (state & NodeState::kHiddenInherited)
        return;
    state |= NodeState::kHiddenInherited;
    for (TNode* c = FirstChild(); c != nullptr; c = c->NextSibling())
        c->HideInherited();
}

// Clears both kinds of hiding on this node and on each hidden ancestor below the root. Inheritance
// is then cleared downward from the highest node cleared. UnhideInherited stops at nodes hidden in
// their own right, so their subtrees stay hidden.
void TNode::Unhide() {
    state &= ~NodeState::kAnyHidden;
    TNode* top = this;
    for (TNode* p = parent_; p != nullptr && p->parent_ != nullptr && p->IsHidden();
         p = p->parent_) {
        p->state &= ~NodeState::kAnyHidden;
        top = p;
    }
    top->UnhideInherited();
}

void TNode::UnhideInherited() {
    state &= ~NodeState::kHiddenInherited;
    if (state & NodeState::kHidden)
        return;
    for (TNode* c = FirstChild(); c != nullptr; c = c->NextSibling())
        c->UnhideInherited();
}

// Opens every ancestor except the root, so an open walk reaches this node.
void TNode::OpenAncestors() {
    for (TNode* p = parent_; p != nullptr && p->parent_ != nullptr; p = p->parent_)
        p->flagsB |= NodeFlagB::kOpen;
}

// Only the descendants are closed, and only those with children; this node keeps its own open
// flag.
void TNode::CloseBelow() {
    for (TNode* n = NextBelow(this, this); n != nullptr; n = NextBelow(n, this)) {
        if (n->HasChildren())
            n->flagsB &= ~NodeFlagB::kOpen;
    }
}

void TNode::MarkFoundSubtree() {
    ForSubtree(this, [](TNode* n) { n->flagsB |= NodeFlagB::kFound; });
}

void TNode::DeleteChildren() {
    DestroySubtrees(std::move(firstChild_));
}

// ---------------------------------------------------------------- Tree

Tree::Tree() {
    Reset();
}

Tree::~Tree() {
    ReleaseHeldFile();
}

// Zeroing the header also zeroes the seed, so the next generated id picks a new one. The cursors
// are cleared because the nodes they point at are destroyed.
void Tree::Reset() {
    header_.fill(0);
    PutU32(header_, kVersionAt, static_cast<std::uint32_t>(kVersion));
    std::memcpy(&header_[kHeaderTextAt], kHeaderText, sizeof(kHeaderText) - 1);
    loaded_ = false;
    modified_ = false;
    root_.DeleteChildren();
    iterCursor_ = depthCursor_ = subtreeCursor_ = subtreeBase_ = openRow_ = openBase_ = nullptr;
}

void Tree::Clear() {
    Reset();
    path_.Clear();
    // Unlike Reset, this also forgets the path and the held file.
    ReleaseHeldFile();
}

std::int32_t Tree::Version() const {
    return static_cast<std::int32_t>(GetU32(header_, kVersionAt));
}
std::uint32_t Tree::DateWord() const {
    return GetU32(header_, kDateWordAt);
}
void Tree::SetDateWord(std::uint32_t date) {
    PutU32(header_, kDateWordAt, date);
}
std::uint32_t Tree::SeedDate() const {
    return GetU32(header_, kSeedDateAt);
}
std::int32_t Tree::Revision() const {
    return static_cast<std::int32_t>(GetU32(header_, kRevisionAt));
}
void Tree::SetRevision(std::int32_t revision) {
    PutU32(header_, kRevisionAt, static_cast<std::uint32_t>(revision));
}
std::int32_t Tree::IdSeed() const {
    return static_cast<std::int32_t>(GetU32(header_, kSeedAt));
}
std::int32_t Tree::NextId() const {
    return static_cast<std::int32_t>(GetU32(header_, kNextIdAt));
}
void Tree::SetNextId(std::int32_t id) {
    PutU32(header_, kNextIdAt, static_cast<std::uint32_t>(id));
}
std::uint32_t Tree::SerialCounter() const {
    return GetU32(header_, kSerialAt);
}

// Id 0 asks for a generated id. A given id is taken as it is, without a duplicate check. Either
// way the node takes a serial.
std::unique_ptr<TNode> Tree::NewNode(std::u16string_view text, std::int32_t id) {
    if (id == 0)
        return NewGeneratedNode(text, TakenIds());
    auto node = std::make_unique<TNode>(text, id);
    node->serial = TakeSerial();
    return node;
}

std::unique_ptr<TNode> Tree::NewGeneratedNode(std::u16string_view text, const IdSet& taken) {
    auto node = std::make_unique<TNode>(text, 0);
    node->serial = TakeSerial();
    node->id = GenerateId(taken);
    node->flagsB |= NodeFlagB::kGeneratedId;
    modified_ = true;
    return node;
}

// The root's own id is included.
Tree::IdSet Tree::TakenIds() const {
    IdSet taken;
    ForSubtree(const_cast<TNode*>(&root_), [&](TNode* n) { taken.insert(n->id); });
    return taken;
}

// The counter lives in the header, so the first node after Reset gets serial 1.
std::uint32_t Tree::TakeSerial() {
    const std::uint32_t serial = SerialCounter() + 1;
    PutU32(header_, kSerialAt, serial);
    return serial;
}

// The seed comes from the time of day (tenths of a second since midnight),
// so that trees started at different moments hand out different ids.
// Ids generated since `taken` was collected all lie below the next id.
std::int32_t Tree::GenerateId(const IdSet& taken) {
    // At 01:00:00.250 there are 3600 seconds and 36002 tenths, so the seed is 36002 * 2000 +
    // kFirstGeneratedId. The same value starts the next id.
    if (IdSeed() == 0) {
        const platform::LocalTime now = platform::Now();
        const std::int64_t seconds = now.hour * 3600 + now.minute * 60 + now.second;
        const std::int64_t tenths = seconds * 10 + now.millisecond / 100;
        const auto seed = static_cast<std::uint32_t>(tenths * 2000 + kFirstGeneratedId);
        PutU32(header_, kSeedAt, seed);
        PutU32(header_, kNextIdAt, seed);
        PutU32(header_, kSeedDateAt, GetNow(true) | kDateFlagBit);
    }
    // Scans up from the larger of the next id and the seed, past ids in `taken`. With next 105 and
    // taken {105, 106}, the id is 107 and the next becomes 108. The result never exceeds kLastId.
    std::int32_t id = std::max(NextId(), IdSeed());
    while (id < kLastId && taken.contains(id))
        ++id;
    id = std::min(id, kLastId);
    PutU32(header_, kNextIdAt, static_cast<std::uint32_t>(id) + 1);
    return id;
}

TNode* Tree::AddNewChild(TNode* parent, std::u16string_view text) {
    if (parent == nullptr)
        return nullptr;
    return parent->AppendChild(NewNode(text, 0));
}

// A node without a parent is the root, which cannot have a sibling.
TNode* Tree::InsertNewAfter(TNode* sibling, std::u16string_view text) {
    if (sibling == nullptr || sibling->Parent() == nullptr)
        return nullptr;
    return sibling->InsertAfter(NewNode(text, 0));
}

TNode* Tree::FindById(std::int32_t id) const {
    return FindIdBelow(id, nullptr);
}

// Searches the descendants of `parent` (or of the root) first, and only then `parent` itself. The
// root is never matched when `parent` is null.
TNode* Tree::FindIdBelow(std::int32_t id, const TNode* parent) const {
    const TNode* base = parent != nullptr ? parent : &root_;
    for (TNode* n = NextBelow(base, base); n != nullptr; n = NextBelow(n, base)) {
        if (n->id == id)
            return n;
    }
    return parent != nullptr && parent->id == id ? const_cast<TNode*>(parent) : nullptr;
}

TNode* Tree::FindByText(std::u16string_view text) const {
    return root_.FindText(text);
}

// Only nodes below the root are found, by a linear walk.
TNode* Tree::Contains(const TNode* node) const {
    for (TNode* n = FirstTopNode(); n != nullptr; n = NextBelow(n, &root_)) {
        if (n == node)
            return n;
    }
    return nullptr;
}

// Marks every match but clears no earlier marks; ClearFound does that.
int Tree::SearchText(std::u16string_view key) {
    int count = 0;
    for (TNode* n = FirstTopNode(); n != nullptr; n = NextBelow(n, &root_)) {
        if (n->Text().Find(key)) {
            n->flagsB |= NodeFlagB::kFound;
            ++count;
        }
    }
    return count;
}

// The key must already be normalized. Each node's text is normalized again for every comparison.
int Tree::SearchFolded(std::u16string_view foldedKey) {
    int count = 0;
    for (TNode* n = FirstTopNode(); n != nullptr; n = NextBelow(n, &root_)) {
        if (NormalizeForSearch(n->Text().View()).find(foldedKey) != std::u16string::npos) {
            n->flagsB |= NodeFlagB::kFound;
            ++count;
        }
    }
    return count;
}

namespace {
// Pre-order, without the root.
template <typename Pred> std::vector<TNode*> CollectWhere(const TNode* root, Pred&& pred) {
    std::vector<TNode*> out;
    for (TNode* n = root->FirstChild(); n != nullptr; n = NextBelow(n, root)) {
        if (pred(n))
            out.push_back(n);
    }
    return out;
}
} // namespace

std::vector<TNode*> Tree::CollectFound() const {
    return CollectWhere(&root_, [](const TNode* n) { return n->IsFound(); });
}

std::vector<TNode*> Tree::CollectOpen() const {
    return CollectWhere(&root_, [](const TNode* n) { return n->IsOpen(); });
}

std::vector<TNode*> Tree::CollectStateNodes() const {
    return CollectWhere(&root_, [](const TNode* n) { return n->usage != 0 || n->state != 0; });
}

std::vector<TNode*> Tree::ChildArray(const TNode* node) {
    std::vector<TNode*> out;
    for (TNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        out.push_back(c);
    return out;
}

// The cursor always runs one node ahead of what was returned, which is why Unlink must clear it.
TNode* Tree::Iterate(bool restart) {
    if (restart)
        iterCursor_ = FirstTopNode();
    TNode* n = iterCursor_;
    if (n != nullptr)
        iterCursor_ = NextBelow(n, &root_);
    return n;
}

TNode* Tree::IterateAtDepth(int depth, bool restart) {
    if (restart) {
        TNode* first = FirstTopNode();
        TNode* c = first;
        while (c != nullptr && c->depth != depth)
            c = NextBelow(c, &root_);
        depthCursor_ = c;
        return first;
    }
    TNode* n = depthCursor_;
    if (n == nullptr)
        return nullptr;
    // A node at the wanted depth has no descendants at that depth, so its subtree is skipped.
    // Shallower nodes are descended into, and deeper subtrees are skipped whole.
    TNode* c = NextAfterSubtree(n);
    while (c != nullptr && c->depth != depth)
        c = c->depth < depth ? NextBelow(c, &root_) : NextAfterSubtree(c);
    depthCursor_ = c;
    return n;
}

// A non-null base restarts the walk at its first child, while null continues the last one. The
// base itself is never returned.
TNode* Tree::NextInSubtree(TNode* base) {
    if (base != nullptr) {
        subtreeBase_ = base;
        subtreeCursor_ = base->FirstChild();
    }
    TNode* n = subtreeCursor_;
    if (n != nullptr)
        subtreeCursor_ = NextBelow(n, subtreeBase_);
    return n;
}

TNode* Tree::BeginSubtreeOfText(std::u16string_view text) {
    TNode* node = FindByText(text);
    return node != nullptr ? NextInSubtree(node) : nullptr;
}

// The pre-order successor. The climb stops on reaching `base`, so its next sibling is never taken.
TNode* NextBelow(const TNode* node, const TNode* base) {
    if (node->FirstChild() != nullptr)
        return node->FirstChild();
    for (const TNode* n = node; n != nullptr && n != base; n = n->Parent()) {
        if (n->NextSibling() != nullptr)
            return n->NextSibling();
    }
    return nullptr;
}

// Unlike NextBelow this has no bound and may climb to the root.
TNode* Tree::NextAfterSubtree(const TNode* node) {
    for (const TNode* n = node; n != nullptr; n = n->Parent()) {
        if (n->NextSibling() != nullptr)
            return n->NextSibling();
    }
    return nullptr;
}

// Gives `node` back only when it has a shown child to start from.
TNode* Tree::BeginOpenWalk(TNode* node) {
    openBase_ = node;
    openRow_ = node != nullptr ? node->FirstShownChild() : nullptr;
    return openRow_ != nullptr ? node : nullptr;
}

// Descends only into rows that are open, skipping hidden nodes. When a row has no shown child to
// enter, the walk climbs to the next shown sibling, stopping at openBase_.
TNode* Tree::NextOpenNode() {
    TNode* row = openRow_;
    if (row == nullptr)
        return nullptr;
    TNode* next = row->IsOpen() ? row->FirstShownChild() : nullptr;
    for (TNode* n = row; next == nullptr && n != nullptr && n != openBase_; n = n->Parent())
        next = n->NextShownSibling();
    openRow_ = next;
    return row;
}

// ---------------------------------------------------------------- changes

bool Tree::DeleteNode(TNode* node) {
    // Refused when the node lies outside the tree or when any node in its subtree is in use. Every
    // node's buffer is freed first, not only the deleted ones, and the subtree is destroyed when
    // `doomed` goes out of scope.
    if (node == nullptr || Contains(node) == nullptr)
        return false;
    bool used = false;
    ForSubtree(node, [&](TNode* n) { used = used || n->IsInUse(); });
    if (used)
        return false;
    FreeNodeBuffers();
    std::unique_ptr<TNode> doomed = Unlink(node);
    return true;
}

// The depth check adds the subtree's height to its new depth: a subtree of height 2 placed at
// depth 5 reaches depth 7.
bool Tree::Refuses(const TNode* newParent, const TNode* node, int newDepth) const {
    if (newParent == nullptr || node == nullptr || node == &root_)
        return true;
    if (Contains(node) == nullptr || (newParent != &root_ && Contains(newParent) == nullptr))
        return true;
    // A node cannot go into its own subtree.
    if (node->Contains(newParent))
        return true;
    if (newParent->IsHidden() && node->IsInUse())
        return true;
    if (newParent->IsPrivate() && !node->IsPrivate())
        return true;
    // The file holds depths up to its limit only.
    return newDepth + node->SubtreeHeight() > kTreeMaxDepth;
}

// Use is remembered and marked again after the move, so that the new ancestors become in use. Kind
// comes from the sibling it follows or from its new parent. Unlink drops inherited hiding, which
// is applied again under a hidden parent.
void Tree::Relink(TNode* node, TNode* newParent, TNode* after) {
    node->extra &= ~NodeExtra::kProvisional;
    const bool inUse = node->IsInUse();
    std::unique_ptr<TNode> owned = Unlink(node);
    TNode* n = after != nullptr ? after->LinkAfterAsIs(std::move(owned))
                                : newParent->LinkLastChildAsIs(std::move(owned));
    n->TakePlace(newParent->depth + 1, after != nullptr ? after->Kind() : newParent->Kind());
    if (inUse)
        n->MarkUsed();
    if (newParent->IsHidden())
        n->HideInherited();
}

// The node takes the target's depth, as its sibling.
bool Tree::MoveAfter(TNode* target, TNode* node) {
    if (target == nullptr || node == nullptr || target->Parent() == nullptr ||
        node->Contains(target))
        return false;
    if (Refuses(target->Parent(), node, target->depth))
        return false;
    Relink(node, target->Parent(), target);
    return true;
}

bool Tree::MoveUnder(TNode* parent, TNode* node) {
    if (parent == nullptr || Refuses(parent, node, parent->depth + 1))
        return false;
    Relink(node, parent, nullptr);
    return true;
}

// The node becomes the last child of its previous sibling.
bool Tree::Indent(TNode* node) {
    TNode* prev = node != nullptr ? node->PrevSibling() : nullptr;
    return prev != nullptr && MoveUnder(prev, node);
}

// Placed right after its former parent. Top-level nodes cannot go higher and are refused.
bool Tree::Outdent(TNode* node) {
    if (node == nullptr || node->Parent() == nullptr || node->Parent() == &root_)
        return false;
    return MoveAfter(node->Parent(), node);
}

// Cursors into the removed subtree are cleared so that later walks do not reach it. The old
// parent's use is re-evaluated now that the subtree is gone. Only inherited hiding is dropped; own
// kHidden stays.
std::unique_ptr<TNode> Tree::Unlink(TNode* node) {
    if (node == nullptr || node->Parent() == nullptr)
        return nullptr;
    TNode* oldParent = node->Parent();
    for (TNode** cursor :
         {&iterCursor_, &depthCursor_, &subtreeCursor_, &subtreeBase_, &openRow_, &openBase_}) {
        if (*cursor != nullptr && node->Contains(*cursor))
            *cursor = nullptr;
    }
    std::unique_ptr<TNode> owned = TNode::Detach(node);
    oldParent->UnmarkUsed();
    if (owned->state & NodeState::kHiddenInherited)
        owned->UnhideInherited();
    return owned;
}

// Swaps the node with its previous sibling under the same parent, so depth, kind and marks need no
// update. After the detach, prev's owner link still holds prev, and the node is placed in that
// link ahead of it.
bool Tree::MoveUp(TNode* node) {
    TNode* prev = node != nullptr ? node->PrevSibling() : nullptr;
    if (prev == nullptr)
        return false;
    std::unique_ptr<TNode> owned = TNode::Detach(node);
    std::unique_ptr<TNode>& slot = prev->OwnerLink();
    owned->parent_ = prev->parent_;
    owned->next_ = std::move(slot);
    slot = std::move(owned);
    return true;
}

// Moving down is done by moving the next sibling up.
bool Tree::MoveDown(TNode* node) {
    return node != nullptr && node->NextSibling() != nullptr && MoveUp(node->NextSibling());
}

// ---------------------------------------------------------------- marks

void Tree::RecomputeUsage() {
    ForSubtree(&root_, [](TNode* n) { n->state &= ~NodeState::kInUse; });
    ForSubtree(&root_, [&](TNode* n) {
        if (n != &root_ && (n->usage != 0 || (n->state & NodeState::kAccountMark) || n->IsLocked()))
            n->MarkUsed();
    });
    ForSubtree(&root_, [](TNode* n) {
        if (n->IsInUse() && n->IsHidden())
            n->Unhide();
    });
}

// Closes the node's siblings and the node itself, then opens only the node. Its children are left
// as they are.
void Tree::OpenOnly(TNode* node) {
    if (node == nullptr || node->Parent() == nullptr)
        return;
    for (TNode* s = node->Parent()->FirstChild(); s != nullptr; s = s->NextSibling())
        s->flagsB &= ~NodeFlagB::kOpen;
    node->flagsB |= NodeFlagB::kOpen;
}

void Tree::CloseAll() {
    ForSubtree(&root_, [](TNode* n) { n->flagsB &= ~NodeFlagB::kOpen; });
}

// Pointers to nodes that have left the tree are skipped. Each check is a linear walk.
void Tree::RestoreOpen(const std::vector<TNode*>& open) {
    CloseAll();
    for (TNode* n : open) {
        if (Contains(n) != nullptr)
            n->flagsB |= NodeFlagB::kOpen;
    }
}

void Tree::ClearFound() {
    ForSubtree(&root_, [](TNode* n) { n->flagsB &= ~NodeFlagB::kFound; });
}

void Tree::AddFoundToList() {
    ForSubtree(&root_, [](TNode* n) {
        if (n->IsFound())
            n->state |= NodeState::kOnList;
    });
}

void Tree::ClearListMarks() {
    ForSubtree(&root_, [](TNode* n) { n->state &= ~NodeState::kOnList; });
}

void Tree::ClearListChecks() {
    ForSubtree(&root_, [](TNode* n) { n->state &= ~NodeState::kListChecked; });
}

// Serials are overwritten with pre-order positions from 1, without the root. The header's counter
// is left unchanged.
void Tree::NumberNodes() {
    std::uint32_t serial = 0;
    for (TNode* n = FirstTopNode(); n != nullptr; n = NextBelow(n, &root_))
        n->serial = ++serial;
}

void Tree::ClearNodeValues() {
    ForSubtree(&root_, [](TNode* n) { n->userValue = 0; });
}

// A new size frees every existing buffer, so none keeps the old size.
void Tree::SetNodeBufferSize(std::size_t size) {
    if (bufferSize_ != 0)
        FreeNodeBuffers();
    bufferSize_ = size;
}

// The buffer is made lazily and zero-filled on first use or after a size change. The span points
// into the node's own bytes and is empty when no node matches or no size is set.
std::span<std::uint8_t> Tree::NodeBuffer(std::int32_t id, const TNode* parent) {
    TNode* node = FindIdBelow(id, parent);
    if (node == nullptr || bufferSize_ == 0)
        return {};
    if (node->bytes_.size() != bufferSize_)
        node->bytes_.assign(bufferSize_, '\0');
    return {reinterpret_cast<std::uint8_t*>(node->bytes_.data()), node->bytes_.size()};
}

void Tree::FreeNodeBuffers() {
    ForSubtree(&root_, [](TNode* n) { n->FreeBytes(); });
}

// Keeps only the bytes before the first NUL.
void Tree::SetElementSource(std::string_view bytes) {
    elementSource_.assign(bytes.substr(0, bytes.find('\0')));
}

// The elements as nodes below the root, made in document order.
TNode* Tree::ParseTagText(std::string_view startName) {
    ElementReader reader(elementSource_);
    const std::optional<Element> read = reader.Read(startName);
    if (!read)
        return nullptr;
    elementError_ = reader.Broken() ? -1 : 0;
    const IdSet taken = TakenIds();
    auto makeNode = [&](const Element& element) {
        std::unique_ptr<TNode> node = NewGeneratedNode(element.name, taken);
        if (!element.text.empty())
            node->SetByteText(element.text);
        return node;
    };
    // An element whose children are being made, and the last one made.
    struct Frame {
        const Element* element;
        TNode* node;
        std::size_t next = 0;
        TNode* lastChild = nullptr;
    };
    TNode* start = root_.AppendChild(makeNode(*read));
    std::vector<Frame> frames{{&*read, start}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.element->children.size()) {
            frames.pop_back();
            continue;
        }
        const Element& child = frame.element->children[frame.next++];
        std::unique_ptr<TNode> node = makeNode(child);
        // The first child is appended to the element's node, which sets depth + 1, and later ones
        // follow their previous sibling. `frame` is not used after the push_back below, which may
        // move the vector's elements.
        frame.lastChild = frame.lastChild != nullptr ? frame.lastChild->InsertAfter(std::move(node))
                                                     : frame.node->AppendChild(std::move(node));
        TNode* made = frame.lastChild;
        if (!child.children.empty())
            frames.push_back({&child, made});
    }
    return start;
}

} // namespace zl
