/*
 * Tests TagList, the doubly linked list of record slots behind BookRecords, together with the
 * index that stores it. Random edits are compared step by step with ReferenceList, and the changes
 * the list reports are compared with ChangeModel. Other tests check the exact bytes of the stored
 * index, chunked and part-by-part reads, refusal of damaged indexes, failed writes, and fatal
 * stops on short reads. Records enter through AddNew, which sets key, kind and body before
 * AddRecord places them. A save is WriteDirtyBodies followed by WriteIndex, and a reopen needs
 * SetLayout with the slot count before LoadRecords.
 */
#include "lib/ByteOrder.h"
#include "lib/PackedDate.h"
#include "platform/Clock.h"
#include "store/records/BodyAccess.h"
#include "store/records/FatalStop.h"
#include "tests/store/BookFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zl {
namespace {
using test::BodyOf;
using test::BookFile;
using test::kBase;
using test::kRecordSize;

// The anchor's key sorts it first among records in use. Once it exists it becomes the search
// start, and FindById returns null for it.
constexpr std::int32_t kAnchorKey = INT32_MIN + 4;

// Head() is a sentinel and is skipped. The walk follows next pointers and so lists free slots as
// well as records in use.
std::vector<std::int32_t> ListIds(TagList& list) {
    std::vector<std::int32_t> ids;
    for (M_TAG* n = list.Head()->next; n != nullptr; n = n->next)
        ids.push_back(n->id);
    return ids;
}

// Returns whatever AddRecord returns; tests use it as the placed node.
M_TAG* AddNew(BookRecords& book, std::int32_t key, std::int32_t kind) {
    M_TAG* node = book.NewRecord();
    node->SetSortKey(key);
    node->SetKind(kind);
    node->SetBody(BodyOf(kind));
    return book.AddRecord(node);
}

// The list as a plain sequence: free slots (most recent first), then the
// records in use.
struct ReferenceList {
    // The most recently freed slot is at the front, matching the order the real list keeps free
    // slots ahead of records in use.
    std::vector<std::int32_t> freeSlots;
    std::vector<std::pair<std::int32_t, std::int32_t>> inUse; // id, key
    std::int32_t slots = 0;

    // Reuses the front free slot if there is one, otherwise hands out the next new slot number.
    // With freeSlots {5, 2} it returns 5 and leaves {2}.
    std::int32_t Take() {
        if (freeSlots.empty())
            return slots++;
        const std::int32_t id = freeSlots.front();
        freeSlots.erase(freeSlots.begin());
        return id;
    }
    // Goes after every entry with an equal key. With keys {anchor, 130, 130, 5000}, a new 130
    // lands just before 5000.
    void InsertAfterEquals(std::int32_t id, std::int32_t key) {
        auto at = std::find_if(inUse.begin(), inUse.end(), [&](auto& e) { return e.second > key; });
        inUse.insert(at, {id, key});
    }
    // Goes ahead of the first entry with an equal key, as ResortRecordFirst does.
    void InsertBeforeEquals(std::int32_t id, std::int32_t key) {
        auto at =
            std::find_if(inUse.begin(), inUse.end(), [&](auto& e) { return e.second >= key; });
        inUse.insert(at, {id, key});
    }
    std::int32_t Remove(std::size_t pos) {
        const std::int32_t id = inUse[pos].first;
        inUse.erase(inUse.begin() + static_cast<std::ptrdiff_t>(pos));
        return id;
    }
    // Free slots first, then records in use: the same order ListIds produces.
    std::vector<std::int32_t> Ids() const {
        std::vector<std::int32_t> ids = freeSlots;
        for (auto& e : inUse)
            ids.push_back(e.first);
        return ids;
    }
};

// What the slots held when the changes were last taken: whether each was in
// use, under which serial and key. The changes taken since must name every
// slot that came into or went out of use (a new serial both), and call
// changed only slots in use both times under the same serial, among them
// every one whose key moved.
struct ChangeModel {
    struct Slot {
        bool inUse = false;
        std::uint32_t serial = 0;
        std::int32_t key = 0;
    };
    // The snapshot taken at the previous Check. Slots past its end count as never in use.
    std::vector<Slot> was;

