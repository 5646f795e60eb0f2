/*
 * Presents the book's item tree to a Qt view as a one-column tree model, and carries out the
 * view's item edits on that tree. Listed children are built lazily per parent into children_, with
 * each child's row kept in rows_. Every structural change clears both caches, and they rebuild on
 * the next read. Edits run inside an EditScope, flag the tree and the book as changed through
 * MarkEdited, and re-store the records of private nodes whose neighbours moved. Drag and drop
 * carries a node's id and serial under a private MIME type; a target passes ItemDropRefused before
 * Drop moves the node or reassigns onto it.
 */
#include "ui/pages/ItemTreeModel.h"

#include "lib/AppUtils.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/ImageCollection.h"

#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace zl {
namespace {

constexpr char16_t kCaption[] = u"Zemlark";
constexpr char16_t kNewItemName[] = u"新しい品名";
constexpr char kMimeType[] = "application/x-zemlark-item";
// The view lists nodes down to the file's deepest level.
constexpr int kListedDepthLimit = kTreeMaxDepth + 1;
// Each decoration is two images wide and one high: the state icon on the left, the item image on
// the right.
constexpr int kImageSize = 20;

// These are the refusal messages shown through Tell, each by the method whose check fails.
constexpr char16_t kMoveRefused[] =
    u"移動できません。\n以下の条件に該当する場合はドロップできません。\n\n"
    u"・使用中の品名を非表示ノードに移動する。\n"
    u"・デフォルト登録品名をプライベート品名の子ノードに移動する。";
constexpr char16_t kIndentRefused[] =
    u"移動できません。\n以下の条件に該当する場合は階層を下げることができません。\n\n"
    u"・使用中の品名を非表示品名の子ノードに移動する。\n"
    u"・デフォルト登録品名をユーザー登録品名の子ノードに移動する。";
constexpr char16_t kNoDeeperChild[] = u"これ以上の子ノードは作成できません。";
constexpr char16_t kDeleteReserved[] =
    u"削除できません。\n\nこの品名はシステムで予約されています。";
constexpr char16_t kDeleteDefault[] =
    u"削除できません。\n\n削除できるのはユーザー登録品名だけです。\n"
    u"この品名が不要な時は｢非表示｣にしてください。";
constexpr char16_t kDeleteLocked[] = u"削除できません。この品名はロックされています。\n\n"
                                     u"この品名を削除するには、ロックを解除してください。";
constexpr char16_t kDeleteInUse[] =
    u"削除できません。\n\nこの品名または子ノード品名が使用中かロックされています。";
constexpr char16_t kDeleteWithChildren[] = u"削除できません。\n\n子ノード品名があります。";
constexpr char16_t kHideInUse[] = u"使用中の品名のあるノードは非表示にできません。";

bool IsProtected(const TNode& node) {
    return (node.flagsA & NodeFlagA::kProtected) != 0;
}
bool IsProvisional(const TNode& node) {
    return (node.extra & NodeExtra::kProvisional) != 0;
}
// Run-time nodes and nodes past the depth limit are left out of the view. Model rows count only
// listed siblings, so a row is not the same as the node's position among all its siblings.
bool IsListed(const TNode& node) {
    return (node.flagsB & NodeFlagB::kRunTime) == 0 && node.depth < kListedDepthLimit;
}

// Shows an informational box with the default caption. ToggleHidden passes a null caption instead.
void Tell(std::u16string_view text, const char16_t* caption = kCaption) {
    ShowMessageBox(text, caption, kMessageInfo);
}

} // namespace

// ---------------------------------------------------------------- pictures

bool IsUserItem(const TNode& node) {
    // Only nodes with a generated id count as user items. Delete refuses all other nodes, and data
    // colours user items blue.
    return (node.flagsB & NodeFlagB::kGeneratedId) != 0;
}

