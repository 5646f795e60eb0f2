/*
 * Checks the byte layout of 64-byte record bodies: strings and objects chained over several
 * blocks, named and undated records, the DvData entry fields, and the sort keys built from a
 * record's kind and date. In these layouts the word at offset 0 holds the kind, and the word at
 * offset 60 holds a number, a link or a length, depending on the layout.
 */
#include "lib/ByteOrder.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

// Takes the length from the first block, then appends one block at a time until AppendStringBlock
// reports the text complete. It needs at least one block.
std::u16string ReadBack(const std::vector<RecordBody>& blocks) {
    std::u16string text;
    const std::size_t length = StringLength(blocks.front());
    for (const RecordBody& b : blocks)
        if (AppendStringBlock(b, length, text))
            break;
    return text;
}

// One block holds 26 UTF-16 units and each text needs one more for its terminator. So 25 units fit
// in one block, while 26 or 51 need two.
TEST(ChainedString, BlockCounts) {
    for (auto [units, blocks] : {std::pair{1, 1}, {25, 1}, {26, 2}, {27, 2}, {51, 2}, {52, 3}}) {
        const std::u16string text(static_cast<std::size_t>(units), u'あ');
        const auto bodies = StringBlockBodies(text, 0, RecordKind::String);
        EXPECT_EQ(bodies.size(), static_cast<std::size_t>(blocks)) << units;
        EXPECT_EQ(ReadBack(bodies), text) << units;
    }
}

TEST(ChainedString, BlockBytes) {
    const auto bodies = StringBlockBodies(std::u16string(26, u'x'), 0, RecordKind::String);
    ASSERT_EQ(bodies.size(), 2u);
    // For 26 units, the word at 60 of the first block is 27, one more than the text. The link to
    // the next block is still unset.
    EXPECT_EQ(GetU32(bodies[0], 0), 130u);
    EXPECT_EQ(GetU16(bodies[0], 4 + 2 * 25), u'x');
    EXPECT_EQ(GetI32(bodies[0], 60), 27);
    EXPECT_EQ(GetU32(bodies[1], 0), 1020u);
    EXPECT_EQ(GetU16(bodies[1], 4), 0) << "the second block holds only the terminator";
    EXPECT_EQ(GetI32(bodies[1], 60), 0);
    EXPECT_EQ(BodyNextId(bodies[0]), 0);
}

// A limit of 3 would end between the halves of the pair, so the high surrogate at index 2 becomes
// the terminator. The word at 60 is still 4. A limit of 4 keeps the whole pair.
TEST(ChainedString, LimitNeverSplitsASurrogatePair) {
    const std::u16string text = u"ab\U0001F600c";
    const auto bodies = StringBlockBodies(text, 3, RecordKind::String);
    EXPECT_EQ(GetI32(bodies[0], 60), 4);
    EXPECT_EQ(GetU16(bodies[0], 8), 0) << "the terminator replaces the high surrogate";
    EXPECT_EQ(ReadBack(bodies), u"ab");
    EXPECT_EQ(ReadBack(StringBlockBodies(text, 4, RecordKind::String)), u"ab\U0001F600");
}

// The name starts at 4 and is cut to 25 units. Offset 60 gets the kept length plus one, unless a
// nonzero third argument is given, which is stored there instead.
TEST(NamedRecord, Layout) {
    const RecordBody b = NamedRecordBody(60, u"abc", 0);
    EXPECT_EQ(GetI32(b, 0), 60);
    EXPECT_EQ(GetU16(b, 4), u'a');
    EXPECT_EQ(GetU16(b, 10), 0);
    EXPECT_EQ(GetI32(b, 56), 0);
    EXPECT_EQ(GetI32(b, 60), 4);
    EXPECT_EQ(GetI32(NamedRecordBody(30, u"abc", 132), 60), 132);
    const RecordBody longName = NamedRecordBody(60, std::u16string(30, u'名'), 0);
    EXPECT_EQ(NamedRecordText(longName), std::u16string(25, u'名'));
    EXPECT_EQ(GetI32(longName, 60), 26);
}

