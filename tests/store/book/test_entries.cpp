/*
 * Tests the ledger's entry operations on a book created fresh for each test. It covers adding,
 * editing and deleting entries with their memo records, receipt lines and serials, estimates, card
 * payments, transfer accounts, one-level undo and copy-paste through the edit buffers, and what a
 * close and reopen keeps. The EntriesTest fixture loads the master item tree, creates the book
 * file in a temporary directory, fixes the clock and current date at 2024-05-01, and keeps the ids
 * of the three accounts in creation order. Most checks read an entry twice, from the node fields
 * (sortKey, kind, value, key3, flags) and from the 64-byte body BodyOf decodes, so they also check
 * that index and body stay in step. Where a call shows a message, the test first queues an answer
 * on the responder, paired with a piece of the expected message text.
 */
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace zl {
namespace {

using platform::MessageAnswer;
using Update = BookLedger::CardPaymentUpdate;

constexpr std::int32_t kFood = 40001201;   // 食料品, an expense item
constexpr std::int32_t kSalary = 40001101; // 給与, an income item
// Dates shared by the tests; kMar20 and kApr5 fall in different months, which the card payment
// tests rely on to get two distinct payment dates.
constexpr PackedDate kMay1 = PackDate(2024, 5, 1);
constexpr PackedDate kMay3 = PackDate(2024, 5, 3);
constexpr PackedDate kMar20 = PackDate(2024, 3, 20);
constexpr PackedDate kApr5 = PackDate(2024, 4, 5);

// Decodes the first 64 bytes of the node's record body into a DvData; the span is built with that
// fixed extent, so the body is taken to hold at least 64 bytes.
DvData BodyOf(M_TAG* node) {
    return DvData::FromBytes(std::span<const std::uint8_t, 64>(ReadRecordBody(node).data(), 64));
}

// A book made by the create path on the master item tree, with its three
// accounts: 現金支払, メインの金融機関 and クレジットカード.
class EntriesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    // Pins the clock to 2024-05-01. Members are constructed in declaration order, so the clock and
    // the temporary directory exist before the book and are destroyed after it.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    dzCARGO book;
    // Account ids filled in by SetUp. They are zero until then, and Body treats an account of zero
    // as a request for cash.
    std::int32_t cash = 0;
    std::int32_t bank = 0;
    std::int32_t card = 0;

    // The master item tree is loaded before CreateBook, and the three accounts are read back by
    // index, so cash, bank and card follow the order the create path makes them in.
    void SetUp() override {
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_TRUE(book.CreateBook(MString(dir.File(u"book.dvb"))));
        ASSERT_EQ(book.Accounts().AccountCount(), 3);
        cash = book.Accounts().Accounts()[0]->id;
        bank = book.Accounts().Accounts()[1]->id;
        card = book.Accounts().Accounts()[2]->id;
        book.SetCurrentDate(kMay1);
    }
    void TearDown() override { book.Close(); }

    // Builds a user-entered body of quantity 1 on the food item by default. Because account 0
    // means cash here, a test that needs accountId 0 must set it after the call, as
    // ChangesNamingWhatTheBookLacksAreRefused does.
    DvData Body(PackedDate date, std::int32_t amount, std::int32_t account = 0,
                std::int32_t item = kFood) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = account != 0 ? account : cash;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        return body;
    }
    // Adds with nullptr and a final true, the form this file uses for an entry written straight
    // into the book. PendingReceiptLinesWaitOutsideTheBook passes false instead and gets back a
    // detached node.
    M_TAG* Add(const DvData& body, std::u16string_view memo = u"") {
        return book.Ledger().AddEntry(nullptr, body, memo, true);
    }
    // Reads the memo through the string record the body names, so the check covers both the body's
    // memoId and the string table.
    std::u16string MemoOf(M_TAG* entry) { return book.GetString(BodyOf(entry).memoId); }
    // A second entry naming the entry's memo record, as books of older
    // versions hold them.
    M_TAG* SharingMemoOf(M_TAG* entry) {
        // The second entry is added without a memo. Its raw body bytes are then overwritten, not
        // changed through the ledger, so the sharing exists only in the bytes that deletes and
        // memo edits must notice.
        M_TAG* second = Add(Body(kMay1, 200));
        DvData shared = BodyOf(second);
        shared.memoId = BodyOf(entry).memoId;
        const auto bytes = shared.ToBytes();
        std::copy(bytes.begin(), bytes.end(), ReadRecordBody(second).data());
        return second;
    }
    // Counts the book's records of one item. The default is kFood, the item every body made by
    // Body carries unless a test changes it.
    int CountEntries(std::int32_t item = kFood) { return book.CountRecords(item); }
};

// Checks that the node mirrors the body: sortKey comes from the date, kind from the item id, value
// from the amount and key3 from the quantity (1 here).
TEST_F(EntriesTest, AddedEntryKeepsNodeBodyAndMemoInStep) {
    M_TAG* entry = Add(Body(kMay3, 1200), u"牛乳とパン");
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->IsDetached());
    EXPECT_EQ(entry->sortKey, AsSortKey(kMay3));
    EXPECT_EQ(entry->kind, kFood);
    EXPECT_EQ(entry->value, 1200);
    EXPECT_EQ(entry->key3, 1);
    // An expense item leaves kTagIncome clear; the salary entry added next sets it.
    EXPECT_EQ(entry->flags2 & kTagIncome, 0);
    EXPECT_EQ(BodyOf(entry).date, kMay3);
    EXPECT_EQ(MemoOf(entry), u"牛乳とパン");
    EXPECT_TRUE(book.ItemTree().FindById(kFood)->IsInUse());

    M_TAG* salary = Add(Body(kMay3, 300000, bank, kSalary));
    EXPECT_NE(salary->flags2 & kTagIncome, 0);
    // An entry added with no memo text names no memo record.
    EXPECT_EQ(BodyOf(salary).memoId, 0);
    // A negative quantity makes the entry an estimate. EstimateIsConfirmedOnce shows the sign
    // turned positive on confirmation, -2 becoming 2.
    M_TAG* estimate = Add([&] {
        DvData b = Body(kMay3, 5000);
        b.quantity = -1;
        return b;
    }());
    EXPECT_NE(estimate->flags & kTagEstimate, 0);

    // A memo is cut at 50 units.
    M_TAG* longMemo = Add(Body(kMay3, 1), std::u16string(60, u'あ'));
    EXPECT_EQ(MemoOf(longMemo), std::u16string(50, u'あ'));
}

