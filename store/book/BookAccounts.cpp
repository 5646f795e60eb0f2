/*
 * Manages the book's account records. Accounts, and the AccountOrder records that fix their order,
 * sit among the undated records at the head of the list, where sort keys are negative.
 * BuildAccountLists rebuilds accounts_, visibleAccounts_, accountItems_ and firstOrderRecord_ from
 * these records, and most mutating methods call it afterwards. Creation, renaming, replacement and
 * deletion keep three things in step: the account body, its item node in the tree, and its order
 * record. Merging, initial balances and balance settings walk the ledger records from the target
 * marker to the tail record. Each public change runs inside a dzCARGO::ChangeScope.
 */
#include "store/book/BookAccounts.h"

#include "lib/ByteOrder.h"
#include "lib/Prompts.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

namespace zl {
namespace {
// The time code that puts a balance setting last on its day.
constexpr std::uint32_t kEndOfDay = 1020;

// Name of the single cash account that EnsureDefaultAccount makes in a book with no account at
// all.
constexpr std::u16string_view kDefaultCashAccount = u"現金支払";
// Returned by GetAccountName when the id names no account or the account body is too short.
constexpr std::u16string_view kUnknownAccount = u"口座不明";
// Item kind required of a new account's parent item and of an item that FindTransferItemId
// accepts.
constexpr int kTransferKind = 2;
// Minimum tree depth for those items; shallower items of the right kind are refused.
constexpr int kAccountItemMinDepth = 3;
// Depth passed to Ancestor to find the group node that is compared with the savings and investment
// groups.
constexpr int kGroupDepth = 4;

// Told by BuildAccountLists when the book has no order record and no account record.
constexpr std::u16string_view kBrokenBook = u"この家計簿ファイルは壊れています。\nこのファイルを開"
                                            u"いた後にデータをテキスト形式でエクスポートして、\n"
                                            u"ファイルを作成し直してみてください。";
// Told when a reserved account is asked to be deleted or replaced.
constexpr std::u16string_view kReservedAccount =
    u"この口座は削除できません。\n\nシステムで予約されています。";
// Told when only budgets, fixed charges, usual goods or conversion rules use the account, and no
// dated entry does.
constexpr std::u16string_view kUsedByPlans =
    u"削除できません。この口座は使用されています。\n\nこの口座からの出金または入金する固定費または"
    u"予算データがあります。\n"
    u"※固定費の設定状況は、[予算の設定]ページ-[固定費を編集]で確認できます。";
// Told when some dated entry other than the initial balance names the account.
constexpr std::u16string_view kUsedByEntries =
    u"削除できません。この口座は使用されています。\n\nこの口座の出金または入金データがあります。\n"
    u"※利用履歴は、[一覧]ページ-[口座別一覧]で確認できます。";
// Told when a credit card names the account as its debit account.
constexpr std::u16string_view kPaysACard = u"削除できません。この口座は使用されています。\n\n※クレ"
                                           u"ジットまたは、ローンの引落口座に指定されています。";
constexpr std::u16string_view kDeleteQuestion = u"選択した口座を削除します。\nよろしいですか？";
// Opening of the merge question; the two account names follow, then kSameKind or kKindsDiffer.
constexpr std::u16string_view kMergeQuestion =
    u"選択した口座の全データを移動先の口座に付け替えます。\n\n";
constexpr std::u16string_view kSameKind = u"よろしいですか？";
constexpr std::u16string_view kKindsDiffer = u"口座の種別が異なります。本当に、よろしいですか？";
// Told when a computed adjustment exceeds kAdjustmentLimit; the adjustment is clamped to the
// limit, not refused.
constexpr std::u16string_view kAdjustmentTooLarge =
    u"調整額が限度を超えてしまいます。\n\n一回の口座残高設定で調整可能な金額は20億円までです。\n"
    u"それ以上の調整は、残高設定を複数回実行してください。";
// Told when the clamped adjustment is 0; no setting is made.
constexpr std::u16string_view kNothingToAdjust = u"調整額が0円でした。残高設定の必要はありません。";
// Start of the memo written by ApplyBalanceSetting, followed by the target amount and any earlier
// memo.
constexpr std::u16string_view kBalanceMemo = u"残高設定額：";

std::span<std::uint8_t> BodyOf(M_TAG* node) {
    return ReadRecordBody(node);
}

// Bodies shorter than DvData::kSize are not read as entries at the fixed DvData offsets.
bool HasEntryBody(std::span<const std::uint8_t> body) {
    return body.size() >= DvData::kSize;
}

// Null, freed and non-account records all fail, so the result of FindById can be passed straight
// in.
bool IsAccountRecord(const M_TAG* node) {
    return node != nullptr && !node->IsFree() && IsAccountKind(node->kind);
}

// A ledger record with a day (budgets carry day 0).
bool IsDatedLedgerRecord(const M_TAG& node) {
    return IsLedgerKind(node.kind) && DateDay(static_cast<PackedDate>(node.sortKey)) != 0;
}

// Initial balances are dated in a year no later than kNoParticularYear; SetInitialBalance dates
// them kNoParticularYear, month 1, day 1.
bool IsInitialBalanceDate(PackedDate date) {
    return DateYear(date) <= kNoParticularYear;
}

std::int32_t ClampToLimit(double amount) {
    const double limit = BookAccounts::kAdjustmentLimit;
    return static_cast<std::int32_t>(std::trunc(std::clamp(amount, -limit, limit)));
}
} // namespace

BookAccounts::BookAccounts(dzCARGO& book)
    : book_(book), records_(book.Records()), tree_(book.ItemTree()) {}

// ---- the lists

int BookAccounts::CountAccountOrderRecords() {
    int count = 0;
    // Counts live order records among the negative-key records at the head. The walk ends at the
    // first record whose key, masked with 0x3FF, is above AccountOrder.
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0 &&
                                              (node->sortKey & 0x3FF) <= RecordKind::AccountOrder;
         node = node->next) {
        if (node->kind == RecordKind::AccountOrder && !node->IsFree())
            ++count;
    }
    return count;
}

