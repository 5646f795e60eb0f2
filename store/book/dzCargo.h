#pragma once

#include "lib/LineInput.h"
#include "lib/PackedDate.h"
#include "store/book/BookAccounts.h"
#include "store/book/BookCalendar.h"
#include "store/book/BookEditBuffers.h"
#include "store/book/BookFixedCharges.h"
#include "store/book/BookItemNames.h"
#include "store/book/BookLedger.h"
#include "store/book/BookShops.h"
#include "store/book/BookTotals.h"
#include "store/book/DataBuffer.h"
#include "store/book/DayInfo.h"
#include "store/book/ItemHistory.h"
#include "store/book/ListTbl.h"
#include "store/book/MonthSums.h"
#include "store/book/Totals.h"
#include "store/file/Cargo.h"
#include "store/format/AccountBody.h"
#include "store/format/BookSettings.h"
#include "store/format/DvData.h"
#include "store/format/ViewSettings.h"
#include "store/records/BookChanges.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zl {

// The open household book: the book file with everything that knows what
// its records mean. The user interface makes one when a book is opened or
// created (MakeCurrentBook) and deletes it when the book is closed.
class dzCARGO : public CARGO {
    // The book's parts; each keeps its own state and reaches the others
    // through the book.
    friend class BookAccounts;
    friend class BookCalendar;
    friend class BookEditBuffers;
    friend class BookFixedCharges;
    friend class BookItemNames;
    friend class BookLedger;
    friend class BookShops;
    friend class BookTotals;

public:
    dzCARGO();
    ~dzCARGO() override;

    // After Open and, for a protected book, the password: loads the item-name
    // file (unless a tree is loaded), the records and the settings, finds the
    // indicator records and makes the anchor when it is missing. False when
    // the book cannot be used (the user has been told).
    bool LoadBook();
    // A new book at the path with its default records, left open; asks
    // before replacing an existing file. Nothing is saved here.
    bool CreateBook(const MString& path);
    // Stores the changed view settings, closes the book file and makes the
    // dated backup (the progress told of its bytes).
    void Close(const ProgressCallback& backupProgress = {});
    // The same without the dated backup: for a book that a job has just made
    // from a copy of its data.
    void CloseWithoutBackup();
    // Saves the book (nothing in reference mode); every save also brings the
    // safety copy up to date, so `refresh` asks for nothing more. False when
    // the book did not reach the disk whole (the user has been told).
    bool SaveBook(bool refresh);
    // Whether the book holds a change no completed save has written yet.
    bool HasUnsavedChanges() const {
        return Records().HasUnsavedRecords() || itemsUnsaved_ || pendingChange_.itemsChanged;
    }

    // The named marker of kind 1022, made on first use: scanning on from it
    // visits the dated records (fixed charges, entries, budgets) in date order.
    M_TAG* GetTargetMarker();
    // The sentinel after the last record: scans go newest-first from its
    // previous link.
    M_TAG* GetTailRecord() { return Records().Tail(); }

    // --- change notice ---
    // Listeners are told after each operation that changed the book; the
    // book does not own them, and a listener removes itself before it goes.
    void AddListener(BookListener* listener);
    void RemoveListener(BookListener* listener);
    // Sends what changed since the last notice to every listener, when
    // anything did.
    void PublishChanges();
    // What has changed and not yet been sent (the record list's part is
    // added when it is sent).
    BookChange& PendingChange() { return pendingChange_; }
    // Each item's dated entries, kept up to date by the change notice.
    ItemEntryIndex& ItemEntries() { return itemEntries_; }

    // Whether an operation (a batch among them) is under way.
    bool InOperation() const { return operationDepth_ > 0; }
    // Held by every public operation that may change the book: when the
    // outermost one ends, what changed is sent. Nothing is sent while an
    // operation is under way or a notice is being sent.
    class ChangeScope {
    public:
        explicit ChangeScope(dzCARGO& book) : book_(book) { ++book_.operationDepth_; }
        ~ChangeScope() {
            if (--book_.operationDepth_ == 0)
                book_.PublishChanges();
        }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        dzCARGO& book_;
    };

    // --- settings ---
    // Reads the kind-30 records into the two blocks, publishes them and sets
    // the year-start date.
    void LoadSettings();
    // Stores the view settings in their record when they changed (always
    // with `force`); nothing in reference mode. The file is written at the
    // next save.
    void SaveViewSettings(bool force);
    // Stores the main window's placement; a minimised window (state 1)
    // leaves the stored one as it is.
    void SetWindowPlacement(int height, int width, int top, int left, int state);
    ViewSettings& GetViewSettings() { return viewSettings_; }
    const ViewSettings& GetViewSettings() const { return viewSettings_; }
    BookSettings& GetBookSettings() { return bookSettings_; }
    // Month: the first month of the accounting year; day: the closing day; year 0.
    PackedDate YearStartDate() const { return yearStart_; }

    // --- dates ---
    PackedDate CurrentDate() const { return currentDate_; }
    PackedDate PreviousDate() const { return previousDate_; }
    void SetPreviousDate(PackedDate date) { previousDate_ = date; }