// Each case names an item the book lacks, an account it lacks, or account 0. Both the change of
// the existing entry and the create through nullptr must return nullptr and leave the body, the
// memo and the record count as they were.
TEST_F(EntriesTest, ChangesNamingWhatTheBookLacksAreRefused) {
    M_TAG* entry = Add(Body(kMay3, 1200), u"メモ");
    const DvData before = BodyOf(entry);
    struct Case {
        const char* what;
        std::int32_t item, account;
    };
    // Account 0 is assigned after Body, which would otherwise replace it with cash.
    for (const Case c : {Case{"unknown item", 40999999, cash}, Case{"unknown account", kFood, 9999},
                         Case{"no account", kFood, 0}}) {
        DvData body = Body(kMay1, 1);
        body.itemId = c.item;
        body.accountId = c.account;
        const std::u16string memo = u"新";
        EXPECT_EQ(book.Ledger().ApplyEntryEdit(entry, body, &memo), nullptr) << c.what;
        EXPECT_EQ(book.Ledger().ApplyEntryEdit(nullptr, body, &memo), nullptr) << c.what;
        EXPECT_EQ(BodyOf(entry), before) << c.what;
    }
    EXPECT_EQ(CountEntries(), 1);
    EXPECT_EQ(MemoOf(entry), u"メモ");
}

// Covers the three memo outcomes: no memo argument keeps the memo, a non-empty one rewrites the
// same string record, and an empty one drops the record and sets memoId to 0.
TEST_F(EntriesTest, MemoIsKeptChangedOrCleared) {
    M_TAG* entry = Add(Body(kMay3, 1200), u"最初");
    const std::int32_t memoId = BodyOf(entry).memoId;

    // UpdateEntry takes no memo at all, so only the amount changes, from 1200 to 900.
    ASSERT_NE(book.Ledger().UpdateEntry(entry, Body(kMay3, 900)), nullptr);
    EXPECT_EQ(MemoOf(entry), u"最初") << "no memo given: kept";
    EXPECT_EQ(entry->value, 900);

    const std::u16string changed = u"変更";
    book.Ledger().ApplyEntryEdit(entry, Body(kMay3, 900), &changed);
    EXPECT_EQ(BodyOf(entry).memoId, memoId) << "rewritten in place";
    EXPECT_EQ(MemoOf(entry), u"変更");

    const std::u16string cleared;
    book.Ledger().ApplyEntryEdit(entry, Body(kMay3, 900), &cleared);
    EXPECT_EQ(BodyOf(entry).memoId, 0);
    EXPECT_EQ(book.FindStringRecord(memoId), nullptr) << "the memo record is gone";
}

// An imported entry's amount is fixed. The edit's 9999 is ignored, and both node value and body
// amount stay at 4321.
TEST_F(EntriesTest, ImportedEntryKeepsItsAmountWhenEdited) {
    DvData imported = Body(kMay3, 4321);
    imported.entryFlags = DvData::kImported;
    M_TAG* entry = Add(imported);
    DvData edit = BodyOf(entry);
    edit.amount = 9999;
    edit.shopId = 0;
    ASSERT_NE(book.Ledger().UpdateEntry(entry, edit), nullptr);
    EXPECT_EQ(entry->value, 4321);
    EXPECT_EQ(BodyOf(entry).amount, 4321) << "body and node agree";
}

// The memo record is freed only when the last entry naming it goes. Until then its id must not be
// handed to a new record, which is checked by adding an entry that has a memo of its own.
TEST_F(EntriesTest, SharedMemoStaysUntilItsLastEntryGoes) {
    M_TAG* first = Add(Body(kMay3, 100), u"共有メモ");
    M_TAG* second = SharingMemoOf(first);
    const std::int32_t memoId = BodyOf(first).memoId;

    ASSERT_TRUE(book.Ledger().DeleteEntry(first, false));
    ASSERT_NE(book.FindStringRecord(memoId), nullptr);
    EXPECT_EQ(MemoOf(second), u"共有メモ");
    // A record made now must not take the memo's slot.
    M_TAG* other = Add(Body(kMay1, 300), u"別");
    EXPECT_NE(other->id, memoId);
    EXPECT_NE(BodyOf(other).memoId, memoId);

    ASSERT_TRUE(book.Ledger().DeleteEntry(second, false));
    EXPECT_EQ(book.FindStringRecord(memoId), nullptr);
}

// The same after a reopen, where the open's pass over the bodies found the
// memo's users.
TEST_F(EntriesTest, SharedMemoFoundByTheOpenStaysUntilItsLastEntryGoes) {
    M_TAG* first = Add(Body(kMay3, 100), u"共有メモ");
    // The second entry's body was changed in place, and MarkDirty flags that record before Close.
    // The reopened book is then expected to hold two kFood entries naming the memo.
    SharingMemoOf(first)->MarkDirty();
    Add(Body(kMay3, 300), u"別のメモ");
    const std::int32_t memoId = BodyOf(first).memoId;
    book.Close();

    dzCARGO reopened;
    // Open returning 1 is the success value these tests expect; LoadBook then reads the records.
    ASSERT_EQ(reopened.Open(MString(dir.File(u"book.dvb"))), 1);
    ASSERT_TRUE(reopened.LoadBook());
    std::vector<M_TAG*> sharing;
    for (M_TAG* entry : reopened.GetRecordArray(kFood))
        if (BodyOf(entry).memoId == memoId)
            sharing.push_back(entry);
    ASSERT_EQ(sharing.size(), 2u);
    ASSERT_TRUE(reopened.Ledger().DeleteEntry(sharing[0], false));
    ASSERT_NE(reopened.FindStringRecord(memoId), nullptr);
    EXPECT_EQ(reopened.GetString(BodyOf(sharing[1]).memoId), u"共有メモ");
    ASSERT_TRUE(reopened.Ledger().DeleteEntry(sharing[1], false));
    EXPECT_EQ(reopened.FindStringRecord(memoId), nullptr);
    reopened.Close();
}

