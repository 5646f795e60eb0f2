#pragma once

#include "lib/PackedDate.h"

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
class BookItemNames {
public:
    explicit BookItemNames(dzCARGO& book);

    TNode* GetEntryItem(M_TAG* entry);
    void SetEntryItem(M_TAG* entry, TNode* item);
    std::u16string GetEntryItemName(std::span<const std::uint8_t> body);
    std::unique_ptr<M_TAG> NewDetachedEntry();
    TNode* CreateProvisionalItem(std::u16string_view name, std::int32_t id);
    TNode* FindItemByName(std::u16string_view name, bool warn);
    TNode* FindUserItemByName(std::u16string_view name);
    bool UpdateItemUsage(TNode* item, bool all);
    void RenameItem(TNode* item, std::u16string_view name);
    bool ReassignItem(TNode* to, TNode* from, bool ask);

    M_TAG* StoreItemRecord(TNode* item);
    void UpdateItemRecord(TNode* item);
    void MoveItemRecord(TNode* item);
    void UnstoreItemRecord(TNode* item);
    void DeletePrivateItem(TNode* item);
    bool LoadItemRecords(bool merge);
    bool LoadItemStates();
    void SaveItemStates();

    void InitTaxClasses();
    TNode* EnsureBalanceAdjustItem();
    TNode* BalanceAdjustItem() const { return balanceAdjustItem_; }
    void BuildCategoryArray();
    const std::vector<TNode*>& Categories() const { return categories_; }

    bool ConvertShiftJisBook();
    bool ImportMasterItems(const MString& masterPath);
    bool ImportMasterItems();
    void MergePrivateItems();

private:
    bool ComputeItemUsage(TNode* item, bool all);
    M_TAG* FindItemRecord(std::int32_t itemId);
    void PlaceItemRecord(M_TAG* record, TNode* item);
    TNode* ProvisionalParent(bool tellUser);
    std::int32_t NextConversionSerial();
    void ConvertRecord(M_TAG* node, std::vector<std::pair<PackedDate, std::int32_t>>& receipts);
    void AppendOldNameToMemo(M_TAG* entry, std::u16string_view oldName);
    bool MoveBudget(M_TAG* budget, TNode* to);
    void SetRecordItem(M_TAG* node, TNode* item, std::size_t itemOffset);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
    TNode* balanceAdjustItem_ = nullptr;
    std::vector<TNode*> categories_;
};

} // namespace zl