// A provisional node gets 15 at any depth, and any node shallower than depth 4 gets 10. Deeper
// nodes get a base of 13 (user item) or 11, plus one when they have children. Example: a user item
// at depth 5 with children gives 14.
int ItemImageIndex(const TNode& node) {
    if (IsProvisional(node))
        return 15;
    if (node.depth < 4)
        return 10;
    const int withChildren = node.HasChildren() ? 1 : 0;
    return (IsUserItem(node) ? 13 : 11) + withChildren;
}

int HiddenStateIcon(const TNode& node) {
    // Only the hidden bits are compared: none set gives 8, exactly kHidden gives 7, and any other
    // combination gives 9.
    switch (node.state & NodeState::kAnyHidden) {
    case 0:
        return 8;
    case NodeState::kHidden:
        return 7;
    default:
        return 9;
    }
}

int ItemStateIcon(const TNode& node) {
    // Protected and provisional nodes get 0, which Decoration draws as an empty state slot.
    return IsProtected(node) || IsProvisional(node) ? 0 : HiddenStateIcon(node);
}

// Returns true when the drop is refused. A target at depth 2 or above, a protected or provisional
// target, a protected dragged node, or a kind mismatch always refuses. A private parent of the
// target refuses a non-private node, which matters for After drops. An Under drop of a
// non-provisional node is refused when that node is shallower than depth 3, or when the target is
// private and the node is not. A Reassign onto a hidden target is refused.
bool ItemDropRefused(const TNode& target, const TNode& dragged, ItemDrop drop) {
    if (target.depth <= 2 || IsProtected(target) || IsProvisional(target) ||
        target.Kind() != dragged.Kind() || IsProtected(dragged))
        return true;
    if (const TNode* parent = target.Parent();
        parent != nullptr && parent->IsPrivate() && !dragged.IsPrivate())
        return true;
    if (drop == ItemDrop::Under && !IsProvisional(dragged) &&
        (dragged.depth < 3 || (target.IsPrivate() && !dragged.IsPrivate())))
        return true;
    return drop == ItemDrop::Reassign && target.IsHidden();
}

// ---------------------------------------------------------------- the model

ItemTreeModel::ItemTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void ItemTreeModel::SetBook(dzCARGO* book) {
    // The model is refilled at once, so views drop every index they held from the previous book.
    book_ = book;
    Fill();
}

void ItemTreeModel::Fill() {
    // The reset tells views every index is gone. The caches and the drop highlight are cleared
    // with it, so nothing from the old tree survives.
    beginResetModel();
    tree_ = book_ != nullptr ? &book_->ItemTree() : nullptr;
    children_.clear();
    rows_.clear();
    dropTarget_ = nullptr;
    endResetModel();
}

void ItemTreeModel::Clear() {
    // Same as Fill but detaches the tree while keeping book_. The view then shows no rows until
    // Fill runs again.
    beginResetModel();
    tree_ = nullptr;
    children_.clear();
    rows_.clear();
    dropTarget_ = nullptr;
    endResetModel();
}

// Returns the cached list when there is one. Otherwise it walks the sibling chain once, keeping
// only listed nodes and recording each one's row in rows_ as it goes. The reference points into
// children_, so any later clear of the cache invalidates it.
const std::vector<TNode*>& ItemTreeModel::Children(const TNode* parent) const {
    auto found = children_.find(parent);
    if (found != children_.end())
        return found->second;
    std::vector<TNode*> listed;
    for (TNode* n = parent->FirstChild(); n != nullptr; n = n->NextSibling())
        if (IsListed(*n)) {
            rows_[n] = static_cast<int>(listed.size());
            listed.push_back(n);
        }
    return children_.emplace(parent, std::move(listed)).first->second;
}

int ItemTreeModel::RowOf(const TNode* node) const {
    // The root and detached nodes have no row. Children is called only to fill rows_ for this
    // node's siblings; a node that is not listed still ends up with -1.
    if (node == nullptr || node->Parent() == nullptr)
        return -1;
    Children(node->Parent());
    const auto found = rows_.find(node);
    return found != rows_.end() ? found->second : -1;
}