// Makes an order record whose value and body both name the account, then stores its id in the
// account's key3, which OrderRecordOf tries first. A null account, no free record or a failed add
// returns null, and key3 is then left unchanged.
M_TAG* BookAccounts::AddAccountOrderRecord(M_TAG* account) {
    const dzCARGO::ChangeScope scope(book_);
    if (account == nullptr)
        return nullptr;
    M_TAG* order = book_.NewRecord();
    if (order == nullptr)
        return nullptr;
    order->SetKind(RecordKind::AccountOrder);
    order->SetSortKey(UndatedKey(RecordKind::AccountOrder));
    order->SetValue(account->id);
    const auto body = AccountOrder::Body(account->id);
    order->AttachBody({body.begin(), body.end()});
    if (book_.AddRecord(order) == nullptr)
        return nullptr;
    account->SetKey3(order->id);
    account->MarkDirty();
    return order;
}

// Rebuilds accounts_ in the order of the order records. visibleAccounts_ leaves out hidden
// accounts, and accountItems_ holds the matching tree items. Returns AccountCount().
int BookAccounts::BuildAccountLists() {
    const dzCARGO::ChangeScope scope(book_);
    accounts_.clear();
    visibleAccounts_.clear();
    accountItems_.clear();
    firstOrderRecord_ = {};

    // A book with neither order records nor accounts is told it is broken and gets a default cash
    // account. A book that has accounts but no order records gets them from
    // MakeMissingOrderRecords below.
    if (CountAccountOrderRecords() == 0) {
        bool anyAccount = false;
        for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
             node = node->next)
            anyAccount = anyAccount || IsAccountRecord(node);
        if (!anyAccount) {
            book_.GetPrompts().Tell(kBrokenBook);
            EnsureDefaultAccount(); // brings its own order record
        }
    }

    std::set<std::int32_t> listed;
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (node->kind != RecordKind::AccountOrder || node->IsFree())
            continue;
        // The first live order record met becomes firstOrderRecord_. It is kept as a reference and
        // resolved each time it is used.
        if (records_.Resolve(firstOrderRecord_) == nullptr)
            firstOrderRecord_ = records_.RefOf(node);
        M_TAG* account = records_.FindById(AccountOrder::AccountId(BodyOf(node)));
        // An order record naming no live account, or an account already listed, is skipped, so a
        // duplicate keeps its first position.
        if (IsAccountRecord(account) && listed.insert(account->id).second)
            accounts_.push_back(account);
    }
    // Runs after the walk because it lists exactly the accounts the walk did not reach.
    MakeMissingOrderRecords();

    // Built from accounts_, so the tree items follow the order just settled.
    BuildAccountNodeList();
    for (M_TAG* account : accounts_) {
        if ((account->flags & kTagHidden) == 0)
            visibleAccounts_.push_back(account);
    }
    return AccountCount();
}

// Accounts that no order record names (a book with order records for some
// accounts only) are listed after the others, with order records of their own.
void BookAccounts::MakeMissingOrderRecords() {
    std::set<std::int32_t> listed;
    for (const M_TAG* account : accounts_)
        listed.insert(account->id);
    std::vector<M_TAG*> missing;
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (IsAccountRecord(node) && !listed.contains(node->id))
            missing.push_back(node);
    }
    // Order records are added only after the walk has ended. An account whose order record cannot
    // be added stays out of accounts_.
    for (M_TAG* account : missing) {
        M_TAG* order = AddAccountOrderRecord(account);
        if (order == nullptr)
            continue;
        accounts_.push_back(account);
        if (records_.Resolve(firstOrderRecord_) == nullptr)
            firstOrderRecord_ = records_.RefOf(order);
    }
}

// Visible accounts whose item carries kAccountNode come first, in account order. Then come the
// savings group and the investment group, each followed by its visible accounts.
void BookAccounts::BuildAccountNodeList() {
    accountItems_.clear();
    for (M_TAG* account : accounts_) {
        if ((account->flags & kTagHidden) != 0)
            continue;
        TNode* item = tree_.FindById(account->value);
        if (item != nullptr && (item->flagsB & NodeFlagB::kAccountNode) != 0)
            accountItems_.push_back(item);
    }
    AddAccountsOfGroup(BookAccounts::kSavingsGroupId);
    AddAccountsOfGroup(BookAccounts::kInvestmentGroupId);
}

// If no node has the group id, nothing is added. Otherwise the group node comes first, followed by
// every visible account whose item has it as ancestor at kGroupDepth.
void BookAccounts::AddAccountsOfGroup(std::int32_t groupId) {
    TNode* group = tree_.FindById(groupId);
    if (group == nullptr)
        return;
    accountItems_.push_back(group);
    for (M_TAG* account : accounts_) {
        if ((account->flags & kTagHidden) != 0)
            continue;
        TNode* item = tree_.FindById(account->value);
        if (item != nullptr && item->Ancestor(kGroupDepth) == group)
            accountItems_.push_back(item);
    }
}

// ---- finding

M_TAG* BookAccounts::FirstOrderRecord() {
    return records_.Resolve(firstOrderRecord_);
}

// Id 0 is never looked up. Any id that does not name a live account record gives null.
M_TAG* BookAccounts::FindAccount(std::int32_t recordId) {
    M_TAG* node = recordId != 0 ? records_.FindById(recordId) : nullptr;
    return IsAccountRecord(node) ? node : nullptr;
}

// A body shorter than AccountBody::kSize gives nullopt.
std::optional<AccountBody> BookAccounts::GetAccountBody(std::int32_t recordId) {
    const std::span<std::uint8_t> body = BodyOf(FindAccount(recordId));
    if (body.size() < AccountBody::kSize)
        return std::nullopt;
    return AccountBody::FromBytes(body);
}

// Overwrites the start of the stored body in place and marks the account dirty; the record is
// never resized. A non-account, or a stored body shorter than AccountBody::kSize, returns false
// and nothing is written.
bool BookAccounts::SetAccountBody(M_TAG* account, const AccountBody& body) {
    const dzCARGO::ChangeScope scope(book_);
    const std::span<std::uint8_t> stored = BodyOf(IsAccountRecord(account) ? account : nullptr);
    if (stored.size() < AccountBody::kSize)
        return false;
    const auto bytes = body.ToBytes();
    std::copy(bytes.begin(), bytes.end(), stored.begin());
    account->MarkDirty();
    return true;
}