// Unlike the in-place rewrite of an unshared memo, setting the memo of an entry that shares one
// gives that entry a new string record, and the other entry keeps its text.
TEST_F(EntriesTest, EditingOneEntryOfASharedMemoSplitsIt) {
    M_TAG* first = Add(Body(kMay3, 100), u"共有メモ");
    M_TAG* second = SharingMemoOf(first);

    book.Ledger().SetEntryMemo(second, u"自分のメモ");
    EXPECT_NE(BodyOf(second).memoId, BodyOf(first).memoId);
    EXPECT_EQ(MemoOf(second), u"自分のメモ");
    EXPECT_EQ(MemoOf(first), u"共有メモ");
}

// The confirmation names the item. Answering No keeps the entry; answering Yes deletes it, frees
// its memo and clears the item's in-use mark once no entry of it remains.
TEST_F(EntriesTest, DeleteAsksWithTheItemName) {
    M_TAG* entry = Add(Body(kMay3, 100), u"メモ");
    const std::int32_t memoId = BodyOf(entry).memoId;
    responder.Expect(MessageAnswer::No, u"品名：食料品");
    EXPECT_FALSE(book.Ledger().DeleteEntry(entry, true));
    EXPECT_EQ(CountEntries(), 1);
    responder.Expect(MessageAnswer::Yes, u"削除してよろしいですか？");
    EXPECT_TRUE(book.Ledger().DeleteEntry(entry, true));
    EXPECT_EQ(CountEntries(), 0);
    EXPECT_EQ(book.FindStringRecord(memoId), nullptr);
    EXPECT_FALSE(book.ItemTree().FindById(kFood)->IsInUse());
}

// Runs twice, answering Yes (move the whole receipt) and then No. A new serial each round keeps
// the two receipts apart.
TEST_F(EntriesTest, ReceiptEditMovesTheWholeReceiptOrLeavesIt) {
    for (const bool wholeReceipt : {true, false}) {
        const std::int32_t serial = book.Ledger().NextReceiptSerial();
        std::vector<M_TAG*> lines;
        for (int amount : {100, 200, 300}) {
            DvData line = Body(kMay1, amount);
            line.receiptSerial = serial;
            lines.push_back(Add(line));
        }
        DvData moved = BodyOf(lines[1]);
        moved.date = kMay3;
        // Changing the date of one line of a receipt asks whether to move the whole receipt.
        responder.Expect(wholeReceipt ? MessageAnswer::Yes : MessageAnswer::No,
                         u"レシート入力されています");
        ASSERT_NE(book.Ledger().UpdateEntry(lines[1], moved), nullptr);
        for (M_TAG* line : lines) {
            const bool shouldMove = wholeReceipt || line == lines[1];
            EXPECT_EQ(line->sortKey, AsSortKey(shouldMove ? kMay3 : kMay1)) << wholeReceipt;
            EXPECT_EQ(BodyOf(line).date, shouldMove ? kMay3 : kMay1);
            // With No, the edited line leaves the receipt: its serial becomes 0 while the other
            // two keep it and keep May 1.
            const bool keepsSerial = wholeReceipt || line != lines[1];
            EXPECT_EQ(BodyOf(line).receiptSerial, keepsSerial ? serial : 0) << wholeReceipt;
        }
        // Another amount on the same day, account and shop asks nothing.
        DvData cheaper = BodyOf(lines[0]);
        cheaper.amount = 50;
        ASSERT_NE(book.Ledger().UpdateEntry(lines[0], cheaper), nullptr);
    }
}

// Each call returns the stored serial plus one and marks the settings changed.
TEST_F(EntriesTest, ReceiptSerialsCountUpAndStopAtTheLimit) {
    ViewSettings& settings = book.GetViewSettings();
    settings.changed = 0;
    const std::int32_t first = book.Ledger().NextReceiptSerial();
    EXPECT_EQ(book.Ledger().NextReceiptSerial(), first + 1);
    EXPECT_EQ(settings.changed, 1);

    // Worked limit: with limit-1 stored, one call returns the limit, the next returns 0, and the
    // stored value stays at the limit.
    settings.receiptSerial = BookLedger::kReceiptSerialLimit - 1;
    EXPECT_EQ(book.Ledger().NextReceiptSerial(), BookLedger::kReceiptSerialLimit);
    EXPECT_EQ(book.Ledger().NextReceiptSerial(), 0);
    EXPECT_EQ(settings.receiptSerial, BookLedger::kReceiptSerialLimit);
}

// A receipt line added with false stays detached. The book counts no entry, although its memo
// record already exists.
TEST_F(EntriesTest, PendingReceiptLinesWaitOutsideTheBookAndAreDiscardedWithTheirMemos) {
    DvData line = Body(kMay1, 400);
    line.entryFlags = DvData::kReceiptLine;
    M_TAG* pending = book.Ledger().AddEntry(nullptr, line, u"レシートの行", false);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->IsDetached());
    book.Ledger().PendingReceiptLines().Add(pending);
    EXPECT_EQ(CountEntries(), 0);
    const std::int32_t memoId = BodyOf(pending).memoId;
    ASSERT_NE(book.FindStringRecord(memoId), nullptr);

    // Discarding the pending lines empties the list, frees their memos and clears the item's
    // in-use mark.
    book.Ledger().DiscardPendingEntries();
    EXPECT_EQ(book.Ledger().PendingReceiptLines().Count(), 0);
    EXPECT_EQ(book.FindStringRecord(memoId), nullptr);
    EXPECT_FALSE(book.ItemTree().FindById(kFood)->IsInUse());

    // A line written into the book joins the record list.
    M_TAG* written = book.Ledger().AddEntry(nullptr, line, u"", false);
    book.Ledger().PendingReceiptLines().Add(written);
    // InsertPendingEntry returns the same node, attaches it to the record list and takes it off
    // the pending list.
    EXPECT_EQ(book.Ledger().InsertPendingEntry(written), written);
    EXPECT_FALSE(written->IsDetached());
    EXPECT_EQ(book.Ledger().PendingReceiptLines().Count(), 0);
    EXPECT_EQ(CountEntries(), 1);
}

