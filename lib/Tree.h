#pragma once

#include "lib/ElementReader.h"
#include "lib/MFile.h"
#include "lib/MString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zl {

// Flags A (low byte of the stored flags word).
namespace NodeFlagA {
constexpr std::uint8_t kKindMask = 0x1F; // 0 expense, 1 income, 2 transfer
constexpr std::uint8_t kProtected = 0x80;
} // namespace NodeFlagA

// Flags B (high byte of the stored flags word).
namespace NodeFlagB {
constexpr std::uint8_t kAccountNode = 0x01;
constexpr std::uint8_t kGeneratedId = 0x02;
constexpr std::uint8_t kLocked = 0x04;
constexpr std::uint8_t kOpen = 0x20;
constexpr std::uint8_t kFound = 0x40;
constexpr std::uint8_t kRunTime = 0x80;
} // namespace NodeFlagB

// The state byte (never stored in the tree file).
namespace NodeState {
constexpr std::uint8_t kHidden = 0x01;
constexpr std::uint8_t kHiddenInherited = 0x02;
constexpr std::uint8_t kAnyHidden = kHidden | kHiddenInherited;
constexpr std::uint8_t kInUse = 0x04;
constexpr std::uint8_t kAccountMark = 0x08;
constexpr std::uint8_t kPrivate = 0x10;
constexpr std::uint8_t kOnList = 0x20;
constexpr std::uint8_t kListChecked = 0x80;
} // namespace NodeState

// The extra byte: the provisional-item mark and the consumption-tax class.
namespace NodeExtra {
constexpr std::uint8_t kProvisional = 0x01;
constexpr std::uint8_t kTaxClassMask = 0xC0;
constexpr int kTaxClassShift = 6;
} // namespace NodeExtra

// Limits of the tree file.
constexpr int kTreeMaxDepth = 32;
constexpr int kTreeMaxTextBytes = 255;
constexpr int kTreeMaxTextUnits = kTreeMaxTextBytes / 2;
// Item ids below this are record kinds of the book.
constexpr std::int32_t kFirstItemId = 40000000;
constexpr std::int32_t kFirstGeneratedId = 123456790;
constexpr std::int32_t kLastId = 2000000000;

class Tree;

// One node of an item-name tree (or of an element tree). A node owns its
// first child and its next sibling, so a parent owns all of its children;
// a node's address stays the same while it lives.
class TNode {
public:
    TNode(std::u16string_view text, std::int32_t nodeId) : id(nodeId), text_(text) {}
    ~TNode();
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    // --- links ---
    TNode* Parent() const { return parent_; }
    TNode* FirstChild() const { return firstChild_.get(); }
    TNode* NextSibling() const { return next_.get(); }
    TNode* PrevSibling() const;
    TNode* LastChild() const;
    bool HasChildren() const { return firstChild_ != nullptr; }
    // True when `node` is this node or lies below it.
    bool Contains(const TNode* node) const;

    // Links an unlinked node (with its subtree) as the last child, the first
    // child, or the next sibling: its subtree takes the new depth and the
    // parent's (or sibling's) kind bits, and inherits hiding from the parent.
    TNode* AppendChild(std::unique_ptr<TNode> node);
    TNode* InsertFirstChild(std::unique_ptr<TNode> node);
    TNode* InsertAfter(std::unique_ptr<TNode> node);

    // --- finding ---
    // The next node after `start` (null: after this node) inside this
    // subtree whose text equals the text.
    TNode* FindText(std::u16string_view text, const TNode* start = nullptr) const;
    TNode* ChildById(std::int32_t id) const;
    // The ancestor at the depth (below 1: the parent); null when the depth is
    // not above this node's.
    TNode* Ancestor(int depth) const;
    // This node's text, or its ancestor's at the depth; "--" when the depth
    // is deeper than this node or no ancestor is there.
    MString AncestorText(int depth) const;
    // The ancestors' texts from the one at the depth down to the parent,
    // joined by the separator; the own text when the depth is not above the
    // node; "No Regist." when that is empty.
    MString ParentPath(int depth, std::u16string_view separator) const;
    TNode* FirstShownChild() const;
    TNode* NextShownSibling() const;
    TNode* FirstUsedChild() const;

