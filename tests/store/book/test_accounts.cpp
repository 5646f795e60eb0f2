/*
 * Tests how the book's accounts are kept: the packed account body, where new accounts sit in the
 * item tree, the account and item lists with their order records, refusals to delete accounts in
 * use, initial balances, merges, replacement under a new name, and balance settings. Every test
 * starts from the new book of `NewBookTest`, which has cash, bank and card accounts. Entries are
 * built by this fixture's `MakeEntry` over the base one and stored with `AddRecord`. A call that
 * shows a message needs `responder.Expect` first, with the message text and the answer to give.
 */
#include "lib/ByteOrder.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using platform::MessageAnswer;

constexpr std::int32_t kFood = 40001201;        // 食料品, an expense item
constexpr std::int32_t kSalary = 40001101;      // 給与, an income item
constexpr std::int32_t kTimeDeposit = 40002601; // 定期預金, below the savings group
constexpr std::int32_t kShares = 40002701;      // 株式, below the investment group
// Item of initial-balance and balance-setting entries. Because a ledger record's kind is its item,
// `Count(kAdjust)` counts those entries.
constexpr std::int32_t kAdjust = BookAccounts::kBalanceAdjustItemId;

// Reads a signed 32-bit word at a byte offset of the record body. The tests use offset 4 for the
// item, 12 for the account, 36 for the requested balance, 52 for the memo string id and 60 for the
// amount.
std::int32_t EntryField(M_TAG* node, std::size_t at) {
    return GetI32(ReadRecordBody(node), at);
}

class AccountsTest : public test::NewBookTest {
protected:
    // A ledger entry (income flag from the item's kind when it is in the tree).
    M_TAG* AddEntry(PackedDate date, std::int32_t item, std::int32_t account, std::int32_t amount,
                    std::uint8_t flags = 0) {
        // The book takes ownership of the new record and returns the stored node.
        return book.AddRecord(MakeEntry(date, item, account, amount, flags));
    }
    std::unique_ptr<M_TAG> MakeEntry(PackedDate date, std::int32_t item, std::int32_t account,
                                     std::int32_t amount, std::uint8_t flags = 0) {
        // Quantity 1 goes into the key3 of the record through the base `MakeEntry`, which also
        // sets the kind to the item and the value to the amount.
        DvData data;
        data.date = date;
        data.itemId = item;
        data.accountId = account;
        data.quantity = 1;
        data.amount = amount;
        auto node = NewBookTest::MakeEntry(data);
        node->SetFlag(flags, true);
        return node;
    }
    // A fixed charge on the item from the account (kind 71, dated in year 44).
    M_TAG* AddFixedCharge(std::int32_t item, std::int32_t account) {
        // Replaces the kind and value set by the base builder, so the record becomes kind 71 with
        // the item as its value, like `MakeFixedCharge`.
        auto charge = MakeEntry(PackDate(44, 4, 10), item, account, 3000);
        charge->SetKind(RecordKind::FixedCharge);
        charge->SetValue(item);
        return book.AddRecord(std::move(charge));
    }
    M_TAG* NewBank(std::u16string_view name) {
        // Item 0 and the two null pointers ask for a plain account on no given item, named by no
        // transfer name and paid from no account.
        return book.Accounts().CreateAccount(name, RecordKind::BankAccount, 0, nullptr, nullptr);
    }
    std::size_t Count(std::int32_t kind) {
        std::size_t n = 0;
        // The loop counts records of one kind. For ledger records, that means entries on one item.
        for (M_TAG* r = book.Records().FindFirstOfKind(kind); r != nullptr;
             r = book.Records().FindNextOfKind(kind, r))
            ++n;
        return n;
    }
};