    // Whether loading should offer the automatic fixed charges: the last
    // save lies before the current date in an accounting month of another
    // number (month numbers only).
    static bool AccountingMonthChanged(PackedDate lastSave, PackedDate current, int closingDay);
    // Whether some fixed charge is marked for automatic entry.
    bool HasAutomaticFixedCharge();
    // The question shown when the accounting month changed.
    std::u16string FixedChargeQuestion() const;

    // --- records found at load ---
    // The household-indicator records 1 and 2; null when absent.
    M_TAG* IndicatorRecord(int which);
    // Finds the indicator records again (after one was added).
    void FindIndicatorRecords();

    // --- lists ---
    ListTbl& PendingReceiptLines() { return ledger_.PendingReceiptLines(); }
    ListTbl& ShownLedger() { return ledger_.ShownLedger(); }
    ListTbl& GroupShopList() { return shops_.GroupShopList(); }
    ListTbl& AllGroupsList() { return shops_.AllGroupsList(); }
    ListTbl& UsualGoodsList() { return shops_.UsualGoodsList(); }
    // Clears the list and adds the records whose sort key is the key, in
    // list order; their count.
    int CollectRecords(ListTbl& list, std::int32_t key) {
        return ledger_.CollectRecords(list, key);
    }
    // Fills the usual-goods list with the book's usual-goods records; their count.
    int BuildUsualGoodsList() { return shops_.BuildUsualGoodsList(); }
    ListTbl& ConversionRuleList() { return shops_.ConversionRuleList(); }
    // A new result list of the tables page's searches, owned by the book,
    // under the title the page's selection box shows for it.
    ListTbl& NewSearchList(std::u16string title = {}) {
        return ledger_.NewSearchList(std::move(title));
    }
    std::size_t SearchListCount() const { return ledger_.SearchListCount(); }
    // Null and empty past the last list.
    ListTbl* SearchList(std::size_t index) const { return ledger_.SearchList(index); }
    std::u16string SearchTitle(std::size_t index) const { return ledger_.SearchTitle(index); }
    void ClearSearchLists() { ledger_.ClearSearchLists(); }
    std::vector<M_TAG*> EntriesWithMemoWords(std::span<const std::u16string> words) {
        return ledger_.EntriesWithMemoWords(words);
    }
    const std::vector<BookLedger::EntryRow>& EntryRows() { return ledger_.EntryRows(); }
    bool IndexAgreesWithBodies() const { return ledger_.IndexAgreesWithBodies(); }

    // --- edit buffers ---
    BookEditBuffers& EditBuffersPart() { return editBuffers_; }
    DataBuffer& CopyBuffer() { return editBuffers_.CopyBuffer(); }
    DataBuffer& UndoBuffer() { return editBuffers_.UndoBuffer(); }
    DataBuffer& SpareBuffer() { return editBuffers_.SpareBuffer(); }
    // The copy buffer for a copy, the spare buffer for action 6, else the undo buffer.
    DataBuffer& BufferFor(std::int32_t action) { return editBuffers_.BufferFor(action); }
    // The record the last undo or paste produced; null when none or gone.
    M_TAG* LastProducedRecord() { return editBuffers_.LastProducedRecord(); }
    void SetLastProducedRecord(M_TAG* record) { editBuffers_.SetLastProducedRecord(record); }