// The data goes in first and the kind then overwrites its first word. Anything the data does not
// reach stays zero.
TEST(UndatedRecord, KindOverwritesTheFirstWord) {
    const std::array<std::uint8_t, 8> data{9, 9, 9, 9, 7, 7, 7, 7};
    const RecordBody b = UndatedRecordBody(4, data);
    EXPECT_EQ(GetI32(b, 0), 4);
    EXPECT_EQ(GetI32(b, 4), 0x07070707);
    EXPECT_EQ(GetI32(b, 8), 0);
}

// Each block carries 52 data bytes, so 228 bytes take four full blocks and 20 bytes in the fifth,
// with the rest of that block filled with 0xAC. Object blocks set the top bit of their first word.
TEST(ChainedObject, BlocksAndFiller) {
    std::vector<std::uint8_t> data(228);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const auto blocks = ObjectBlockBodies(30, data, 133);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(GetU32(blocks[0], 0), 0x80000000u + 30);
    EXPECT_EQ(GetI32(blocks[0], 60), 133);
    EXPECT_EQ(blocks[0][4], 0);
    EXPECT_EQ(blocks[1][4], 52);
    EXPECT_EQ(GetU32(blocks[4], 0), 0x800003FFu);
    EXPECT_EQ(GetI32(blocks[4], 60), 0);
    EXPECT_EQ(blocks[4][4 + 19], 227);
    for (std::size_t i = 4 + 20; i < 56; ++i)
        EXPECT_EQ(blocks[4][i], 0xAC) << i;
    // Each UTF-16 unit is written low byte first, followed by a two-byte zero terminator.
    EXPECT_EQ(ObjectTextBytes(u"ab"), (std::vector<std::uint8_t>{'a', 0, 'b', 0, 0, 0}));
}

TEST(DvData, EveryFieldAtItsOffset) {
    DvData e;
    e.date = PackDate(2024, 5, 1);
    e.itemId = 40'000'512;
    e.shopId = 3;
    e.accountId = 12;
    e.entryFlags = DvData::kByUser;
    e.tagId = 5;
    e.statementWord = 6;
    e.reserved28[7] = 0x28;
    e.receiptSerial = 77;
    e.extra40[1] = 0x41;
    e.includedTax = 80;
    e.memoId = 9;
    e.quantity = -3;
    e.amount = -2'000'000'000;
    const auto b = e.ToBytes();
    EXPECT_EQ(GetU32(b, 0), e.date);
    EXPECT_EQ(GetI32(b, 4), 40'000'512);
    EXPECT_EQ(GetI32(b, 12), 12);
    EXPECT_EQ(b[35], 0x28);
    EXPECT_EQ(GetI32(b, 36), 77);
    EXPECT_EQ(b[41], 0x41);
    EXPECT_EQ(GetI32(b, 52), 9);
    EXPECT_EQ(GetI32(b, 56), -3);
    EXPECT_EQ(GetI32(b, 60), -2'000'000'000);
    EXPECT_EQ(DvData::FromBytes(b), e);
}

// An event key ORs the date, the top bit and the kind. If the packed date already has low bits
// set, they are kept and the kind does not enter the key, because 150 | 12 would be 158.
TEST(RecordKind, SortKeys) {
    EXPECT_EQ(UndatedKey(RecordKind::Anchor), static_cast<std::int32_t>(0x80000004u));
    EXPECT_LT(FreeSlotKey(), UndatedKey(RecordKind::Anchor));
    const std::uint32_t day = PackDate(2024, 5, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(EventKey(day, 12)), day | 0x80000000u | 12u);
    EXPECT_EQ(static_cast<std::uint32_t>(EventKey(day | 150, 12)), day | 0x80000000u | 150u);
    EXPECT_LT(EventKey(day, 22), RecordKind::TargetMarker);
}

} // namespace
} // namespace zl