    static std::vector<Slot> Snapshot(TagList& list) {
        std::vector<Slot> slots(static_cast<std::size_t>(list.SlotCount()));
        for (std::int32_t id = 0; id < list.SlotCount(); ++id) {
            M_TAG* node = list.SlotNode(id);
            // A slot counts as in use only if it is linked and not free. The serial comes from
            // RefOf, so a slot freed and reused shows a new serial.
            slots[static_cast<std::size_t>(id)] = {node->IsLinked() && !node->IsFree(),
                                                   list.RefOf(node).serial, node->sortKey};
        }
        return slots;
    }
    void Check(TagList& list, int step) {
        // TakeChanges empties what the list has collected, so each Check sees only the changes
        // since the one before. Its id vectors must be sorted, since they are searched with
        // binary_search.
        const RecordChanges taken = list.TakeChanges();
        const std::vector<Slot> now = Snapshot(list);
        auto has = [](const std::vector<std::int32_t>& ids, std::size_t id) {
            return std::binary_search(ids.begin(), ids.end(), static_cast<std::int32_t>(id));
        };
        for (std::size_t id = 0; id < now.size(); ++id) {
            const Slot before = id < was.size() ? was[id] : Slot{};
            // For example, if slot 4 was freed and reused since the last Check, its serial
            // differs: it must then be listed as both added and removed, and never as changed.
            const bool same = before.inUse && now[id].inUse && before.serial == now[id].serial;
            EXPECT_EQ(has(taken.change.added, id), now[id].inUse && !same) << step << " " << id;
            EXPECT_EQ(has(taken.change.removed, id), before.inUse && !same) << step << " " << id;
            const bool changed = has(taken.change.changed, id);
            EXPECT_TRUE(!changed || same) << step << " " << id;
            // A slot whose key moved while keeping its serial must be listed as changed.
            EXPECT_TRUE(changed || !same || before.key == now[id].key) << step << " " << id;
        }
        was = now;
    }
};

TEST(TagList, RandomEditsMatchReferenceAndSurviveReopen) {
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    BookFile bf;
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    TagList& list = book.Records();
    ReferenceList ref;
    AddNew(book, kAnchorKey, 4);
    ref.inUse.push_back({ref.Take(), kAnchorKey});

    ChangeModel changes;
    changes.Check(list, -1);
    // A fixed seed makes every run take the same 4000 steps, so a failing step number can be
    // reproduced.
    std::mt19937 rng(20240501);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // Key 130 appears twice to make equal keys common, so the ordering of equals is tested. The
    // two low keys still sort after the anchor key.
    const std::int32_t keys[] = {INT32_MIN + 40, INT32_MIN + 41, 72, 130, 130, 5000, 5001, 5002};
    for (int step = 0; step < 4000; ++step) {
        // Ops 0 to 2 add a record, 3 adds a detached node, 4 resorts under a new key, 5 resorts
        // first among equals, 6 places before another record, and 7 to 9 free a record.
        const std::size_t op = pick(10);
        const std::int32_t key = keys[pick(std::size(keys))];
        const std::size_t n = ref.inUse.size();
        // Position 0 is the anchor; it stays.
        const std::size_t pos = n > 1 ? 1 + pick(n - 1) : 0;
        M_TAG* node = pos ? list.SlotNode(ref.inUse[pos].first) : nullptr;
        if (op < 3 || pos == 0) {
            M_TAG* added = AddNew(book, key, 30);
            ref.InsertAfterEquals(ref.Take(), key);
            ASSERT_EQ(added->id,
                      ref.inUse[std::find_if(ref.inUse.begin(), ref.inUse.end(),
                                             [&](auto& e) { return e.first == added->id; }) -
                                ref.inUse.begin()]
                          .first);
        } else if (op == 3) {
            // A detached node gets a brand-new slot number rather than a freed one, hence
            // ref.slots++ instead of Take. It keeps kind 0 with a body of kind 31, which the
            // reopen check allows for.
            auto detached = TagList::MakeDetached();
            detached->SetSortKey(key);
            detached->SetBody(BodyOf(31));
            book.AddRecord(std::move(detached));
            ref.InsertAfterEquals(ref.slots++, key);
        } else if (op == 4) {
            node->SetSortKey(key);
            book.ResortRecord(node);
            ref.InsertAfterEquals(ref.Remove(pos), key);
        } else if (op == 5) {
            book.ResortRecordFirst(node);
            const std::int32_t k = ref.inUse[pos].second;
            ref.InsertBeforeEquals(ref.Remove(pos), k);
        } else if (op == 6) {
            const std::size_t other = 1 + pick(n - 1);
            const bool equal = ref.inUse[other].second == ref.inUse[pos].second && other != pos;
            // Succeeds only when the two keys are equal and the nodes differ; otherwise the list
            // must stay as it is. Example: with pos = 2 and other = 5, removing pos moves the
            // target to index 4, hence the other - 1.
            EXPECT_EQ(book.PlaceRecordBefore(node, list.SlotNode(ref.inUse[other].first)), equal);
            if (equal) {
                const auto moved = ref.inUse[pos];
                ref.Remove(pos);
                auto at = std::find_if(ref.inUse.begin(), ref.inUse.end(), [&](auto& e) {
                    return e.first == ref.inUse[other > pos ? other - 1 : other].first;
                });
                ref.inUse.insert(at, moved);
            }
        } else {
            const TagRef held = list.RefOf(node);
            // After the free, a reference taken earlier must no longer resolve. The slot then goes
            // to the front of the free slots.
            list.FreeNode(node);
            EXPECT_EQ(list.Resolve(held), nullptr);
            ref.freeSlots.insert(ref.freeSlots.begin(), ref.Remove(pos));
        }
        ASSERT_EQ(ListIds(list), ref.Ids()) << "step " << step;
        ASSERT_EQ(list.FreeCount(), static_cast<std::int32_t>(ref.freeSlots.size()));
        ASSERT_EQ(list.SlotCount(), ref.slots);
        // However the list is edited, the search start stays the anchor of kind 4.
        ASSERT_EQ(list.SearchStart()->kind, 4);
        // Checking only every seventh step lets several edits pile up on one slot between takes.
        if (step % 7 == 0)
            changes.Check(list, step);
    }
    for (const auto& [id, key] : ref.inUse)
        EXPECT_EQ(list.FindById(id), id == ref.inUse[0].first ? nullptr : list.SlotNode(id));
    for (std::int32_t id : ref.freeSlots)
        EXPECT_EQ(list.FindById(id), nullptr);

    ASSERT_TRUE(list.WriteDirtyBodies());
    ASSERT_TRUE(list.WriteIndex());
    BookRecords reopened;
    // The reopened list needs the slot count before LoadRecords can read the index.
    reopened.Records().SetLayout(kBase, list.SlotCount(), kRecordSize);
    ASSERT_TRUE(reopened.LoadRecords(bf.file));
    EXPECT_EQ(ListIds(reopened.Records()), ref.Ids());
    for (const auto& [id, key] : ref.inUse)
        EXPECT_FALSE(reopened.Records().SlotNode(id)->IsBodyLoaded());
    for (const auto& [id, key] : ref.inUse) {
        M_TAG* n = reopened.Records().SlotNode(id);
        EXPECT_EQ(n->sortKey, key);
        // Each body starts with its kind. Detached nodes kept kind 0 but were given a body of kind
        // 31.
        EXPECT_EQ(GetI32(ReadRecordBody(n).data()), n->kind == 0 ? 31 : n->kind) << id;
    }
    // The next new record reuses the most recently freed slot.
    if (!ref.freeSlots.empty()) {
        EXPECT_EQ(reopened.NewRecord()->id, ref.freeSlots.front());
    }
}

// A large job that says it changes the book as a whole is told as a whole;
// the changes after it are told one by one again.
TEST(TagList, AJobOfManyRecordsIsToldAsAWholeChange) {
    BookFile bf;
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    TagList& list = book.Records();
    M_TAG* before = AddNew(book, 5000, 41);
    // Clears the changes and touched nodes left over from the first add, so only the job's own
    // changes are taken next.
    list.TakeChanges();
    bool rebuilt = false;
    list.TakeTouchedNodes(rebuilt);

    // This change is made before NoteEverythingChanged, so it is absorbed into the whole change
    // and not reported by itself.
    before->SetKind(42); // touched before the job: taken with it
    list.NoteEverythingChanged();
    list.ReserveForAdding(3);
    for (int i = 0; i < 3; ++i)
        AddNew(book, 5001, 41);
    const RecordChanges whole = list.TakeChanges();
    EXPECT_TRUE(whole.change.everything);
    // Within a whole change, no nodes are returned one by one; instead the rebuilt flag is set.
    EXPECT_TRUE(list.TakeTouchedNodes(rebuilt).empty());
    EXPECT_TRUE(rebuilt);

    before->SetKind(43);
    M_TAG* after = AddNew(book, 5002, 41);
    const RecordChanges one = list.TakeChanges();
    EXPECT_FALSE(one.change.everything);
    // After the whole change has been taken, reporting goes back to single records: one changed,
    // one added, both touched.
    EXPECT_EQ(one.change.changed, std::vector<std::int32_t>{before->id});
    EXPECT_EQ(one.change.added, std::vector<std::int32_t>{after->id});
    const std::vector<M_TAG*> touched = list.TakeTouchedNodes(rebuilt);
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(touched.size(), 2u);
    EXPECT_EQ(ListIds(list).size(), 5u);
}

// After random edits and a save, the file holds exactly what a whole rewrite
// of the same records writes; a save after changing only fields writes only
// the changed records.
TEST(TagList, SaveAfterRandomEditsEqualsAWholeRewrite) {
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    test::TempDir dir;
    // Two files take turns: each round saves into one and checks it against a whole rewrite in the
    // other.
    const std::u16string paths[2] = {dir.File(u"a.dvb"), dir.File(u"b.dvb")};
    MFILE files[2];
    // The book starts as kBase zero bytes, the space ahead of the record bodies.
    ASSERT_TRUE(test::WriteFileBytes(paths[0], std::string(kBase, '\0')));
    ASSERT_TRUE(files[0].Open(MString(paths[0]), MFILE::kReadWrite | MFILE::kShareDenyNone));
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(files[0], kBase, kRecordSize));
    TagList& list = book.Records();
    AddNew(book, kAnchorKey, 4);
    std::mt19937 rng(20241215);
    auto pick = [&](std::int32_t n) {
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(rng);
    };
    const std::int32_t keys[] = {72, 130, 5000, 5001, 5002, 6000};
    for (int i = 0; i < 300; ++i)
        AddNew(book, keys[pick(6)], 40'000'000 + pick(5));
    auto save = [&](MFILE& file, std::vector<ByteRange>* written) {
        return list.WriteDirtyBodies() && list.WriteIndex(&file, written);
    };
    ASSERT_TRUE(save(files[0], nullptr));