    // --- accounts ---
    // The node all account items stand under.
    static constexpr std::int32_t kAccountsRootItemId = 40'000'032;
    static constexpr std::u16string_view kAccountsRootName = u"貯蓄・投資";
    static constexpr std::int32_t kSavingsGroupId = 40'000'064;
    static constexpr std::int32_t kInvestmentGroupId = 40'000'128;
    static constexpr std::int32_t kBalanceAdjustItemId = 40'000'512;
    static constexpr std::int32_t kAdjustmentLimit = 2'000'000'000;
    // Rebuilds the account lists from the order records, making the order
    // records that are missing; the account count (0: the book has none).
    int BuildAccountLists() { return accounts_.BuildAccountLists(); }
    // Rebuilds the account item list from the account array.
    void BuildAccountNodeList() { accounts_.BuildAccountNodeList(); }
    // The order record of an account, after the existing ones.
    M_TAG* AddAccountOrderRecord(M_TAG* account) {
        return accounts_.AddAccountOrderRecord(account);
    }
    int CountAccountOrderRecords() { return accounts_.CountAccountOrderRecords(); }
    int AccountCount() const { return accounts_.AccountCount(); }
    // The accounts in account order; the same without the hidden ones.
    const std::vector<M_TAG*>& Accounts() const { return accounts_.Accounts(); }
    const std::vector<M_TAG*>& VisibleAccounts() const { return accounts_.VisibleAccounts(); }
    // Where list fillers start walking the order records; null when none.
    M_TAG* FirstOrderRecord() { return accounts_.FirstOrderRecord(); }
    // Item nodes of the visible accounts, with the savings and investment
    // group nodes before their own accounts.
    const std::vector<TNode*>& AccountItemList() const { return accounts_.AccountItemList(); }
    M_TAG* FindAccount(std::int32_t recordId) { return accounts_.FindAccount(recordId); }
    std::optional<AccountBody> GetAccountBody(std::int32_t recordId) {
        return accounts_.GetAccountBody(recordId);
    }
    // Writes the body into the account record and marks it changed.
    bool SetAccountBody(M_TAG* account, const AccountBody& body) {
        return accounts_.SetAccountBody(account, body);
    }
    // "口座不明" when there is no such account.
    std::u16string GetAccountName(std::int32_t recordId) {
        return accounts_.GetAccountName(recordId);
    }
    M_TAG* FindAccountByItem(std::int32_t itemId) { return accounts_.FindAccountByItem(itemId); }
    M_TAG* FindAccountByName(std::u16string_view name) { return accounts_.FindAccountByName(name); }
    // The id of the transfer item (depth 3 or deeper) of that name; 0 when
    // no item has the name, -1 when it is of another kind or shallower.
    std::int32_t FindTransferItemId(std::u16string_view name) {
        return accounts_.FindTransferItemId(name);
    }
    // A new account on the item (itemId) or on a new item below the parent
    // (null: "貯蓄・投資"); null when it cannot be made.
    M_TAG* CreateAccount(std::u16string_view name, std::int32_t kind, std::int32_t itemId,
                         const std::u16string* parentName, M_TAG* debitAccount) {
        return accounts_.CreateAccount(name, kind, itemId, parentName, debitAccount);
    }
    M_TAG* RenameAccount(M_TAG* account, std::u16string_view name) {
        return accounts_.RenameAccount(account, name);
    }
    // Deletes an account nothing uses after the user agrees; the caller
    // rebuilds the lists.
    bool DeleteAccount(M_TAG* account) { return accounts_.DeleteAccount(account); }
    void ResortAccountItemRecords() { accounts_.ResortAccountItemRecords(); }
    // Makes the reserved cash account when the book has none; the account count.
    int EnsureDefaultAccount() { return accounts_.EnsureDefaultAccount(); }
    // Moves all data of the source account to the destination, then saves.
    // The source account record stays. False when nothing was moved. The
    // progress is told of the steps after the question (its answer cannot
    // stop the move: the book changes from the first step on).
    bool MergeAccounts(M_TAG* destination, M_TAG* source, bool confirm,
                       const ProgressCallback& progress = {}) {
        return accounts_.MergeAccounts(destination, source, confirm, progress);
    }
    void SetInitialBalance(M_TAG* account, std::int32_t amount) {
        accounts_.SetInitialBalance(account, amount);
    }
    // A detached balance-setting entry becomes the adjustment; null (the
    // entry destroyed) when nothing is to adjust.
    std::unique_ptr<M_TAG> ApplyBalanceSetting(std::unique_ptr<M_TAG> entry) {
        return accounts_.ApplyBalanceSetting(std::move(entry));
    }
    // Recomputes a balance setting (an entry whose target is 0 is left as it
    // is); null, told to the user, when nothing is to adjust.
    M_TAG* CalcBalanceAdjustment(M_TAG* entry) { return accounts_.CalcBalanceAdjustment(entry); }
    BookAccounts& AccountsPart() { return accounts_; }

    // --- totals and balances ---
    // Every pass frees all blocks of the tree first and leaves its sums on
    // the item nodes (TotalsBlock). Ranges run from the first day to the end
    // of the last; an account's side goes to its item node's block.
    // Accounting months into slots 3..14; with `carry`, what came before the
    // first day into slot 2 (items below "貯蓄・投資" and accounts).
    void SumMonthlyTotals(PackedDate first, PackedDate last, bool carry) {
        totals_.SumMonthlyTotals(first, last, carry);
    }
    // Days 1..31 into slots 3..33.
    void SumDailyTotals(PackedDate first, PackedDate last) { totals_.SumDailyTotals(first, last); }
    // Each budget record sets its calendar month's slot (the later one wins).
    void SumMonthlyBudget(PackedDate first, PackedDate last) {
        totals_.SumMonthlyBudget(first, last);
    }
    // The period into slots 0 and 1; without `periodOnly` slot 0 is the
    // running balance (what came before counted for items below
    // "貯蓄・投資" and accounts).
    void SumPeriodTotals(PackedDate first, PackedDate last, bool periodOnly) {
        totals_.SumPeriodTotals(first, last, periodOnly);
    }
    // Adds the subtree's slots 3..months+2 into the row, sets the node's year
    // total (slot 0) from its own months and adds the row's months to row[0].
    void RollUpMonthTotals(TNode* node, std::span<double, TotalsBlock::kSlots> row, int months) {
        totals_.RollUpMonthTotals(node, row, months);
    }
    // The same from slot 2 (the carry-over is not part of the year total);
    // the descendants only with `withDescendants`.
    void RollUpTotalsWithCarry(TNode* node, std::span<double, TotalsBlock::kSlots> row, int months,
                               bool withDescendants) {
        totals_.RollUpTotalsWithCarry(node, row, months, withDescendants);
    }
    // (slot 0 when `both`, slot 1) of the node, with its subtree when asked.
    std::array<double, 2> GetTotalPair(const TNode* node, bool withSubtree, bool both) {
        return totals_.GetTotalPair(node, withSubtree, both);
    }
    // The item's block, made when missing; empty for an id the tree lacks.
    TotalsBlock GetNodeTotals(std::int32_t itemId) { return totals_.GetNodeTotals(itemId); }
    // The balance of the account on that item from every dated entry whose
    // sort key (date with time) lies below `before`; 0 when no account has
    // the item.
    double GetAccountBalance(std::int32_t accountItemId, PackedDate before) {
        return totals_.GetAccountBalance(accountItemId, before);
    }
    // The lowest unit price of the item's purchases from `first` (0: three
    // years ago) to `last` (0: today); 0 when none.
    std::int32_t GetBottomPrice(std::int32_t itemId, PackedDate last, PackedDate first) {
        return totals_.GetBottomPrice(itemId, last, first);
    }
    // The latest purchase of the item (at the shop, 0: any) within five
    // years: its unit price in mode 1, else its amount; a negative mode is the
    // book's input style. 0 when none.
    std::int32_t GetLastPrice(const TNode* item, int mode, std::int32_t shopId) {
        return totals_.GetLastPrice(item, mode, shopId);
    }
    BookTotals& TotalsPart() { return totals_; }