// Confirming with amount 0 is refused. A real amount clears the estimate flag, turns quantity -2
// into 2 and sets both value and amount to 5230. A second confirmation is refused and changes
// nothing.
TEST_F(EntriesTest, EstimateIsConfirmedOnce) {
    DvData estimate = Body(kMay3, 5000);
    estimate.quantity = -2;
    M_TAG* entry = Add(estimate);
    EXPECT_FALSE(book.Ledger().ConfirmEstimate(entry, 0));
    ASSERT_TRUE(book.Ledger().ConfirmEstimate(entry, 5230));
    EXPECT_EQ(entry->flags & kTagEstimate, 0);
    EXPECT_EQ(entry->value, 5230);
    EXPECT_EQ(entry->key3, 2);
    EXPECT_EQ(BodyOf(entry).quantity, 2);
    EXPECT_EQ(BodyOf(entry).amount, 5230);
    EXPECT_FALSE(book.Ledger().ConfirmEstimate(entry, 6000)) << "no longer an estimate";
    EXPECT_EQ(entry->value, 5230);
}

// A plain TEST with its own account numbers and no book. From an entry's money before and after a
// change, CardPaymentUpdatesFor lists the (account, date) payments to recalculate, earlier date
// first.
TEST(CardPayments, UpdatesFollowTheChangeEarlierDateFirst) {
    constexpr std::int32_t kCard = 7;
    constexpr std::int32_t kBank = 8;
    struct Case {
        const char* what;
        BookLedger::EntryMoney before, after;
        std::vector<Update> expected;
    };
    // Equal money gives no update, an empty side stands for an add or a delete, and day 0 (a
    // budget) gives none. On equal dates the "account" case expects the new account before the old
    // one.
    const Case cases[] = {
        {"memo or quantity only", {kCard, kMar20, 900}, {kCard, kMar20, 900}, {}},
        {"amount", {kCard, kMar20, 900}, {kCard, kMar20, 950}, {{kCard, kMar20}}},
        {"account", {kBank, kMar20, 900}, {kCard, kMar20, 900}, {{kCard, kMar20}, {kBank, kMar20}}},
        {"March to April",
         {kCard, kMar20, 900},
         {kCard, kApr5, 900},
         {{kCard, kMar20}, {kCard, kApr5}}},
        {"April to March",
         {kCard, kApr5, 900},
         {kBank, kMar20, 900},
         {{kBank, kMar20}, {kCard, kApr5}}},
        {"added", {}, {kCard, kApr5, 900}, {{kCard, kApr5}}},
        {"deleted", {kCard, kApr5, 900}, {}, {{kCard, kApr5}}},
        {"budget (no day)", {}, {kCard, PackDate(2024, 4, 0), 900}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BookLedger::CardPaymentUpdatesFor(c.before, c.after), c.expected) << c.what;
}

// DueCardPayments reports what the last change requires: the add asks for March 20, a memo-only
// edit asks nothing, the move asks for both dates, and the delete asks only for April 5.
TEST_F(EntriesTest, EntryChangesAskForTheCardPayments) {
    M_TAG* entry = Add(Body(kMar20, 900, card), u"メモ");
    EXPECT_EQ(book.Ledger().DueCardPayments(), (std::vector<Update>{{card, kMar20}}));
    const std::u16string memo = u"メモだけ変更";
    book.Ledger().ApplyEntryEdit(entry, BodyOf(entry), &memo);
    EXPECT_TRUE(book.Ledger().DueCardPayments().empty());
    book.Ledger().UpdateEntry(entry, Body(kApr5, 900, card));
    EXPECT_EQ(book.Ledger().DueCardPayments(),
              (std::vector<Update>{{card, kMar20}, {card, kApr5}}));
    book.Ledger().DeleteEntry(entry, false);
    EXPECT_EQ(book.Ledger().DueCardPayments(), (std::vector<Update>{{card, kApr5}}));
}

// Every way of making an entry asks for card payments by one rule: entries
// of the book do, unless they are no payment (budgets, usual goods, fixed
// charges, receipt lines).
TEST_F(EntriesTest, EveryWayOfMakingAnEntryAsksForCardPaymentsByOneRule) {
    using Make = std::function<M_TAG*(const DvData&)>;
    const std::u16string memo = u"";
    // Four ways of making an entry, each tried with six entry flags. The first three flags must
    // ask for one payment on the entry's date; the other three must ask for none.
    const std::pair<const char*, Make> ways[] = {
        {"AddEntry",
         [&](const DvData& b) { return book.Ledger().AddEntry(nullptr, b, u"", true); }},
        {"ApplyEntryEdit",
         [&](const DvData& b) { return book.Ledger().ApplyEntryEdit(nullptr, b, &memo); }},
        {"EditBuffers().AddEntry",
         [&](const DvData& b) { return book.EditBuffers().AddEntry(nullptr, b, u""); }},
        {"EditBuffers().EditEntry",
         [&](const DvData& b) { return book.EditBuffers().EditEntry(nullptr, b, &memo); }},
    };
    const std::pair<std::int32_t, bool> flags[] = {
        {DvData::kPlain, true},       {DvData::kByUser, true},       {DvData::kImported, true},
        {DvData::kUsualGoods, false}, {DvData::kFixedCharge, false}, {DvData::kReceiptLine, false},
    };
    // Each combination gets its own June day so that a request can be told apart by its date; 4
    // ways times 6 flags is 24 days, which fits in June.
    int day = 1;
    for (const auto& [way, make] : ways) {
        for (const auto& [flag, asks] : flags) {
            const PackedDate date = PackDate(2024, 6, day++);
            DvData body = Body(date, 700, card);
            body.entryFlags = flag;
            ASSERT_NE(make(body), nullptr) << way << " " << flag;
            // Counts as asked only when the due list is exactly this card on this day.
            const bool asked = book.Ledger().DueCardPayments() == std::vector<Update>{{card, date}};
            EXPECT_EQ(asked, asks) << way << " " << flag;
        }
    }
}

// The balance-adjust item is made on demand. An entry on it, added directly or created through
// ApplyEntryEdit, leaves the item's usage at 0.
TEST_F(EntriesTest, ABalanceSettingLeavesItsItemWithoutUsageWhicheverWayItIsMade) {
    book.ItemNames().EnsureBalanceAdjustItem();
    TNode* adjust = book.ItemTree().FindById(BookAccounts::kBalanceAdjustItemId);
    ASSERT_NE(adjust, nullptr);
    const std::u16string memo = u"";
    DvData setting = Body(kMay3, 5000, cash, BookAccounts::kBalanceAdjustItemId);
    ASSERT_NE(book.Ledger().AddEntry(nullptr, setting, u"", true), nullptr);
    EXPECT_EQ(adjust->usage, 0u);
    setting.amount = 8000;
    ASSERT_NE(book.Ledger().ApplyEntryEdit(nullptr, setting, &memo), nullptr);
    EXPECT_EQ(adjust->usage, 0u);
}

// The user's edits keep their own undo step: undo brings the book back to
// what it was before the edit.
TEST_F(EntriesTest, EachUserEditIsOneStepOfUndo) {
    struct Case {
        const char* what;
        std::function<void(M_TAG*)> edit;
    };
    const std::u16string memo = u"変えたメモ";
    const Case cases[] = {
        {"add", [&](M_TAG*) { book.EditBuffers().AddEntry(nullptr, Body(kMay3, 55), u"足した"); }},
        {"create", [&](M_TAG*) { book.EditBuffers().EditEntry(nullptr, Body(kMay3, 66), &memo); }},
        {"change",
         [&](M_TAG* e) { book.EditBuffers().EditEntry(e, Body(kApr5, 77, bank), &memo); }},
        {"delete", [&](M_TAG* e) { book.EditBuffers().DeleteEntry(e); }},
        {"memo", [&](M_TAG* e) { book.EditBuffers().SetEntryMemo(e, u"その場で"); }},
    };
    // Each case starts from a fresh entry: May 1, 1000, cash, memo 元のメモ. After the edit and one
    // undo, the last kFood record must match it exactly, and the undo buffer must be empty again.
    for (const Case& c : cases) {
        M_TAG* entry = Add(Body(kMay1, 1000), u"元のメモ");
        const int count = CountEntries();
        c.edit(entry);
        ASSERT_FALSE(book.EditBuffers().UndoBuffer().IsEmpty()) << c.what;
        ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0)) << c.what;
        EXPECT_EQ(CountEntries(), count) << c.what;
        // Reads the last kFood record, the one the test expects to match the original after the
        // undo.
        M_TAG* back = book.GetRecordArray(kFood).back();
        EXPECT_EQ(BodyOf(back).date, kMay1) << c.what;
        EXPECT_EQ(BodyOf(back).amount, 1000) << c.what;
        EXPECT_EQ(BodyOf(back).accountId, cash) << c.what;
        EXPECT_EQ(MemoOf(back), u"元のメモ") << c.what;
        EXPECT_TRUE(book.EditBuffers().UndoBuffer().IsEmpty()) << c.what;
        // Removed without asking so that it does not remain as the last record seen by the next
        // case.
        book.Ledger().DeleteEntry(back, false);
    }
}