    int current = 0;
    for (int round = 0; round < 60; ++round) {
        // Every third round moves records; the others change fields and bodies only.
        const bool moves = round % 3 == 2;
        // Rounds divisible by 3 make exactly one edit; that is what lets the check after the save
        // bound the number of written ranges.
        const int edits = round % 3 == 0 ? 1 : 1 + pick(20);
        for (int e = 0; e < edits; ++e) {
            // Picks from slot 1 on, so the anchor in slot 0 is never edited or freed.
            M_TAG* node = list.SlotNode(1 + pick(list.SlotCount() - 1));
            const bool inUse = node != nullptr && node->IsLinked() && !node->IsFree();
            if (moves) {
                // A picked slot that is not in use is never resorted or freed; the round adds a
                // record instead.
                if (pick(2) == 0 || !inUse) {
                    AddNew(book, keys[pick(6)], 40'000'000 + pick(5));
                } else if (pick(2) == 0) {
                    node->SetSortKey(keys[pick(6)]);
                    book.ResortRecord(node);
                } else {
                    list.FreeNode(node);
                }
                continue;
            }
            if (!inUse)
                continue;
            switch (pick(6)) {
            case 0:
                node->SetValue(pick(100000));
                break;
            case 1:
                node->SetKey3(pick(3) - 1);
                break;
            case 2:
                node->SetFlag(kTagEstimate, pick(2) == 0);
                break;
            case 3:
                node->SetFlag2(kTagIncome, pick(2) == 0);
                break;
            case 4:
                node->SetKind(40'000'000 + pick(5));
                break;
            default:
                node->SetBody(BodyOf(node->kind, static_cast<std::uint8_t>(pick(256))));
                // The body alone does not mark the record; MarkDirty makes WriteDirtyBodies write
                // it.
                node->MarkDirty();
                break;
            }
        }
        std::vector<ByteRange> written;
        ASSERT_TRUE(save(files[current], &written));
        const std::string saved = test::ReadFileBytes(paths[current]);
        // One field or body edit rewrites at most the index head and that one record.
        if (edits == 1 && !moves) { // the index head and at most one record
            EXPECT_LE(written.size(), 2u) << "round " << round;
        }

        // The same records written whole over a copy of the file.
        const int other = 1 - current;
        // The other file is reopened on a copy of the saved bytes, and then the whole index is
        // written over it. Matching bytes show that the incremental save wrote exactly what a
        // whole rewrite writes.
        files[other].Close(true);
        ASSERT_TRUE(test::WriteFileBytes(paths[other], saved));
        ASSERT_TRUE(
            files[other].Open(MString(paths[other]), MFILE::kReadWrite | MFILE::kShareDenyNone));
        ASSERT_TRUE(list.WriteIndex(&files[other]));
        ASSERT_EQ(test::ReadFileBytes(paths[other]), saved) << "round " << round;
        current = other;
    }
}