TEST(AccountBodyTest, RoundTripWithCardTermsAndNameCut) {
    AccountBody body;
    body.kind = RecordKind::CreditCardAccount;
    body.itemId = 123456790;
    body.link = 7;
    // Twenty-five units in, but the stored name keeps only the first 20.
    body.name = u"あいうえおかきくけこさしすせそたちつてとなにぬねの"; // 25 units
    CardTerms terms{
        .paymentDay = 27, .paymentMonth = 3, .holidayShift = 2, .closingDay = 15, .flag = true};
    body.cardTerms = terms.Pack();
    body.initialBalance = -2'000'000'000;
    const auto bytes = body.ToBytes();
    // Packs day in bits 0–4, month in 5–6, holiday shift in 7–8, closing day in 9–13 and the flag
    // in bit 14. Here 27 + 96 + 256 + 7,680 + 16,384 = 24,443.
    EXPECT_EQ(GetU32(bytes, 56), 27u | 3u << 5 | 2u << 7 | 15u << 9 | 1u << 14);
    // The name starts at byte 12 as UTF-16 units, so unit 19 is the 20th character, と.
    EXPECT_EQ(GetU16(bytes, 12 + 2 * 19), u'と');
    EXPECT_EQ(GetU16(bytes, 12 + 2 * 20), 0); // the terminator
    const AccountBody read = AccountBody::FromBytes(bytes);
    EXPECT_EQ(read.name, body.name.substr(0, 20));
    EXPECT_EQ(CardTerms::Unpack(read.cardTerms), terms);
    EXPECT_EQ(read.initialBalance, body.initialBalance);
    // 0xA0 is 1<<5 | 1<<7: day and closing day 0, month field 1, shift 1.
    EXPECT_EQ(CardTerms{}.Pack(), 0xA0u); // month end, next month, next business day
}

TEST(AccountBodyTest, NameNeverEndsInHalfAPair) {
    // Nineteen units, a surrogate pair at units 19–20, then `b`. A cut at 20 would split the pair,
    // so the name stops at 19.
    const std::u16string name = std::u16string(19, u'a') + u"\U0001F600b";
    EXPECT_EQ(AccountNameOf(name), std::u16string(19, u'a'));
}

TEST_F(AccountsTest, NewBookAccountsSitBelowTheAccountsRoot) {
    const TNode* root = book.ItemTree().FindById(40000032);
    ASSERT_NE(root, nullptr);
    for (M_TAG* account : {cash, bank, card}) {
        const TNode* item = book.ItemTree().FindById(account->value);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Parent(), root);
        // Checks the same two item flag bits that the private item keeps after a reopen.
        EXPECT_EQ(item->Flags() & 0x180, 0x180);
        EXPECT_NE(item->state & NodeState::kAccountMark, 0);
        EXPECT_EQ(book.Accounts().FindAccountByItem(item->id), account);
    }
    // Item list: the three account items, then each group (no accounts below).
    ASSERT_EQ(book.Accounts().AccountItemList().size(), 5u);
    EXPECT_EQ(book.Accounts().AccountItemList()[3]->id, BookAccounts::kSavingsGroupId);
    EXPECT_EQ(book.Accounts().AccountItemList()[4]->id, BookAccounts::kInvestmentGroupId);
    EXPECT_EQ(book.Accounts().GetAccountName(9999), u"口座不明");
    // A transfer group's name gives its id, an existing item that is no transfer item gives -1,
    // and an unknown name gives 0.
    EXPECT_EQ(book.Accounts().FindTransferItemId(u"貯蓄"), BookAccounts::kSavingsGroupId);
    EXPECT_EQ(book.Accounts().FindTransferItemId(u"食料品"), -1);
    EXPECT_EQ(book.Accounts().FindTransferItemId(u"ないもの"), 0);
}