// A refused edit records no step: undo still takes back the edit before it.
TEST_F(EntriesTest, ARefusedUserEditLeavesTheStepBeforeIt) {
    M_TAG* added = book.EditBuffers().AddEntry(nullptr, Body(kMay3, 300), u"");
    ASSERT_NE(added, nullptr);
    M_TAG* other = Add(Body(kMay1, 400));
    const std::u16string memo = u"新";
    // Account 9999 is unknown, so both the change and the create are refused.
    EXPECT_EQ(book.EditBuffers().EditEntry(other, Body(kMay1, 1, 9999), &memo), nullptr);
    EXPECT_EQ(book.EditBuffers().EditEntry(nullptr, Body(kMay1, 1, 9999), &memo), nullptr);
    // The target marker and an account node are not entries, so delete and memo edit refuse them.
    EXPECT_FALSE(book.EditBuffers().DeleteEntry(book.GetTargetMarker()));
    EXPECT_EQ(book.EditBuffers().SetEntryMemo(book.Accounts().Accounts()[0], u"口座"), nullptr);
    // The step buffered by the add is still the current one.
    EXPECT_EQ(book.EditBuffers().UndoBuffer().action, DataBuffer::kCreated);
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
    // Undoing that add leaves only the directly added entry, whose 400 no refused edit touched.
    EXPECT_EQ(CountEntries(), 1);
    EXPECT_EQ(BodyOf(other).amount, 400);
}

TEST_F(EntriesTest, CardPaymentEntriesFollowTheCardEntry) {
    // The new book's card closes at the month end and is paid at the next one.
    const std::int32_t cardItem = book.Accounts().Accounts()[2]->value;
    // Lists the payment records filed under the card account's item as (date, amount) pairs.
    auto payments = [&] {
        std::vector<std::pair<PackedDate, std::int32_t>> found;
        for (M_TAG* n : book.GetRecordArray(cardItem))
            found.emplace_back(static_cast<PackedDate>(n->sortKey), n->value);
        return found;
    };
    using Dated = std::vector<std::pair<PackedDate, std::int32_t>>;
    // A March 20 charge is paid on April 30. Moved to April 5, it is paid on May 31 instead, and
    // deleting the entry removes the payment.
    M_TAG* entry = Add(Body(kMar20, 900, card));
    EXPECT_EQ(payments(), (Dated{{PackDate(2024, 4, 30), 900}}));
    book.Ledger().UpdateEntry(entry, Body(kApr5, 900, card));
    EXPECT_EQ(payments(), (Dated{{PackDate(2024, 5, 31), 900}}));
    book.Ledger().DeleteEntry(entry, false);
    EXPECT_TRUE(payments().empty());
}