TNode* ItemTreeModel::NodeAt(const QModelIndex& index) const {
    // Each index's internal pointer is the TNode itself, as set by createIndex in IndexOf and
    // index.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ItemTreeModel::IndexOf(const TNode* node) const {
    // The root has no index because its children are the view's top-level rows. Unlisted nodes
    // also come back invalid.
    if (tree_ == nullptr || node == nullptr || node == tree_->Root())
        return {};
    const int row = RowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TNode*>(node));
}

QModelIndex ItemTreeModel::ParentIndex(const TNode* node) const {
    return IndexOf(node->Parent());
}

int ItemTreeModel::ListedCount() const {
    // Counts listed nodes across the whole tree, not only expanded rows. One is taken off and the
    // result is clamped at zero.
    if (tree_ == nullptr)
        return 0;
    int count = 0;
    for (const TNode* n : NodesBelow(tree_->Root()))
        count += IsListed(*n) ? 1 : 0;
    return std::max(count - 1, 0);
}

void ItemTreeModel::SetDropTarget(const TNode* node) {
    // Repaints both the row losing the highlight and the row gaining it. A null on either side
    // yields an invalid index and is skipped.
    if (node == dropTarget_)
        return;
    const TNode* before = dropTarget_;
    dropTarget_ = node;
    for (const TNode* n : {before, node})
        if (const QModelIndex at = IndexOf(n); at.isValid())
            emit dataChanged(at, at);
}

QModelIndex ItemTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists. A row past the listed count yields an invalid index rather than
    // reading past the vector.
    if (tree_ == nullptr || column != 0 || row < 0)
        return {};
    const TNode* owner = parent.isValid() ? NodeAt(parent) : tree_->Root();
    const std::vector<TNode*>& listed = Children(owner);
    return row < static_cast<int>(listed.size())
               ? createIndex(row, 0, listed[static_cast<std::size_t>(row)])
               : QModelIndex();
}

QModelIndex ItemTreeModel::parent(const QModelIndex& child) const {
    const TNode* node = NodeAt(child);
    // Top-level nodes get an invalid parent because IndexOf returns none for the root.
    return node != nullptr ? ParentIndex(node) : QModelIndex();
}

int ItemTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column-0 items have children, following Qt's tree-model rule.
    if (tree_ == nullptr || parent.column() > 0)
        return 0;
    const TNode* owner = parent.isValid() ? NodeAt(parent) : tree_->Root();
    return static_cast<int>(Children(owner).size());
}

int ItemTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

// Composed pictures are cached per (state icon, image) pair. State 0 leaves the left half
// transparent, so item images stay aligned whether or not a state icon is drawn.
QPixmap ItemTreeModel::Decoration(int stateIcon, int image) const {
    const auto key = std::make_pair(stateIcon, image);
    if (auto found = decorations_.find(key); found != decorations_.end())
        return found->second;
    const ImageList& list = TImageForm::Instance().List(ImageListId::MainImgListCtrl);
    QPixmap both(2 * kImageSize, kImageSize);
    both.fill(Qt::transparent);
    {
        // The painter lives in its own block so it finishes before the pixmap is copied into the
        // cache.
        QPainter painter(&both);
        if (stateIcon != 0)
            painter.drawPixmap(0, 0, list.Pixmap(stateIcon));
        painter.drawPixmap(kImageSize, 0, list.Pixmap(image));
    }
    return decorations_.emplace(key, both).first->second;
}

