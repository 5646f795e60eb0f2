#pragma once

#include "lib/Progress.h"
#include "store/format/AccountBody.h"
#include "store/records/Tag.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class TNode;
class TagList;
class Tree;

// The book's accounts: the account records (kinds 40..45) with their order
// records and item nodes, the lists built from them, creating, renaming,
// deleting and merging accounts, initial balances and balance settings.
// Reached as book.Accounts(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the item names (the accounts' item
// nodes and their records), the ledger (balance settings as entries), the
// totals (balances) and the fixed charges (card payments of a merge).
class BookAccounts {
public:
    // The node all account items stand under.
    static constexpr std::int32_t kAccountsRootItemId = 40'000'032;
    static constexpr std::u16string_view kAccountsRootName = u"貯蓄・投資";
    static constexpr std::int32_t kSavingsGroupId = 40'000'064;
    static constexpr std::int32_t kInvestmentGroupId = 40'000'128;
    static constexpr std::int32_t kBalanceAdjustItemId = 40'000'512;
    static constexpr std::int32_t kAdjustmentLimit = 2'000'000'000;

    explicit BookAccounts(dzCARGO& book);

    // The lists
    // Rebuilds the account lists from the order records, making the order
    // records that are missing; the account count (0: the book has none).
    int BuildAccountLists();
    // Rebuilds the account item list from the account array.
    void BuildAccountNodeList();
    // The order record of an account, after the existing ones.
    M_TAG* AddAccountOrderRecord(M_TAG* account);
    int CountAccountOrderRecords();
    int AccountCount() const { return static_cast<int>(accounts_.size()); }
    // The accounts in account order; the same without the hidden ones.
    const std::vector<M_TAG*>& Accounts() const { return accounts_; }
    const std::vector<M_TAG*>& VisibleAccounts() const { return visibleAccounts_; }
    // Where list fillers start walking the order records; null when none.
    M_TAG* FirstOrderRecord();
    // Item nodes of the visible accounts, with the savings and investment
    // group nodes before their own accounts.
    const std::vector<TNode*>& AccountItemList() const { return accountItems_; }

    // Finding
    M_TAG* FindAccount(std::int32_t recordId);
    std::optional<AccountBody> GetAccountBody(std::int32_t recordId);
    // Writes the body into the account record and marks it changed.
    bool SetAccountBody(M_TAG* account, const AccountBody& body);
    // "口座不明" when there is no such account.
    std::u16string GetAccountName(std::int32_t recordId);
    M_TAG* FindAccountByItem(std::int32_t itemId);
    M_TAG* FindAccountByName(std::u16string_view name);
    // The id of the transfer item (depth 3 or deeper) of that name; 0 when
    // no item has the name, -1 when it is of another kind or shallower.
    std::int32_t FindTransferItemId(std::u16string_view name);

    // Creating, renaming, deleting, merging
    // A new account on the item (itemId) or on a new item below the parent
    // (null: "貯蓄・投資"); null when it cannot be made.
    M_TAG* CreateAccount(std::u16string_view name, std::int32_t kind, std::int32_t itemId,
                         const std::u16string* parentName, M_TAG* debitAccount);
    // Whether CreateAccount can make that account: a name, and an item with
    // a group above it, or a parent that takes an account's item.
    bool CanCreateAccount(std::u16string_view name, std::int32_t kind, std::int32_t itemId,
                          const std::u16string* parentName);
    // The two reserved accounts and a card paid from the bank account, for a
    // new book.
    void CreateDefaultAccounts();
    M_TAG* RenameAccount(M_TAG* account, std::u16string_view name);
    // Deletes an account nothing uses after the user agrees; the caller
    // rebuilds the lists.
    bool DeleteAccount(M_TAG* account);
    void ResortAccountItemRecords();
    // Makes the reserved cash account when the book has none; the account count.
    int EnsureDefaultAccount();
    // Moves all data of the source account to the destination, then saves.
    // The source account record stays. The number of dated entries moved
    // (in the account or on its item); nullopt when nothing was moved. The
    // progress is told all through the move and its save, from the question
    // on, often enough for a window to paint meanwhile (its answer cannot
    // stop the move: the book changes from the first step on).
    std::optional<std::int64_t> MergeAccounts(M_TAG* destination, M_TAG* source, bool confirm,
                                              const ProgressCallback& progress = {});