std::u16string BookAccounts::GetAccountName(std::int32_t recordId) {
    const std::optional<AccountBody> body = GetAccountBody(recordId);
    return body ? body->name : std::u16string(kUnknownAccount);
}

M_TAG* BookAccounts::FindAccountByItem(std::int32_t itemId) {
    // From the first record in use: free slots never hold an account.
    for (M_TAG* node = records_.FirstAtOrAfter(kFreeSortKey); node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (IsAccountRecord(node) && node->value == itemId)
            return node;
    }
    return nullptr;
}

// The wanted name goes through AccountNameOf, the same conversion that CreateAccount and
// RenameAccount apply before storing a name.
M_TAG* BookAccounts::FindAccountByName(std::u16string_view name) {
    const std::u16string wanted = AccountNameOf(name);
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (IsAccountRecord(node) && AccountBody::FromBytes(BodyOf(node)).name == wanted)
            return node;
    }
    return nullptr;
}

// Three results: 0 when no item has the name; -1 when an item has it but is not a transfer item at
// kAccountItemMinDepth or deeper; otherwise the item's id.
std::int32_t BookAccounts::FindTransferItemId(std::u16string_view name) {
    const TNode* item = tree_.FindByText(AccountNameOf(name));
    if (item == nullptr)
        return 0;
    if (item->Kind() != kTransferKind || item->depth < kAccountItemMinDepth)
        return -1;
    return item->id;
}

// ---- creating, renaming, deleting

const TNode* BookAccounts::GroupOfAccountItem(std::int32_t itemId) {
    const TNode* item = tree_.FindById(itemId);
    return item != nullptr ? item->Ancestor(kGroupDepth) : nullptr;
}

// Without a name, the parent is the item named kAccountsRootName. The parent must be a transfer
// item at least kAccountItemMinDepth deep.
TNode* BookAccounts::ParentOfNewAccountItem(const std::u16string* parentName) {
    TNode* parent = tree_.FindByText(parentName != nullptr ? std::u16string_view(*parentName)
                                                           : BookAccounts::kAccountsRootName);
    if (parent == nullptr || parent->Kind() != kTransferKind ||
        parent->depth < kAccountItemMinDepth)
        return nullptr;
    return parent;
}

// Repeats the name, group and parent checks of CreateAccount without its room check. With an item
// id only the group is checked and the kind is ignored, because CreateAccount then takes the kind
// from the group.
bool BookAccounts::CanCreateAccount(std::u16string_view name, std::int32_t kind,
                                    std::int32_t itemId, const std::u16string* parentName) {
    if (AccountNameOf(name).empty())
        return false;
    if (itemId != 0)
        return GroupOfAccountItem(itemId) != nullptr;
    return IsAccountKind(kind) && ParentOfNewAccountItem(parentName) != nullptr;
}

// With itemId non-zero, an existing item under a group is reused and the kind comes from that
// group. Otherwise a new child item is made and its item record stored. Then the account record
// and its order record are added. Any failure after an item is made removes that item again.
M_TAG* BookAccounts::CreateAccount(std::u16string_view name, std::int32_t kind, std::int32_t itemId,
                                   const std::u16string* parentName, M_TAG* debitAccount) {
    const dzCARGO::ChangeScope scope(book_);
    const std::u16string storedName = AccountNameOf(name);
    if (storedName.empty())
        return nullptr;
    // The account, its order record and the record of an item made for it
    // are had before any is made.
    if (!book_.HasRoomFor(itemId != 0 ? 2 : 3))
        return nullptr;
    TNode* item = nullptr;
    TNode* madeItem = nullptr;
    if (itemId != 0) {
        const TNode* group = GroupOfAccountItem(itemId);
        if (group == nullptr)
            return nullptr;
        item = tree_.FindById(itemId);
        // An item under the investment group makes an investment account and any other group makes
        // a savings account; the kind passed in is overridden.
        kind = group->id == BookAccounts::kInvestmentGroupId ? RecordKind::InvestmentAccount
                                                             : RecordKind::SavingsAccount;
    } else {
        TNode* parent = ParentOfNewAccountItem(parentName);
        if (parent == nullptr)
            return nullptr;
        item = madeItem = tree_.AddNewChild(parent, storedName);
        if (item == nullptr)
            return nullptr;
        // Only items made under the default root are protected and marked kAccountNode. That
        // places them first in accountItems_ and lets RemoveAccount drop them later.
        if (parentName == nullptr) {
            item->flagsA |= NodeFlagA::kProtected;
            item->flagsB |= NodeFlagB::kAccountNode;
        }
    }
    if (!IsAccountKind(kind)) {
        // The made item has no item record yet, so DeleteNode alone removes it.
        if (madeItem != nullptr)
            tree_.DeleteNode(madeItem);
        return nullptr;
    }
    item->SetAccountMark();
    if (madeItem != nullptr && book_.ItemNames().StoreItemRecord(madeItem) == nullptr) {
        DropAccountItem(madeItem);
        return nullptr;
    }

    AccountBody body;
    body.kind = kind;
    body.itemId = item->id;
    body.name = storedName;
    body.link = item->Parent() != nullptr ? item->Parent()->id : 0;
    // A card's link names its debit account instead of the parent item, and its terms start from
    // default CardTerms.
    if (kind == RecordKind::CreditCardAccount) {
        body.cardTerms = CardTerms{}.Pack();
        body.link = debitAccount != nullptr ? debitAccount->id : 0;
    }
    M_TAG* account = AddAccountRecord(body);
    // The item loses its account mark. An item made here is removed; an existing group item stays.
    if (account == nullptr) {
        item->ClearAccountMark();
        if (madeItem != nullptr)
            DropAccountItem(madeItem);
    }
    return account;
}

// Removes an account's item node from the tree together with its item
// record; the next sibling's record names its new previous sibling.
void BookAccounts::DropAccountItem(TNode* item) {
    book_.ItemNames().UnstoreItemRecord(item);
    TNode* next = item->NextSibling();
    // A private sibling's item record is rewritten, and only when the delete succeeded.
    if (tree_.DeleteNode(item) && next != nullptr && next->IsPrivate())
        book_.ItemNames().UpdateItemRecord(next);
}

