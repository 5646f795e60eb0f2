/*
 * Tests the password block stored at PasswordBlock::kFileOffset in a book file. NewBook builds and
 * saves a book with an anchor of kind 4 and a record of kind 130. It also keeps the unmasked
 * 384-byte table exactly as InitPasswordBlock wrote it, so each test can work out the masked bytes
 * it expects. Opens reopens the file on a fresh BookRecords and succeeds only if the password
 * check passes (when one is needed) and slot 1's body reads back as 130. The tests set, check and
 * clear a password and compare the file bytes after each step, including the case of a password
 * that passes the check bytes but still fails.
 */
#include "lib/ByteOrder.h"
#include "lib/PackedDate.h"
#include "platform/Clock.h"
#include "store/records/BodyAccess.h"
#include "tests/store/BookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {
using test::BookFile;
using test::kBase;
using test::kRecordSize;

// The 20 bytes the tests expect the table to be XORed with, repeated every 20 bytes, once the
// password "a" is set.
const std::uint8_t kSha1OfA[20] = {0x86, 0xf7, 0xe4, 0x37, 0xfa, 0xa5, 0xa7, 0xfc, 0xe1, 0x5d,
                                   0x1d, 0xdc, 0xb9, 0xea, 0xea, 0xea, 0x37, 0x76, 0x67, 0xb8};

// Points at the first byte of the password block inside a whole-file byte string, so the string
// must reach past kFileOffset plus every offset read through it.
const std::uint8_t* Block(const std::string& file) {
    return reinterpret_cast<const std::uint8_t*>(file.data()) + PasswordBlock::kFileOffset;
}

// A new book with an anchor and a named record, saved.
struct NewBook {
    // The fixed clock pins the date packed into the stamp word at offset 408, which
    // NewBookHasNoPassword compares with PackDate(2024, 3, 5).
    platform::FixedClock clock{platform::MakeLocalTime(2024, 3, 5)};
    BookFile bf;
    std::string table; // the unmasked table as created

    NewBook() {
        BookRecords book;
        EXPECT_TRUE(book.InitPasswordBlock(bf.file));
        // The table follows the 20 check bytes and is 384 bytes long. It is copied before the
        // index is started so that later writes cannot change the copy.
        table = bf.Bytes().substr(PasswordBlock::kFileOffset + 20, 384);
        EXPECT_TRUE(book.StartIndex(bf.file, kBase, kRecordSize));
        for (std::int32_t kind : {4, 130}) {
            M_TAG* node = book.NewRecord();
            node->SetKind(kind);
            // The kind-4 record takes the anchor key INT32_MIN + 4, so it sorts ahead of the
            // kind-130 record, which then lands in slot 1 as Opens expects.
            node->SetSortKey(kind == 4 ? INT32_MIN + 4 : kind);
            node->SetBody(test::BodyOf(kind));
            book.AddRecord(node);
        }
        EXPECT_TRUE(book.Records().WriteDirtyBodies());
        EXPECT_TRUE(book.Records().WriteIndex());
    }
    bool Opens(std::string password) {
        BookRecords book;
        book.Records().SetLayout(kBase, 2, kRecordSize);
        // The password is checked only when HasPassword reports one, so on an unlocked book any
        // password, even a wrong one, still opens. On a locked book CheckPassword must succeed
        // before LoadRecords.
        if (book.HasPassword(bf.file) != 0 && !book.CheckPassword(bf.file, password))
            return false;
        return book.LoadRecords(bf.file) &&
               GetI32(ReadRecordBody(book.Records().SlotNode(1)).data()) == 130;
    }
};

std::string Outside(const std::string& file) {
    // Drops the bytes from kFileOffset up to kBase, so two files can be compared on everything
    // except the password block.
    return file.substr(0, PasswordBlock::kFileOffset) + file.substr(kBase);
}

TEST(PasswordBlock, NewBookHasNoPassword) {
    NewBook nb;
    const std::string file = nb.bf.Bytes();
    // With no password the first 20 bytes of the block are the table's own first 20, and the word
    // at offset 404 is zero.
    EXPECT_EQ(file.substr(PasswordBlock::kFileOffset, 20), nb.table.substr(0, 20));
    EXPECT_EQ(GetU32(Block(file) + 404), 0u);
    EXPECT_EQ(GetU32(Block(file) + 408), (PackDate(2024, 3, 5) | 244) ^ PasswordBlock::kStampMix);
    EXPECT_TRUE(nb.Opens(""));
}

