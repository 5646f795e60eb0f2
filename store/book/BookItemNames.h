#pragma once

#include "lib/PackedDate.h"
#include "lib/Progress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;
class MString;
class TagList;
class TNode;
class Tree;

// The book's side of the item names: which item an entry is booked on, the
// provisional and private items (kind 50) with their records, the item states
// (kind 51), renaming and moving data between items, the tax classes, the
// reserved balance item, the category list, the conversion of old narrow
// books and the import of the master file.
// Reached as book.ItemNames(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the ledger (entries booked on
// an item, moved with it).
class BookItemNames {
public:
    static constexpr std::int32_t kProvisionalParentId = 40'000'256;
    static constexpr std::int32_t kFirstUserItemId = 44'000'000;

    explicit BookItemNames(dzCARGO& book);

    // The entry's item: the cached node, else the tree's node with the id,
    // else a provisional "品名不明" with that id. Cached in the entry.
    TNode* GetEntryItem(M_TAG* entry);
    // Gives the entry the item (kind, body offset 4, income bit); null: nothing.
    void SetEntryItem(M_TAG* entry, TNode* item);
    // The name of the item at body offset 4; "*" when the tree lacks it.
    std::u16string GetEntryItemName(std::span<const std::uint8_t> body);
    // A record node with no owner and a zeroed 64-byte body; when memory
    // runs out the run ends with kOutOfMemoryMessage.
    std::unique_ptr<M_TAG> NewDetachedEntry();
    // A provisional item under "仮登録品名" (made under "支出の部" when
    // missing); id 0 generates one. Null when there is no place for it.
    TNode* CreateProvisionalItem(std::u16string_view name, std::int32_t id);
    // Whether the tree has the place for provisional items: "仮登録品名", or
    // "支出の部" to make it under.
    bool CanCreateProvisionalItems() const;
    // The node with exactly the name; a blank name and the reserved names
    // give the root category. A protected result is a name that cannot be
    // used (with `warn` the user is told).
    TNode* FindItemByName(std::u16string_view name, bool warn);
    // The node with the name when its id is one of the user's own.
    TNode* FindUserItemByName(std::u16string_view name);
    // Recomputes the item's usage bits (with `all` unset the search ends at
    // the first use); returns whether the item is in use.
    bool UpdateItemUsage(TNode* item, bool all);
    void RenameItem(TNode* item, std::u16string_view name);
    // Moves all data of `from` to `to`; with `ask` the user chooses whether
    // the old name goes into the memos and whether budgets move. False when
    // cancelled. The progress is told of the records walked.
    bool ReassignItem(TNode* to, TNode* from, bool ask, const ProgressCallback& progress = {});

    M_TAG* StoreItemRecord(TNode* item);
    void UpdateItemRecord(TNode* item);
    // UpdateItemRecord, and the record re-placed after its new private
    // previous sibling or parent.
    void MoveItemRecord(TNode* item);
    void UnstoreItemRecord(TNode* item);
    // Deletes a private item that is not in use, with its subtree and records.
    void DeletePrivateItem(TNode* item);
    // Rebuilds the private items from their records; with `merge` the nodes
    // that meet a tree node of the same name are marked for MergePrivateItems.
    bool LoadItemRecords(bool merge);
    bool LoadItemStates();
    void SaveItemStates();

    // Once per book: the consumption-tax classes of the expense items.
    void InitTaxClasses();
    TNode* EnsureBalanceAdjustItem();
    TNode* BalanceAdjustItem() const { return balanceAdjustItem_; }
    // The visible, non-provisional nodes of depth 3, in pre-order.
    void BuildCategoryArray();
    const std::vector<TNode*>& Categories() const { return categories_; }

    // Converts a book whose texts are in the old narrow code page, after
    // copying it to "<name>(ShiftJIS).<EXT>". False when the copy failed
    // (nothing converted) or the save did.
    bool ConvertShiftJisBook();
    // Adds the item names of the master file that are newer than the tree.
    bool ImportMasterItems(const MString& masterPath);
    bool ImportMasterItems();
    // Folds the private items that met a new tree item into it.
    void MergePrivateItems();

private:
    bool ComputeItemUsage(TNode* item, bool all);
    M_TAG* FindItemRecord(std::int32_t itemId);
    void PlaceItemRecord(M_TAG* record, TNode* item);
    // Where provisional items go: the "仮登録品名" node, else the "支出の部"
    // node to make it under; null for neither.
    TNode* ProvisionalPlace() const;
    // The "仮登録品名" node, made under "支出の部" when missing.
    TNode* ProvisionalParent(bool tellUser);
    std::int32_t NextConversionSerial();
    void ConvertRecord(M_TAG* node, std::vector<std::pair<PackedDate, std::int32_t>>& receipts);
    void AppendOldNameToMemo(M_TAG* entry, std::u16string_view oldName);
    std::int32_t EntryMemoId(M_TAG* entry);
    std::u16string MemoWithOldName(std::int32_t memoId, std::u16string_view oldName);
    // Whether the book has room for the old name in the memo of every
    // entry of the item `fromId` among the records.
    bool HasRoomForOldNames(const std::vector<M_TAG*>& records, std::int32_t fromId,
                            std::u16string_view oldName);
    bool MoveBudget(M_TAG* budget, TNode* to);
    void SetRecordItem(M_TAG* node, TNode* item, std::size_t itemOffset);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
    TNode* balanceAdjustItem_ = nullptr;
    std::vector<TNode*> categories_;
};

} // namespace zl