// Deleting frees the entry's slot, and new strings then reuse it. Undo must then bring the entry
// back with its date, amount and memo while leaving the new string intact.
TEST_F(EntriesTest, UndoBringsADeletedEntryBackAfterItsSlotWasReused) {
    M_TAG* entry = Add(Body(kMay3, 1500), u"戻すメモ");
    const std::int32_t id = entry->id;
    ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(entry, DataBuffer::kDeleted));
    ASSERT_TRUE(book.Ledger().DeleteEntry(entry, false));
    // The freed slots go to new records.
    M_TAG* reuse = book.CreateString(u"他の文字列");
    M_TAG* reuse2 = book.CreateString(u"他の文字列2");
    // Either of the two new strings may be the one that takes the entry's old id.
    ASSERT_TRUE(reuse->id == id || reuse2->id == id);

    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
    M_TAG* restored = book.EditBuffers().LastProducedRecord();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->sortKey, AsSortKey(kMay3));
    EXPECT_EQ(restored->value, 1500);
    EXPECT_EQ(MemoOf(restored), u"戻すメモ");
    EXPECT_EQ(book.GetString(reuse->id), u"他の文字列");
    EXPECT_EQ(CountEntries(), 1);
    // Only one step is kept: a second undo returns false and changes nothing.
    EXPECT_FALSE(book.EditBuffers().ApplyEditBuffer(nullptr, 0)) << "one level of undo";
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(EntriesTest, UndoOfAChangeRefusesARecordThatIsGone) {
    M_TAG* entry = Add(Body(kMay3, 1500));
    ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(entry, DataBuffer::kChanged));
    const std::int32_t id = entry->id;
    book.Ledger().DeleteEntry(entry, false);
    M_TAG* other = Add(Body(kMay1, 77), u"別の記録");
    // Keeps making strings until the freed slot is taken, stopping if no free slot is left.
    while (book.Records().SlotNode(id)->IsFree() && book.Records().FreeCount() > 0)
        book.CreateString(u"slot");
    ASSERT_FALSE(book.Records().SlotNode(id)->IsFree()) << "the slot holds another record";
    // With the slot now holding another record, undoing the change is refused, the other entry
    // stays as it was and the step is dropped.
    EXPECT_FALSE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
    EXPECT_EQ(other->value, 77);
    EXPECT_EQ(MemoOf(other), u"別の記録");
    EXPECT_TRUE(book.EditBuffers().UndoBuffer().IsEmpty());
}

// Undo of a change restores the node as well as the body on the same node: kind back to kFood, the
// income flag cleared, and date, account, amount and memo as before.
TEST_F(EntriesTest, UndoOfAChangeRestoresTheOldContent) {
    M_TAG* entry = Add(Body(kMay3, 1500), u"前");
    ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(entry, DataBuffer::kChanged));
    const std::u16string memo = u"後";
    book.Ledger().ApplyEntryEdit(entry, Body(kMay1, 99, bank, kSalary), &memo);
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
    EXPECT_EQ(book.EditBuffers().LastProducedRecord(), entry);
    EXPECT_EQ(entry->kind, kFood);
    EXPECT_EQ(entry->flags2 & kTagIncome, 0);
    EXPECT_EQ(entry->sortKey, AsSortKey(kMay3));
    EXPECT_EQ(BodyOf(entry).accountId, cash);
    EXPECT_EQ(entry->value, 1500);
    EXPECT_EQ(MemoOf(entry), u"前");
}

TEST_F(EntriesTest, PasteMakesOrReplacesEntriesAndCanBeUndone) {
    // The source carries a receipt serial, the imported flag and a statement word. A paste resets
    // the flags to kByUser and the statement word to 0, and copies the memo text into a record of
    // its own.
    DvData copied = Body(kMay3, 800);
    copied.receiptSerial = 41;
    copied.entryFlags = DvData::kImported;
    copied.statementWord = 12345;
    M_TAG* source = Add(copied, u"コピー元");
    ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(source, DataBuffer::kCopied));

    struct Case {
        PackedDate day;
        std::int32_t serial;
    };
    // The serial survives only on the source's own day: pasted on May 3 it keeps 41, pasted on May
    // 1 it gets 0.
    for (const Case c : {Case{kMay3, 41}, Case{kMay1, 0}}) {
        book.SetCurrentDate(c.day);
        // Second argument 1 pastes and 0 undoes; with nullptr the paste makes a new entry on the
        // current date.
        ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 1));
        M_TAG* pasted = book.EditBuffers().LastProducedRecord();
        ASSERT_NE(pasted, nullptr);
        EXPECT_NE(pasted, source);
        EXPECT_EQ(pasted->sortKey, AsSortKey(c.day));
        EXPECT_EQ(BodyOf(pasted).receiptSerial, c.serial);
        EXPECT_EQ(BodyOf(pasted).entryFlags, DvData::kByUser);
        EXPECT_EQ(BodyOf(pasted).statementWord, 0);
        EXPECT_EQ(MemoOf(pasted), u"コピー元");
        EXPECT_NE(BodyOf(pasted).memoId, BodyOf(source).memoId) << "a memo of its own";
    }
    EXPECT_EQ(CountEntries(), 3);
    // Undo takes back only the last paste, so the count goes from 3 to 2, and the copy buffer
    // stays filled.
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0)) << "undo of the last paste";
    EXPECT_EQ(CountEntries(), 2);
    EXPECT_FALSE(book.EditBuffers().CopyBuffer().IsEmpty()) << "the copy stays for more pastes";

    // Onto a selected entry: its content is replaced, its date kept.
    M_TAG* target = Add(Body(kMay1, 5, bank), u"上書きされる");
    // Pasting onto a target replaces its content but keeps its date. Undo then restores its 5,
    // bank and memo.
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(target, 1));
    EXPECT_EQ(target->sortKey, AsSortKey(kMay1));
    EXPECT_EQ(target->value, 800);
    EXPECT_EQ(MemoOf(target), u"コピー元");
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
    EXPECT_EQ(target->value, 5);
    EXPECT_EQ(BodyOf(target).accountId, bank);
    EXPECT_EQ(MemoOf(target), u"上書きされる");
}

// An account node, the target marker and a string record are all refused by the buffer, and with
// nothing copied a paste fails.
TEST_F(EntriesTest, OnlyEventsAndEntriesAreBuffered) {
    EXPECT_FALSE(
        book.EditBuffers().StoreEditBuffer(book.Accounts().Accounts()[0], DataBuffer::kCopied));
    EXPECT_FALSE(book.EditBuffers().StoreEditBuffer(book.GetTargetMarker(), DataBuffer::kCopied));
    EXPECT_FALSE(
        book.EditBuffers().StoreEditBuffer(book.CreateString(u"文字列"), DataBuffer::kCopied));
    EXPECT_FALSE(book.EditBuffers().ApplyEditBuffer(nullptr, 1)) << "nothing copied";
}

