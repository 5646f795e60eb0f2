/*
 * Checks the BookChange notices a book sends to its listeners: the record ids an operation added,
 * changed or removed, the first and last sort keys it touched, and its settings, items and
 * everything flags. The fixture publishes what creating the book did before its listener is added,
 * so each test sees only its own notices. Queries, saves and reading bodies must send nothing, and
 * a ChangeScope gathers an operation into one notice. Listeners may leave while being told and
 * hear BookGone when the book is destroyed. A random run compares account balances from the kept
 * month sums with a walk over every entry.
 */
#include "lib/ByteOrder.h"
#include "store/book/DataBuffer.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;  // 食料品, an expense item
constexpr std::int32_t kBread = 40001202; // 米・パン
constexpr PackedDate kMay1 = PackDate(2024, 5, 1);
constexpr PackedDate kMay3 = PackDate(2024, 5, 3);
constexpr PackedDate kMay20 = PackDate(2024, 5, 20);

struct RecordingListener : BookListener {
    std::vector<BookChange> notices;
    void BookChanged(const BookChange& change) override { notices.push_back(change); }
    // Returns a default BookChange unless exactly one notice came, so a test that got two fails on
    // its field checks.
    BookChange Only() const { return notices.size() == 1 ? notices[0] : BookChange{}; }
};

using Ids = std::vector<std::int32_t>;

class ChangeNoticeTest : public test::NewBookTest {
protected:
    RecordingListener listener;

    // The order matters: the date and the target marker are made first and published while no
    // listener is added, so creation leaves nothing in notices.
    void SetUp() override {
        NewBookTest::SetUp();
        book.SetCurrentDate(kMay1);
        book.GetTargetMarker(); // made on first use
        book.PublishChanges();  // what the creation did is not part of the tests
        book.AddListener(&listener);
    }
    // The listener is removed before the base fixture tears the book down; tests that remove it
    // early add it back for this.
    void TearDown() override {
        book.RemoveListener(&listener);
        NewBookTest::TearDown();
    }

    // A kFood entry made by the user, with the date, amount and account given; the tests vary only
    // these three.
    DvData Body(PackedDate date, std::int32_t amount, M_TAG* account) {
        DvData body;
        body.date = date;
        body.itemId = kFood;
        body.accountId = account->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        return body;
    }
    // Reads the memo id from the entry's stored 64-byte body, where the entry refers to its memo
    // record.
    static std::int32_t MemoIdOf(M_TAG* entry) {
        return DvData::FromBytes(
                   std::span<const std::uint8_t, 64>(ReadRecordBody(entry).data(), 64))
            .memoId;
    }
};

TEST_F(ChangeNoticeTest, AddTellsTheEntryAndItsMemoOnce) {
    M_TAG* entry = book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"牛乳", true);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(listener.notices.size(), 1u);
    const BookChange change = listener.Only();
    // The notice lists ids in ascending order, so the expected pair is sorted before comparing.
    Ids added{entry->id, MemoIdOf(entry)};
    std::sort(added.begin(), added.end());
    EXPECT_EQ(change.added, added);
    EXPECT_TRUE(change.changed.empty());
    EXPECT_TRUE(change.removed.empty());
    // Both keys are 3 May's, so TouchesKey holds for that day and not for 20 May.
    EXPECT_EQ(change.firstKey, AsSortKey(kMay3));
    EXPECT_EQ(change.lastKey, AsSortKey(kMay3));
    EXPECT_FALSE(change.everything);
    EXPECT_FALSE(change.settingsChanged);
    EXPECT_TRUE(change.TouchesKey(AsSortKey(kMay3)));
    EXPECT_FALSE(change.TouchesKey(AsSortKey(kMay20)));
}