    // --- shops, shop groups, tags and conversion rules ---
    // The kind asked for when a shop group is made; it is stored as kind 70
    // with the group flag.
    static constexpr std::int32_t kShopGroupKind = 69;
    static constexpr std::int32_t kNameLimit = 20;
    BookShops& ShopsPart() { return shops_; }
    // Rebuilds the shop array (kind 70 in list order) and the highest group
    // number.
    void BuildShopArray() { shops_.BuildShopArray(); }
    // Rebuilds the shop array (70) or the tag array (73) and returns it.
    const std::vector<M_TAG*>& BuildNamedArray(std::int32_t kind) {
        return shops_.BuildNamedArray(kind);
    }
    // The arrays as last built; the callers rebuild them after a change.
    const std::vector<M_TAG*>& ShopArray() const { return shops_.ShopArray(); }
    const std::vector<M_TAG*>& TagArray() const { return shops_.TagArray(); }
    std::int32_t HighestGroupNumber() const { return shops_.HighestGroupNumber(); }
    // A shop group (69), shop (70) or tag (73) under the name the user types
    // (Cancel or an empty name: null). A name already taken gives that
    // record; a new shop or tag goes into the group index of the request.
    M_TAG* CreateShopOrTag(std::int32_t kind, LineInputRequest& request) {
        return shops_.CreateShopOrTag(kind, request);
    }
    // The same under a given name (cut to 20 units), in no group.
    M_TAG* CreateShopOrTag(std::int32_t kind, std::u16string_view name) {
        return shops_.CreateShopOrTag(kind, name);
    }
    // Renames a shop, group or tag under a typed name, asking again while
    // another record of its kind has that name. Null for other kinds.
    M_TAG* EditShopOrTag(M_TAG* record, LineInputRequest& request) {
        return shops_.EditShopOrTag(record, request);
    }
    // The first record of the kind named exactly so; null for an empty name.
    M_TAG* FindNamedRecord(std::u16string_view name, std::int32_t kind) {
        return shops_.FindNamedRecord(name, kind);
    }
    // The shop or group of the shop array with this id.
    M_TAG* FindShop(std::int32_t id) { return shops_.FindShop(id); }
    // Empty for id 0, "お店不明" for an id that names no shop.
    std::u16string GetShopName(std::int32_t id) { return shops_.GetShopName(id); }
    // The name of the shop (70) or tag (73); nullopt for id 0 or none.
    std::optional<std::u16string> GetShopOrTagText(std::int32_t id, std::int32_t kind) {
        return shops_.GetShopOrTagText(id, kind);
    }
    // The record with the id in the shop (70) or tag (73) array.
    M_TAG* FindListedRecord(std::int32_t id, std::int32_t kind) {
        return shops_.FindListedRecord(id, kind);
    }
    // The group record of the number in the shop (70) or tag (73) array.
    M_TAG* FindGroup(std::int32_t number, std::int32_t kind) {
        return shops_.FindGroup(number, kind);
    }
    std::u16string GetGroupName(std::int32_t number, std::int32_t kind) {
        return shops_.GetGroupName(number, kind);
    }
    // The text at offset 4 of a record; empty for none.
    static std::u16string GetRecordText(M_TAG* record) { return BookShops::GetRecordText(record); }
    // The same when the record has the kind, else empty.
    static std::u16string GetNamedRecordText(M_TAG* record, std::int32_t kind) {
        return BookShops::GetNamedRecordText(record, kind);
    }
    // The shops the pickers offer beside a shop: with a group, its group
    // records and then its shops (the list's flag 1); else every shop.
    ListTbl& ListShopsInGroup(std::int32_t shopId) { return shops_.ListShopsInGroup(shopId); }
    // Every shop group, the shop's own group current.
    ListTbl& ListShopGroups(std::int32_t shopId) { return shops_.ListShopGroups(shopId); }
    // The account of the newest dated entry at the shop, or 0.
    std::int32_t GetLastAccountAtShop(std::int32_t shopId) {
        return shops_.GetLastAccountAtShop(shopId);
    }
    // Rebuilds the conversion-rule list (kind 74 in list order); its count.
    int BuildConversionRuleList() { return shops_.BuildConversionRuleList(); }
    bool ConversionRulesBuilt() const { return shops_.ConversionRulesBuilt(); }
    // With a number other than 0 the first number rule of that amount, else
    // the first text rule of exactly that text; null when none.
    M_TAG* FindConversionRule(std::u16string_view text, std::int32_t number) {
        return shops_.FindConversionRule(text, number);
    }
    // The text held by the first block of the string with this id (at most
    // 26 units); empty when there is none.
    std::u16string GetStringText(std::int32_t id) { return shops_.GetStringText(id); }
    // SetRecordText on the record of the id and kind (0: 130).
    M_TAG* SetStringById(std::int32_t id, std::u16string_view text, std::int32_t kind,
                         std::int32_t value) {
        return shops_.SetStringById(id, text, kind, value);
    }
    // Sets a named record's text (cut to 25 units) and value; an empty text
    // deletes the record. Null when there is no record left.
    M_TAG* SetRecordText(M_TAG* record, std::u16string_view text, std::int32_t value) {
        return shops_.SetRecordText(record, text, value);
    }