TEST_F(EntriesTest, PastedEventKeepsItsLengthAndTime) {
    PackedDate start = PackDate(2024, 5, 10);
    SetTimeOfDay(start, 9, 30);
    M_TAG* plan = book.Calendar().CreateEvent(start, u"旅行", RecordKind::Plan);
    ASSERT_NE(plan, nullptr);
    PackedDate end = PackDate(2024, 5, 12);
    SetTimeOfDay(end, 18, 0);
    // Writes the end date into the event body at bytes 8 to 11, least significant byte first.
    std::uint8_t* body = ReadRecordBody(plan).data();
    for (int i = 0; i < 4; ++i)
        body[8 + i] = static_cast<std::uint8_t>(end >> (8 * i));
    ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(plan, DataBuffer::kCopied));

    // Pasted to June 1, the start keeps its 9:30 time, and the end keeps the two-day span and
    // 18:00, landing on June 3.
    book.SetCurrentDate(PackDate(2024, 6, 1));
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 1));
    M_TAG* pasted = book.EditBuffers().LastProducedRecord();
    ASSERT_NE(pasted, nullptr);
    const std::span<const std::uint8_t> pastedBody(ReadRecordBody(pasted).data(), 64);
    EXPECT_EQ(EventDate(pastedBody), PackDate(2024, 6, 1) | DateTimeCode(start));
    EXPECT_EQ(EventSecondWord(pastedBody), PackDate(2024, 6, 3) | DateTimeCode(end));
    EXPECT_EQ(EventName(pastedBody), u"旅行");
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
    EXPECT_TRUE(pasted->IsFree()) << "undo removes the pasted plan";
}

// A non-transfer item comes back unchanged. The deposit item, of Kind 2, gets an account of its
// own after a Yes, which raises the account count from 3 to 4, and a second call asks nothing.
TEST_F(EntriesTest, TransferItemGetsAnAccount) {
    TNode* food = book.ItemTree().FindById(kFood);
    EXPECT_EQ(book.Ledger().EnsureTransferAccount(food), food) << "not a transfer item";
    TNode* deposit = book.ItemTree().FindById(40002601); // 定期預金
    ASSERT_NE(deposit, nullptr);
    ASSERT_EQ(deposit->Kind(), 2);
    responder.Expect(MessageAnswer::Yes, u"の名称で新しい口座を作成します");
    EXPECT_EQ(book.Ledger().EnsureTransferAccount(deposit), deposit);
    ASSERT_NE(book.Accounts().FindAccountByItem(deposit->id), nullptr);
    EXPECT_EQ(book.Accounts().AccountCount(), 4);
    EXPECT_EQ(book.Ledger().EnsureTransferAccount(deposit), deposit) << "asks once";
}

TEST_F(EntriesTest, TransferAccountUnderANameTheUserTypes) {
    TNode* deposit = book.ItemTree().FindById(40002601); // 定期預金
    ASSERT_NE(deposit, nullptr);
    test::LineInputResponder input;

    // Cancel at the question explains, and nothing is made.
    responder.Expect(MessageAnswer::Cancel, u"口座名を編集したい場合は");
    responder.Expect(MessageAnswer::Ok, u"資金移動として取り扱われます");
    // Cancel leads to two messages and a nullptr result, and no account is made.
    EXPECT_EQ(book.Ledger().EnsureTransferAccount(deposit), nullptr);
    EXPECT_EQ(book.Accounts().AccountCount(), 3);

    // A name an item has is refused and asked again.
    responder.Expect(MessageAnswer::No, u"の名称で新しい口座を作成します");
    input.ExpectAnswer(u"食料品", u"新しい口座名");
    responder.Expect(MessageAnswer::Ok, u"指定した口座名は既に存在しているか予約されています");
    input.ExpectAnswer(u"子供の定期", u"新しい口座名");
    // The account is made under a new child of the deposit item, with the typed name and the same
    // Kind, and the account is tied to the child rather than to the deposit item.
    TNode* child = book.Ledger().EnsureTransferAccount(deposit);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Parent(), deposit);
    EXPECT_EQ(child->Text().View(), u"子供の定期");
    EXPECT_EQ(child->Kind(), 2);
    EXPECT_NE(book.Accounts().FindAccountByItem(child->id), nullptr);
    EXPECT_EQ(book.Accounts().FindAccountByItem(deposit->id), nullptr);
}

// The deleted entry and its memo do not reach the file. The kept entry reopens with its value,
// date and memo intact.
TEST_F(EntriesTest, EntriesAndMemosReachTheFile) {
    Add(Body(kMay3, 1200), u"保存されるメモ");
    M_TAG* gone = Add(Body(kMay1, 300), u"消えるメモ");
    book.Ledger().DeleteEntry(gone, false);
    book.Close();

    dzCARGO reopened;
    ASSERT_EQ(reopened.Open(MString(dir.File(u"book.dvb"))), 1);
    ASSERT_TRUE(reopened.LoadBook());
    const std::vector<M_TAG*> entries = reopened.GetRecordArray(kFood);
    ASSERT_EQ(entries.size(), 1u);
    // Index and bodies agree: the item comes from the index, nothing is read.
    ASSERT_NE(reopened.ItemNames().GetEntryItem(entries[0]), nullptr);
    EXPECT_EQ(reopened.ItemNames().GetEntryItem(entries[0])->id, kFood);
    EXPECT_FALSE(entries[0]->IsBodyLoaded());
    EXPECT_EQ(entries[0]->value, 1200);
    EXPECT_EQ(entries[0]->sortKey, AsSortKey(kMay3));
    EXPECT_EQ(reopened.GetString(BodyOf(entries[0]).memoId), u"保存されるメモ");
    reopened.Close();
}