TEST(TagList, IndexBytesAndRoundTrip) {
    BookFile bf;
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    M_TAG* anchor = AddNew(book, kAnchorKey, 4);
    M_TAG* entry = AddNew(book, 0x0FD09800, 40000001);
    entry->SetValue(-1500);
    entry->SetKey3(2);
    entry->SetFlag(kTagSearchHit | kTagEstimate, true);
    entry->SetFlags2(kTagIncome);
    book.Records().FreeNode(anchor);
    ASSERT_TRUE(book.Records().WriteDirtyBodies());
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1, 10, 30));
    ASSERT_TRUE(book.Records().WriteIndex());

    const std::string bytes = bf.Bytes();
    // Two 64-byte bodies, a 20-byte index head, then 24 bytes for each slot.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kBase + 2 * kRecordSize + 20 + 2 * 24));
    auto at = [&](std::size_t off) {
        return reinterpret_cast<const std::uint8_t*>(bytes.data()) + off;
    };
    const std::size_t index = kBase + 2 * kRecordSize;
    // At 10:30 the low part is 100 + 120 + 6 = 226, ORed into the packed date. The words after the
    // key in each entry are XORed with this stamp.
    const std::uint32_t stamp = PackDate(2024, 5, 1) | (100 + 10 * 12 + 30 / 5);
    EXPECT_EQ(GetU32(at(index)), stamp);
    EXPECT_EQ(GetU32(at(index + 4)), 0xFFFFFFFFu);
    // The head holds the slot count 2 and the free count 1.
    EXPECT_EQ(GetU32(at(index + 8)), 2u);
    EXPECT_EQ(GetU32(at(index + 12)), 1u);
    EXPECT_EQ(GetU32(at(index + 16)), 0u);
    // The freed anchor first: key plain, then flags (free, hidden) and the id, kind, value, third
    // key, each XOR the stamp.
    const std::uint8_t* freed = at(index + 20);
    // The freed anchor is stored first, as free slots lead the list. Its stored key is INT32_MIN,
    // not the anchor key.
    EXPECT_EQ(GetI32(freed), INT32_MIN);
    EXPECT_EQ(GetU32(freed + 4) ^ stamp, 0x06u);
    EXPECT_EQ(GetU32(freed + 8) ^ stamp, 0u);
    EXPECT_EQ(GetU32(freed + 12) ^ stamp, 0u);
    const std::uint8_t* rec = at(index + 44);
    EXPECT_EQ(GetI32(rec), 0x0FD09800);
    EXPECT_EQ(GetU32(rec + 4) ^ stamp, 0x00000188u);
    EXPECT_EQ(GetU32(rec + 8) ^ stamp, 1u);
    EXPECT_EQ(GetI32(rec + 12) ^ static_cast<std::int32_t>(stamp), 40000001);
    EXPECT_EQ(GetI32(rec + 16) ^ static_cast<std::int32_t>(stamp), -1500);
    EXPECT_EQ(GetI32(rec + 20) ^ static_cast<std::int32_t>(stamp), 2);

    BookRecords reopened;
    reopened.Records().SetLayout(kBase, 2, kRecordSize);
    ASSERT_TRUE(reopened.LoadRecords(bf.file));
    M_TAG* back = reopened.Records().SlotNode(1);
    EXPECT_EQ(back->flags, kTagSearchHit | kTagEstimate);
    EXPECT_EQ(back->flags2, kTagIncome);
    EXPECT_EQ(back->value, -1500);
    // The anchor is free once reopened, so no anchor exists and the search starts at the head.
    EXPECT_EQ(reopened.Records().SearchStart(), reopened.Records().Head());
    ASSERT_TRUE(reopened.Records().WriteIndex());
    // With the clock still fixed, rewriting the reopened list gives the same bytes, stamp
    // included.
    EXPECT_EQ(bf.Bytes(), bytes);
}