    // --- item names (store/book/BookItemNames.*) ---
    static constexpr std::int32_t kProvisionalParentId = 40'000'256;
    static constexpr std::int32_t kFirstUserItemId = 44'000'000;
    BookItemNames& ItemNamesPart() { return itemNames_; }
    // The entry's item: the cached node, else the tree's node with the id,
    // else a provisional "品名不明" with that id. Cached in the entry.
    TNode* GetEntryItem(M_TAG* entry) { return itemNames_.GetEntryItem(entry); }
    // Gives the entry the item (kind, body offset 4, income bit); null: nothing.
    void SetEntryItem(M_TAG* entry, TNode* item) { itemNames_.SetEntryItem(entry, item); }
    // The name of the item at body offset 4; "*" when the tree lacks it.
    std::u16string GetEntryItemName(std::span<const std::uint8_t> body) {
        return itemNames_.GetEntryItemName(body);
    }
    // A record node with no owner and a zeroed 64-byte body.
    std::unique_ptr<M_TAG> NewDetachedEntry() { return itemNames_.NewDetachedEntry(); }
    // A provisional item under "仮登録品名" (made under "支出の部" when
    // missing); id 0 generates one. Null when there is no place for it.
    TNode* CreateProvisionalItem(std::u16string_view name, std::int32_t id) {
        return itemNames_.CreateProvisionalItem(name, id);
    }
    // The node with exactly the name; a blank name and the reserved names
    // give the root category. A protected result is a name that cannot be
    // used (with `warn` the user is told).
    TNode* FindItemByName(std::u16string_view name, bool warn) {
        return itemNames_.FindItemByName(name, warn);
    }
    // The node with the name when its id is one of the user's own.
    TNode* FindUserItemByName(std::u16string_view name) {
        return itemNames_.FindUserItemByName(name);
    }
    // Recomputes the item's usage bits (with `all` unset the search ends at
    // the first use); returns whether the item is in use.
    bool UpdateItemUsage(TNode* item, bool all) { return itemNames_.UpdateItemUsage(item, all); }
    void RenameItem(TNode* item, std::u16string_view name) { itemNames_.RenameItem(item, name); }
    // Moves all data of `from` to `to`; with `ask` the user chooses whether
    // the old name goes into the memos and whether budgets move. False when
    // cancelled.
    bool ReassignItem(TNode* to, TNode* from, bool ask) {
        return itemNames_.ReassignItem(to, from, ask);
    }
    // --- private items (kind 50) ---
    M_TAG* StoreItemRecord(TNode* item) { return itemNames_.StoreItemRecord(item); }
    void UpdateItemRecord(TNode* item) { itemNames_.UpdateItemRecord(item); }
    // UpdateItemRecord, and the record re-placed after its new private
    // previous sibling or parent.
    void MoveItemRecord(TNode* item) { itemNames_.MoveItemRecord(item); }
    void UnstoreItemRecord(TNode* item) { itemNames_.UnstoreItemRecord(item); }
    // Deletes a private item that is not in use, with its subtree and records.
    void DeletePrivateItem(TNode* item) { itemNames_.DeletePrivateItem(item); }
    // Rebuilds the private items from their records; with `merge` the nodes
    // that meet a tree node of the same name are marked for MergePrivateItems.
    bool LoadItemRecords(bool merge) { return itemNames_.LoadItemRecords(merge); }
    // --- item states (kind 51) ---
    bool LoadItemStates() { return itemNames_.LoadItemStates(); }
    void SaveItemStates() { itemNames_.SaveItemStates(); }
    // --- classes, reserved item, categories ---
    // Once per book: the consumption-tax classes of the expense items.
    void InitTaxClasses() { itemNames_.InitTaxClasses(); }
    TNode* EnsureBalanceAdjustItem() { return itemNames_.EnsureBalanceAdjustItem(); }
    TNode* BalanceAdjustItem() const { return itemNames_.BalanceAdjustItem(); }
    // The visible, non-provisional nodes of depth 3, in pre-order.
    void BuildCategoryArray() { itemNames_.BuildCategoryArray(); }
    const std::vector<TNode*>& Categories() const { return itemNames_.Categories(); }
    // --- old books and the master file ---
    // Converts a book whose texts are in the old narrow code page, after
    // copying it to "<name>(ShiftJIS).<EXT>". False when the copy failed
    // (nothing converted) or the save did.
    bool ConvertShiftJisBook() { return itemNames_.ConvertShiftJisBook(); }
    // Adds the item names of the master file that are newer than the tree.
    bool ImportMasterItems(const MString& masterPath) {
        return itemNames_.ImportMasterItems(masterPath);
    }
    bool ImportMasterItems() { return itemNames_.ImportMasterItems(); }
    // Folds the private items that met a new tree item into it.
    void MergePrivateItems() { itemNames_.MergePrivateItems(); }

private:
    bool LoadItems();
    BookItemNames itemNames_{*this};

private:
    void SetYearStartDate();
    // Reconciles book and tree; tells the user of an older tree. The tree's
    // revision against the book's: 1 newer, 0 the same (or older).
    int ReconcileItemFile();
    bool EnsureAnchor();
    void CreateDefaultRecords();
    M_TAG* ResolveMarker(TagRef& marker, std::int32_t kind);