// The key comes from the kind and the value is the item id. The account is returned even if its
// order record cannot be made; MakeMissingOrderRecords then makes one at the next rebuild.
M_TAG* BookAccounts::AddAccountRecord(const AccountBody& body) {
    M_TAG* account = book_.NewRecord();
    if (account == nullptr)
        return nullptr;
    account->SetKind(body.kind);
    account->SetSortKey(UndatedKey(body.kind));
    account->SetValue(body.itemId);
    const auto bytes = body.ToBytes();
    account->AttachBody({bytes.begin(), bytes.end()});
    if (book_.AddRecord(account) == nullptr)
        return nullptr;
    AddAccountOrderRecord(account);
    return account;
}

// Makes one cash, one bank and one credit card account, the card paid from the bank account. Cash
// and bank are reserved, so DeleteAccount, SetAccountHidden and ReplaceAccountUnderName refuse
// them.
void BookAccounts::CreateDefaultAccounts() {
    M_TAG* cash = CreateAccount(u"現金支払", RecordKind::CashAccount, 0, nullptr, nullptr);
    M_TAG* bank = CreateAccount(u"メインの金融機関", RecordKind::BankAccount, 0, nullptr, nullptr);
    for (M_TAG* reserved : {cash, bank}) {
        if (reserved != nullptr) {
            reserved->SetFlag2(kTagReservedAccount, true);
            reserved->MarkDirty();
        }
    }
    CreateAccount(u"クレジットカード", RecordKind::CreditCardAccount, 0, nullptr, bank);
    if (cash != nullptr) // without an item tree a new book gets no account
        BuildAccountLists();
}

// Only a book with no live account record gets one reserved cash account. Returns the number
// found, 1 after making one, or 0 when creation fails.
int BookAccounts::EnsureDefaultAccount() {
    const dzCARGO::ChangeScope scope(book_);
    int count = 0;
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next)
        count += IsAccountRecord(node) ? 1 : 0;
    if (count != 0)
        return count;
    M_TAG* cash = CreateAccount(kDefaultCashAccount, RecordKind::CashAccount, 0, nullptr, nullptr);
    if (cash == nullptr)
        return 0;
    cash->SetFlag2(kTagReservedAccount, true);
    cash->MarkDirty();
    return 1;
}

// A blank name or a non-account leaves everything unchanged. Otherwise the body's name and the
// item's text change together, and a private item's record is rewritten.
M_TAG* BookAccounts::RenameAccount(M_TAG* account, std::u16string_view name) {
    const dzCARGO::ChangeScope scope(book_);
    const std::u16string storedName = AccountNameOf(name);
    if (storedName.empty() || !IsAccountRecord(account))
        return account;
    AccountBody body = AccountBody::FromBytes(BodyOf(account));
    body.name = storedName;
    SetAccountBody(account, body);
    if (TNode* item = tree_.FindById(account->value)) {
        item->SetText(storedName);
        if (item->IsPrivate())
            book_.ItemNames().UpdateItemRecord(item);
    }
    return account;
}

// Scans the undated records for a live card whose body link equals the id.
bool BookAccounts::IsCardDebitAccount(std::int32_t accountId) {
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (node->kind == RecordKind::CreditCardAccount && !node->IsFree() &&
            AccountBody::FromBytes(BodyOf(node)).link == accountId)
            return true;
    }
    return false;
}

bool BookAccounts::RefuseAsCardDebitAccount(std::int32_t accountId) {
    if (!IsCardDebitAccount(accountId))
        return false;
    book_.GetPrompts().Tell(kPaysACard);
    return true;
}

// Entries, budgets and fixed charges that name the account. Its one
// initial-balance entry does not count: it goes with the account.
bool BookAccounts::AccountInLedgerUse(const M_TAG& account, M_TAG*& initialBalance) {
    initialBalance = nullptr;
    // A record whose kind is the account's item id is filed under that item. A fixed charge names
    // the item in its value. Any other use is through the account id at DvData::kAccountAt.
    for (M_TAG* node = book_.GetTargetMarker()->next;
         node != nullptr && node != book_.GetTailRecord(); node = node->next) {
        if (node->IsFree())
            continue;
        if (node->kind == account.value)
            return true;
        if (node->kind == RecordKind::FixedCharge && node->value == account.value)
            return true;
        const std::span<std::uint8_t> body = BodyOf(node);
        if (!HasEntryBody(body) || GetI32(body, DvData::kAccountAt) != account.id)
            continue;
        // Only the first balance-adjust entry with an initial-balance date is set aside. A second
        // one counts as use, so that account cannot be deleted.
        if (node->kind == BookAccounts::kBalanceAdjustItemId &&
            IsInitialBalanceDate(static_cast<PackedDate>(node->sortKey)) &&
            initialBalance == nullptr) {
            initialBalance = node;
            continue;
        }
        return true;
    }
    return false;
}

// Usual goods count when their kind or body item is the account's item, or their body names the
// account. Conversion rules count when their value is the item.
bool BookAccounts::AccountInOtherUse(const M_TAG& account) {
    for (M_TAG* goods : book_.RecordsWithKey(RecordKind::UsualGoods)) {
        const std::span<std::uint8_t> body = BodyOf(goods);
        if (goods->kind == account.value ||
            (HasEntryBody(body) && (GetI32(body, DvData::kItemAt) == account.value ||
                                    GetI32(body, DvData::kAccountAt) == account.id)))
            return true;
    }
    for (M_TAG* rule : book_.GetRecordArray(RecordKind::ConversionRule)) {
        if (rule->value == account.value)
            return true;
    }
    return false;
}