// Foreground priority runs: drop target yellow, nonzero usage magenta, in use green, user item
// blue, otherwise black. The drop target alone also gets a dark background behind its yellow text.
QVariant ItemTreeModel::data(const QModelIndex& index, int role) const {
    const TNode* node = NodeAt(index);
    if (node == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdU16String(node->Text().Str());
    case Qt::DecorationRole:
        return Decoration(ItemStateIcon(*node), ItemImageIndex(*node));
    case Qt::ForegroundRole:
        if (node == dropTarget_)
            return QColor(255, 255, 0);
        if (node->usage != 0)
            return QColor(255, 0, 255);
        if (node->IsInUse())
            return QColor(0, 128, 0);
        return IsUserItem(*node) ? QColor(0, 0, 255) : QColor(0, 0, 0);
    case Qt::BackgroundRole:
        return node == dropTarget_ ? QVariant(QColor(0, 0, 128)) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags ItemTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid row accepts drags and drops here; whether a drop is actually allowed is decided
    // in canDropMimeData.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions ItemTreeModel::supportedDragActions() const {
    // A Link drop becomes a reassignment and a Move drop a reposition; see DropPlace.
    return Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions ItemTreeModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::LinkAction;
}

QStringList ItemTreeModel::mimeTypes() const {
    return {QString::fromLatin1(kMimeType)};
}

QMimeData* ItemTreeModel::mimeData(const QModelIndexList& indexes) const {
    // Only the first selected index is packed, so a drag carries one node. DroppedNode needs both
    // the id and the serial to match.
    const TNode* node = indexes.isEmpty() ? nullptr : NodeAt(indexes.first());
    if (node == nullptr)
        return nullptr;
    auto* data = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32{node->id} << quint32{node->serial};
    data->setData(QString::fromLatin1(kMimeType), bytes);
    return data;
}

// The dragged node by its id and serial: a node the tree no longer holds is none.
TNode* ItemTreeModel::DroppedNode(const QMimeData* data) const {
    // Truncated or unreadable data yields none through the stream status check. The lookup scans
    // the whole tree.
    if (tree_ == nullptr || data == nullptr || !data->hasFormat(QString::fromLatin1(kMimeType)))
        return nullptr;
    QDataStream in(data->data(QString::fromLatin1(kMimeType)));
    qint32 id = 0;
    quint32 serial = 0;
    in >> id >> serial;
    if (in.status() != QDataStream::Ok)
        return nullptr;
    for (TNode* n : NodesBelow(tree_->Root()))
        if (n->id == id && n->serial == serial)
            return n;
    return nullptr;
}

// A Qt row of -1 means the drop landed on the parent item itself: a Link action then means
// Reassign, anything else Under. Between-row drops accept only Move and never row 0, since no node
// precedes it. Row r means After the listed child r-1. Example: a drop between rows 2 and 3
// arrives as row 3 and goes after listed[2]. A row equal to the list size goes after the last
// child.
bool ItemTreeModel::DropPlace(Qt::DropAction action, int row, const QModelIndex& parent,
                              TNode*& target, ItemDrop& drop) const {
    if (tree_ == nullptr)
        return false;
    if (row < 0) {
        target = NodeAt(parent);
        drop = action == Qt::LinkAction ? ItemDrop::Reassign : ItemDrop::Under;
        return target != nullptr;
    }
    if (action != Qt::MoveAction || row == 0)
        return false;
    const std::vector<TNode*>& listed = Children(parent.isValid() ? NodeAt(parent) : tree_->Root());
    if (row > static_cast<int>(listed.size()))
        return false;
    target = listed[static_cast<std::size_t>(row - 1)];
    drop = ItemDrop::After;
    return true;
}

bool ItemTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                    int /*column*/, const QModelIndex& parent) const {
    TNode* dragged = DroppedNode(data);
    TNode* target = nullptr;
    ItemDrop drop = ItemDrop::After;
    // Besides the placement and ItemDropRefused rules, dropping a node onto itself is refused.
    return dragged != nullptr && DropPlace(action, row, parent, target, drop) &&
           target != dragged && !ItemDropRefused(*target, *dragged, drop);
}

bool ItemTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
    // Drops are re-checked here, so an insert the view allowed is still checked against the
    // current tree. DropPlace runs again only to recover the target and drop kind.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    TNode* target = nullptr;
    ItemDrop drop = ItemDrop::After;
    DropPlace(action, row, parent, target, drop);
    return Drop(target, DroppedNode(data), drop);
}

// ---------------------------------------------------------------- changes