    // --- totals and balances ---
    BookTotals totals_{*this};

    // --- accounts ---
    void CreateDefaultAccounts() { accounts_.CreateDefaultAccounts(); }
    BookAccounts accounts_{*this};

    TagRef targetMarker_;
    PackedDate currentDate_ = 0;
    PackedDate previousDate_ = 0;
    PackedDate yearStart_ = 0;
    ViewSettings viewSettings_;
    BookSettings bookSettings_;
    TagRef indicators_[2];

    BookShops shops_{*this};

    // --- events, day information and holidays ---
public:
    static constexpr int kDayInfoSlots = BookCalendar::kDayInfoSlots;
    BookCalendar& CalendarPart() { return calendar_; }

    // The kind-0 marker that precedes every event, made when missing; the
    // head of the records when it cannot be made.
    M_TAG* GetEventMarker() { return calendar_.GetEventMarker(); }
    // The next event of the kind on the date's calendar day after `after`
    // (null: from the first), or null.
    M_TAG* FindEvent(PackedDate date, std::int32_t kind, M_TAG* after = nullptr) {
        return calendar_.FindEvent(date, kind, after);
    }
    // A new event; its name is cut to 20 units and a memo string is made
    // for a memo that is not empty. Null for an empty name or a full book.
    M_TAG* CreateEvent(PackedDate date, std::u16string_view name, std::int32_t kind,
                       const std::u16string* memo = nullptr) {
        return calendar_.CreateEvent(date, name, kind, memo);
    }
    // Moves the event to the date (re-sorting it) and renames it when a name is given.
    void SetEventDate(M_TAG* event, PackedDate date, const std::u16string* name = nullptr) {
        calendar_.SetEventDate(event, date, name);
    }
    // Renames the event and replaces its memo (an empty memo deletes it),
    // each only when given.
    void SetEventText(M_TAG* event, const std::u16string* name, const std::u16string* memo) {
        calendar_.SetEventText(event, name, memo);
    }
    // For a day of a periodic plan or personal holiday asks whether to change
    // this day (Yes) or the whole series (No); false when nothing changed.
    bool EditEventSeries(M_TAG* event, const std::u16string* name, const std::u16string* memo) {
        return calendar_.EditEventSeries(event, name, memo);
    }
    // Deletes the event with its memo after the question of its kind.
    // Without `confirm` nothing is asked, and a day of a periodic plan goes
    // with its whole series. True when done.
    bool DeleteEvent(M_TAG* event, bool confirm) { return calendar_.DeleteEvent(event, confirm); }
    // Display flags of FormatEventText.
    enum EventTextFlags : int {
        kEventStartTime = 1,
        kEventEndTime = 2,
        kEventPeriod = 4,
        kEventMemo = 8,
        kEventElapsedYears = 16,
    };
    // The text of an event as shown on `day`.
    std::u16string FormatEventText(PackedDate day, std::span<const std::uint8_t> body, int flags) {
        return calendar_.FormatEventText(day, body, flags);
    }
    // Fills the slot (0..185) with the day's information and returns it; a
    // negative slot ends a run and returns null. Days may be built in any order.
    DayInfo* BuildDayInfo(PackedDate date, int slot) { return calendar_.BuildDayInfo(date, slot); }
    // The same into a DayInfo of the caller's, leaving the slots alone.
    DayInfo DayInfoOf(PackedDate date) { return calendar_.DayInfoOf(date); }
    DayInfo& DayInfoSlot(int slot) { return calendar_.DayInfoSlot(slot); }
    // Event records of every row of the built-in holiday table.
    void ImportHolidayTable() { calendar_.ImportHolidayTable(); }
    // The accounting year of the current date: "2024年度" (or "年" for a
    // year from January), with the half-year name when `withHalf`. `fromYearStart`
    // takes the year-start month and closing day, else the six-month
    // calendar's first month.
    std::u16string FormatFiscalYear(bool fromYearStart, bool withHalf) const {
        return calendar_.FormatFiscalYear(fromYearStart, withHalf);
    }

private:
    BookCalendar calendar_{*this};

    // --- entries, memos, receipts and undo (BookLedger, BookEditBuffers) ---
public:
    static constexpr std::size_t kEntryMemoLimit = 50;
    static constexpr std::int32_t kReceiptSerialLimit = 2'000'000'000;
    // Entry flags from this value on mark records that are no payment
    // (budgets, usual goods, fixed charges, receipt lines).
    static constexpr std::int32_t kNoPaymentFlags = 35;