TEST_F(ChangeNoticeTest, UpdateTellsTheChangedEntryAndBothDates) {
    M_TAG* entry = book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"", true);
    listener.notices.clear();

    // An amount change alone reports the entry under changed, with nothing added or removed.
    ASSERT_NE(book.Ledger().UpdateEntry(entry, Body(kMay3, 500, cash)), nullptr);
    BookChange change = listener.Only();
    EXPECT_EQ(change.changed, Ids{entry->id});
    EXPECT_TRUE(change.added.empty() && change.removed.empty());
    EXPECT_EQ(change.firstKey, AsSortKey(kMay3));

    listener.notices.clear();
    ASSERT_NE(book.Ledger().UpdateEntry(entry, Body(kMay20, 500, cash)), nullptr);
    change = listener.Only();
    EXPECT_EQ(change.changed, Ids{entry->id});
    EXPECT_EQ(change.firstKey, AsSortKey(kMay3)) << "the day it left";
    EXPECT_EQ(change.lastKey, AsSortKey(kMay20)) << "the day it went to";
}

TEST_F(ChangeNoticeTest, DeleteAndUndoTellRemovedThenAdded) {
    M_TAG* entry = book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"牛乳", true);
    Ids gone{entry->id, MemoIdOf(entry)};
    std::sort(gone.begin(), gone.end());
    // Storing the entry in the edit buffer before deleting it is what lets ApplyEditBuffer bring
    // it back below.
    ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(entry, DataBuffer::kDeleted));
    listener.notices.clear();

    ASSERT_TRUE(book.Ledger().DeleteEntry(entry, false));
    BookChange change = listener.Only();
    // The memo goes with the entry, so both ids are reported as removed.
    EXPECT_EQ(change.removed, gone);
    EXPECT_TRUE(change.added.empty() && change.changed.empty());
    EXPECT_EQ(change.firstKey, AsSortKey(kMay3));

    listener.notices.clear();
    ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
    change = listener.Only();
    // The restored record is looked up through LastProducedRecord rather than the old pointer, and
    // its id must be among the two added.
    M_TAG* restored = book.EditBuffers().LastProducedRecord();
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(change.added.size(), 2u) << "the entry and its memo";
    EXPECT_NE(std::find(change.added.begin(), change.added.end(), restored->id),
              change.added.end());
    EXPECT_TRUE(change.removed.empty());
    EXPECT_EQ(change.lastKey, AsSortKey(kMay3));
}

TEST_F(ChangeNoticeTest, CardPurchaseAndItsPaymentComeInOneNotice) {
    M_TAG* entry = book.Ledger().AddEntry(nullptr, Body(kMay3, 3000, card), u"", true);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(listener.notices.size(), 1u) << "the payment is part of the same operation";
    EXPECT_GE(listener.Only().added.size(), 2u) << "the purchase and the card's payment";
}

TEST_F(ChangeNoticeTest, QueriesTellNothing) {
    book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"牛乳", true);
    // The save comes first and the notices are cleared, so anything published later would come
    // from the queries below.
    book.SaveBook(false);
    listener.notices.clear();

    book.Totals().SumMonthlyTotals(PackDate(2024, 1, 1), PackDate(2024, 12, 31), true);
    book.Totals().GetAccountBalance(cash->value, kMay20);
    book.Calendar().DayInfoOf(kMay3);
    book.GetString(1);
    book.Calendar().FindEvent(kMay3, RecordKind::Plan);
    // PublishChanges sends whatever is pending, so an empty list shows that none of the queries
    // marked anything.
    book.PublishChanges();
    EXPECT_TRUE(listener.notices.empty());
}