TEST(TagList, IndexWrittenInChunks) {
    BookFile bf;
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    for (int i = 0; i < 5000; ++i)
        AddNew(book, 1000 + i % 7, 30)->SetFlag(kTagDirty, false);
    // Writes: the 20-byte head, 4,267 records, then the rest.
    platform::SetWriteFaultPlan({3, false, false});
    // A failing write partway through makes WriteIndex report failure; after the plan is cleared,
    // a retry writes the whole index.
    EXPECT_FALSE(book.Records().WriteIndex());
    platform::ClearWriteFaultPlan();
    ASSERT_TRUE(book.Records().WriteIndex());
    EXPECT_EQ(bf.Bytes().size(),
              static_cast<std::size_t>(kBase + 5000 * kRecordSize + 20 + 5000 * 24));
    BookRecords reopened;
    reopened.Records().SetLayout(kBase, 5000, kRecordSize);
    ASSERT_TRUE(reopened.LoadRecords(bf.file));
    EXPECT_EQ(ListIds(reopened.Records()), ListIds(book.Records()));
}

TEST(TagList, FailedBodyWriteStaysChanged) {
    BookFile bf;
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    M_TAG* node = AddNew(book, 72, 72);
    platform::SetWriteFaultPlan({1, true, false});
    EXPECT_FALSE(book.Records().WriteDirtyBodies());
    platform::ClearWriteFaultPlan();
    // A failed body write leaves the record dirty, so the next WriteDirtyBodies tries it again.
    EXPECT_TRUE(node->flags & kTagDirty);
    EXPECT_TRUE(book.Records().WriteDirtyBodies());
    EXPECT_FALSE(node->flags & kTagDirty);
}

