/*
 * Checks the fixed byte image of a book header and how its consistency check classifies damage.
 * Reads go through Bytes() at absolute offsets. Writes go through CheckedPart(), a view that
 * starts at kCheckedOffset, so every absolute offset is shifted by that offset before writing; the
 * tests take it to be 44. Other tests cover the item path limit, re-stamping a header for saving,
 * and the user-facing fault messages.
 */
#include "lib/ByteOrder.h"
#include "store/format/BookHeader.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

// A fresh header is compared byte by byte at fixed offsets. Bytes 22..43 and 85..355 are only
// bounded, not fixed, so their exact content may vary between headers.
TEST(BookHeader, NewHeaderImage) {
    const BookHeader h;
    const auto b = h.Bytes();
    EXPECT_EQ(GetU32(b, 0), 0u);
    EXPECT_EQ(GetU32(b, 4), 0xFFFFFFFFu);
    EXPECT_EQ(GetU32(b, 8), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 22), std::string("Drevmolin\0", 10));
    for (std::size_t i = 22; i < 44; ++i)
        EXPECT_LT(b[i], 113) << i;
    EXPECT_EQ(std::string(b.begin() + 44, b.begin() + 75),
              std::string("This is MDataBaseFile(Ver3.1).\0", 31));
    EXPECT_EQ(GetU32(b, 76), 0xFFFFFFFFu);
    EXPECT_EQ(GetI32(b, 80), 20101108);
    EXPECT_EQ(b[84], 0);
    for (std::size_t i = 85; i < 356; ++i)
        EXPECT_LT(b[i], 152) << i;
    EXPECT_EQ(GetI32(b, 376), 808);
    EXPECT_EQ(h.Check(), BookHeader::Fault::Broken) << "no record size yet";
}

// One check case: a signed 32-bit value written over absolute offset `at`, and the fault Check()
// must then report.
struct HeaderCase {
    const char* what;
    std::size_t at;
    std::int32_t value;
    BookHeader::Fault fault;
};

TEST(BookHeader, CheckTable) {
    using F = BookHeader::Fault;
    // The record size at 384 is accepted from 64 to 512. A version word at 80 equal to or below
    // the current one passes, and a higher one reads as NewerVersion. Edits to the text at 44 read
    // as OtherFormat.
    const HeaderCase cases[] = {
        {"size 64", 384, 64, F::None},
        {"size 512", 384, 512, F::None},
        {"size 513", 384, 513, F::Broken},
        {"size below a body", 384, 63, F::Broken},
        {"negative size", 384, -1, F::Broken},
        {"count 2e9", 380, 2'000'000'000, F::Broken}, // its index would pass 2^31
        {"count 2e9 + 1", 380, 2'000'000'001, F::Broken},
        {"negative count", 380, -5, F::Broken},
        {"base inside the password block", 376, 400, F::Broken},
        {"older version", 80, 20101107, F::None},
        {"newer version", 80, 20101109, F::NewerVersion},
        {"text differs", 44, 0x73696854, F::OtherFormat}, // "This" -> "Thus"-like
        {"cut text", 72, 0x00002E2E, F::OtherFormat},
    };
    // Each case starts from a new header with a valid record size, so the edited field alone
    // decides the result.
    for (const HeaderCase& c : cases) {
        BookHeader h;
        h.SetRecordSize(64);
        auto part = h.CheckedPart();
        // `at` must be at least kCheckedOffset, or the subtraction wraps around.
        PutI32(part, c.at - BookHeader::kCheckedOffset, c.value);
        // The written word alone might leave the text unchanged, so its second byte is also
        // replaced to make sure the text differs.
        if (c.at == 44)
            part[1] = 'u';
        EXPECT_EQ(h.Check(), c.fault) << c.what;
    }
    // A version word below the one a new header carries marks the book as old format, and Check()
    // still passes it.
    BookHeader older;
    older.SetRecordSize(64);
    PutI32(older.CheckedPart(), 80 - 44, 20101107);
    EXPECT_TRUE(older.OldFormat());
}

// A million 64-byte records is well inside the count limit.
TEST(BookHeader, LargeButValidBook) {
    BookHeader h;
    h.SetRecordSize(64);
    h.SetRecordCount(1'000'000);
    EXPECT_EQ(h.Check(), BookHeader::Fault::None);
}

// The path area takes 271 bytes plus its terminating NUL. A rejected path leaves the stored one as
// it was, and an empty path is accepted.
TEST(BookHeader, ItemPathMustFitWithItsNul) {
    BookHeader h;
    ASSERT_TRUE(h.SetItemPathBytes("/home/a/dv.dvf"));
    EXPECT_TRUE(h.SetItemPathBytes(std::string(271, 'x')));
    EXPECT_EQ(h.ItemPathBytes(), std::string(271, 'x'));
    EXPECT_FALSE(h.SetItemPathBytes(std::string(272, 'y')));
    EXPECT_EQ(h.ItemPathBytes(), std::string(271, 'x'));
    EXPECT_TRUE(h.SetItemPathBytes(""));
    EXPECT_EQ(h.ItemPathBytes(), "");
}

// StampForSave rewrites the version word, puts the count at 380 and the second argument at 392.
// The five identity words at 356..372 and the text at 12 are kept.
TEST(BookHeader, StampForSaveRenewsMagicAndKeepsTheRest) {
    BookHeader h;
    h.SetRecordSize(64);
    h.SetItemTreeIdentity({1, 2, 3, 4, 5});
    PutI32(h.CheckedPart(), 80 - 44, 20101107);
    h.StampForSave(7, 0x12345678u);
    const auto b = h.Bytes();
    EXPECT_EQ(GetI32(b, 80), 20101108);
    EXPECT_EQ(GetI32(b, 380), 7);
    EXPECT_EQ(GetU32(b, 392), 0x12345678u);
    EXPECT_EQ(GetU32(b, 356), 1u);
    EXPECT_EQ(GetU32(b, 372), 5u);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 21), "Drevmolin");
}

// The Broken message ends with the file path after "file:". The other two are checked only for a
// key phrase.
TEST(BookHeader, FaultMessages) {
    EXPECT_EQ(BookHeaderFaultMessage(BookHeader::Fault::Broken, u"/b/x.dvb"),
              u"ファイルをオープンできません。\n\nファイルが破損しています。\n\nfile:/b/x.dvb");
    EXPECT_NE(BookHeaderFaultMessage(BookHeader::Fault::OtherFormat, u"p").find(u"異なった形式"),
              std::u16string::npos);
    EXPECT_NE(
        BookHeaderFaultMessage(BookHeader::Fault::NewerVersion, u"p").find(u"バージョンアップ"),
        std::u16string::npos);
}

} // namespace
} // namespace zl