// The account's refusals, each told: reserved, paying a card, in use. The
// account's one initial-balance entry, which goes with it, is given back.
bool BookAccounts::CanDeleteAccount(M_TAG& account, M_TAG*& initialBalance) {
    initialBalance = nullptr;
    // Checks run in this order and stop at the first refusal, so only one message is told.
    if ((account.flags2 & kTagReservedAccount) != 0) {
        book_.GetPrompts().Tell(kReservedAccount);
        return false;
    }
    if (RefuseAsCardDebitAccount(account.id))
        return false;
    const bool inLedger = AccountInLedgerUse(account, initialBalance);
    if (inLedger || AccountInOtherUse(account)) {
        // Dated entries point to the per-account list; budgets, fixed
        // charges, usual goods and rules to the budget page.
        bool byEntries = false;
        if (inLedger) {
            // A second walk only chooses the message. Any dated, non-initial record naming the
            // account by item or by id selects kUsedByEntries.
            for (M_TAG* node = book_.GetTargetMarker()->next;
                 node != nullptr && node != book_.GetTailRecord(); node = node->next) {
                if (node == initialBalance || !IsDatedLedgerRecord(*node) ||
                    IsInitialBalanceDate(static_cast<PackedDate>(node->sortKey)))
                    continue;
                const std::span<std::uint8_t> body = BodyOf(node);
                if (node->kind == account.value ||
                    (HasEntryBody(body) && GetI32(body, DvData::kAccountAt) == account.id)) {
                    byEntries = true;
                    break;
                }
            }
        }
        book_.GetPrompts().Tell(byEntries ? kUsedByEntries : kUsedByPlans);
        return false;
    }
    return true;
}

// Deletes the initial-balance entry first, then the item, then the order record, then the account.
// The item is dropped only if it is an account node or private; any other item only loses its
// account mark.
void BookAccounts::RemoveAccount(M_TAG& account, M_TAG* initialBalance) {
    if (initialBalance != nullptr)
        book_.DeleteRecord(initialBalance);
    if (TNode* item = tree_.FindById(account.value)) {
        item->ClearAccountMark();
        if ((item->flagsB & NodeFlagB::kAccountNode) != 0 || item->IsPrivate())
            DropAccountItem(item);
    }
    if (M_TAG* order = OrderRecordOf(account))
        book_.DeleteRecord(order);
    book_.DeleteRecord(&account);
}

// Checks come first, then the question. Nothing is removed if either says no, and true means the
// account is gone.
bool BookAccounts::DeleteAccount(M_TAG* account) {
    const dzCARGO::ChangeScope scope(book_);
    if (!IsAccountRecord(account))
        return false;
    M_TAG* initialBalance = nullptr;
    if (!CanDeleteAccount(*account, initialBalance) || !book_.GetPrompts().Ask(kDeleteQuestion))
        return false;
    RemoveAccount(*account, initialBalance);
    return true;
}

M_TAG* BookAccounts::ReplaceAccountUnderName(M_TAG* account, std::u16string_view name,
                                             std::int32_t itemId) {
    const dzCARGO::ChangeScope scope(book_);
    // Makes an account of the same kind under the new name and merges the old one into it without
    // a second question. The old account is then deleted if nothing still uses it.
    if (!IsAccountRecord(account) || AccountNameOf(name).empty())
        return nullptr;
    if ((account->flags2 & kTagReservedAccount) != 0) {
        book_.GetPrompts().Tell(kReservedAccount);
        return nullptr;
    }
    // One question before anything moves: the old account goes in the end.
    if (!book_.GetPrompts().Ask(kDeleteQuestion))
        return nullptr;
    // Without an item of the new name, the new one goes below the old item.
    const TNode* oldItem = tree_.FindById(account->value);
    // ParentOfNewAccountItem looks this parent up again by text. If the old item is not a transfer
    // item deep enough, creation fails.
    const std::u16string parentName = oldItem != nullptr
                                          ? oldItem->Text().Str()
                                          : std::u16string(BookAccounts::kAccountsRootName);
    const AccountBody oldBody = AccountBody::FromBytes(BodyOf(account));
    // Only a card carries its debit account over; for other kinds FindAccount(0) gives null.
    M_TAG* debit = FindAccount(account->kind == RecordKind::CreditCardAccount ? oldBody.link : 0);
    M_TAG* replacement =
        CreateAccount(name, account->kind, itemId, itemId != 0 ? nullptr : &parentName, debit);
    if (replacement == nullptr)
        return nullptr;
    // CreateAccount starts a card from default terms, so the old terms are copied in afterwards.
    if (account->kind == RecordKind::CreditCardAccount) {
        AccountBody body = AccountBody::FromBytes(BodyOf(replacement));
        body.cardTerms = oldBody.cardTerms;
        SetAccountBody(replacement, body);
    }
    replacement->SetFlag(kTagHidden, (account->flags & kTagHidden) != 0);
    // The replacement takes the old account's place in the lists.
    if (M_TAG* oldOrder = OrderRecordOf(*account))
        if (M_TAG* newOrder = OrderRecordOf(*replacement))
            book_.PlaceRecordBefore(newOrder, oldOrder);
    // If the merge fails, the replacement is still returned and the old account is kept.
    if (!MergeAccounts(replacement, account, false))
        return replacement;
    M_TAG* initialBalance = nullptr;
    // A refusal is told, and the old account then stays beside its replacement.
    if (CanDeleteAccount(*account, initialBalance))
        RemoveAccount(*account, initialBalance);
    BuildAccountLists();
    return replacement;
}

// ---- order and showing

M_TAG* BookAccounts::OrderRecordOf(const M_TAG& account) {
    // The record named by key3 is accepted only if it is live, is an order record and its body
    // names this account. Otherwise the undated records are scanned.
    M_TAG* order = records_.FindById(account.key3);
    if (order != nullptr && !order->IsFree() && order->kind == RecordKind::AccountOrder &&
        AccountOrder::AccountId(BodyOf(order)) == account.id)
        return order;
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (node->kind == RecordKind::AccountOrder && !node->IsFree() &&
            AccountOrder::AccountId(BodyOf(node)) == account.id)
            return node;
    }
    return nullptr;
}

// Non-accounts and accounts without an order record are skipped. The lists are rebuilt once, after
// all the re-sorts.
void BookAccounts::ApplyAccountOrder(const std::vector<M_TAG*>& accounts) {
    const dzCARGO::ChangeScope scope(book_);
    for (M_TAG* account : accounts) {
        if (M_TAG* order = IsAccountRecord(account) ? OrderRecordOf(*account) : nullptr) {
            book_.ResortRecord(order);
            order->MarkDirty();
        }
    }
    BuildAccountLists();
}

// Every live order record is dropped. The rebuild then finds accounts but no order records, and
// MakeMissingOrderRecords gives each account a new one in record-list order.
void BookAccounts::ResetAccountOrder() {
    const dzCARGO::ChangeScope scope(book_);
    std::vector<M_TAG*> orders;
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (node->kind == RecordKind::AccountOrder && !node->IsFree())
            orders.push_back(node);
    }
    for (M_TAG* order : orders)
        book_.DropRecord(order);
    BuildAccountLists();
}

