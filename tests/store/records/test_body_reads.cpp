#include "lib/ByteOrder.h"
#include "platform/Clock.h"
#include "store/records/BodyAccess.h"
#include "tests/store/BookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {
using test::BodyOf;
using test::BookFile;
using test::kBase;
using test::kRecordSize;

constexpr std::int32_t kBlock = TagList::kSlotsPerBodyBlock;

// The body record `id` of a generated book holds: its kind first, its slot
// as the pattern.
std::vector<std::uint8_t> StoredBody(std::int32_t id) {
    return BodyOf(100 + id, static_cast<std::uint8_t>(id));
}

// A book of `count` records written whole, then opened again in `opened`
// with no body in memory.
void MakeBook(BookFile& bf, std::int32_t count, BookRecords& opened) {
    {
        BookRecords book;
        ASSERT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
        for (std::int32_t id = 0; id < count; ++id) {
            M_TAG* node = book.NewRecord();
            node->SetSortKey(1000 + id);
            node->SetKind(100 + id);
            node->SetBody(StoredBody(id));
            ASSERT_EQ(book.AddRecord(node)->id, id);
        }
        ASSERT_TRUE(book.Records().WriteDirtyBodies());
        ASSERT_TRUE(book.Records().WriteIndex());
    }
    opened.Records().SetLayout(kBase, count, kRecordSize);
    ASSERT_TRUE(opened.LoadRecords(bf.file));
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> body) {
    return {body.begin(), body.end()};
}

TEST(BodyReads, OneReadBringsTheWholeBlockIntoMemory) {
    BookFile bf;
    BookRecords book;
    MakeBook(bf, 2 * kBlock + 40, book);
    TagList& records = book.Records();

    const BodyRead read = records.ReadBody(*records.SlotNode(kBlock + 44));
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(Bytes(read.bytes), StoredBody(kBlock + 44));
    for (std::int32_t id = kBlock; id < 2 * kBlock; ++id) {
        const M_TAG& node = *records.SlotNode(id);
        ASSERT_TRUE(node.IsBodyLoaded()) << id;
        EXPECT_EQ(Bytes(node.BodyInMemory()), StoredBody(id)) << id;
    }
    EXPECT_FALSE(records.SlotNode(kBlock - 1)->IsBodyLoaded());
    EXPECT_FALSE(records.SlotNode(2 * kBlock)->IsBodyLoaded());

    // The last block is short: it ends with the book's records.
    ASSERT_TRUE(records.ReadBody(*records.SlotNode(2 * kBlock + 39)).Ok());
    EXPECT_EQ(Bytes(records.SlotNode(2 * kBlock)->BodyInMemory()), StoredBody(2 * kBlock));

    // Read one at a time, a body comes alone.
    const OneBodyReads eachAlone(records);
    EXPECT_EQ(Bytes(ReadRecordBody(records.SlotNode(5))), StoredBody(5));
    EXPECT_FALSE(records.SlotNode(6)->IsBodyLoaded());
}

// The edits of one session on a reopened book: a changed body, a record
// changed in an earlier run whose body was never written (its mark stored),
// a deleted record, a new record in the freed slot and one in a fresh slot.
struct Session {
    BookFile bf;
    BookRecords book;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};

    explicit Session(bool readABlockFirst) {
        MakeBook(bf, kBlock, book);
        TagList& records = book.Records();
        const OneBodyReads eachAlone(records); // the block read comes below, or not at all
        M_TAG* changed = records.SlotNode(10);
        PutI32(ReadRecordBody(changed), 20, 777);
        changed->MarkDirty();
        records.SlotNode(12)->SetFlag(kTagDirty, true); // marked in an earlier run
        book.DeleteRecord(records.SlotNode(11));
        M_TAG* reused = book.NewRecord();
        EXPECT_EQ(reused->id, 11);
        reused->SetSortKey(5000);
        reused->SetKind(77);
        reused->SetBody(BodyOf(77, 0xAB));
        book.AddRecord(reused);
        M_TAG* fresh = book.NewRecord();
        fresh->SetSortKey(5001);
        fresh->SetKind(78);
        fresh->SetBody(BodyOf(78, 0xCD));
        book.AddRecord(fresh);
        if (readABlockFirst) {
            records.SetBodyBlockReads(true);
            EXPECT_TRUE(records.ReadBody(*records.SlotNode(13)).Ok());
        }
    }
    std::string SavedBytes() {
        EXPECT_TRUE(book.Records().WriteDirtyBodies());
        EXPECT_TRUE(book.Records().WriteIndex());
        return bf.Bytes();
    }
};

TEST(BodyReads, BlockReadLeavesChangedAndNewRecordsAsTheyAre) {
    Session plain(false);
    Session withBlock(true);
    TagList& records = withBlock.book.Records();
    EXPECT_EQ(GetI32(records.SlotNode(10)->BodyInMemory(), 20), 777);
    EXPECT_EQ(Bytes(records.SlotNode(11)->BodyInMemory()), BodyOf(77, 0xAB));
    EXPECT_EQ(Bytes(records.SlotNode(kBlock)->BodyInMemory()), BodyOf(78, 0xCD));
    EXPECT_FALSE(records.SlotNode(12)->IsBodyLoaded());
    EXPECT_TRUE(records.SlotNode(14)->IsBodyLoaded());

    EXPECT_EQ(withBlock.SavedBytes(), plain.SavedBytes());
}

TEST(BodyReads, DamagedTailStillGivesTheBodiesBeforeIt) {
    BookFile bf;
    BookRecords book;
    const std::int32_t count = kBlock + 40;
    MakeBook(bf, count, book);
    TagList& records = book.Records();
    const std::int32_t cut = kBlock + 30; // the file ends inside this body
    ASSERT_TRUE(bf.file.Truncate(kBase + std::int64_t{cut} * kRecordSize + 10));

    for (std::int32_t id = kBlock; id < cut; ++id) {
        const BodyRead read = records.ReadBody(*records.SlotNode(id));
        ASSERT_TRUE(read.Ok()) << id;
        EXPECT_EQ(Bytes(read.bytes), StoredBody(id)) << id;
    }
    for (std::int32_t id : {cut, count - 1}) {
        const BodyRead read = records.ReadBody(*records.SlotNode(id));
        EXPECT_EQ(read.fault, BodyFault::ReadFailed) << id;
        EXPECT_TRUE(read.bytes.empty());
        EXPECT_FALSE(records.SlotNode(id)->IsBodyLoaded());
    }
    // The whole blocks before the damage are read as blocks still.
    ASSERT_TRUE(records.ReadBody(*records.SlotNode(3)).Ok());
    EXPECT_TRUE(records.SlotNode(kBlock - 1)->IsBodyLoaded());
}

} // namespace
} // namespace zl