TEST_F(ChangeNoticeTest, SettingsAndItemsAreToldApart) {
    book.GetViewSettings().startPage = 41;
    // A view setting saved alone is reported as a settings change and not an item change; a new
    // provisional item is the reverse.
    book.SaveViewSettings(true);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_TRUE(listener.notices[0].settingsChanged);
    EXPECT_FALSE(listener.notices[0].itemsChanged);

    listener.notices.clear();
    TNode* item = book.ItemNames().CreateProvisionalItem(u"新しい品名", 0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_TRUE(listener.notices[0].itemsChanged);
    EXPECT_FALSE(listener.notices[0].settingsChanged);
}

// The item states a save writes mirror the tree, whose changes were told
// when they were made: the save tells nothing, and what an operation
// changed before its save is still told at its end.
TEST_F(ChangeNoticeTest, ASaveTellsNothingOfWhatItWritesForItself) {
    for (const bool aside : {true, false}) {
        book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"", true);
        listener.notices.clear();
        // Both ways of saving are tried, and each is settled with SettleLastSave before checking
        // that nothing was told.
        ASSERT_TRUE(aside ? book.SaveBookAside() : book.SaveBook(false));
        ASSERT_TRUE(book.SettleLastSave());
        EXPECT_TRUE(listener.notices.empty()) << (aside ? "aside" : "in place");
    }
    M_TAG* entry = nullptr;
    {
        // Within the scope the add and the save form one operation, whose single notice comes when
        // the scope ends.
        const dzCARGO::ChangeScope operation(book);
        DvData bread = Body(kMay20, 120, cash);
        bread.itemId = kBread; // its first use changes the item states again
        entry = book.Ledger().AddEntry(nullptr, bread, u"", true);
        ASSERT_TRUE(book.SaveBook(false));
    }
    ASSERT_EQ(listener.notices.size(), 1u);
    // The save's own writes show nowhere: only the new entry is added and nothing is changed,
    // while the first use of kBread still sets itemsChanged.
    EXPECT_EQ(listener.notices[0].added, Ids{entry->id});
    EXPECT_TRUE(listener.notices[0].changed.empty());
    EXPECT_TRUE(listener.notices[0].itemsChanged) << "the item's first use";

    book.RemoveListener(&listener);
    dzCARGO reopened;
    SaveAndReopen(reopened);
    // The usage written by the save reaches the file, so the reopened kBread has a nonzero usage.
    EXPECT_NE(reopened.ItemTree().FindById(kBread)->usage, 0u) << "the item states were saved";
    reopened.Close();
    book.AddListener(&listener); // TearDown removes it again
}

TEST_F(ChangeNoticeTest, ListenerMayLeaveWhileTold) {
    struct Leaving : BookListener {
        dzCARGO* book = nullptr;
        int told = 0;
        void BookChanged(const BookChange&) override {
            ++told;
            // Removing itself from inside BookChanged must not disturb the call to the other
            // listener or the next notice.
            book->RemoveListener(this);
        }
    } leaving;
    leaving.book = &book;
    book.AddListener(&leaving);
    book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"", true);
    book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"", true);
    // The leaving listener hears only the first add; the recording one hears both.
    EXPECT_EQ(leaving.told, 1);
    EXPECT_EQ(listener.notices.size(), 2u);
}

TEST(ChangeNotice, ListenersAreToldWhenTheBookGoes) {
    struct Holder : BookListener {
        dzCARGO* book = nullptr;
        void BookChanged(const BookChange&) override {}
        void BookGone() override { book = nullptr; }
    } holder;
    auto book = std::make_unique<dzCARGO>();
    holder.book = book.get();
    book->AddListener(&holder);
    // Destroying the book calls BookGone on the listener still added, which here clears the
    // pointer.
    book.reset();
    EXPECT_EQ(holder.book, nullptr);
}

TEST_F(ChangeNoticeTest, ReopenTellsEverything) {
    book.Ledger().AddEntry(nullptr, Body(kMay3, 480, cash), u"", true);
    ASSERT_TRUE(book.SaveBook(false));
    book.RemoveListener(&listener);
    book.Close();

    dzCARGO reopened;
    RecordingListener again;
    reopened.AddListener(&again);
    // The listener is added before Open and LoadBook, and the last notice of the load has
    // everything set.
    ASSERT_EQ(reopened.Open(MString(dir.File(u"book.dvb"))), 1);
    ASSERT_TRUE(reopened.LoadBook());
    ASSERT_FALSE(again.notices.empty());
    EXPECT_TRUE(again.notices.back().everything);
    again.notices.clear();
    // Summing reads the bodies of the opened book, and publishing afterwards must still send
    // nothing.
    reopened.Totals().SumMonthlyTotals(PackDate(2024, 1, 1), PackDate(2024, 12, 31), true);
    reopened.PublishChanges();
    EXPECT_TRUE(again.notices.empty()) << "reading bodies of the opened book changes nothing";
    reopened.RemoveListener(&again);
    reopened.Close();
    book.AddListener(&listener); // TearDown removes it again
}

} // namespace
} // namespace zl