void BookAccounts::MoveAccountFirst(M_TAG* account) {
    const dzCARGO::ChangeScope scope(book_);
    // Putting the order record first makes the account lead the rebuilt lists.
    if (M_TAG* order = IsAccountRecord(account) ? OrderRecordOf(*account) : nullptr) {
        book_.ResortRecordFirst(order);
        order->MarkDirty();
    }
    BuildAccountLists();
}

// Reserved accounts are refused. The lists are not rebuilt here, so a change shows in
// visibleAccounts_ and accountItems_ only after the next BuildAccountLists.
bool BookAccounts::SetAccountHidden(M_TAG* account, bool hidden) {
    const dzCARGO::ChangeScope scope(book_);
    if (!IsAccountRecord(account) || (account->flags2 & kTagReservedAccount) != 0)
        return false;
    account->SetFlag(kTagHidden, hidden);
    account->MarkDirty();
    return true;
}

// Only a savings account whose item lies under the investment group can change. The kind changes
// in both the body and the record, and the new key re-sorts the record.
bool BookAccounts::MakeInvestmentAccount(M_TAG* account) {
    const dzCARGO::ChangeScope scope(book_);
    if (!IsAccountRecord(account) || account->kind != RecordKind::SavingsAccount)
        return false;
    const TNode* item = tree_.FindById(account->value);
    const TNode* group = item != nullptr ? item->Ancestor(kGroupDepth) : nullptr;
    if (group == nullptr || group->id != BookAccounts::kInvestmentGroupId)
        return false;
    AccountBody body = AccountBody::FromBytes(BodyOf(account));
    body.kind = RecordKind::InvestmentAccount;
    SetAccountBody(account, body);
    account->SetKind(RecordKind::InvestmentAccount);
    account->SetSortKey(UndatedKey(RecordKind::InvestmentAccount));
    book_.ResortRecord(account);
    account->MarkDirty();
    return true;
}

// If the terms and the debit account are unchanged, it returns true and touches nothing. Otherwise
// the card's estimated payments are deleted, and RemakeCardPayments runs for the card.
bool BookAccounts::SetCardTerms(M_TAG* card, const CardTerms& terms, std::int32_t debitAccountId) {
    const dzCARGO::ChangeScope scope(book_);
    if (!IsAccountRecord(card) || card->kind != RecordKind::CreditCardAccount)
        return false;
    AccountBody body = AccountBody::FromBytes(BodyOf(card));
    const std::uint32_t packed = terms.Pack();
    if (body.cardTerms == packed && body.link == debitAccountId)
        return true;
    body.cardTerms = packed;
    body.link = debitAccountId;
    SetAccountBody(card, body);
    DeleteEstimatedPayments(*card);
    book_.FixedCharges().RemakeCardPayments(card->id);
    return true;
}

// For each listed account, re-sorts the last private item record whose value is the account's item
// id.
void BookAccounts::ResortAccountItemRecords() {
    const dzCARGO::ChangeScope scope(book_);
    BuildAccountLists();
    for (M_TAG* account : accounts_) {
        if (M_TAG* record = records_.FindLastByKindValue(RecordKind::PrivateItem, account->value))
            book_.ResortRecord(record);
    }
}

// ---- moving all data of one account to another

void BookAccounts::DeleteEstimatedPayments(const M_TAG& card) {
    // Only cards have estimates: entries under the card's item flagged kTagEstimate. They are
    // collected first and deleted after the walk, each with its memo's string chain.
    if (card.kind != RecordKind::CreditCardAccount)
        return;
    std::vector<M_TAG*> estimates;
    for (M_TAG* node = book_.GetTargetMarker()->next;
         node != nullptr && node != book_.GetTailRecord(); node = node->next) {
        if (!node->IsFree() && node->kind == card.value && (node->flags & kTagEstimate) != 0)
            estimates.push_back(node);
    }
    for (M_TAG* node : estimates) {
        if (const std::span<std::uint8_t> body = BodyOf(node); HasEntryBody(body))
            book_.DeleteObjectChain(book_.FindStringRecord(GetI32(body, DvData::kMemoAt)));
        book_.DeleteRecord(node);
    }
}

M_TAG* BookAccounts::FindInitialBalanceEntry(std::int32_t accountId) {
    // The walk ends at the first record whose date is past the initial-balance years.
    for (M_TAG* node = book_.GetTargetMarker()->next;
         node != nullptr && node != book_.GetTailRecord() &&
         IsInitialBalanceDate(static_cast<PackedDate>(node->sortKey));
         node = node->next) {
        if (node->IsFree() || node->kind != BookAccounts::kBalanceAdjustItemId)
            continue;
        const std::span<std::uint8_t> body = BodyOf(node);
        if (HasEntryBody(body) && GetI32(body, DvData::kAccountAt) == accountId)
            return node;
    }
    return nullptr;
}

// The source's initial balance joins the destination's one entry, so the
// destination keeps a single initial balance that its body agrees with.
void BookAccounts::FoldInitialBalance(M_TAG& destination, M_TAG& source) {
    M_TAG* from = FindInitialBalanceEntry(source.id);
    if (from == nullptr)
        return;
    AccountBody sourceBody = AccountBody::FromBytes(BodyOf(&source));
    AccountBody destinationBody = AccountBody::FromBytes(BodyOf(&destination));
    M_TAG* into = FindInitialBalanceEntry(destination.id);
    // Example: a source entry of 3000 and a destination entry of -500 leave 2500 in the
    // destination entry, and the source entry is deleted. With no destination entry, the sum is
    // the source amount and the source entry is re-pointed at the destination.
    const std::int64_t sum = static_cast<std::int64_t>(from->value) + (into ? into->value : 0);
    if (into != nullptr && std::llabs(sum) > BookAccounts::kAdjustmentLimit)
        return; // beyond one record: both entries stay and count alike
    if (into != nullptr) {
        into->SetValue(static_cast<std::int32_t>(sum));
        PutI32(BodyOf(into), DvData::kAmountAt, into->value);
        into->MarkDirty();
        book_.DeleteObjectChain(book_.FindStringRecord(GetI32(BodyOf(from), DvData::kMemoAt)));
        book_.DeleteRecord(from);
    } else {
        PutI32(BodyOf(from), DvData::kAccountAt, destination.id);
        from->MarkDirty();
    }
    destinationBody.initialBalance = static_cast<std::int32_t>(sum);
    sourceBody.initialBalance = 0;
    SetAccountBody(&destination, destinationBody);
    SetAccountBody(&source, sourceBody);
}