// One edit of the model's own, as one change of the book: the notice it
// sends at its end comes while the edit still counts.
class ItemTreeModel::EditScope {
public:
    // Raises the model's editDepth_ for as long as the scope lives and opens the book's change
    // scope alongside it.
    explicit EditScope(ItemTreeModel& model) : depth_(model.editDepth_), scope_(*model.book_) {}

private:
    // Declared before scope_, so it is built first and destroyed last. The book's ChangeScope
    // therefore closes while editDepth_ is still raised.
    struct Depth {
        explicit Depth(int& depth) : depth(++depth) {}
        ~Depth() { --depth; }
        int& depth;
    } depth_;
    dzCARGO::ChangeScope scope_;
};

// Records the change in three places: the model's own flag, the tree's modified flag and the
// book's pending change.
void ItemTreeModel::MarkEdited() {
    edited_ = true;
    if (tree_ != nullptr)
        tree_->SetModified(true);
    if (book_ != nullptr)
        book_->PendingChange().itemsChanged = true;
}

bool ItemTreeModel::TakeEdited() {
    // Returns the flag and clears it, so each round of edits is reported once.
    return std::exchange(edited_, false);
}

// The node behind every persistent index is saved before the move. After the move the caches are
// cleared and each node is mapped to its new index; a node no longer listed maps to an invalid
// index. The layout signals are sent even when the move fails, so the view always resyncs.
bool ItemTreeModel::Restructure(const std::function<bool()>& move) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<const TNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& at : before)
        nodes.push_back(NodeAt(at));
    const bool moved = move();
    children_.clear();
    rows_.clear();
    QModelIndexList after;
    after.reserve(before.size());
    for (const TNode* node : nodes)
        after.push_back(IndexOf(node));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return moved;
}

void ItemTreeModel::ReplaceRecords(TNode* node, TNode* oldNext) {
    // Covers the node, the sibling that followed it before the move and the one following it now.
    // Only private nodes among them have their record moved; null and non-private nodes are
    // skipped.
    for (TNode* n : {node, oldNext, node->NextSibling()})
        if (n != nullptr && n->IsPrivate())
            book_->ItemNames().MoveItemRecord(n);
}

void ItemTreeModel::NotifyChanged(const TNode* node) {
    // Ancestors are repainted too, because their picture can change, for example the with-children
    // image in ItemImageIndex.
    for (const TNode* n = node; n != nullptr; n = n->Parent())
        if (const QModelIndex at = IndexOf(n); at.isValid())
            emit dataChanged(at, at);
}

// The node, its ancestors and every listed row below it that the view has read.
void ItemTreeModel::NotifySubtree(const TNode* node) {
    // Only parents already in children_ are visited, so branches the view never read send nothing.
    // Each cached sibling list sends a single dataChanged from its first row to its last.
    NotifyChanged(node);
    std::vector<const TNode*> pending{node};
    while (!pending.empty()) {
        const TNode* parent = pending.back();
        pending.pop_back();
        const auto found = children_.find(parent);
        if (found == children_.end() || found->second.empty())
            continue;
        const std::vector<TNode*>& listed = found->second;
        emit dataChanged(IndexOf(listed.front()), IndexOf(listed.back()));
        pending.insert(pending.end(), listed.begin(), listed.end());
    }
}

// The row is taken before the book deletes the node. The caches are cleared before endRemoveRows
// so the view reads the new layout. The parent is repainted because it may have lost its last
// child.
void ItemTreeModel::RemoveNode(TNode* node) {
    TNode* parent = node->Parent();
    const int row = RowOf(node);
    beginRemoveRows(IndexOf(parent), row, row);
    book_->ItemNames().DeletePrivateItem(node);
    children_.clear();
    rows_.clear();
    endRemoveRows();
    NotifyChanged(parent);
}

TNode* ItemTreeModel::AddAfter(TNode* node) {
    // Refused for protected and provisional nodes and for the root. Example: a node at row 2 gets
    // its new sibling inserted at row 3. The new node's record is stored, and a private node now
    // following it has its record moved.
    if (book_ == nullptr || node == nullptr || IsProtected(*node) || IsProvisional(*node) ||
        node->Parent() == nullptr)
        return nullptr;
    const EditScope scope(*this);
    const int row = RowOf(node) + 1;
    beginInsertRows(ParentIndex(node), row, row);
    TNode* added = tree_->InsertNewAfter(node, kNewItemName);
    children_.clear();
    rows_.clear();
    endInsertRows();
    book_->ItemNames().StoreItemRecord(added);
    if (TNode* next = added->NextSibling(); next != nullptr && next->IsPrivate())
        book_->ItemNames().MoveItemRecord(next);
    MarkEdited();
    return added;
}