TEST(PasswordBlock, SetCheckAndClear) {
    NewBook nb;
    const std::string before = nb.bf.Bytes();
    BookRecords book;
    book.Records().SetLayout(kBase, 2, kRecordSize);
    std::string password = "a";
    ASSERT_TRUE(book.SetPassword(nb.bf.file, password));
    // SetPassword overwrites the caller's string with a single zero byte. The later calls show
    // this also happens when the call fails.
    EXPECT_EQ(password, std::string(1, '\0'));

    const std::string locked = nb.bf.Bytes();
    EXPECT_EQ(Outside(locked), Outside(before));
    const auto* block = Block(locked);
    EXPECT_EQ(GetU32(block + 404), 0x3F41940Du);
    const auto* t = reinterpret_cast<const std::uint8_t*>(nb.table.data());
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(block[i], t[i * i] ^ t[10 * i]) << i;
    for (std::size_t i = 0; i < 384; ++i)
        ASSERT_EQ(block[20 + i], t[i] ^ kSha1OfA[i % 20]) << i;

    std::string again = "a";
    // A second SetPassword on a locked book fails and leaves the file byte for byte as it was.
    EXPECT_FALSE(book.SetPassword(nb.bf.file, again));
    EXPECT_EQ(again, std::string(1, '\0'));
    EXPECT_EQ(nb.bf.Bytes(), locked);

    std::string wrong = "b";
    std::string empty;
    EXPECT_FALSE(book.CheckPassword(nb.bf.file, wrong));
    EXPECT_EQ(wrong, std::string(1, '\0'));
    EXPECT_FALSE(book.CheckPassword(nb.bf.file, empty));
    EXPECT_FALSE(book.ClearPassword(nb.bf.file));
    test::Responder r;
    r.Expect(platform::MessageAnswer::Ok, u"ファイルが破損しています。");
    // This BookRecords was never unlocked, so loading fails and the responder must show the
    // expected message once.
    EXPECT_FALSE(book.LoadRecords(nb.bf.file)); // not unlocked: no key stream from a masked table
    EXPECT_TRUE(nb.Opens("a"));

    std::string right = "a";
    ASSERT_TRUE(book.CheckPassword(nb.bf.file, right));
    EXPECT_EQ(right, std::string(1, '\0'));
    ASSERT_TRUE(book.ClearPassword(nb.bf.file));
    // Clearing the password restores the file exactly, password block included.
    EXPECT_EQ(nb.bf.Bytes(), before);
}

// Builds the block by hand, masking the table with the raw bytes of "ab" repeated, and writes a
// different date word at offset 404.
TEST(PasswordBlock, PasswordModeBytesAndFalseMatchGuard) {
    NewBook nb;
    const std::string before = nb.bf.Bytes();
    // A block masked with the password's own bytes: "ab".
    std::string file = before;
    auto* block = reinterpret_cast<std::uint8_t*>(file.data()) + PasswordBlock::kFileOffset;
    const auto* t = reinterpret_cast<const std::uint8_t*>(nb.table.data());
    for (std::size_t i = 0; i < 20; ++i)
        block[i] = t[i * i] ^ t[10 * i];
    for (std::size_t i = 0; i < 384; ++i)
        block[20 + i] = t[i] ^ static_cast<std::uint8_t>("ab"[i % 2]);
    PutU32(block + 404, PackDate(2020, 1, 1));
    ASSERT_TRUE(test::WriteFileBytes(nb.bf.path, file));

    // "ba" agrees with the check bytes too; the records show it is wrong.
    PasswordBlock raw;
    ASSERT_TRUE(raw.Read(nb.bf.file));
    const std::uint8_t ba[] = {'b', 'a'};
    // Unmask accepts the reversed bytes, because the check bytes alone cannot tell "ba" from "ab".
    // Only the records read back through Opens reveal that "ba" is wrong.
    EXPECT_TRUE(raw.Unmask(ba));
    EXPECT_FALSE(nb.Opens("ba"));
    EXPECT_FALSE(nb.Opens("b"));
    EXPECT_TRUE(nb.Opens("ab"));
    // None of the failed or successful opens wrote to the file.
    EXPECT_EQ(nb.bf.Bytes(), file);
}

} // namespace
} // namespace zl
