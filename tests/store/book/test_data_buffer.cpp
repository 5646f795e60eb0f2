#include "store/book/DataBuffer.h"
#include "tests/store/BookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {
using test::BodyOf;

constexpr std::int32_t kEntryKind = 40000001;
constexpr std::int32_t kDate = 0x3F514400;

class DataBufferTest : public ::testing::Test {
protected:
    DataBufferTest() { book.Records().SetLayout(test::kBase, 0, test::kRecordSize); }

    M_TAG* AddEntry(std::int32_t key, std::uint8_t fill) {
        M_TAG* node = book.NewRecord();
        node->SetSortKey(key);
        node->SetKind(kEntryKind);
        node->SetValue(1500);
        node->SetBody(BodyOf(kEntryKind, fill));
        return book.AddRecord(node);
    }

    BookRecords book;
    DataBuffer buffer;
};

TEST_F(DataBufferTest, KeepsTheRecordWhileItIsInUse) {
    M_TAG* entry = AddEntry(kDate, 0x22);
    buffer.Store(book.Records(), *entry, DataBuffer::kChanged, u"メモ");
    EXPECT_EQ(buffer.kind, kEntryKind);
    EXPECT_EQ(buffer.action, DataBuffer::kChanged);
    EXPECT_EQ(buffer.date, kDate);
    EXPECT_EQ(buffer.memo, u"メモ");
    EXPECT_EQ(buffer.body[63], 0x22);
    EXPECT_EQ(buffer.Record(book.Records()), entry);

    // Moving it to another day keeps it the same record.
    entry->SetSortKey(kDate + (1 << 10));
    book.ResortRecord(entry);
    EXPECT_EQ(buffer.Record(book.Records()), entry);
}

TEST_F(DataBufferTest, FreedOrReusedSlotIsNotTheSavedRecord) {
    AddEntry(kDate, 0x11); // slot 0, which is never handed out again
    M_TAG* entry = AddEntry(kDate, 0x22);
    const std::int32_t id = entry->id;
    buffer.Store(book.Records(), *entry, DataBuffer::kDeleted, u"");
    book.Records().FreeNode(entry);
    EXPECT_EQ(buffer.Record(book.Records()), nullptr);

    // The slot goes to a new record: the buffer must not name it.
    M_TAG* other = AddEntry(kDate, 0x33);
    ASSERT_EQ(other->id, id);
    EXPECT_EQ(buffer.Record(book.Records()), nullptr);
    // What was saved is still there to be restored from.
    EXPECT_EQ(buffer.body[63], 0x22);
    EXPECT_EQ(buffer.date, kDate);

    buffer.Empty();
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.kind, 0);
    EXPECT_EQ(buffer.Record(book.Records()), nullptr);
}

TEST_F(DataBufferTest, DetachedRecordIsNeverNamed) {
    auto detached = TagList::MakeDetached();
    detached->SetKind(kEntryKind);
    detached->SetBody(BodyOf(kEntryKind, 0x44));
    buffer.Store(book.Records(), *detached, DataBuffer::kCopied, u"");
    EXPECT_EQ(buffer.body[4], 0x44);
    EXPECT_EQ(buffer.Record(book.Records()), nullptr);
    AddEntry(kDate, 0x55); // slot 0 now in use
    EXPECT_EQ(buffer.Record(book.Records()), nullptr);
}

} // namespace
} // namespace zl