TNode* ItemTreeModel::AddChild(TNode* node) {
    if (book_ == nullptr || node == nullptr || IsProtected(*node) || IsProvisional(*node))
        return nullptr;
    // Children at the maximum depth are refused with a message. The new child is appended as the
    // last listed row.
    if (node->depth >= kTreeMaxDepth) {
        Tell(kNoDeeperChild);
        return nullptr;
    }
    const EditScope scope(*this);
    const int row = static_cast<int>(Children(node).size());
    beginInsertRows(IndexOf(node), row, row);
    TNode* added = tree_->AddNewChild(node, kNewItemName);
    children_.clear();
    rows_.clear();
    endInsertRows();
    book_->ItemNames().StoreItemRecord(added);
    NotifyChanged(node);
    MarkEdited();
    return added;
}

bool ItemTreeModel::Delete(TNode* node) {
    if (book_ == nullptr || node == nullptr)
        return false;
    // Checks run in order: reserved, not a user item, locked, in use, then has children. The
    // change scope opens before the usage update because that call can alter the node, which is
    // then repainted.
    if (IsProtected(*node)) {
        Tell(kDeleteReserved);
        return false;
    }
    if (!IsUserItem(*node)) {
        Tell(kDeleteDefault);
        return false;
    }
    if (node->IsLocked()) {
        Tell(kDeleteLocked);
        return false;
    }
    const EditScope scope(*this);
    if (book_->ItemNames().UpdateItemUsage(node, true)) {
        NotifyChanged(node);
        Tell(kDeleteInUse);
        return false;
    }
    if (node->HasChildren()) {
        Tell(kDeleteWithChildren);
        return false;
    }
    RemoveNode(node);
    MarkEdited();
    return true;
}

bool ItemTreeModel::MoveUp(TNode* node) {
    // The first sibling cannot move up. Records are resynced for the node and the sibling that
    // used to follow it.
    if (book_ == nullptr || node == nullptr || IsProtected(*node) || node->PrevSibling() == nullptr)
        return false;
    const EditScope scope(*this);
    TNode* oldNext = node->NextSibling();
    if (!Restructure([&] { return tree_->MoveUp(node); }))
        return false;
    ReplaceRecords(node, oldNext);
    MarkEdited();
    emit nodeMoved(node);
    return true;
}

bool ItemTreeModel::MoveDown(TNode* node) {
    if (book_ == nullptr || node == nullptr || IsProtected(*node) || node->NextSibling() == nullptr)
        return false;
    const EditScope scope(*this);
    TNode* oldNext = node->NextSibling();
    // The two nodes swap places, so records are resynced from both sides of the swap.
    if (!Restructure([&] { return tree_->MoveDown(node); }))
        return false;
    ReplaceRecords(node, oldNext);
    ReplaceRecords(oldNext, node);
    MarkEdited();
    emit nodeMoved(node);
    return true;
}

bool ItemTreeModel::Outdent(TNode* node) {
    // Needs depth 4 or more and an unprotected parent. The old parent is repainted after losing a
    // child.
    if (book_ == nullptr || node == nullptr || IsProtected(*node) || node->depth < 4 ||
        node->Parent() == nullptr || IsProtected(*node->Parent()))
        return false;
    const EditScope scope(*this);
    TNode* oldParent = node->Parent();
    TNode* oldNext = node->NextSibling();
    if (!Restructure([&] { return tree_->Outdent(node); }))
        return false;
    ReplaceRecords(node, oldNext);
    NotifySubtree(node);
    NotifyChanged(oldParent);
    MarkEdited();
    emit nodeMoved(node);
    return true;
}

