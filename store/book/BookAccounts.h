#pragma once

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
// The book forwards its account calls here; see dzCARGO for what each does.
class BookAccounts {
public:
    explicit BookAccounts(dzCARGO& book);

    // The lists
    int BuildAccountLists();
    void BuildAccountNodeList();
    M_TAG* AddAccountOrderRecord(M_TAG* account);
    int CountAccountOrderRecords();
    int AccountCount() const { return static_cast<int>(accounts_.size()); }
    const std::vector<M_TAG*>& Accounts() const { return accounts_; }
    const std::vector<M_TAG*>& VisibleAccounts() const { return visibleAccounts_; }
    M_TAG* FirstOrderRecord();
    const std::vector<TNode*>& AccountItemList() const { return accountItems_; }

    // Finding
    M_TAG* FindAccount(std::int32_t recordId);
    std::optional<AccountBody> GetAccountBody(std::int32_t recordId);
    bool SetAccountBody(M_TAG* account, const AccountBody& body);
    std::u16string GetAccountName(std::int32_t recordId);
    M_TAG* FindAccountByItem(std::int32_t itemId);
    M_TAG* FindAccountByName(std::u16string_view name);
    std::int32_t FindTransferItemId(std::u16string_view name);

    // Creating, renaming, deleting, merging
    M_TAG* CreateAccount(std::u16string_view name, std::int32_t kind, std::int32_t itemId,
                         const std::u16string* parentName, M_TAG* debitAccount);
    // The two reserved accounts and a card paid from the bank account, for a
    // new book.
    void CreateDefaultAccounts();
    M_TAG* RenameAccount(M_TAG* account, std::u16string_view name);
    bool DeleteAccount(M_TAG* account);
    void ResortAccountItemRecords();
    int EnsureDefaultAccount();
    bool MergeAccounts(M_TAG* destination, M_TAG* source, bool confirm);

    // Initial balance and balance settings
    void SetInitialBalance(M_TAG* account, std::int32_t amount);
    std::unique_ptr<M_TAG> ApplyBalanceSetting(std::unique_ptr<M_TAG> entry);
    M_TAG* CalcBalanceAdjustment(M_TAG* entry);

private:
    M_TAG* AddAccountRecord(const AccountBody& body);
    void DropAccountItem(TNode* item);
    void MakeMissingOrderRecords();
    void AddAccountsOfGroup(std::int32_t groupId);
    M_TAG* FindInitialBalanceEntry(std::int32_t accountId);
    bool AccountInLedgerUse(const M_TAG& account, M_TAG*& initialBalance);
    bool AccountInOtherUse(const M_TAG& account);
    bool IsCardDebitAccount(std::int32_t accountId);
    void DeleteEstimatedPayments(const M_TAG& card);
    void MoveAccountEntries(const M_TAG& destination, const M_TAG& source);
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