namespace zl {
namespace {

// Balances from the kept month sums against a walk over every entry, through
// adds, moves between months and accounts, and deletes.
TEST_F(ChangeNoticeTest, BalancesFollowEveryEditThroughTheMonthSums) {
    // A fixed seed makes each run take the same 300 steps.
    std::mt19937 random(7);
    std::vector<M_TAG*> entries;
    M_TAG* accounts[] = {cash, bank, card};
    auto randomBody = [&] {
        // Days stop at 28, so every month of 2023 and 2024 holds any date drawn.
        const PackedDate date =
            PackDate(2023 + int(random() % 2), 1 + int(random() % 12), 1 + int(random() % 28));
        return Body(date, 1 + int(random() % 5000), accounts[random() % 3]);
    };
    // The expected balance: a sum from the first record after the target marker up to the sort key
    // of before, that key not included.
    auto walkedBalance = [&](M_TAG* account, PackedDate before) {
        double sum = 0;
        for (M_TAG* n = book.Records().FirstAtOrAfter(RecordKind::TargetMarker + 1);
             n != nullptr && n->sortKey < AsSortKey(before); n = n->next) {
            // Free records, records outside the ledger kinds and day-0 records such as budgets are
            // skipped.
            if (n->IsFree() || !IsLedgerKind(n->kind) ||
                DateDay(static_cast<PackedDate>(n->sortKey)) == 0)
                continue;
            const DvData body =
                DvData::FromBytes(std::span<const std::uint8_t, 64>(ReadRecordBody(n).data(), 64));
            // An entry on this account adds its value when flagged kTagIncome and takes it off
            // otherwise. A record whose kind equals the account's value adds its value as well.
            if (body.accountId == account->id)
                sum += (n->flags2 & kTagIncome) != 0 ? n->value : -double(n->value);
            if (n->kind == account->value)
                sum += n->value;
        }
        return sum;
    };
    for (int step = 0; step < 300; ++step) {
        // Draws 0 and 1 add, 2 updates, 3 deletes and 4 moves an entry's account; an empty list
        // makes every draw add.
        const unsigned what = random() % 5;
        if (what == 4 && !entries.empty()) {
            // Every entry marked changed, one of them moved to another account
            // in its body alone, as a batch that rewrites bodies does.
            M_TAG* moved = entries[random() % entries.size()];
            // The account id is written into the body alone, and every entry is then marked dirty,
            // so the balances must follow the bodies.
            PutI32(ReadRecordBody(moved).data() + DvData::kAccountAt, accounts[random() % 3]->id);
            for (M_TAG* entry : entries)
                entry->MarkDirty();
        } else if (what < 2 || entries.empty()) {
            if (M_TAG* added = book.Ledger().AddEntry(nullptr, randomBody(), u"", true))
                entries.push_back(added);
        } else if (what == 2) {
            // A reference to the slot, so an update that returns a different record replaces the
            // old pointer in the list.
            M_TAG*& entry = entries[random() % entries.size()];
            if (M_TAG* updated = book.Ledger().UpdateEntry(entry, randomBody()))
                entry = updated;
        } else {
            const std::size_t at = random() % entries.size();
            // The entry leaves the list only when the delete succeeded.
            if (book.Ledger().DeleteEntry(entries[at], false))
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // Every tenth step, step 0 included, checks all three accounts at a random date.
        if (step % 10 != 0)
            continue;
        const PackedDate before =
            PackDate(2023 + int(random() % 2), 1 + int(random() % 12), 1 + int(random() % 28));
        for (M_TAG* account : accounts)
            ASSERT_DOUBLE_EQ(book.Totals().GetAccountBalance(account->value, before),
                             walkedBalance(account, before))
                << "step " << step;
    }
}

} // namespace
} // namespace zl