    // --- text and bytes ---
    const MString& Text() const { return text_; }
    void SetText(std::u16string_view text) { text_.Assign(text); }
    // The byte buffer: an element's value text, or the work buffer.
    std::string_view ByteText() const { return {bytes_.data(), bytes_.size()}; }
    void SetByteText(std::string_view bytes) { bytes_.assign(bytes); }
    bool HasBytes() const { return !bytes_.empty(); }
    void FreeBytes() {
        bytes_.clear();
        bytes_.shrink_to_fit();
    }

    // --- kind, flags, state ---
    int Kind() const { return flagsA & NodeFlagA::kKindMask; }
    std::uint16_t Flags() const { return static_cast<std::uint16_t>(flagsA | (flagsB << 8)); }
    void SetFlags(std::uint16_t flags) {
        flagsA = static_cast<std::uint8_t>(flags & 0xFF);
        flagsB = static_cast<std::uint8_t>(flags >> 8);
    }
    bool IsHidden() const { return (state & NodeState::kAnyHidden) != 0; }
    bool IsInUse() const { return (state & NodeState::kInUse) != 0; }
    bool IsPrivate() const { return (state & NodeState::kPrivate) != 0; }
    bool IsLocked() const { return (flagsB & NodeFlagB::kLocked) != 0; }
    bool IsOpen() const { return (flagsB & NodeFlagB::kOpen) != 0; }
    bool IsFound() const { return (flagsB & NodeFlagB::kFound) != 0; }
    int TaxClass() const { return (extra & NodeExtra::kTaxClassMask) >> NodeExtra::kTaxClassShift; }
    void SetTaxClass(int taxClass) {
        extra = static_cast<std::uint8_t>(
            (extra & ~NodeExtra::kTaxClassMask) |
            ((taxClass << NodeExtra::kTaxClassShift) & NodeExtra::kTaxClassMask));
    }

    // --- marks and usage ---
    // ORs in the bits and marks this node and its ancestors in use.
    void AddUsage(std::uint32_t bits);
    void MarkUsed();
    // Climbs from this node clearing in-use marks that nothing holds: stops
    // at a locked node, an account mark, a node with a child in use or one
    // with usage bits.
    void UnmarkUsed();
    void SetAccountMark();
    void ClearAccountMark();
    void SetLock(bool on);
    void Hide();
    void HideInherited();
    void Unhide();
    void UnhideInherited();
    void OpenAncestors();
    void CloseBelow();
    void MarkFoundSubtree();
    // Deletes all descendants, without recursion.
    void DeleteChildren();

    std::uint32_t serial = 0;
    std::int32_t id = 0;
    int depth = 0;
    std::uint32_t usage = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t userValue = 0;
    std::uint8_t flagsA = 0;
    std::uint8_t flagsB = 0;
    std::uint8_t state = 0;
    std::uint8_t extra = 0;

private:
    friend class Tree;

    // Link without touching depth, kind or hiding (the file reader).
    TNode* LinkLastChildAsIs(std::unique_ptr<TNode> node);
    TNode* LinkAfterAsIs(std::unique_ptr<TNode> node);
    // Puts the subtree at a new depth and gives it a kind.
    void TakePlace(int newDepth, int kind);
    // Destroys chains of nodes without recursion.
    static void DestroySubtrees(std::unique_ptr<TNode> head);
    // Unlinks the node as it is (no mark or depth changes).
    static std::unique_ptr<TNode> Detach(TNode* node);
    bool HasChildInUse() const { return FirstUsedChild() != nullptr; }
    // Levels below this node (0 for a leaf).
    int SubtreeHeight() const;
    // The unique_ptr that owns this node (the parent's first-child link or
    // the previous sibling's next link).
    std::unique_ptr<TNode>& OwnerLink();

    MString text_;
    std::string bytes_;
    TNode* parent_ = nullptr;
    std::unique_ptr<TNode> firstChild_;
    std::unique_ptr<TNode> next_;
};