TEST(TagList, UnreadableBodyStopsWithMessage) {
    BookFile bf;
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    AddNew(book, 72, 72);
    // No body was ever written; once the file is cut to kBase + 10, slot 0's body lies past its
    // end.
    ASSERT_TRUE(book.Records().WriteIndex()); // index only: slot 0's body lies short of 64 bytes
    bf.file.Truncate(kBase + 10);
    // The handler throws so the test can catch the fatal stop and go on running.
    SetFatalStopHandler([] { throw std::runtime_error("stopped"); });
    test::Responder r;
    r.Expect(platform::MessageAnswer::Ok, u"メディアからの読込に失敗しました。");
    // A read that comes short is a failure, not a half-filled body.
    book.Records().SlotNode(0)->DropBody();
    EXPECT_THROW(book.Records().ReadBodyOrStop(*book.Records().SlotNode(0)), std::runtime_error);
    SetFatalStopHandler(nullptr);
}

// A batch's quiet prompts keep its questions to themselves, but the stop
// ends the run: its message must still reach the user.
TEST(TagList, StopIsToldThroughQuietPrompts) {
    BookFile bf;
    BookRecords book;
    QuietPrompts quiet;
    book.SetPrompts(quiet);
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    AddNew(book, 72, 72);
    ASSERT_TRUE(book.Records().WriteIndex());
    bf.file.Truncate(kBase + 10);
    SetFatalStopHandler([] { throw std::runtime_error("stopped"); });
    test::Responder r;
    r.Expect(platform::MessageAnswer::Ok, u"メディアからの読込に失敗しました。");
    book.Records().SlotNode(0)->DropBody();
    EXPECT_THROW(book.Records().ReadBodyOrStop(*book.Records().SlotNode(0)), std::runtime_error);
    SetFatalStopHandler(nullptr);
    // The stop's message reaches the user once through the responder, and the quiet prompts also
    // record it once.
    EXPECT_EQ(r.Asked().size(), 1u);
    EXPECT_EQ(quiet.Told().size(), 1u);
}

// A stored index with one thing wrong in it.
struct Damage {
    const char* what;
    // Given to SetLayout as the slot count; it differs from the stored count only in the
    // header-count case.
    std::int32_t headerCount;
    // Null means the bytes are left alone and the layout is read with a record size of 513
    // instead.
    std::function<void(std::string&)> edit;
    IndexFault fault;
};