// Entries whose index record and body disagree are counted and told once
// when the book is opened, and left as they are.
TEST_F(EntriesTest, EntriesWhoseBodyDisagreesWithTheIndexAreToldOnceAtOpen) {
    M_TAG* amount = Add(Body(kMay3, 1200));
    M_TAG* item = Add(Body(kMay1, 300));
    Add(Body(kMay1, 500));
    amount->SetValue(1300); // the index alone changes
    // The second entry's index kind changes as well, so two entries disagree with their bodies
    // while the third agrees.
    item->SetKind(kFood + 1);
    book.Close();

    // One message at open carries the count 2.
    responder.Expect(platform::MessageAnswer::Ok, u"明細のうち 2 件で");
    dzCARGO reopened;
    ASSERT_EQ(reopened.Open(MString(dir.File(u"book.dvb"))), 1);
    ASSERT_TRUE(reopened.LoadBook());
    // Pending 0 shows that the queued answer was used, so the message came exactly once.
    EXPECT_EQ(responder.Pending(), 0u);
    const std::vector<M_TAG*> food = reopened.GetRecordArray(kFood);
    ASSERT_EQ(food.size(), 2u);
    // Left as they are: body 1200 and index 1300 both survive the open.
    EXPECT_EQ(BodyOf(food.back()).amount, 1200);
    EXPECT_EQ(food.back()->value, 1300);
    // With the two disagreeing, an entry's item is the one its body names.
    const std::vector<M_TAG*> moved = reopened.GetRecordArray(kFood + 1);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_NE(reopened.ItemNames().GetEntryItem(moved[0]), nullptr);
    EXPECT_EQ(reopened.ItemNames().GetEntryItem(moved[0])->id, kFood);
    reopened.Close();
}

TEST_F(EntriesTest, TagAndMemoTextsOfTheLists) {
    const std::u16string memo25(25, u'あ');
    const std::u16string memo26 = memo25 + u"い";
    // A surrogate pair across the 25th unit is kept whole: the cut comes before it.
    const std::u16string pairAtCut = std::u16string(24, u'あ') + u"\U0002000Bう";
    struct Case {
        const char16_t* tag;
        std::u16string memo;
        std::u16string shortText;
        std::u16string fullText;
    };
    // The short text joins tag and memo with a comma and cuts the memo after 25 units, adding
    // "...". The full text is never cut here. With neither tag nor memo, the short text is a
    // single space and the full text is empty.
    const Case cases[] = {
        {nullptr, u"", u" ", u""},
        {u"食費", u"", u"食費", u"食費"},
        {nullptr, u"牛乳", u"牛乳", u"牛乳"},
        {u"食費", u"牛乳", u"食費,牛乳", u"食費,牛乳"},
        {u"食費", memo25, u"食費," + memo25, u"食費," + memo25},
        {u"食費", memo26, u"食費," + memo25 + u"...", u"食費," + memo26},
        {nullptr, pairAtCut, std::u16string(24, u'あ') + u"...", pairAtCut},
    };
    // The named tag array is rebuilt after the tag is created, before any entry names it.
    M_TAG* tag = book.Shops().CreateShopOrTag(RecordKind::Tag, u"食費");
    ASSERT_NE(tag, nullptr);
    book.Shops().BuildNamedArray(RecordKind::Tag);
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Utf8(c.memo));
        DvData body = Body(kMay3, 100);
        body.tagId = c.tag != nullptr ? tag->id : 0;
        M_TAG* entry = Add(body, c.memo);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(book.Ledger().GetTagMemoShort(entry), c.shortText);
        EXPECT_EQ(book.Ledger().GetTagMemo(entry), c.fullText);
    }
}

TEST_F(EntriesTest, TagMemoOfAMissingTagAndOfAnOverlongMemo) {
    // A tag id naming no tag shows the memo alone.
    DvData body = Body(kMay3, 100);
    body.tagId = 987654;
    M_TAG* entry = Add(body, u"牛乳");
    EXPECT_EQ(book.Ledger().GetTagMemoShort(entry), u"牛乳");
    EXPECT_EQ(book.Ledger().GetTagMemo(entry), u"牛乳");

    // A memo longer than the program writes (a book from elsewhere): the
    // whole text stops at 507 units.
    const std::u16string longMemo(600, u'メ');
    M_TAG* memo = book.CreateString(longMemo);
    ASSERT_NE(memo, nullptr);
    DvData withLongMemo = BodyOf(entry);
    withLongMemo.memoId = memo->id;
    const auto bytes = withLongMemo.ToBytes();
    // The memoId is written into the raw body, because adding the memo through the ledger would
    // cut it at 50 units.
    std::copy(bytes.begin(), bytes.end(), ReadRecordBody(entry).data());
    EXPECT_EQ(book.Ledger().GetTagMemo(entry), longMemo.substr(0, 507));
    // The short text still cuts at 25 units, whatever the memo's length.
    EXPECT_EQ(book.Ledger().GetTagMemoShort(entry), longMemo.substr(0, 25) + u"...");
}

TEST_F(EntriesTest, UsualGoodsListHoldsTheUsualGoodsRecords) {
    // Builds a usual-goods record by hand: a detached node with a body carrying the usual-goods
    // flag, sort key and kind both set to RecordKind::UsualGoods, and the amount as value, then
    // added to the book.
    auto usualGoods = [&](std::int32_t amount) {
        auto node = TagList::MakeDetached();
        DvData data = Body(kMay3, amount);
        data.entryFlags = DvData::kUsualGoods;
        const auto bytes = data.ToBytes();
        node->AttachBody({bytes.begin(), bytes.end()});
        node->SetSortKey(RecordKind::UsualGoods);
        node->SetKind(RecordKind::UsualGoods);
        node->SetValue(amount);
        return book.AddRecord(std::move(node));
    };
    M_TAG* milk = usualGoods(180);
    M_TAG* bread = usualGoods(250);
    M_TAG* dropped = usualGoods(999);
    Add(Body(kMay3, 1200)); // an entry is no usual goods
    book.DeleteRecord(dropped);

    ListTbl& list = book.Shops().UsualGoodsList();
    list.Add(nullptr); // what was there before goes
    // The count is 2 because the deleted record and the plain entry are left out. The list is read
    // from index 1 and sums to 180 + 250 = 430, and a second build gives 2 again rather than
    // adding to the list.
    EXPECT_EQ(book.Shops().BuildUsualGoodsList(), 2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1), milk);
    EXPECT_EQ(list.Get(2), bread);
    EXPECT_EQ(list.ExpenseSum(), 430);
    EXPECT_EQ(book.Shops().BuildUsualGoodsList(), 2);
}

} // namespace
} // namespace zl