// The node after `node` in pre-order among the nodes below `base` (the base
// excluded); null after the last one. Keeps no state, so walks may nest.
TNode* NextBelow(const TNode* node, const TNode* base);

// Pre-order over the nodes below a base node, the base excluded:
// `for (TNode* node : NodesBelow(tree.Root()))` visits the whole tree. Nodes
// may change during the walk; the node just visited must stay linked.
class NodesBelow {
public:
    class iterator {
    public:
        using value_type = TNode*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(TNode* node, const TNode* base) : node_(node), base_(base) {}
        TNode* operator*() const { return node_; }
        iterator& operator++() {
            node_ = NextBelow(node_, base_);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        TNode* node_ = nullptr;
        const TNode* base_ = nullptr;
    };

    explicit NodesBelow(const TNode* base) : base_(base) {}
    iterator begin() const { return {base_ != nullptr ? base_->FirstChild() : nullptr, base_}; }
    iterator end() const { return {}; }

private:
    const TNode* base_;
};

// The item-name tree under one root node, with the file it came from.
class Tree {
public:
    Tree();
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Empties the tree and sets a fresh header image.
    void Reset();
    // Frees all nodes, closes the held file, forgets the path.
    void Clear();

    // --- creating ---
    // A new unlinked node with the next serial; with id 0 a fresh id.
    std::unique_ptr<TNode> NewNode(std::u16string_view text, std::int32_t id);
    TNode* AddNewChild(TNode* parent, std::u16string_view text);
    TNode* InsertNewAfter(TNode* sibling, std::u16string_view text);

    // --- finding (pre-order) ---
    TNode* Root() { return &root_; }
    const TNode* Root() const { return &root_; }
    TNode* FirstTopNode() const { return root_.FirstChild(); }
    TNode* FindById(std::int32_t id) const;
    TNode* FindIdBelow(std::int32_t id, const TNode* parent) const;
    TNode* FindByText(std::u16string_view text) const;
    TNode* Contains(const TNode* node) const;
    // Marks found every node whose text contains the key; the count.
    int SearchText(std::u16string_view key);
    // The same on texts folded by NormalizeForSearch (fold the key likewise).
    int SearchFolded(std::u16string_view foldedKey);
    std::vector<TNode*> CollectFound() const;
    std::vector<TNode*> CollectOpen() const;
    // The nodes with usage bits or any state bit.
    std::vector<TNode*> CollectStateNodes() const;
    static std::vector<TNode*> ChildArray(const TNode* node);
    static TNode* PrevSiblingOf(const TNode* node) { return node->PrevSibling(); }

    // --- walking ---
    // Pre-order over the whole tree; restart puts the cursor on the first top node.
    TNode* Iterate(bool restart);
    // Nodes of one depth in pre-order; the restart call returns the first top
    // node and sets the cursor on the first node of the depth.
    TNode* IterateAtDepth(int depth, bool restart);
    // Pre-order below a base: with a base, restarts there and returns its
    // first descendant; without, the next one; null at the end.
    TNode* NextInSubtree(TNode* base = nullptr);
    TNode* BeginSubtreeOfText(std::u16string_view text);
    static TNode* NextAfterSubtree(const TNode* node);
    // The rows a tree view shows below a node (entering only open nodes).
    TNode* BeginOpenWalk(TNode* node);
    TNode* NextOpenNode();

    // --- changing ---
    // Deletes the node with its subtree unless it (or a descendant) is in use.
    bool DeleteNode(TNode* node);
    bool MoveAfter(TNode* target, TNode* node);
    bool MoveUnder(TNode* parent, TNode* node);
    bool Indent(TNode* node);
    bool Outdent(TNode* node);
    // Detaches the node (with its subtree) and hands it to the caller.
    std::unique_ptr<TNode> Unlink(TNode* node);
    bool MoveUp(TNode* node);
    bool MoveDown(TNode* node);

