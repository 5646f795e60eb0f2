#pragma once

#include <QAbstractItemModel>
#include <QPixmap>

#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zl {

class dzCARGO;
class TNode;
class Tree;

// The picture of an item in the tree view (an index of the control image
// list): 10 the top and category levels, 11/12 a default item without/with
// children, 13/14 a user-registered one, 15 a provisional item.
int ItemImageIndex(const TNode& node);
// The state icon by the hidden bits alone: 7 hidden, 9 hidden by an
// ancestor, 8 shown.
int HiddenStateIcon(const TNode& node);
// The state icon the view shows: none (0) for protected and provisional
// items, else HiddenStateIcon.
int ItemStateIcon(const TNode& node);
// Whether an item was made by the user (its id generated here).
bool IsUserItem(const TNode& node);

// How a dragged item is dropped: after the target, as its last child, or
// with all its data moved to the target.
enum class ItemDrop { After, Under, Reassign };

// Whether the drop of `dragged` on `target` is refused while dragging.
bool ItemDropRefused(const TNode& target, const TNode& dragged, ItemDrop drop);

// The book's item-name tree as a tree model: every node but the run-time
// ones, down to the file's depth. The edits go through the tree's operations
// and the book's item records; each tells its refusals in the book's words.
// A drop comes in through dropMimeData: between two rows it puts the item
// after the row above, on a row (row -1) under it, and as Qt::LinkAction it
// moves all data of the dragged item to the row's item.
class ItemTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ItemTreeModel(QObject* parent = nullptr);

    // Shows the book's tree again (null: nothing).
    void SetBook(dzCARGO* book);
    // Reads the tree again; Clear shows nothing until the next Fill.
    void Fill();
    void Clear();

    TNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const TNode* node) const;
    // The nodes listed after the first one.
    int ListedCount() const;
    // The item drawn as the current drop target (null: none).
    void SetDropTarget(const TNode* node);

    // --- edits; each returns whether it changed the tree ---
    TNode* AddAfter(TNode* node);
    TNode* AddChild(TNode* node);
    bool Delete(TNode* node);
    bool MoveUp(TNode* node);
    bool MoveDown(TNode* node);
    bool Outdent(TNode* node);
    bool Indent(TNode* node);
    bool ToggleHidden(TNode* node);
    void Rename(TNode* node, std::u16string_view name);
    void SetLock(TNode* node, bool on);
    // Moves all data of `from` to `to` after the book's questions; a
    // provisional `from` that nothing uses any more is deleted.
    bool Reassign(TNode* to, TNode* from);
    bool Drop(TNode* target, TNode* dragged, ItemDrop drop);
    // Whether the tree or the book's items changed since the last call.
    bool TakeEdited();
    // Whether one of the edits above is under way (its book notice is no news).
    bool Editing() const { return editDepth_ > 0; }

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // An edit or a drop made this node the one to show (selected).
    void nodeMoved(TNode* node);

private:
    class EditScope;
    const std::vector<TNode*>& Children(const TNode* parent) const;
    int RowOf(const TNode* node) const;
    QModelIndex ParentIndex(const TNode* node) const;
    TNode* DroppedNode(const QMimeData* data) const;
    bool DropPlace(Qt::DropAction action, int row, const QModelIndex& parent, TNode*& target,
                   ItemDrop& drop) const;
    // Runs a move of nodes inside the tree, keeping the view's indexes.
    bool Restructure(const std::function<bool()>& move);
    // The records of the moved node and of its old and new next siblings.
    void ReplaceRecords(TNode* node, TNode* oldNext);
    void NotifyChanged(const TNode* node);
    void NotifySubtree(const TNode* node);
    void RemoveNode(TNode* node);
    void MarkEdited();
    QPixmap Decoration(int stateIcon, int image) const;

    dzCARGO* book_ = nullptr;
    Tree* tree_ = nullptr;
    const TNode* dropTarget_ = nullptr;
    bool edited_ = false;
    int editDepth_ = 0;
    mutable std::unordered_map<const TNode*, std::vector<TNode*>> children_;
    mutable std::unordered_map<const TNode*, int> rows_;
    mutable std::map<std::pair<int, int>, QPixmap> decorations_;
};

} // namespace zl