    BookLedger& LedgerPart() { return ledger_; }

    // A card payment an entry change asks for: the account's payment of the
    // closing period that holds the date is to be worked out again.
    using CardPaymentUpdate = BookLedger::CardPaymentUpdate;
    // What an entry was and is, for the card payments of a change.
    using EntryMoney = BookLedger::EntryMoney;
    // The payments to update after an entry changed from `before` to
    // `after`, the earlier date first; none when nothing that counts changed.
    static std::vector<CardPaymentUpdate> CardPaymentUpdatesFor(const EntryMoney& before,
                                                                const EntryMoney& after) {
        return BookLedger::CardPaymentUpdatesFor(before, after);
    }
    // The payments the last add, change or delete updated, in order.
    const std::vector<CardPaymentUpdate>& DueCardPayments() const {
        return ledger_.DueCardPayments();
    }

    // The day the user works on, without the flag bit and the time.
    void SetCurrentDate(PackedDate date);
    // Fills an entry for the item: amount (kept when the body locks it),
    // quantity (negative: an estimate) and date (0: keep the entry's).
    M_TAG* PrepareEntry(TNode* item, std::int32_t amount, std::int32_t quantity, M_TAG* entry,
                        PackedDate date) {
        return ledger_.PrepareEntry(item, amount, quantity, entry, date);
    }
    // A new detached entry filled as above, dated the current date (or `date`).
    std::unique_ptr<M_TAG> PrepareEntry(TNode* item, std::int32_t amount, std::int32_t quantity,
                                        PackedDate date) {
        return ledger_.PrepareEntry(item, amount, quantity, date);
    }
    // A new entry from a complete body and its memo (item null: the body's).
    // With `insert` it joins the book; without, it waits, owned by the book,
    // as a pending receipt line (the caller lists it). Null when refused.
    M_TAG* AddEntry(TNode* item, const DvData& body, std::u16string_view memo, bool insert) {
        return ledger_.AddEntry(item, body, memo, insert);
    }
    // Creates (entry null) or updates an entry from a complete body. A null
    // memo leaves the memo as it is; an empty one clears it. Null when the
    // body names an item or an account the book does not have.
    M_TAG* ApplyEntryEdit(M_TAG* entry, const DvData& body, const std::u16string* memo) {
        return ledger_.ApplyEntryEdit(entry, body, memo);
    }
    M_TAG* UpdateEntry(M_TAG* entry, const DvData& body) {
        return ApplyEntryEdit(entry, body, nullptr);
    }
    // Deletes the entry with its memo (a memo another entry shares stays);
    // with `confirm` the user is asked first. True when deleted.
    bool DeleteEntry(M_TAG* entry, bool confirm) { return ledger_.DeleteEntry(entry, confirm); }

    // --- budgets (see BookLedger and BookFixedCharges) ---
    M_TAG* FindBudget(std::int32_t itemId, PackedDate month) {
        return ledger_.FindBudget(itemId, month);
    }
    void SetBudget(TNode* item, PackedDate month, std::int32_t amount) {
        ledger_.SetBudget(item, month, amount);
    }
    void AddToBudget(TNode* item, PackedDate month, std::int32_t amount) {
        ledger_.AddToBudget(item, month, amount);
    }
    int CopyBudgetMonth(PackedDate from, std::span<const PackedDate> to) {
        return ledger_.CopyBudgetMonth(from, to);
    }
    int ClearBudgets(std::span<const PackedDate> months) { return ledger_.ClearBudgets(months); }
    int AddFixedChargesToBudget(std::span<const PackedDate> months) {
        return fixedCharges_.AddFixedChargesToBudget(months);
    }

    // Stores the entry's memo (cut to 50 units); an empty text clears it. A
    // memo the entry shares with another is split off first. The memo
    // record, or null when there is none.
    M_TAG* SetEntryMemo(M_TAG* entry, std::u16string_view memo) {
        return ledger_.SetEntryMemo(entry, memo);
    }
    // The entry's tag and memo as the lists show them, "tag,memo": the memo's
    // first 25 units with "..." after a longer one, either text alone when
    // the other is missing, a single space when neither.
    std::u16string GetTagMemoShort(M_TAG* entry) { return ledger_.GetTagMemoShort(entry); }
    // The same with the whole memo, at most 507 units; empty when neither.
    std::u16string GetTagMemo(M_TAG* entry) { return ledger_.GetTagMemo(entry); }
    // An estimated entry becomes a confirmed one with the amount (not 0).
    bool ConfirmEstimate(M_TAG* entry, std::int32_t amount) {
        return ledger_.ConfirmEstimate(entry, amount);
    }
    // The next receipt serial; 0 once the counter stands at the limit.
    std::int32_t NextReceiptSerial() { return ledger_.NextReceiptSerial(); }
    // Gives every entry of the receipt the body's date, account and shop;
    // the count of entries changed.
    int ApplyToReceipt(std::int32_t receiptSerial, const DvData& body) {
        return ledger_.ApplyToReceipt(receiptSerial, body);
    }
    // Frees the pending receipt lines with their memos.
    void DiscardPendingEntries() { ledger_.DiscardPendingEntries(); }
    // Takes a pending receipt line into the book, its item marked used with
    // the line's entry flags as a new entry's is; null when it is not one.
    M_TAG* InsertPendingEntry(M_TAG* line) { return ledger_.InsertPendingEntry(line); }
    // Makes sure a savings or investment item has an account, asking the
    // user; the item to book on, or null.
    TNode* EnsureTransferAccount(TNode* item) { return ledger_.EnsureTransferAccount(item); }
    // Copies an event or a ledger record into the buffer of the action.
    bool StoreEditBuffer(M_TAG* record, std::int32_t action) {
        return editBuffers_.StoreEditBuffer(record, action);
    }
    // Mode 0 undoes from the undo buffer, 1 pastes from the copy buffer
    // (onto `target`, or as a new record), 6 applies the spare buffer.
    bool ApplyEditBuffer(M_TAG* target, int mode) {
        return editBuffers_.ApplyEditBuffer(target, mode);
    }