TEST(TagList, DamagedIndexesAreRefusedAndNothingWritten) {
    // The index follows three 64-byte bodies. Its entries are stored in the order free slot 2,
    // then 0, then 1.
    const std::size_t index = kBase + 3 * kRecordSize;
    auto xorWord = [](std::string& b, std::size_t off, std::uint32_t v) {
        auto* p = reinterpret_cast<std::uint8_t*>(b.data()) + off;
        PutU32(p, GetU32(p) ^ v);
    };
    const Damage cases[] = {
        {"marker", 3, [&](std::string& b) { b[index + 4] = 0; }, IndexFault::BadMarker},
        {"count unlike the header's", 4, [](std::string&) {}, IndexFault::Truncated},
        {"stored count", 3, [&](std::string& b) { b[index + 8] = 2; }, IndexFault::CountMismatch},
        {"truncated", 3, [&](std::string& b) { b.resize(b.size() - 1); }, IndexFault::Truncated},
        {"id out of range", 3, [&](std::string& b) { xorWord(b, index + 20 + 8, 2 ^ 7); },
         IndexFault::BadRecordId},
        {"id twice", 3, [&](std::string& b) { xorWord(b, index + 20 + 24 + 8, 1 ^ 0); },
         IndexFault::BadRecordId},
        {"negative id", 3, [&](std::string& b) { xorWord(b, index + 20 + 8, 0x80000000u); },
         IndexFault::BadRecordId},
        {"free count", 3, [&](std::string& b) { b[index + 12] = 2; },
         IndexFault::FreeCountMismatch},
        {"beyond 2 GB", 40000000, [](std::string&) {}, IndexFault::BeyondFormat},
        {"record size", 3, nullptr, IndexFault::BadLayout},
    };
    // Read whole and in three parts (a record each: an id given twice is
    // found across parts).
    for (const std::size_t parts : {1u, 3u})
        for (const Damage& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(parts);
            BookFile bf;
            {
                BookRecords book;
                ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
                AddNew(book, kAnchorKey, 4);
                AddNew(book, 130, 130);
                book.Records().FreeNode(AddNew(book, 72, 72));
                ASSERT_TRUE(book.Records().WriteDirtyBodies());
                ASSERT_TRUE(book.Records().WriteIndex());
            }
            std::string bytes = bf.Bytes();
            if (c.edit)
                c.edit(bytes);
            ASSERT_TRUE(test::WriteFileBytes(bf.path, bytes));
            BookRecords book;
            book.Records().SetLayout(kBase, c.headerCount, c.edit ? kRecordSize : 513);
            book.Records().SetPartsOfAPass(parts);
            test::Responder r;
            r.Expect(platform::MessageAnswer::Ok, u"ファイルが破損しています。");
            EXPECT_FALSE(book.LoadRecords(bf.file));
            EXPECT_EQ(book.Records().LastFault(), c.fault);
            // After a refusal the list is left empty, adding fails, writes are refused, and the
            // file keeps its bytes.
            EXPECT_EQ(book.Records().Head()->next, nullptr);
            EXPECT_EQ(book.NewRecord(), nullptr);
            EXPECT_FALSE(book.Records().WriteDirtyBodies());
            EXPECT_FALSE(book.Records().WriteIndex());
            EXPECT_FALSE(book.Records().WriteIndex(&bf.file));
            EXPECT_EQ(bf.Bytes(), bytes);
        }
}

// Mixed records, some freed, stored and read back whole and in parts: the
// same list, key ranges and counts either way.
TEST(TagList, AnIndexReadInPartsIsTheIndexReadWhole) {
    BookFile bf;
    std::int32_t slots = 0;
    {
        BookRecords book;
        ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
        AddNew(book, kAnchorKey, 4);
        std::mt19937 rng(20261216);
        const std::int32_t keys[] = {72, 130, 0x0FD09800, 0x0FD09800, 0x0FD0A000, 0x0FD10000};
        for (int i = 0; i < 500; ++i) {
            // 0x0FD09800 appears twice, so about a third of the records share that key.
            const std::int32_t key = keys[rng() % 6];
            // Keys below 1000 double as kinds; the others get one of four kinds from 40,000,000
            // up.
            M_TAG* node = AddNew(book, key, key < 1000 ? key : 40'000'000 + int(rng() % 4));
            if (rng() % 7 == 0)
                book.Records().FreeNode(node);
        }
        ASSERT_TRUE(book.Records().WriteDirtyBodies());
        ASSERT_TRUE(book.Records().WriteIndex());
        slots = book.Records().SlotCount();
    }
    auto read = [&](std::size_t parts, BookRecords& book) {
        book.Records().SetLayout(kBase, slots, kRecordSize);
        book.Records().SetPartsOfAPass(parts);
        return book.LoadRecords(bf.file);
    };
    BookRecords whole;
    ASSERT_TRUE(read(1, whole));
    for (const std::size_t parts : {2u, 4u, 7u}) {
        SCOPED_TRACE(parts);
        BookRecords inParts;
        ASSERT_TRUE(read(parts, inParts));
        TagList& a = whole.Records();
        TagList& b = inParts.Records();
        EXPECT_EQ(ListIds(b), ListIds(a));
        EXPECT_EQ(b.FreeCount(), a.FreeCount());
        EXPECT_EQ(b.SearchStart()->id, a.SearchStart()->id);
        EXPECT_EQ(b.Tail()->prev->id, a.Tail()->prev->id);
        // Key 5 is never used, so both reads must give -1 for it.
        for (const std::int32_t key : {72, 130, 0x0FD09800, 0x0FD0A000, 0x0FD10000, 5}) {
            auto id = [](M_TAG* node) { return node != nullptr ? node->id : -1; };
            EXPECT_EQ(id(b.FirstWithKey(key)), id(a.FirstWithKey(key))) << key;
            EXPECT_EQ(id(b.LastWithKey(key)), id(a.LastWithKey(key))) << key;
        }
        for (const std::int32_t kind : {4, 72, 130, 40'000'000, 40'000'001, 40'000'003}) {
            EXPECT_EQ(b.CountOfKind(kind).dated, a.CountOfKind(kind).dated) << kind;
            EXPECT_EQ(b.CountOfKind(kind).undated, a.CountOfKind(kind).undated) << kind;
        }
        // Walking back from the tail meets every node the walk forward met.
        std::vector<std::int32_t> back;
        // Walks prev pointers back to the head, showing the part reads linked both directions
        // consistently.
        for (M_TAG* n = b.Tail()->prev; n != nullptr && n != b.Head(); n = n->prev)
            back.push_back(n->id);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, ListIds(b));
    }
}