    // --- marks ---
    void RecomputeUsage();
    void OpenOnly(TNode* node);
    void CloseAll();
    void RestoreOpen(const std::vector<TNode*>& open);
    void ClearFound();
    void AddFoundToList();
    void ClearListMarks();
    void ClearListChecks();
    void NumberNodes();
    void ClearNodeValues();
    void SetNodeBufferSize(std::size_t size);
    // The zeroed work buffer of the node with the id below the parent (null:
    // the whole tree), made on first use; empty when there is no such node.
    std::span<std::uint8_t> NodeBuffer(std::int32_t id, const TNode* parent);
    void FreeNodeBuffers();

    // --- the file ---
    // Reads a tree file and keeps it open; with changeExt the extension
    // becomes "dvf". The tree is left as it was when the file cannot be read.
    bool Load(const MString& path, bool changeExt);
    // Writes the tree to the held file (null) or to a path with the extension
    // "dvf". The old file stays whole when the write fails. True when written,
    // or when the held file already holds exactly what would be written.
    bool Save(const MString* path);
    // Writes the tree to exactly this path (a file by path: date word 0).
    bool WriteFile(const MString& path);
    void CloseFile() { ReleaseHeldFile(); }
    bool HasHeldFile() const { return held_.IsOpen(); }
    bool HeldFileReadOnly() const { return held_.IsOpen() && held_.ReadOnly(); }

    const MString& Path() const { return path_; }
    void SetPath(const MString& path) { path_ = path; }
    bool Loaded() const { return loaded_; }
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }

    // Header image words (little-endian in the file).
    std::int32_t Version() const;
    std::uint32_t DateWord() const;
    void SetDateWord(std::uint32_t date);
    std::uint32_t SeedDate() const;
    std::int32_t Revision() const;
    void SetRevision(std::int32_t revision);
    std::int32_t IdSeed() const;
    std::int32_t NextId() const;
    void SetNextId(std::int32_t id);
    std::uint32_t SerialCounter() const;
    using HeaderImage = std::array<std::uint8_t, 128>;
    const HeaderImage& Header() const { return header_; }

    // --- elements of OFX and SGML text ---
    // Names and values keep at most this many bytes; the rest is cut.
    static constexpr std::size_t kLongestElementText = ElementReader::kLongestElementText;
    // The narrow text to read elements from (the file's bytes as they are);
    // it ends at its first zero byte.
    void SetElementSource(std::string_view bytes);
    // Builds the elements from the first start tag of the name as a new child
    // of the root: a node per element, named after it, its value (entities
    // decoded) in the byte buffer. Null when the tag does not occur. When an
    // end tag does not close the open element, or the text ends before the
    // start element is closed, ElementError() is -1 and what was read stays.
    TNode* ParseTagText(std::string_view startName);
    int ElementError() const { return elementError_; }

private:
    using IdSet = std::unordered_set<std::int32_t>;
    bool Refuses(const TNode* newParent, const TNode* node, int newDepth) const;
    void Relink(TNode* node, TNode* newParent, TNode* after);
    std::unique_ptr<TNode> NewGeneratedNode(std::u16string_view text, const IdSet& taken);
    IdSet TakenIds() const;
    std::int32_t GenerateId(const IdSet& taken);
    std::uint32_t TakeSerial();
    std::vector<std::uint8_t> FileImage(std::uint32_t dateWord) const;
    bool SaveByPath(const MString& path, bool hold);
    bool WriteImageReplacing(const MString& path, const std::vector<std::uint8_t>& image,
                             bool hold);
    void HoldFile(MFILE file, std::vector<std::uint8_t> bytes);
    void ReleaseHeldFile();
    bool HeldFileHolds(const std::vector<std::uint8_t>& image) const;

    bool loaded_ = false;
    bool modified_ = false;
    std::size_t bufferSize_ = 0;
    MString path_;
    MFILE held_;
    std::vector<std::uint8_t> heldBytes_; // what the held file holds, as read or written
    TNode root_{u"", 0};
    HeaderImage header_{};
    TNode* iterCursor_ = nullptr;
    TNode* depthCursor_ = nullptr;
    TNode* subtreeCursor_ = nullptr;
    TNode* subtreeBase_ = nullptr;
    TNode* openRow_ = nullptr;
    TNode* openBase_ = nullptr;
    std::string elementSource_;
    int elementError_ = 0;
};

} // namespace zl