// Moves ledger records and fixed charges, by account id and by item, then usual goods, then cards
// paid from the source. Only dated, non-initial entries are counted, each once even when both its
// id and its item matched.
std::int64_t BookAccounts::MoveAccountEntries(const M_TAG& destination, const M_TAG& source,
                                              const ProgressCallback& progress) {
    TNode* destinationItem = tree_.FindById(destination.value);
    // True when the record was the source's.
    auto move = [&](M_TAG* node) {
        const std::span<std::uint8_t> body = BodyOf(node);
        if (!HasEntryBody(body))
            return false;
        bool moved = false;
        if (GetI32(body, DvData::kAccountAt) == source.id) {
            PutI32(body, DvData::kAccountAt, destination.id);
            node->MarkDirty();
            moved = true;
        }
        if (node->kind == source.value) {
            book_.ItemNames().SetEntryItem(node, destinationItem);
            moved = true;
        }
        return moved;
    };
    std::int64_t entries = 0;
    ProgressWalk walk(progress, records_.SlotCount());
    for (M_TAG* node = book_.GetTargetMarker()->next;
         node != nullptr && node != book_.GetTailRecord(); node = node->next) {
        walk.Step();
        if (node->IsFree())
            continue;
        if (IsDatedLedgerRecord(*node)) {
            // Initial balances, and dated records that IsDatedEntry rejects, are moved but not
            // counted.
            const bool dayEntry = IsDatedEntry(*node) &&
                                  !IsInitialBalanceDate(static_cast<PackedDate>(node->sortKey));
            if (move(node) && dayEntry)
                ++entries;
        } else if (node->kind == RecordKind::FixedCharge) {
            const std::span<std::uint8_t> body = BodyOf(node);
            if (!HasEntryBody(body))
                continue;
            if (GetI32(body, DvData::kAccountAt) == source.id)
                PutI32(body, DvData::kAccountAt, destination.id);
            // The charge's value and body item both switch to the destination's item.
            if (node->value == source.value) {
                node->SetValue(destination.value);
                PutI32(body, DvData::kItemAt, destination.value);
            }
            node->MarkDirty();
        }
    }
    for (M_TAG* goods : book_.RecordsWithKey(RecordKind::UsualGoods))
        move(goods);
    // Cards paid from the source are paid from the destination now (a card
    // would not pay itself: it is left without a debit account).
    for (M_TAG* node = records_.Head()->next; node != nullptr && node->sortKey < 0;
         node = node->next) {
        if (node->kind != RecordKind::CreditCardAccount || node->IsFree())
            continue;
        AccountBody card = AccountBody::FromBytes(BodyOf(node));
        if (card.link != source.id)
            continue;
        card.link = node == &destination ? 0 : destination.id;
        SetAccountBody(node, card);
    }
    return entries;
}

// Returns nullopt for invalid input, an absent item or a declined question; otherwise the count
// from MoveAccountEntries. Estimates are deleted first so they are not carried over, and initial
// balances are folded before entries move. The book is saved at the end.
std::optional<std::int64_t> BookAccounts::MergeAccounts(M_TAG* destination, M_TAG* source,
                                                        bool confirm,
                                                        const ProgressCallback& progress) {
    const dzCARGO::ChangeScope scope(book_);
    if (!IsAccountRecord(destination) || !IsAccountRecord(source) || destination == source)
        return std::nullopt;
    const std::optional<AccountBody> destinationBody = GetAccountBody(destination->id);
    const std::optional<AccountBody> sourceBody = GetAccountBody(source->id);
    TNode* sourceItem = tree_.FindById(source->value);
    if (!destinationBody || !sourceBody || sourceItem == nullptr ||
        tree_.FindById(destination->value) == nullptr)
        return std::nullopt;
    if (confirm) {
        std::u16string question(kMergeQuestion);
        question += sourceBody->name + u"(移動元)\n" + u" 　　　↓\n " + destinationBody->name +
                    u"(移動先)\n\n";
        question += destination->kind == source->kind ? kSameKind : kKindsDiffer;
        if (!book_.GetPrompts().Ask(question))
            return std::nullopt;
    }
    // The shares of the move's steps in its progress, by the time they take
    // on a large book: the entries' walk, the items' walk, the save.
    constexpr std::int64_t kEntriesMoved = 40;
    constexpr std::int64_t kItemsMoved = 55;
    constexpr std::int64_t kSaved = 100;
    // Each part maps a step into a slice of 0 to 100: entries 0 to 40, items 40 to 55, save 55 to
    // 100.
    const ProgressCallback whole = ProgressPart(progress, 0, kSaved, kSaved);
    TellProgress(whole, 0, 1);
    DeleteEstimatedPayments(*destination);
    DeleteEstimatedPayments(*source);
    FoldInitialBalance(*destination, *source);
    const std::int64_t moved =
        MoveAccountEntries(*destination, *source, ProgressPart(progress, 0, kEntriesMoved, kSaved));
    // A card that took the entries owes their payments.
    book_.FixedCharges().RemakeCardPayments(destination->id);
    // Budgets, conversion rules and whatever else is recorded under the
    // source's item go to the destination's item.
    book_.ItemNames().ReassignItem(tree_.FindById(destination->value), sourceItem, false,
                                   ProgressPart(progress, kEntriesMoved, kItemsMoved, kSaved));
    // The source item's usage is cleared once its records have moved.
    sourceItem->usage = 0;
    book_.SaveBook(true, ProgressPart(progress, kItemsMoved, kSaved, kSaved));
    TellProgress(whole, 1, 1);
    return moved;
}

// ---- initial balance and balance settings

