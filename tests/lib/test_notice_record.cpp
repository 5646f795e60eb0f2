/*
 * Tests the fixed-size notice record: writing and reading back, the key built by NoticeKey, the
 * record length, and the date check on the record's first word. It also checks field limits,
 * whether a notice number is shown, and when a new check is due. Encipher lets tests build records
 * by hand. They fill plain bytes with PutU32 and PutU16, encipher them with the notice key, and
 * pass them to ReadNoticeRecord, which must accept or refuse them.
 */
#include "lib/NoticeRecord.h"

#include "lib/BlowFish.h"
#include "lib/ByteOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace zl {
namespace {

// Plain record bytes enciphered with the notice key, block by block.
std::vector<std::uint8_t> Encipher(std::vector<std::uint8_t> plain) {
    const std::string key = NoticeKey();
    CBlowFish cipher;
    cipher.SetKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    // Only whole 8-byte blocks are enciphered, and a tail shorter than 8 bytes stays plain; the
    // vector is taken by value, so the caller's bytes are untouched.
    for (std::size_t at = 0; at + 8 <= plain.size(); at += 8) {
        std::uint32_t left = GetU32(plain.data() + at);
        std::uint32_t right = GetU32(plain.data() + at + 4);
        cipher.EncipherBlock(left, right);
        PutU32(plain.data() + at, left);
        PutU32(plain.data() + at + 4, right);
    }
    return plain;
}

std::vector<std::uint8_t> Written(const NoticeRecord& record) {
    const auto bytes = WriteNoticeRecord(record);
    // Copies the written bytes into a vector so tests can resize or edit them.
    return {bytes.begin(), bytes.end()};
}

TEST(NoticeRecord, AWrittenRecordReadsBack) {
    const NoticeRecord record{401, u"新しい版があります", u"https://example.org/n"};
    const auto read = ReadNoticeRecord(Written(record));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->number, 401);
    EXPECT_EQ(read->text, record.text);
    EXPECT_EQ(read->link, record.link);
}

// The key is the decimal quotient followed by the decimal Julian day, joined as text.
TEST(NoticeRecord, TheKeyIsTheDateWordQuotientThenTheJulianDay) {
    // 2011-11-11 is Julian day 2455876; its word is 0x3EDDAC00.
    EXPECT_EQ(NoticeKey(), std::to_string(0x3EDDAC00u / kNoticeKeyDivisor) + "2455876");
}

TEST(NoticeRecord, OnlyTheFirst144BytesCount) {
    std::vector<std::uint8_t> bytes = Written({205, u"お知らせ", u"https://a.example/"});
    // One byte short of kNoticeRecordSize is refused, while bytes past it, here 0xAB filler, are
    // ignored.
    EXPECT_FALSE(ReadNoticeRecord(std::span(bytes).first(kNoticeRecordSize - 1)));
    bytes.resize(200, 0xAB);
    const auto read = ReadNoticeRecord(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, u"お知らせ");
}

TEST(NoticeRecord, ARecordOfAnotherDateIsRefused) {
    std::vector<std::uint8_t> plain(kNoticeRecordSize, 0);
    // The first word holds a packed date with the notice number in its low bits; a date other than
    // kNoticeDate is refused even with a valid number.
    PutU32(plain.data(), PackDate(2011, 11, 12) | 401);
    EXPECT_FALSE(ReadNoticeRecord(Encipher(plain)));
    PutU32(plain.data(), kNoticeDate | 401);
    EXPECT_TRUE(ReadNoticeRecord(Encipher(plain)));
}

TEST(NoticeRecord, UnterminatedFieldsStopAtTheirEnd) {
    std::vector<std::uint8_t> plain(kNoticeRecordSize, 0);
    PutU32(plain.data(), kNoticeDate);
    // Every unit after the first word is 'x', so neither field has a terminator, and reading must
    // stop at each field's limit: 40 text units and 30 link units.
    for (std::size_t at = 4; at < kNoticeRecordSize; at += 2)
        PutU16(plain.data() + at, u'x');
    const auto read = ReadNoticeRecord(Encipher(plain));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, std::u16string(40, u'x'));
    EXPECT_EQ(read->link, std::u16string(30, u'x'));
}

// One row: the notice number, the number kept in the stamp's low bits before the call, whether the
// notice is shown, and the kept number after the call.
struct NumberCase {
    int number;
    int kept;
    bool shown;
    int keptAfter;
};

class NoticeNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NoticeNumbers, DecideWhetherTheNoticeIsShown) {
    const NumberCase c = GetParam();
    const PackedDate day = PackDate(2024, 5, 1);
    // The kept number sits in the time-code bits of the stamp, which NoticeNumberShown may
    // rewrite; the date part must survive.
    PackedDate stamp = day | static_cast<PackedDate>(c.kept);
    EXPECT_EQ(NoticeNumberShown(c.number, stamp), c.shown);
    EXPECT_EQ(DateTimeCode(stamp), c.keptAfter);
    EXPECT_TRUE(DateEqual(stamp, day));
}

// For example, 402 against a kept 401 is shown and becomes the kept number, while 401 against 401
// is not shown and nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Rules, NoticeNumbers,
    ::testing::Values(NumberCase{0, 0, true, 0}, NumberCase{1, 0, false, 0},
                      NumberCase{150, 0, false, 0}, NumberCase{204, 0, false, 0},
                      NumberCase{205, 0, true, 0}, NumberCase{400, 401, true, 401},
                      NumberCase{401, 0, true, 401}, NumberCase{401, 401, false, 401},
                      NumberCase{402, 401, true, 402}, NumberCase{500, 700, false, 700}));

TEST(NoticeCheckDue, NeverCheckedOrAWeekOld) {
    const PackedDate today = PackDate(2024, 5, 8);
    // A record that was never checked is always due; 6 days since the last check is not due with
    // an interval of 7, 7 days is due, and an interval of 0 is due on the same day.
    EXPECT_TRUE(NoticeCheckDue(std::nullopt, today, 7));
    EXPECT_FALSE(NoticeCheckDue(PackDate(2024, 5, 2), today, 7));
    EXPECT_TRUE(NoticeCheckDue(PackDate(2024, 5, 1), today, 7));
    EXPECT_TRUE(NoticeCheckDue(today, today, 0));
}

} // namespace
} // namespace zl