    // Order and showing
    // The order record that places the account in the lists (null: none).
    M_TAG* OrderRecordOf(const M_TAG& account);
    // The accounts' order becomes the given one: each order record in turn
    // goes behind its equals; the lists are built again.
    void ApplyAccountOrder(const std::vector<M_TAG*>& accounts);
    // Drops every order record; the lists are made again in record-list
    // order (by kind, then by creation).
    void ResetAccountOrder();
    // The account comes first in the lists.
    void MoveAccountFirst(M_TAG* account);
    // Shows or hides the account; false (nothing changed) for a reserved one.
    bool SetAccountHidden(M_TAG* account, bool hidden);
    // A savings account whose item lies below the investment group becomes
    // an investment account (kind 45 in node, sort key and body); true when
    // it changed.
    bool MakeInvestmentAccount(M_TAG* account);

    // The card's terms and debit account. A changed term or debit account
    // makes its estimated payments again from its entries. False for no card.
    bool SetCardTerms(M_TAG* card, const CardTerms& terms, std::int32_t debitAccountId);
    // Whether a card names the account as the one that pays it; when it
    // does, the refusal to delete it is told.
    bool RefuseAsCardDebitAccount(std::int32_t accountId);
    // The account's new name needs an account of its own (its item is not the
    // user's to rename): after one question, a new account of the same kind
    // under the name (on `itemId` when given, else beside the old item) takes
    // all the old account's data and the old account is deleted. The new
    // account; null (nothing changed) when refused or not agreed.
    M_TAG* ReplaceAccountUnderName(M_TAG* account, std::u16string_view name, std::int32_t itemId);

    // Initial balance and balance settings
    // False when the balance entry it needs could not be made.
    bool SetInitialBalance(M_TAG* account, std::int32_t amount);
    // A detached balance-setting entry becomes the adjustment; null (the
    // entry destroyed) when nothing is to adjust.
    std::unique_ptr<M_TAG> ApplyBalanceSetting(std::unique_ptr<M_TAG> entry);
    // Recomputes a balance setting (an entry whose target is 0 is left as it
    // is); null, told to the user, when nothing is to adjust.
    M_TAG* CalcBalanceAdjustment(M_TAG* entry);

private:
    // The group (depth 4) above an account's item; null when it has none.
    const TNode* GroupOfAccountItem(std::int32_t itemId);
    // The node a new account's item goes below (null: "貯蓄・投資"); null
    // when it is no transfer node deep enough.
    TNode* ParentOfNewAccountItem(const std::u16string* parentName);
    M_TAG* AddAccountRecord(const AccountBody& body);
    void DropAccountItem(TNode* item);
    void MakeMissingOrderRecords();
    void AddAccountsOfGroup(std::int32_t groupId);
    M_TAG* FindInitialBalanceEntry(std::int32_t accountId);
    bool AccountInLedgerUse(const M_TAG& account, M_TAG*& initialBalance);
    bool AccountInOtherUse(const M_TAG& account);
    bool IsCardDebitAccount(std::int32_t accountId);
    void DeleteEstimatedPayments(const M_TAG& card);
    bool CanDeleteAccount(M_TAG& account, M_TAG*& initialBalance);
    void RemoveAccount(M_TAG& account, M_TAG* initialBalance);
    // The number of dated entries moved (initial balances aside).
    std::int64_t MoveAccountEntries(const M_TAG& destination, const M_TAG& source,
                                    const ProgressCallback& progress);
    void FoldInitialBalance(M_TAG& destination, M_TAG& source);
    M_TAG* ComputeAdjustment(M_TAG* entry);
    double BalanceBeforeSetting(const M_TAG& entry, std::int32_t key, const M_TAG& account);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
    std::vector<M_TAG*> accounts_;
    std::vector<M_TAG*> visibleAccounts_;
    std::vector<TNode*> accountItems_;
    TagRef firstOrderRecord_;
};

} // namespace zl