    // The user's edits of entries, each one step of undo that the edit keeps
    // itself when it changed the book (a paste keeps its own in
    // ApplyEditBuffer): the daily add, the editor's create or change, the
    // removal, the change of a memo in place. The operations above them
    // (AddEntry, ApplyEntryEdit, DeleteEntry, SetEntryMemo) keep no step:
    // the system, imports and undo itself use those.
    M_TAG* UserAddEntry(TNode* item, const DvData& body, std::u16string_view memo) {
        return editBuffers_.AddEntry(item, body, memo);
    }
    M_TAG* UserEditEntry(M_TAG* entry, const DvData& body, const std::u16string* memo) {
        return editBuffers_.EditEntry(entry, body, memo);
    }
    bool UserDeleteEntry(M_TAG* entry) { return editBuffers_.DeleteEntry(entry); }
    M_TAG* UserSetEntryMemo(M_TAG* entry, std::u16string_view memo) {
        return editBuffers_.SetEntryMemo(entry, memo);
    }

private:
    // An entry the system writes (a card's estimated payment): joins the book
    // like AddEntry, but asks for no card payments of its own.
    M_TAG* AddSystemEntry(TNode* item, const DvData& body, std::u16string_view memo) {
        return ledger_.AddSystemEntry(item, body, memo);
    }
    // The load's one pass over the bodies: the month sums, the memo index and
    // the entries whose body disagrees with their index record (told once).
    void ReadBodiesOnce() { ledger_.ReadBodiesOnce(); }
    BookLedger ledger_{*this};
    BookEditBuffers editBuffers_{*this};

    // --- fixed charges, card payments, consumption tax and business days
    // (store/book/BookFixedCharges.cpp) ---
public:
    static constexpr std::int32_t kOwedLimit = 2'000'000'000;
    BookFixedCharges& FixedChargesPart() { return fixedCharges_; }
    // Writes the entries of the automatic fixed charges that fall into the
    // accounting month holding the date; the number written. Each run
    // writes them again.
    int AutoEnterFixedCosts(PackedDate date) { return fixedCharges_.AutoEnterFixedCosts(date); }
    // Creates, grows or recomputes (delta 0) the estimated payment of a card
    // for the closing period holding the date, then recomputes the card's
    // later payments; nothing for other accounts and loans.
    void UpdateCardPayment(std::int32_t accountId, PackedDate date, std::int32_t delta) {
        fixedCharges_.UpdateCardPayment(accountId, date, delta);
    }
    // Recomputes the card's estimated payments that follow the record.
    void RecalcCardPayments(std::int32_t accountId, M_TAG* record) {
        fixedCharges_.RecalcCardPayments(accountId, record);
    }
    // Mode 0 keeps the date, 1 moves it to the next business day, 2 to the
    // previous one.
    void ShiftToBusinessDay(PackedDate& date, int mode) {
        fixedCharges_.ShiftToBusinessDay(date, mode);
    }
    // Any holiday of the day information, personal holidays included.
    bool IsDayOff(PackedDate date) { return fixedCharges_.IsDayOff(date); }
    // The rate of the tax class on the current date.
    double GetTaxRate(int taxClass) const { return fixedCharges_.GetTaxRate(taxClass); }

private:
    BookFixedCharges fixedCharges_{*this};

    // Adds what the record list recorded to the pending change.
    void CollectRecordChanges();
    // Usage bits for the item; the item tree counts as changed when its
    // marks did.
    void AddItemUsage(TNode* item, std::uint32_t bits);
    std::vector<BookListener*> listeners_;
    BookChange pendingChange_;
    bool itemsUnsaved_ = false; // an item change told since the last completed save
    ItemEntryIndex itemEntries_{Records()};
    int operationDepth_ = 0;
    bool publishing_ = false;
};

// The open book: null while none is open; at most one exists.
dzCARGO* CurrentBook();
// Makes the book object for a book about to be opened or created; null when
// one exists already (it must be deleted first).
dzCARGO* MakeCurrentBook();
// Deletes the book object (the book must have been closed, or never opened).
void DeleteCurrentBook();

// The item-name tree and the settings blocks of the open book, published
// when it loads its settings; null while no book has.
Tree* CurrentTree();
ViewSettings* CurrentViewSettings();
BookSettings* CurrentBookSettings();

} // namespace zl