// An index stored out of key order (an earlier writer, a repair) is read in
// order, and the first save writes it so: no record lost or named twice.
TEST(TagList, AnIndexStoredOutOfOrderIsSavedWhole) {
    for (const std::size_t parts : {1u, 3u}) {
        SCOPED_TRACE(parts);
        BookFile bf;
        {
            BookRecords book;
            ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
            AddNew(book, kAnchorKey, 4);
            for (int i = 0; i < 6; ++i)
                AddNew(book, 5000 + i, 40'000'000 + i);
            ASSERT_TRUE(book.Records().WriteDirtyBodies());
            ASSERT_TRUE(book.Records().WriteIndex());
        }
        // The stored records of keys 5000 and 5005 swapped.
        std::string bytes = bf.Bytes();
        // Entries start after seven bodies and the 20-byte head. Entry 0 is the anchor, so entries
        // 1 and 6 hold keys 5000 and 5005.
        const std::size_t records = kBase + 7 * kRecordSize + 20;
        std::swap_ranges(bytes.begin() + records + 1 * 24, bytes.begin() + records + 2 * 24,
                         bytes.begin() + records + 6 * 24);
        ASSERT_TRUE(test::WriteFileBytes(bf.path, bytes));
        {
            BookRecords book;
            book.Records().SetLayout(kBase, 7, kRecordSize);
            book.Records().SetPartsOfAPass(parts);
            ASSERT_TRUE(book.LoadRecords(bf.file));
            // Despite the swap, the list comes back in key order, which here is id order.
            EXPECT_EQ(ListIds(book.Records()), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
            // The value change makes the next save write the index in list order, not in its
            // stored order.
            book.Records().SlotNode(1)->SetValue(77); // listed second, stored last
            ASSERT_TRUE(book.Records().WriteIndex());
        }
        BookRecords reopened;
        reopened.Records().SetLayout(kBase, 7, kRecordSize);
        // Loading fails on an id stored twice, so success shows every slot was written exactly
        // once.
        ASSERT_TRUE(reopened.LoadRecords(bf.file)) << "every id once";
        EXPECT_EQ(ListIds(reopened.Records()), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(reopened.Records().SlotNode(1)->value, 77);
    }
}

TEST(TagList, OrderOfEqualsAndSearchStart) {
    BookFile bf;
    BookRecords book;
    ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
    // a and b take slots 0 and 1; the anchor added next takes 2 and c takes 3.
    M_TAG* a = AddNew(book, 42, 42);
    M_TAG* b = AddNew(book, 42, 42);
    // Before the anchor exists nothing is hidden from the finds.
    EXPECT_EQ(book.Records().FindFirstOfKind(42), a);
    M_TAG* anchor = AddNew(book, kAnchorKey, 4);
    EXPECT_EQ(book.Records().SearchStart(), anchor);
    EXPECT_EQ(book.Records().FindById(anchor->id), nullptr);
    M_TAG* c = AddNew(book, 42, 42);
    book.ResortRecordFirst(c);
    // The anchor leads, and c is moved ahead of its equal-keyed a and b.
    EXPECT_EQ(ListIds(book.Records()), (std::vector<std::int32_t>{2, 3, 0, 1}));
    EXPECT_EQ(book.Records().FindNextOfKind(42, c), a);
    b->SetValue(9);
    // Among kind 42 only b has value 9.
    EXPECT_EQ(book.Records().FindLastByKindValue(42, 9), b);
    EXPECT_EQ(book.Records().FirstWithKey(42), c);
    EXPECT_EQ(book.Records().LastWithKey(42), b);
    book.ResortRecordFrom(b, c);
    // Moving b from c puts it ahead of a, so the order becomes 2, 3, 1, 0.
    EXPECT_EQ(ListIds(book.Records()), (std::vector<std::int32_t>{2, 3, 1, 0}));
    EXPECT_EQ(book.Records().FindByIdFrom(0, nullptr), nullptr);
}

} // namespace
} // namespace zl