bool ItemTreeModel::Indent(TNode* node) {
    // Needs depth 3 or more and a previous sibling. A refusal from the tree is told to the user
    // with the indent message.
    if (book_ == nullptr || node == nullptr || IsProtected(*node) || node->depth < 3 ||
        node->PrevSibling() == nullptr)
        return false;
    const EditScope scope(*this);
    TNode* oldNext = node->NextSibling();
    if (!Restructure([&] { return tree_->Indent(node); })) {
        Tell(kIndentRefused);
        return false;
    }
    ReplaceRecords(node, oldNext);
    NotifySubtree(node);
    MarkEdited();
    emit nodeMoved(node);
    return true;
}

bool ItemTreeModel::ToggleHidden(TNode* node) {
    // A node with kHidden set is always unhidden. Hiding is refused while the node is in use. The
    // whole subtree is repainted either way.
    if (book_ == nullptr || node == nullptr || IsProtected(*node) || IsProvisional(*node))
        return false;
    const EditScope scope(*this);
    if ((node->state & NodeState::kHidden) != 0) {
        node->Unhide();
    } else if (!node->IsInUse()) {
        node->Hide();
    } else {
        Tell(kHideInUse, nullptr);
        return false;
    }
    NotifySubtree(node);
    MarkEdited();
    return true;
}

void ItemTreeModel::Rename(TNode* node, std::u16string_view name) {
    // An empty name is ignored without any message.
    if (book_ == nullptr || node == nullptr || name.empty())
        return;
    const EditScope scope(*this);
    book_->ItemNames().RenameItem(node, name);
    NotifyChanged(node);
    MarkEdited();
}

void ItemTreeModel::SetLock(TNode* node, bool on) {
    if (book_ == nullptr || node == nullptr)
        return;
    const EditScope scope(*this);
    // A private node's stored record is updated to match the new lock state.
    node->SetLock(on);
    if (node->IsPrivate())
        book_->ItemNames().UpdateItemRecord(node);
    NotifyChanged(node);
    MarkEdited();
}

bool ItemTreeModel::Reassign(TNode* to, TNode* from) {
    if (book_ == nullptr || to == nullptr || from == nullptr)
        return false;
    const EditScope scope(*this);
    // The book performs the reassignment. A provisional source left unused and childless
    // afterwards is removed from the tree; otherwise it is only repainted.
    if (!book_->ItemNames().ReassignItem(to, from, true))
        return false;
    MarkEdited();
    NotifyChanged(to);
    if (IsProvisional(*from) && !book_->ItemNames().UpdateItemUsage(from, true) &&
        !from->HasChildren())
        RemoveNode(from);
    else
        NotifyChanged(from);
    return true;
}

bool ItemTreeModel::Drop(TNode* target, TNode* dragged, ItemDrop drop) {
    // Reassign drops skip the ancestor check below. Moving a node into its own subtree is refused
    // with a message. A provisional dragged node with zero usage is unmarked before it moves. A
    // failed move is told to the user.
    if (book_ == nullptr || target == nullptr || dragged == nullptr || target == dragged)
        return false;
    if (drop == ItemDrop::Reassign)
        return Reassign(target, dragged);
    if (dragged->Contains(target)) {
        Tell(target->Text().Str() + u" は移動しようとしている[" + dragged->Text().Str() +
                 u"]の子ノードです。\n子ノードには移動できません。",
             u"ドレヴモリン");
        return false;
    }
    const EditScope scope(*this);
    if (IsProvisional(*dragged) && dragged->usage == 0)
        dragged->UnmarkUsed();
    TNode* oldParent = dragged->Parent();
    TNode* oldNext = dragged->NextSibling();
    const bool moved = Restructure([&] {
        return drop == ItemDrop::Under ? tree_->MoveUnder(target, dragged)
                                       : tree_->MoveAfter(target, dragged);
    });
    if (!moved) {
        Tell(kMoveRefused);
        return false;
    }
    ReplaceRecords(dragged, oldNext);
    NotifySubtree(dragged);
    NotifyChanged(oldParent);
    MarkEdited();
    emit nodeMoved(dragged);
    return true;
}

} // namespace zl