bool BookAccounts::SetInitialBalance(M_TAG* account, std::int32_t amount) {
    // Keeps the body's initialBalance and the single initial-balance entry in step. The entry is
    // updated in place, or a new one dated kNoParticularYear, month 1, day 1, is made under the
    // balance-adjust item.
    const dzCARGO::ChangeScope scope(book_);
    if (!IsAccountRecord(account))
        return false;
    AccountBody body = AccountBody::FromBytes(BodyOf(account));
    if (body.initialBalance == amount)
        return true;
    if (M_TAG* entry = FindInitialBalanceEntry(account->id)) {
        entry->SetValue(amount);
        PutI32(BodyOf(entry), DvData::kAmountAt, amount);
        entry->MarkDirty();
    } else {
        std::unique_ptr<M_TAG> fresh =
            book_.Ledger().PrepareEntry(book_.ItemNames().EnsureBalanceAdjustItem(), amount, 1,
                                        PackDate(kNoParticularYear, 1, 1));
        // If the entry cannot be made or added, the body keeps its old balance.
        if (fresh == nullptr)
            return false;
        PutI32(BodyOf(fresh.get()), DvData::kAccountAt, account->id);
        if (book_.AddRecord(std::move(fresh)) == nullptr)
            return false;
    }
    body.initialBalance = amount;
    SetAccountBody(account, body);
    return true;
}

// The account's balance a balance setting adjusts: every dated entry up to
// its moment, including earlier settings of the same moment, never itself.
double BookAccounts::BalanceBeforeSetting(const M_TAG& entry, std::int32_t key,
                                          const M_TAG& account) {
    LedgerSums sameMoment;
    // Walks the records of the setting's key up to the setting itself. Only earlier records of
    // that moment are added to the totals' balance at that date, by account id and by item.
    for (M_TAG* node = records_.FirstWithKey(key); node != nullptr && node->sortKey == key;
         node = node->next) {
        if (node == &entry)
            break;
        if (!node->IsFree() && IsDatedLedgerRecord(*node))
            sameMoment.Add(*node);
    }
    return book_.Totals().GetAccountBalance(account.value, static_cast<PackedDate>(key)) +
           sameMoment.Account(account.id) + sameMoment.Item(account.value);
}

// Turns the target balance kept at kReceiptSerialAt into an income entry for the difference, moved
// to the end of its day. Example: a target of 50000 with 42000 before gives 8000; with 58000
// before it gives -8000.
M_TAG* BookAccounts::ComputeAdjustment(M_TAG* entry) {
    const std::span<std::uint8_t> body = BodyOf(entry);
    if (!HasEntryBody(body))
        return nullptr;
    const M_TAG* account = FindAccount(GetI32(body, DvData::kAccountAt));
    if (account == nullptr)
        return nullptr;
    const PackedDate date = (GetU32(body, DvData::kDateAt) & ~kDateTimeMask) | kEndOfDay;
    const std::int32_t key = AsSortKey(date);
    const double target = GetI32(body, DvData::kReceiptSerialAt);
    const double adjustment = target - BalanceBeforeSetting(*entry, key, *account);
    // An adjustment above the limit is told but still made, clamped to the limit.
    if (std::fabs(adjustment) > BookAccounts::kAdjustmentLimit)
        book_.GetPrompts().Tell(kAdjustmentTooLarge);
    const std::int32_t amount = ClampToLimit(adjustment);
    if (amount == 0) {
        book_.GetPrompts().Tell(kNothingToAdjust);
        return nullptr;
    }
    entry->SetFlag2(kTagIncome, true);
    PutU32(body, DvData::kDateAt, date);
    PutI32(body, DvData::kAmountAt, amount);
    entry->SetValue(amount);
    const bool moved = entry->sortKey != key;
    entry->SetSortKey(key);
    // Only an entry already linked into the list is re-sorted when its key changes.
    if (moved && !entry->IsDetached() && entry->IsLinked())
        book_.ResortRecord(entry);
    entry->MarkDirty();
    return entry;
}

// Recomputes the adjustment of an entry inside a change scope.
M_TAG* BookAccounts::CalcBalanceAdjustment(M_TAG* entry) {
    const dzCARGO::ChangeScope scope(book_);
    const std::span<std::uint8_t> body = BodyOf(entry);
    if (HasEntryBody(body) && GetI32(body, DvData::kReceiptSerialAt) == 0)
        return entry; // no balance setting (a target of 0 cannot be told from none)
    return ComputeAdjustment(entry);
}

// Takes a new entry whose value is the wanted balance and keeps that balance as the target. The
// value is replaced by the adjustment, and the setting text goes before the memo. Returns null,
// after deleting the memo's string chain, when there is nothing to adjust or no room.
std::unique_ptr<M_TAG> BookAccounts::ApplyBalanceSetting(std::unique_ptr<M_TAG> entry) {
    const std::span<std::uint8_t> body = BodyOf(entry.get());
    if (!HasEntryBody(body))
        return nullptr;
    const std::int32_t target = entry->value;
    PutI32(body, DvData::kReceiptSerialAt, target);
    const std::int32_t memoId = GetI32(body, DvData::kMemoAt);
    // Computed whatever the target: a wanted balance of 0 is a setting too.
    if (ComputeAdjustment(entry.get()) == nullptr) {
        book_.DeleteObjectChain(book_.FindStringRecord(memoId));
        return nullptr;
    }
    std::u16string memo(kBalanceMemo);
    // std::to_string yields ASCII digits and a minus sign, which widen to char16_t unchanged; a
    // target of 12000 appends five characters.
    for (char c : std::to_string(target))
        memo.push_back(static_cast<char16_t>(c));
    memo += u"円";
    // An earlier memo is kept after the setting text, joined by u"、".
    if (const std::u16string previous = book_.GetString(memoId); !previous.empty())
        memo += u"、" + previous;
    const std::optional<std::int32_t> stored = book_.ReplaceString(memoId, memo);
    if (!stored || !book_.HasRoomFor(0, 1)) {
        // No room for the setting's memo or the entry: neither is made.
        book_.DeleteObjectChain(book_.FindStringRecord(stored.value_or(memoId)));
        return nullptr;
    }
    PutI32(body, DvData::kMemoAt, *stored);
    entry->MarkDirty();
    if (TNode* item = tree_.FindById(BookAccounts::kBalanceAdjustItemId))
        item->usage = 0;
    return entry;
}

} // namespace zl