TEST_F(AccountsTest, CreateOnAnItemTakesTheKindOfItsGroup) {
    M_TAG* shares =
        book.Accounts().CreateAccount(u"株", RecordKind::SavingsAccount, kShares, nullptr, nullptr);
    ASSERT_NE(shares, nullptr);
    EXPECT_EQ(shares->kind, RecordKind::InvestmentAccount);
    M_TAG* deposit = book.Accounts().CreateAccount(u"定期", RecordKind::CashAccount, kTimeDeposit,
                                                   nullptr, nullptr);
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(deposit->kind, RecordKind::SavingsAccount);
    EXPECT_EQ(book.Accounts().GetAccountBody(deposit->id)->link, BookAccounts::kSavingsGroupId);

    const std::u16string food = u"食費";
    // Each of these is refused with null: a transfer name given through the pointer argument, an
    // expense item, and an empty name.
    EXPECT_EQ(book.Accounts().CreateAccount(u"x", RecordKind::BankAccount, 0, &food, nullptr),
              nullptr);
    EXPECT_EQ(
        book.Accounts().CreateAccount(u"x", RecordKind::SavingsAccount, kFood, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(book.Accounts().CreateAccount(u"", RecordKind::BankAccount, 0, nullptr, nullptr),
              nullptr);

    // Returns the account count: three from the new book plus the two just made.
    EXPECT_EQ(book.Accounts().BuildAccountLists(), 5);
    // Group accounts follow their group in the item list.
    const auto& items = book.Accounts().AccountItemList();
    // Seven items: the three account items, then the savings group and the time deposit below it
    // at 4, then the investment group and shares at 6.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[4]->id, kTimeDeposit);
    EXPECT_EQ(items[6]->id, kShares);
}

TEST_F(AccountsTest, OrderRecordsAreMadeForAccountsThatLackThem) {
    M_TAG* other = NewBank(u"サブ銀行");
    ASSERT_NE(other, nullptr);
    // Lose the order record of one account, then of all.
    book.DropRecord(book.Records().FindById(other->key3));
    // The rebuild makes a new order record for the account that lost one and puts that account
    // last.
    EXPECT_EQ(book.Accounts().BuildAccountLists(), 4);
    EXPECT_EQ(book.Accounts().Accounts().back(), other);
    EXPECT_EQ(book.Accounts().CountAccountOrderRecords(), 4);

    // Looks up the first order record again after each drop instead of following a link from a
    // dropped node.
    for (M_TAG* r = book.Records().FindFirstOfKind(RecordKind::AccountOrder); r != nullptr;
         r = book.Records().FindFirstOfKind(RecordKind::AccountOrder))
        book.DropRecord(r);
    EXPECT_EQ(book.Accounts().BuildAccountLists(), 4);
    // Record-list order: by kind, then by creation.
    const std::vector<M_TAG*> expected{cash, bank, other, card};
    EXPECT_EQ(book.Accounts().Accounts(), expected);

    // Hidden accounts stay in `Accounts()` but leave `VisibleAccounts()` after a rebuild.
    other->SetFlag(kTagHidden, true);
    book.Accounts().BuildAccountLists();
    EXPECT_EQ(book.Accounts().VisibleAccounts(), (std::vector<M_TAG*>{cash, bank, card}));
}

TEST_F(AccountsTest, ABookWithoutAccountsGetsTheReservedCashAccountOnce) {
    for (M_TAG* account : {cash, bank, card}) {
        // Drops each order record before its account, since the order record is found through the
        // account's key3.
        book.DropRecord(book.Records().FindById(account->key3));
        book.DropRecord(account);
    }
    // With no account left, the rebuild reports the book as broken and makes the reserved cash
    // account.
    responder.Expect(MessageAnswer::Ok, u"この家計簿ファイルは壊れています。");
    ASSERT_EQ(book.Accounts().BuildAccountLists(), 1);
    M_TAG* made = book.Accounts().Accounts()[0];
    EXPECT_EQ(book.Accounts().GetAccountName(made->id), u"現金支払");
    EXPECT_NE(made->flags2 & kTagReservedAccount, 0);
    // A second rebuild finds that account and adds neither another account nor another order
    // record.
    EXPECT_EQ(book.Accounts().BuildAccountLists(), 1);
    EXPECT_EQ(book.Accounts().CountAccountOrderRecords(), 1);
}

TEST_F(AccountsTest, RenameChangesAccountAndItem) {
    M_TAG* other = NewBank(u"サブ銀行");
    // An empty name is ignored and the old name stays.
    book.Accounts().RenameAccount(other, u"");
    EXPECT_EQ(book.Accounts().GetAccountName(other->id), u"サブ銀行");
    book.Accounts().RenameAccount(other, u"ゆうちょ");
    EXPECT_EQ(book.Accounts().GetAccountName(other->id), u"ゆうちょ");
    EXPECT_EQ(book.ItemTree().FindById(other->value)->Text().Str(), u"ゆうちょ");
    EXPECT_EQ(book.Accounts().FindAccountByName(u"ゆうちょ"), other);
}

TEST_F(AccountsTest, DeleteRefusesAccountsInUse) {
    struct Case {
        const char* use;
        const char16_t* says;
    };
    const Case cases[] = {
        {"reserved", u"システムで予約されています。"},
        {"pays a card", u"引落口座に指定されています。"},
        {"entry", u"[口座別一覧]"},
        {"money moved in", u"[口座別一覧]"},
        {"budget", u"固定費または予算データ"},
        {"fixed charge", u"固定費または予算データ"},
        {"usual goods", u"固定費または予算データ"},
        {"rule", u"固定費または予算データ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        // A fresh bank account serves each case, so the uses never add up on one account.
        M_TAG* target = NewBank(u"対象");
        const std::string use = c.use;
        if (use == "reserved") {
            target = cash;
        } else if (use == "pays a card") {
            book.Accounts().CreateAccount(u"カード2", RecordKind::CreditCardAccount, 0, nullptr,
                                          target);
        } else if (use == "entry") {
            AddEntry(PackDate(2024, 4, 3), kFood, target->id, 500);
        } else if (use == "money moved in") {
            // An entry whose item is the account's own item counts as money moved in.
            AddEntry(PackDate(2024, 4, 3), target->value, cash->id, 500);
        } else if (use == "budget") {
            // Day 0 of a month marks a budget on the account's item.
            AddEntry(PackDate(2024, 4, 0), target->value, 0, 500);
        } else if (use == "fixed charge") {
            AddFixedCharge(target->value, cash->id);
        } else if (use == "usual goods") {
            auto goods = MakeEntry(PackDate(2024, 4, 3), kFood, target->id, 100);
            // A usual-goods record keeps its kind as the sort key instead of a date.
            goods->SetSortKey(RecordKind::UsualGoods);
            goods->SetKind(RecordKind::UsualGoods);
            book.AddRecord(std::move(goods));
        } else if (use == "rule") {
            book.CreateNamedRecord(u"規則", RecordKind::ConversionRule, target->value);
        }
        responder.Expect(MessageAnswer::Ok, c.says);
        EXPECT_FALSE(book.Accounts().DeleteAccount(target));
        // A refused delete leaves the account record in use.
        EXPECT_FALSE(target->IsFree());
    }
}

TEST_F(AccountsTest, DeleteTakesTheInitialBalanceAlongAfterTheQuestion) {
    M_TAG* other = NewBank(u"サブ銀行");
    book.Accounts().SetInitialBalance(other, 30000);
    const std::int32_t itemId = other->value;

    // Answering No keeps the account and its initial balance of 30,000.
    responder.Expect(MessageAnswer::No, u"選択した口座を削除します。");
    EXPECT_FALSE(book.Accounts().DeleteAccount(other));
    EXPECT_EQ(book.Accounts().GetAccountBody(other->id)->initialBalance, 30000);

    responder.Expect(MessageAnswer::Yes, u"選択した口座を削除します。");
    EXPECT_TRUE(book.Accounts().DeleteAccount(other));
    // Deleting also removes the initial-balance entry and the account's item.
    EXPECT_EQ(Count(kAdjust), 0u);
    EXPECT_EQ(book.ItemTree().FindById(itemId), nullptr);
    EXPECT_EQ(book.Accounts().BuildAccountLists(), 3);
    EXPECT_EQ(book.Accounts().CountAccountOrderRecords(), 3);
}

TEST_F(AccountsTest, InitialBalanceSetTwiceKeepsOneEntry) {
    book.Accounts().SetInitialBalance(bank, 10000);
    // Setting the balance again rewrites the one entry instead of adding a second.
    book.Accounts().SetInitialBalance(bank, -2500);
    ASSERT_EQ(Count(kAdjust), 1u);
    M_TAG* entry = book.Records().FindFirstOfKind(kAdjust);
    EXPECT_EQ(entry->value, -2500);
    EXPECT_EQ(EntryField(entry, 60), -2500);
    EXPECT_EQ(EntryField(entry, 12), bank->id);
    // Initial balances are dated 44/1/1.
    EXPECT_EQ(static_cast<PackedDate>(entry->sortKey), PackDate(44, 1, 1));
    EXPECT_EQ(book.Accounts().GetAccountBody(bank->id)->initialBalance, -2500);
}

TEST_F(AccountsTest, MergeCardIntoBankMovesEverythingAndRepointsCards) {
    M_TAG* other = NewBank(u"サブ銀行");
    M_TAG* card2 =
        book.Accounts().CreateAccount(u"カード2", RecordKind::CreditCardAccount, 0, nullptr, card);
    book.Accounts().SetInitialBalance(card, -1000);
    book.Accounts().SetInitialBalance(other, 5000);
    M_TAG* paid = AddEntry(PackDate(2024, 4, 3), kFood, card->id, 800);
    M_TAG* repaid = AddEntry(PackDate(2024, 4, 27), card->value, bank->id, 800);
    AddEntry(PackDate(2024, 5, 27), card->value, bank->id, 800, kTagEstimate);

    // Merging accounts of different kinds asks first, and No leaves every entry as it was.
    responder.Expect(MessageAnswer::No, u"口座の種別が異なります。");
    EXPECT_FALSE(book.Accounts().MergeAccounts(other, card, true));
    EXPECT_EQ(EntryField(paid, 12), card->id);

    // The question names the card as the source and the new bank as the target.
    responder.Expect(MessageAnswer::Yes, u"クレジットカード(移動元)\n 　　　↓\n サブ銀行(移動先)");
    ASSERT_TRUE(book.Accounts().MergeAccounts(other, card, true));
    EXPECT_EQ(EntryField(paid, 12), other->id);
    EXPECT_EQ(repaid->kind, other->value);
    // A card repayment, which is an entry on the card's item, moves to the target's item in both
    // its kind and its body.
    EXPECT_EQ(EntryField(repaid, 4), other->value);
    // The estimated repayment is dropped instead of moved, so one entry remains.
    EXPECT_EQ(Count(other->value), 1u); // the estimate is gone
    EXPECT_EQ(book.Accounts().GetAccountBody(card2->id)->link, other->id);
    // One initial balance, the sum, and the bodies agree.
    ASSERT_EQ(Count(kAdjust), 1u);
    // The two initial balances add up: -1,000 + 5,000 = 4,000, and the source's balance goes to 0.
    EXPECT_EQ(book.Records().FindFirstOfKind(kAdjust)->value, 4000);
    EXPECT_EQ(book.Accounts().GetAccountBody(other->id)->initialBalance, 4000);
    EXPECT_EQ(book.Accounts().GetAccountBody(card->id)->initialBalance, 0);
    // Saved; the merged card can now go.
    EXPECT_FALSE(book.Records().FindFirstOfKind(kAdjust)->flags & kTagDirty);
    responder.Expect(MessageAnswer::Yes, u"選択した口座を削除します。");
    EXPECT_TRUE(book.Accounts().DeleteAccount(card));
}

TEST_F(AccountsTest, AnOrderIsKeptAcrossAReopenAndResetGoesByKindThenCreation) {
    M_TAG* other = NewBank(u"サブ銀行");
    M_TAG* wallet = book.Accounts().CreateAccount(u"Suica", RecordKind::ElectronicMoneyAccount, 0,
                                                  nullptr, nullptr);
    BookAccounts& accounts = book.Accounts();
    accounts.ApplyAccountOrder({card, other, cash, wallet, bank});
    // Moves the bank to the front of the order just applied.
    accounts.MoveAccountFirst(bank);
    const std::vector<M_TAG*> wanted{bank, card, other, cash, wallet};
    EXPECT_EQ(book.Accounts().Accounts(), wanted);

    // Ids are compared because the reopened book has its own nodes.
    std::vector<std::int32_t> ids;
    for (M_TAG* account : wanted)
        ids.push_back(account->id);
    dzCARGO reopened;
    SaveAndReopen(reopened);
    std::vector<std::int32_t> reopenedIds;
    for (M_TAG* account : reopened.Accounts().Accounts())
        reopenedIds.push_back(account->id);
    EXPECT_EQ(reopenedIds, ids);

    reopened.Accounts().ResetAccountOrder();
    reopenedIds.clear();
    for (M_TAG* account : reopened.Accounts().Accounts())
        reopenedIds.push_back(account->id);
    // Cash, electronic money, the banks by creation, the card.
    EXPECT_EQ(reopenedIds, (std::vector<std::int32_t>{ids[3], ids[4], ids[0], ids[2], ids[1]}));
    reopened.Close();
}

TEST_F(AccountsTest, AReservedAccountStaysShown) {
    BookAccounts& accounts = book.Accounts();
    // A reserved account refuses to be hidden and keeps its flag clear.
    EXPECT_FALSE(accounts.SetAccountHidden(cash, true));
    EXPECT_EQ(cash->flags & kTagHidden, 0);
    EXPECT_TRUE(accounts.SetAccountHidden(card, true));
    book.Accounts().BuildAccountLists();
    EXPECT_EQ(book.Accounts().VisibleAccounts(), (std::vector<M_TAG*>{cash, bank}));
}

TEST_F(AccountsTest, ASavingsAccountBelowTheInvestmentGroupBecomesAnInvestment) {
    M_TAG* deposit = book.Accounts().CreateAccount(u"定期", RecordKind::SavingsAccount,
                                                   kTimeDeposit, nullptr, nullptr);
    // Under the savings group the account cannot become an investment.
    EXPECT_FALSE(book.Accounts().MakeInvestmentAccount(deposit));
    // An account whose item moved below the investment group.
    AccountBody body = *book.Accounts().GetAccountBody(deposit->id);
    // Moves both the node's value and the body's item so they agree before the change of kind.
    deposit->SetValue(kShares);
    body.itemId = kShares;
    book.Accounts().SetAccountBody(deposit, body);
    ASSERT_TRUE(book.Accounts().MakeInvestmentAccount(deposit));
    EXPECT_EQ(deposit->kind, RecordKind::InvestmentAccount);
    // The sort key follows the new kind, as an undated key.
    EXPECT_EQ(deposit->sortKey, UndatedKey(RecordKind::InvestmentAccount));
    EXPECT_EQ(book.Accounts().GetAccountBody(deposit->id)->kind, RecordKind::InvestmentAccount);
}

TEST_F(AccountsTest, ANameTheItemCannotTakeMovesTheDataToANewAccount) {
    M_TAG* deposit = book.Accounts().CreateAccount(u"定期預金", RecordKind::SavingsAccount,
                                                   kTimeDeposit, nullptr, nullptr);
    book.Accounts().BuildAccountLists();
    book.Accounts().SetInitialBalance(deposit, 10000);
    M_TAG* saved = AddEntry(PackDate(2024, 4, 3), kTimeDeposit, bank->id, 3000);
    const std::int32_t oldId = deposit->id;

    responder.Expect(MessageAnswer::No, u"選択した口座を削除します。");
    // Replacement asks the delete question, and No leaves the count at four.
    EXPECT_EQ(book.Accounts().ReplaceAccountUnderName(deposit, u"積立", 0), nullptr);
    EXPECT_EQ(book.Accounts().AccountCount(), 4);

    responder.Expect(MessageAnswer::Yes, u"選択した口座を削除します。");
    M_TAG* renamed = book.Accounts().ReplaceAccountUnderName(deposit, u"積立", 0);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(book.Accounts().FindAccount(oldId), nullptr);
    EXPECT_EQ(book.Accounts().GetAccountBody(renamed->id)->name, u"積立");
    EXPECT_EQ(renamed->kind, RecordKind::SavingsAccount);
    // The entry on the old item now sits on the new account's item.
    EXPECT_EQ(saved->kind, renamed->value);
    EXPECT_EQ(book.Accounts().GetAccountBody(renamed->id)->initialBalance, 10000);
    // It took the old account's place in the list.
    EXPECT_EQ(book.Accounts().Accounts().back(), renamed);
    // The new item sits below the old one.
    EXPECT_EQ(book.ItemTree().FindById(renamed->value)->Parent()->id, kTimeDeposit);

    responder.Expect(MessageAnswer::Ok, u"システムで予約されています。");
    // The reserved cash account cannot be replaced.
    EXPECT_EQ(book.Accounts().ReplaceAccountUnderName(cash, u"財布", 0), nullptr);
}

TEST_F(AccountsTest, MergeWithoutQuestionOfSameKind) {
    M_TAG* other = NewBank(u"サブ銀行");
    M_TAG* card3 =
        book.Accounts().CreateAccount(u"カード3", RecordKind::CreditCardAccount, 0, nullptr, other);
    M_TAG* fixed = AddFixedCharge(kFood, other->id);
    M_TAG* fixedInto = AddFixedCharge(other->value, cash->id);
    // An account cannot be merged into itself.
    EXPECT_FALSE(book.Accounts().MergeAccounts(bank, bank, false));
    // Accounts of the same kind merge without a question, even with the last argument false.
    ASSERT_TRUE(book.Accounts().MergeAccounts(bank, other, false));
    EXPECT_EQ(EntryField(fixed, 12), bank->id);
    // A fixed charge on the source's item moves to the target's item in both its value and its
    // body.
    EXPECT_EQ(fixedInto->value, bank->value);
    EXPECT_EQ(EntryField(fixedInto, 4), bank->value);
    EXPECT_EQ(book.Accounts().GetAccountBody(card3->id)->link, bank->id);
}

TEST_F(AccountsTest, MergeMovesBudgetsAndRules) {
    M_TAG* other = NewBank(u"サブ銀行");
    AddEntry(PackDate(2024, 4, 0), other->value, 0, 500);
    AddEntry(PackDate(2024, 4, 0), bank->value, 0, 300);
    M_TAG* rule = book.CreateNamedRecord(u"規則", RecordKind::ConversionRule, other->value);
    ASSERT_NE(rule, nullptr);

    ASSERT_TRUE(book.Accounts().MergeAccounts(bank, other, false));
    EXPECT_EQ(Count(other->value), 0u);
    // The two April budgets, 500 and 300, merge into one budget of 800.
    ASSERT_EQ(Count(bank->value), 1u); // the two budgets of the month are one
    M_TAG* budget = book.Records().FindFirstOfKind(bank->value);
    EXPECT_EQ(budget->value, 800);
    EXPECT_EQ(EntryField(budget, 60), 800);
    EXPECT_EQ(rule->value, bank->value);
    // After the merge nothing uses the source's item any more.
    EXPECT_EQ(book.ItemTree().FindById(other->value)->usage, 0u);
    // Nothing names the source any more.
    responder.Expect(MessageAnswer::Yes, u"選択した口座を削除します。");
    EXPECT_TRUE(book.Accounts().DeleteAccount(other));
}

// An account's own item lives in the book as a private item record, so the
// book keeps it whatever item-name file it is opened with.
class AccountItemRecordTest : public AccountsTest {
protected:
    M_TAG* ItemRecord(dzCARGO& in, std::int32_t itemId) {
        // Takes the last private item record holding this item id.
        return in.Records().FindLastByKindValue(RecordKind::PrivateItem, itemId);
    }
    // Saves and closes the book, then opens it again on a fresh master tree.
    void Reopen() {
        ASSERT_TRUE(book.SaveBook(true));
        book.Close();
        // Loads a fresh copy of the master tree, so only the book's own records can bring the
        // account's item back.
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_EQ(book.Open(MString(dir.File(u"book.dvb"))), 1);
        ASSERT_TRUE(book.LoadBook());
    }
};

TEST_F(AccountItemRecordTest, StoredOnCreateUpdatedOnRenameRemovedOnDelete) {
    M_TAG* other = NewBank(u"サブ銀行");
    const std::int32_t itemId = other->value;
    ASSERT_NE(ItemRecord(book, itemId), nullptr);
    // A new account's item is stored as private.
    EXPECT_TRUE(book.ItemTree().FindById(itemId)->IsPrivate());
    book.Accounts().RenameAccount(other, u"ゆうちょ");

    Reopen();
    const TNode* item = book.ItemTree().FindById(itemId);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text().Str(), u"ゆうちょ");
    EXPECT_EQ(item->Parent()->id, 40000032);
    EXPECT_EQ(item->Flags() & 0x180, 0x180);
    other = book.Accounts().FindAccountByItem(itemId);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(book.Accounts().GetAccountName(other->id), u"ゆうちょ");

    responder.Expect(MessageAnswer::Yes, u"選択した口座を削除します。");
    ASSERT_TRUE(book.Accounts().DeleteAccount(other));
    EXPECT_EQ(ItemRecord(book, itemId), nullptr);
    Reopen();
    // After the delete and a reopen, the item is gone from the tree.
    EXPECT_EQ(book.ItemTree().FindById(itemId), nullptr);
    EXPECT_EQ(book.Accounts().BuildAccountLists(), 3);
}

// Balance settings: the entry asks for a balance; the book adds the difference.
class BalanceSettingTest : public AccountsTest {
protected:
    std::unique_ptr<M_TAG> Setting(PackedDate date, std::int32_t target, M_TAG* account = nullptr) {
        // A balance setting is an entry on the adjustment item whose amount is the balance asked
        // for. It uses the bank unless another account is given.
        return MakeEntry(date, kAdjust, (account != nullptr ? account : bank)->id, target);
    }
};

TEST_F(BalanceSettingTest, AdjustsByTheDifferenceWithinTheLimit) {
    struct Case {
        // Expenses lower the balance, so a negative amount raises it.
        std::vector<std::int32_t> spent; // expenses from the bank before the day
        std::int32_t target;
        std::int32_t adjustment; // 0: nothing added
        const char16_t* says;
    };
    const Case cases[] = {
        {{1000}, 5000, 6000, nullptr},
        {{1000}, 0, 1000, nullptr},
        {{}, 0, 0, u"調整額が0円でした。"},
        {{-3000}, 3000, 0, u"調整額が0円でした。"},
        {{1'500'000'000, 1'500'000'000}, 2'000'000'000, 2'000'000'000, u"調整額が限度を超えて"},
        {{-1'500'000'000, -1'500'000'000}, -2'000'000'000, -2'000'000'000, u"調整額が限度を超えて"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Each case needs an account name of its own, so the name carries the target.
        M_TAG* account = NewBank(u"口座" + test::U16(std::to_string(c.target)));
        for (std::int32_t amount : c.spent)
            AddEntry(PackDate(2024, 4, 1), kFood, account->id, amount);
        AddEntry(PackDate(2024, 4, 6), kFood, account->id, 777); // after the day: not counted
        if (c.says != nullptr)
            responder.Expect(MessageAnswer::Ok, c.says);
        auto result =
            book.Accounts().ApplyBalanceSetting(Setting(PackDate(2024, 4, 5), c.target, account));
        if (c.adjustment == 0) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->value, c.adjustment);
        EXPECT_EQ(EntryField(result.get(), 60), c.adjustment);
        // The body keeps the balance asked for next to the adjustment at 60.
        EXPECT_EQ(EntryField(result.get(), 36), c.target);
        EXPECT_EQ(DateTimeCode(static_cast<PackedDate>(result->sortKey)), 1020);
        // The memo string states the requested balance.
        EXPECT_EQ(book.GetString(EntryField(result.get(), 52)),
                  u"残高設定額：" + test::U16(std::to_string(c.target)) + u"円");
    }
}

TEST_F(BalanceSettingTest, KeepsTheMemoAndCountsAnEarlierSettingOfTheDay) {
    AddEntry(PackDate(2024, 4, 1), kFood, bank->id, 1000);
    auto first = book.Accounts().ApplyBalanceSetting(Setting(PackDate(2024, 4, 5), 10000));
    ASSERT_NE(first, nullptr);
    // A balance of -1,000 with a target of 10,000 gives 11,000.
    EXPECT_EQ(first->value, 11000);
    book.AddRecord(std::move(first));

    auto second = Setting(PackDate(2024, 4, 5), 12000);
    M_TAG* memo = book.CreateString(u"給料日");
    PutI32(ReadRecordBody(second.get()), 52, memo->id);
    auto result = book.Accounts().ApplyBalanceSetting(std::move(second));
    ASSERT_NE(result, nullptr);
    // The stored first setting raises the balance to 10,000, so a target of 12,000 needs 2,000
    // more.
    EXPECT_EQ(result->value, 2000); // on top of the first setting
    // Any memo of the user's follows the generated text after `、`.
    EXPECT_EQ(book.GetString(EntryField(result.get(), 52)), u"残高設定額：12000円、給料日");
}

TEST_F(BalanceSettingTest, NothingToAdjustDropsTheMemo) {
    auto setting = Setting(PackDate(2024, 4, 5), 0);
    M_TAG* memo = book.CreateString(u"メモ");
    const std::int32_t memoId = memo->id;
    PutI32(ReadRecordBody(setting.get()), 52, memoId);
    responder.Expect(MessageAnswer::Ok, u"調整額が0円でした。");
    EXPECT_EQ(book.Accounts().ApplyBalanceSetting(std::move(setting)), nullptr);
    // A setting that changes nothing also deletes its memo string record.
    EXPECT_EQ(book.FindStringRecord(memoId), nullptr);
}

TEST_F(BalanceSettingTest, RecomputeOfAStoredSetting) {
    auto made = book.Accounts().ApplyBalanceSetting(Setting(PackDate(2024, 4, 5), 3000));
    M_TAG* stored = book.AddRecord(std::move(made));
    ASSERT_NE(stored, nullptr);
    // Returns the stored record itself, here still at 3,000.
    EXPECT_EQ(book.Accounts().CalcBalanceAdjustment(stored), stored); // still right
    EXPECT_EQ(stored->value, 3000);
    AddEntry(PackDate(2024, 4, 2), kSalary, bank->id, 500);
    EXPECT_EQ(book.Accounts().CalcBalanceAdjustment(stored), stored);
    // Income of 500 on April 2 raises the balance first, so the adjustment drops to 2,500 and is
    // rewritten in place.
    EXPECT_EQ(stored->value, 2500);
    // An account that is gone: null, without a word.
    PutI32(ReadRecordBody(stored), 12, 9999);
    // With no message expected, an unknown account gives null silently.
    EXPECT_EQ(book.Accounts().CalcBalanceAdjustment(stored), nullptr);
}

} // namespace
} // namespace zl
