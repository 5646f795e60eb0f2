/*
 * Exercises CARGO's record operations on a fresh book: plain, undated and named records, texts and
 * byte objects spread over chains of blocks, replacing, deleting, finding and listing by kind.
 * Each test gets a new book in a temporary folder whose slot 0 is already taken, and most check
 * their results again after Reopen closes the file and opens it in a fresh CARGO. Body and
 * ChainIds read blocks through their slots, so tests can watch how chains are linked, reused and
 * freed, not only what reads back.
 */
#include "lib/ByteOrder.h"
#include "platform/Clock.h"
#include "store/file/Cargo.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace zl {
namespace {

class RecordOperationsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // Declared after dir, which it is built from: members are initialised in declaration order.
    std::u16string path = dir.File(u"book.dvb");
    // Held by pointer so Reopen can replace the whole CARGO with a fresh one.
    std::unique_ptr<CARGO> book = std::make_unique<CARGO>();

    // Slot 0 is taken first, as in every book: id 0 names no record.
    void SetUp() override {
        // The tests copy 64 bytes out of every body, matching the 64 given here.
        ASSERT_TRUE(book->Create(MString(path), 64));
        ASSERT_EQ(book->CreateNamedRecord(u"ターゲットマーカー", RecordKind::TargetMarker, 0)->id,
                  0);
    }

    // Open gives 1 for a book without a password; the crash test treats -1 as asking for one.
    // Tests carry ids, not node pointers, across a reopen and look nodes up again by slot.
    void Reopen() {
        book->Close();
        book = std::make_unique<CARGO>();
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadRecords());
    }
    // A view of the slot's body: writes through it, as BrokenChainsEndWithoutHarm makes, change
    // the record in memory.
    std::span<std::uint8_t> Body(std::int32_t id) {
        M_TAG* node = book->Records().SlotNode(id);
        return ReadRecordBody(node);
    }
    // Follows each block's next id until 0 ends the chain, which is why id 0 can name no record;
    // the cap of 100 stops the self-linked block made below from looping forever. A 60-unit text
    // gives three ids.
    std::vector<std::int32_t> ChainIds(std::int32_t id) {
        std::vector<std::int32_t> ids;
        for (; id != 0 && ids.size() < 100; id = BodyNextId(Body(id)))
            ids.push_back(id);
        return ids;
    }
    // Units(28) is a to z then ab, so texts differ by position and any lost or moved unit shows.
    std::u16string Units(std::size_t n) {
        std::u16string text;
        for (std::size_t i = 0; i < n; ++i)
            text.push_back(static_cast<char16_t>(u'a' + i % 26));
        return text;
    }
};

TEST_F(RecordOperationsTest, EveryLayoutSurvivesASaveAndAReopenByteForByte) {
    struct Stored {
        std::int32_t id, kind, sortKey, value;
        std::vector<std::uint8_t> body;
    };
    std::vector<Stored> made;
    // An ASSERT inside the lambda returns only from the lambda, so a null node is recorded as a
    // failure and the test goes on.
    auto keep = [&](M_TAG* node) {
        ASSERT_NE(node, nullptr);
        made.push_back({node->id, node->kind, node->sortKey, node->value,
                        std::vector<std::uint8_t>(ReadRecordBody(node).data(),
                                                  ReadRecordBody(node).data() + 64)});
    };
    // Only the first seven bytes are set; the rest are zero.
    const std::uint8_t anchorData[70] = {9, 9, 9, 9, 1, 2, 3};
    keep(book->CreateUndatedRecord(RecordKind::Anchor, anchorData));
    keep(book->CreateNamedRecord(u"abc", RecordKind::MailTitle, 0));
    keep(book->CreateNamedRecord(u"表示設定", RecordKind::Settings, RecordKind::ViewSettingsValue));
    keep(book->GetStringMarker());
    // Sixty units take three blocks, and each block is snapshotted too.
    const std::int32_t memo = book->CreateString(Units(60))->id;
    for (std::int32_t id : ChainIds(memo))
        keep(book->Records().SlotNode(id));
    std::vector<std::uint8_t> settings(228);
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<std::uint8_t>(i);
    // 228 bytes fill five blocks: four of 52 and twenty in the last.
    const std::int32_t object =
        book->CreateObject(settings, RecordKind::Settings, RecordKind::BookSettingsValue)->id;
    for (std::int32_t id : ChainIds(object))
        keep(book->Records().SlotNode(id));
    keep(book->CreateObjectFromText(u"C:\\Program Files\\reader.exe", RecordKind::OutsideProgram,
                                    7));

    // Hand-worked words of the layouts.
    EXPECT_EQ(GetI32(made[0].body, 0), RecordKind::Anchor);
    // Byte 4 holds 1, the fifth byte of anchorData, so the kind took the place of the four 9s and
    // the rest kept their offsets.
    EXPECT_EQ(made[0].body[4], 1) << "the caller's data after the kind";
    EXPECT_EQ(made[0].sortKey, UndatedKey(RecordKind::Anchor));
    EXPECT_EQ(GetI32(made[1].body, 60), 4);
    EXPECT_EQ(GetI32(made[2].body, 60), 132);
    EXPECT_EQ(made[2].value, 132);
    EXPECT_EQ(made[3].kind, RecordKind::StringMarker);
    // The path has 27 units, 54 bytes, so the word at 60 holds 56.
    EXPECT_EQ(GetI32(made.back().body, 60), 2 * 27 + 2)
        << "a text object keeps its byte length + 2";
    EXPECT_EQ(made.back().value, 7);

    // Each snapshot is looked up by id in the reopened book and compared byte for byte.
    Reopen();
    for (const Stored& s : made) {
        M_TAG* node = book->Records().SlotNode(s.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->kind, s.kind);
        EXPECT_EQ(node->sortKey, s.sortKey);
        EXPECT_EQ(node->value, s.value);
        EXPECT_TRUE(std::equal(s.body.begin(), s.body.end(), ReadRecordBody(node).data()))
            << "record " << s.id;
    }
    EXPECT_EQ(book->GetString(memo), Units(60));
    EXPECT_EQ(book->GetObjectStrings(object, 228), settings);
    // Without a length only 133 bytes come back though 228 were written, so reading the whole
    // object needs its length given.
    EXPECT_EQ(book->GetObjectStrings(object)->size(), 133u) << "the size the first block keeps";
}

TEST_F(RecordOperationsTest, StringsAcrossBlockBoundaries) {
    const char16_t high = 0xD842, low = 0xDFB7; // one character of two units
    struct Case {
        std::u16string text;
        std::size_t limit;
        std::size_t blocks;
        std::u16string readBack;
    };
    // The high unit sits at index 25, right after 25 plain units, the most one block holds.
    const std::u16string pairAtCut = Units(25) + high + low + Units(3);
    // Twenty-five units fit one block and 26 need two; a limit cuts the text, and a cut that would
    // leave a high unit alone drops it too, so a limit of 26 reads back 25.
    const std::vector<Case> cases = {
        {Units(25), 0, 1, Units(25)},  {Units(26), 0, 2, Units(26)}, {Units(27), 0, 2, Units(27)},
        {Units(52), 0, 3, Units(52)},  {pairAtCut, 0, 2, pairAtCut}, // the pair spans two blocks
        {pairAtCut, 26, 2, Units(25)}, // a limit after the high unit drops it
        {Units(30), 10, 1, Units(10)},
    };
    std::map<std::int32_t, std::u16string> expected;
    for (const Case& c : cases) {
        M_TAG* first = book->CreateString(c.text, c.limit);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ChainIds(first->id).size(), c.blocks) << c.text.size() << "/" << c.limit;
        // Only the first block keeps the caller's kind; every later one is a StringContinuation.
        for (std::int32_t id : ChainIds(first->id)) {
            if (id != first->id) {
                EXPECT_EQ(book->Records().SlotNode(id)->kind, RecordKind::StringContinuation);
            }
        }
        EXPECT_EQ(book->GetString(first->id), c.readBack);
        expected[first->id] = c.readBack;
    }
    // An empty text makes no record at all.
    EXPECT_EQ(book->CreateString(u""), nullptr);
    Reopen();
    for (const auto& [id, text] : expected)
        EXPECT_EQ(book->GetString(id), text);
    // Id 0 reads as empty text.
    EXPECT_EQ(book->GetString(0), u"");
}

TEST_F(RecordOperationsTest, ReplaceStringRewritesInPlace) {
    const std::int32_t id = book->CreateString(Units(60))->id;
    const std::vector<std::int32_t> chain = ChainIds(id);
    ASSERT_EQ(chain.size(), 3u);

    // A shorter text keeps the same first id and leaves the other blocks linked behind.
    EXPECT_EQ(book->ReplaceString(id, u"short text"), id);
    EXPECT_EQ(book->GetString(id), u"short text");
    EXPECT_EQ(ChainIds(id), chain) << "the old blocks stay linked behind";
    EXPECT_EQ(GetI32(Body(id), 60), 11);

    // A longer text reuses the three blocks in order and adds a fourth for 100 units.
    EXPECT_EQ(book->ReplaceString(id, Units(100)), id);
    EXPECT_EQ(ChainIds(id).size(), 4u);
    EXPECT_TRUE(std::equal(chain.begin(), chain.end(), ChainIds(id).begin()));
    Reopen();
    EXPECT_EQ(book->GetString(id), Units(100));

    // Replacing with empty text frees every block and returns 0 in place of the id.
    EXPECT_EQ(book->ReplaceString(id, u""), 0);
    EXPECT_EQ(book->GetString(id), u"") << "a freed string reads empty";
    for (std::int32_t block : ChainIds(id))
        EXPECT_TRUE(book->Records().SlotNode(block)->IsFree());

    // Id 0 makes a fresh string; value_or(0) turns a refused call into 0, which the next check
    // catches.
    const std::int32_t made = book->ReplaceString(0, u"new memo").value_or(0);
    EXPECT_NE(made, 0) << "a missing string is made, not lost";
    EXPECT_EQ(book->GetString(made), u"new memo");
}

// A text or object that needs more blocks than the book has room for is
// refused whole: what was stored stays byte for byte, and no slot is taken.
TEST_F(RecordOperationsTest, AChainTheBookHasNoRoomForIsNotWrittenAtAll) {
    const std::int32_t id = book->CreateString(Units(52))->id; // three blocks
    std::vector<std::uint8_t> data(104, 0x5A);
    M_TAG* object = book->CreateObject(data, RecordKind::Settings, 133); // two blocks
    // One slot more than already taken and none free, so any write needing two or more new blocks
    // must fail.
    book->Records().LimitSlotsTo(book->Records().SlotCount() + 1);
    auto stored = [&] {
        std::vector<std::vector<std::uint8_t>> bodies;
        for (std::int32_t slot = 0; slot < book->Records().SlotCount(); ++slot) {
            const std::span<std::uint8_t> body = Body(slot);
            bodies.emplace_back(body.begin(), body.end());
        }
        return bodies;
    };
    const auto before = stored();
    const std::int32_t slots = book->Records().SlotCount();

    // Each of these needs at least two new blocks: 380 units far more, 60 units three, 30 units
    // two, 208 bytes four against the two held, 60 bytes two.
    EXPECT_EQ(book->ReplaceString(id, Units(380)), std::nullopt);
    EXPECT_EQ(book->ReplaceString(0, Units(60)), std::nullopt);
    EXPECT_EQ(book->CreateString(Units(30)), nullptr);
    EXPECT_FALSE(book->SetObjectBytes(object, std::vector<std::uint8_t>(208, 0x33)));
    EXPECT_EQ(book->CreateObject(std::vector<std::uint8_t>(60, 1), RecordKind::Settings, 1),
              nullptr);
    EXPECT_EQ(book->Records().SlotCount(), slots);
    EXPECT_EQ(book->Records().FreeCount(), 0);
    EXPECT_TRUE(stored() == before) << "every body as it was";
    EXPECT_EQ(book->GetString(id), Units(52));

    // Seventy-eight units take four blocks: the three held and the one spare slot.
    EXPECT_EQ(book->ReplaceString(id, Units(78)), id) << "one block more fits";
    EXPECT_EQ(book->GetString(id), Units(78));
}

TEST_F(RecordOperationsTest, ObjectsAreReadAndRewrittenBlockByBlock) {
    std::vector<std::uint8_t> data(228, 0x5A);
    M_TAG* first = book->CreateObject(data, RecordKind::Settings, 133);
    const std::vector<std::int32_t> five = ChainIds(first->id);
    ASSERT_EQ(five.size(), 5u);
    const std::span<std::uint8_t> lastBody = Body(five.back());
    // 228 − 4 × 52 = 20 bytes land in the fifth block after its 4-byte word, so index 23 is data
    // and index 24 is filler.
    EXPECT_EQ(lastBody[4 + 19], 0x5A);
    EXPECT_EQ(lastBody[4 + 20], kObjectFiller) << "bytes beyond the data";
    EXPECT_EQ(GetU32(lastBody, 0), kSortTop + RecordKind::ObjectContinuation);

    std::vector<std::uint8_t> read(300, 0);
    // The buffer holds 300, but only the 228 stored bytes are given.
    EXPECT_EQ(book->GetObjectBytes(first, read, 228), 228u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), read.begin()));
    std::vector<std::uint8_t> small(10, 0);
    // With 0 asked for, the 10-byte buffer still caps what is copied.
    EXPECT_EQ(book->GetObjectBytes(first, small, 0), 10u) << "never beyond the buffer";

    data.assign(228, 0x33);
    ASSERT_TRUE(book->SetObjectBytes(first, data));
    EXPECT_EQ(ChainIds(first->id), five) << "228 bytes on five blocks rewrites them all";
    EXPECT_EQ(book->GetObjectStrings(first->id, 228), data);

    // 6 × 52 = 312 bytes need exactly six blocks.
    ASSERT_TRUE(book->SetObjectBytes(first, std::vector<std::uint8_t>(6 * 52, 1)));
    const std::vector<std::int32_t> six = ChainIds(first->id);
    ASSERT_EQ(six.size(), 6u);
    // Shrinking back to 228 bytes frees the sixth block rather than leaving it linked.
    ASSERT_TRUE(book->SetObjectBytes(first, data));
    EXPECT_EQ(ChainIds(first->id), five) << "the sixth block is cut off";
    EXPECT_TRUE(book->Records().SlotNode(six.back())->IsFree());
    EXPECT_EQ(GetI32(Body(first->id), 60), 133) << "the value stays";

    // Two units make the word at 60 read 2 × 2 + 2 = 6, and the chain shrinks to its first block.
    ASSERT_TRUE(book->SetObjectText(first, u"ab"));
    EXPECT_EQ(GetI32(Body(first->id), 60), 6);
    EXPECT_EQ(ChainIds(first->id).size(), 1u);
    EXPECT_EQ(book->CreateObject({}, RecordKind::Settings, 1), nullptr);
    // An id with no object gives nullopt, not an empty vector.
    EXPECT_EQ(book->GetObjectStrings(999), std::nullopt);
}

TEST_F(RecordOperationsTest, DeletingAChainFreesAllItsBlocks) {
    // A plain record beside the chains, which deleting them must leave alone.
    const std::int32_t keepId = book->CreateNamedRecord(u"keep", RecordKind::ShoppingLine, 0)->id;
    const std::int32_t stringId = book->CreateString(Units(80))->id;
    const std::int32_t objectId =
        book->CreateObject(std::vector<std::uint8_t>(150, 7), 30, 133)->id;
    const std::vector<std::int32_t> strings = ChainIds(stringId);
    const std::vector<std::int32_t> objects = ChainIds(objectId);
    // Taken after all three are made, so the growth checked below is only the blocks of both
    // chains.
    const std::int32_t freeBefore = book->Records().FreeCount();

    EXPECT_TRUE(book->DeleteObjectChain(book->Records().SlotNode(stringId)));
    EXPECT_TRUE(book->DeleteObjectById(objectId));
    EXPECT_FALSE(book->DeleteObjectById(objectId)) << "already free";
    EXPECT_EQ(book->Records().FreeCount(),
              freeBefore + static_cast<std::int32_t>(strings.size() + objects.size()));
    Reopen();
    for (const auto& chain : {strings, objects}) {
        for (std::int32_t id : chain) {
            M_TAG* node = book->Records().SlotNode(id);
            EXPECT_TRUE(node->IsFree());
            EXPECT_EQ(GetU32(Body(id), 0), 0u) << "the first word is cleared on disk";
        }
    }
    EXPECT_EQ(GetU16(Body(strings[1]), 4), u'a') << "the rest of a deleted body stays";
    EXPECT_FALSE(book->Records().SlotNode(keepId)->IsFree());

    // Freed slots are taken again first.
    M_TAG* reused = book->CreateString(u"x");
    // The new one-block string takes a slot from one of the freed chains rather than a new one.
    EXPECT_TRUE(std::find(strings.begin(), strings.end(), reused->id) != strings.end() ||
                std::find(objects.begin(), objects.end(), reused->id) != objects.end());
}

TEST_F(RecordOperationsTest, ObjectBlockBoundaries) {
    struct Case {
        std::size_t bytes, blocks;
    };
    std::map<std::int32_t, std::vector<std::uint8_t>> made;
    // 52 bytes fill one block and 53 spill into a second; 104 and 105 show the same edge one block
    // further on.
    for (const Case c : {Case{1, 1}, Case{52, 1}, Case{53, 2}, Case{104, 2}, Case{105, 3}}) {
        std::vector<std::uint8_t> data(c.bytes);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        M_TAG* first =
            book->CreateObject(data, RecordKind::Institution, static_cast<std::int32_t>(c.bytes));
        EXPECT_EQ(ChainIds(first->id).size(), c.blocks) << c.bytes << " bytes";
        made[first->id] = data;
    }
    Reopen();
    for (const auto& [id, data] : made)
        EXPECT_EQ(book->GetObjectStrings(id), data) << data.size() << " bytes";
}

TEST_F(RecordOperationsTest, SlotZeroIsNeverHandedOutAgain) {
    // Slot 0 and one other are freed, so the chain could take both free slots; a 0 inside it would
    // end the chain early.
    ASSERT_TRUE(book->DropRecord(book->Records().SlotNode(0)));
    M_TAG* other = book->CreateNamedRecord(u"freed too", RecordKind::ShoppingLine, 0);
    ASSERT_TRUE(book->DropRecord(other));
    const std::int32_t id = book->CreateString(Units(60))->id;
    const std::vector<std::int32_t> chain = ChainIds(id);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(std::count(chain.begin(), chain.end(), 0), 0);
    EXPECT_NE(id, 0);
    EXPECT_EQ(book->GetString(id), Units(60)) << "an id 0 inside the chain would cut the text";
}

TEST_F(RecordOperationsTest, BrokenChainsEndWithoutHarm) {
    M_TAG* other = book->CreateNamedRecord(u"not a block", RecordKind::ShoppingLine, 0);
    const std::int32_t id = book->CreateString(Units(60))->id;
    const std::vector<std::int32_t> chain = ChainIds(id);
    // A length beyond the chain, the second block pointing at itself, then
    // at a foreign record.
    PutI32(Body(id), 60, 1'000'000);
    SetBodyNextId(Body(chain[1]), chain[1]);
    // Reading stops at the cycle with the 52 units of the two blocks reached, not the million the
    // length word claims.
    EXPECT_EQ(book->GetString(id), Units(52)) << "a cycle ends the text";
    SetBodyNextId(Body(chain[1]), other->id);
    EXPECT_EQ(book->GetString(id), Units(52));
    // Deleting stops at the foreign record, which is no block of the chain.
    EXPECT_TRUE(book->DeleteObjectChain(book->Records().SlotNode(id)));
    EXPECT_FALSE(other->IsFree()) << "a record that is no block of the chain stays";

    std::uint8_t data[64] = {};
    // Offset 56 names another record, yet for a BankAccount deleting does not follow it.
    PutI32(data, 56, other->id);
    M_TAG* account = book->CreateUndatedRecord(RecordKind::BankAccount, data);
    book->DeleteRecordsOfKind(RecordKind::BankAccount);
    EXPECT_TRUE(account->IsFree());
    EXPECT_FALSE(other->IsFree()) << "offset 56 of an undated record is its own data";
}

TEST_F(RecordOperationsTest, DeleteRecordTakesTheTextsItNames) {
    const std::int32_t memo = book->CreateString(u"memo of the plan")->id;
    std::uint8_t plan[64] = {};
    // The plan keeps its memo's id at offset 56; the institution below keeps two text ids, at 52
    // and 56.
    PutI32(plan, 56, memo);
    M_TAG* event = book->NewRecord();
    event->SetKind(RecordKind::Plan);
    event->SetSortKey(EventKey(PackDate(2024, 5, 3), RecordKind::Plan));
    event->SetBody(std::vector<std::uint8_t>(plan, plan + 64));
    book->AddRecord(event);

    const std::int32_t name = book->CreateString(u"bank")->id;
    const std::int32_t note = book->CreateString(u"note")->id;
    std::uint8_t inst[64] = {};
    PutI32(inst, 52, name);
    PutI32(inst, 56, note);
    M_TAG* institution = book->CreateUndatedRecord(RecordKind::Institution, inst);

    // Deleting the plan frees its memo and clears the id word in its own freed body.
    EXPECT_TRUE(book->DeleteRecord(event));
    EXPECT_EQ(book->GetString(memo), u"");
    EXPECT_EQ(GetI32(Body(event->id), 56), 0);
    EXPECT_TRUE(book->DeleteRecord(institution));
    EXPECT_EQ(book->GetString(name), u"");
    EXPECT_EQ(book->GetString(note), u"");
    // A null record and one already freed both give false.
    EXPECT_FALSE(book->DeleteRecord(nullptr));
    EXPECT_FALSE(book->DeleteRecord(event)) << "already free";
}

TEST_F(RecordOperationsTest, FindsAndLists) {
    M_TAG* bank1 = book->CreateUndatedRecord(RecordKind::BankAccount, {});
    M_TAG* cash = book->CreateUndatedRecord(RecordKind::CashAccount, {});
    M_TAG* bank2 = book->CreateUndatedRecord(RecordKind::BankAccount, {});
    M_TAG* lineA = book->CreateNamedRecord(u"milk", RecordKind::ShoppingLine, 5);
    M_TAG* lineB = book->CreateNamedRecord(u"eggs", RecordKind::ShoppingLine, 6);

    // Lookups need the kind to match: lineA's id under MailTitle finds nothing, and id 0 finds
    // nothing although slot 0 holds the TargetMarker.
    EXPECT_EQ(book->FindRecordByValue(RecordKind::ShoppingLine, 6), lineB);
    EXPECT_EQ(book->FindRecordByValue(RecordKind::ShoppingLine, 7), nullptr);
    EXPECT_EQ(book->FindRecordById(lineA->id, RecordKind::ShoppingLine), lineA);
    EXPECT_EQ(book->FindRecordById(lineA->id, RecordKind::MailTitle), nullptr);
    EXPECT_EQ(book->FindRecordById(0, RecordKind::TargetMarker), nullptr);
    EXPECT_EQ(book->CountRecords(RecordKind::BankAccount), 2);
    // Both lists come in creation order, skipping the CashAccount made between them.
    EXPECT_EQ(book->GetRecordArray(RecordKind::BankAccount), (std::vector<M_TAG*>{bank1, bank2}));
    EXPECT_EQ(book->GetRecordRun(RecordKind::BankAccount), (std::vector<M_TAG*>{bank1, bank2}));
    EXPECT_EQ(book->GetRecordRun(RecordKind::CashAccount), (std::vector<M_TAG*>{cash}));
    EXPECT_TRUE(book->GetRecordRun(RecordKind::CreditCardAccount).empty());
    // RecordsWithKey finds the two named ShoppingLine records by key, and none for Shop, of which
    // none exist.
    EXPECT_EQ(book->RecordsWithKey(RecordKind::ShoppingLine), (std::vector<M_TAG*>{lineA, lineB}));
    EXPECT_TRUE(book->RecordsWithKey(RecordKind::Shop).empty());

    M_TAG* marker = book->GetStringMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->kind, RecordKind::StringMarker);
    // A second call returns the same marker rather than making another, and the count stays 1.
    EXPECT_EQ(book->GetStringMarker(), marker) << "made once";
    EXPECT_EQ(book->CountRecords(RecordKind::StringMarker), 1);
    const std::int32_t markerId = marker->id;
    Reopen();
    EXPECT_EQ(book->GetStringMarker()->id, markerId) << "found again after a reopen";
}

// The lists by kind follow every record of the kind, also one filed under
// another sort key than its kind, and a record that changes kind or goes.
TEST_F(RecordOperationsTest, ListsByKindFollowEveryRecordOfTheKind) {
    M_TAG* bank1 = book->CreateUndatedRecord(RecordKind::BankAccount, {});
    M_TAG* bank2 = book->CreateUndatedRecord(RecordKind::BankAccount, {});
    M_TAG* elsewhere = book->CreateUndatedRecord(RecordKind::CashAccount, {});
    // Unlinked before its kind and key change, then inserted again, so it sits in list order under
    // key 20240501, apart from the BankAccount run, and is still counted.
    book->Records().Unlink(elsewhere);
    elsewhere->SetKind(RecordKind::BankAccount);
    elsewhere->SetSortKey(20240501);
    book->Records().InsertSorted(elsewhere);
    const std::vector<M_TAG*> all{bank1, bank2, elsewhere};
    EXPECT_EQ(book->CountRecords(RecordKind::BankAccount), 3);
    EXPECT_EQ(book->GetRecordArray(RecordKind::BankAccount), all);
    EXPECT_EQ(book->CountRecords(RecordKind::CashAccount), 0);

    // SetKind alone, without relinking, moves bank2 from one kind's list to the other.
    bank2->SetKind(RecordKind::CashAccount);
    EXPECT_EQ(book->GetRecordArray(RecordKind::BankAccount),
              (std::vector<M_TAG*>{bank1, elsewhere}));
    EXPECT_EQ(book->GetRecordArray(RecordKind::CashAccount), (std::vector<M_TAG*>{bank2}));
    ASSERT_TRUE(book->DropRecord(bank1));
    EXPECT_EQ(book->GetRecordArray(RecordKind::BankAccount), (std::vector<M_TAG*>{elsewhere}));
    EXPECT_EQ(book->CountRecords(RecordKind::BankAccount), 1);
    // The counts after the drop and the kind change hold after a reopen.
    Reopen();
    EXPECT_EQ(book->CountRecords(RecordKind::BankAccount), 1);
    EXPECT_EQ(book->CountRecords(RecordKind::CashAccount), 1);
}

// The first record of a kind in list order: from the kind's own run, or
// one filed before that run under a lower key.
TEST_F(RecordOperationsTest, FirstRecordOfAKindIsTheFirstInListOrder) {
    // With no record of the kind yet, the answer is nullptr.
    EXPECT_EQ(book->FirstRecordOfKind(RecordKind::ShoppingLine), nullptr);
    M_TAG* milk = book->CreateNamedRecord(u"milk", RecordKind::ShoppingLine, 5);
    book->CreateNamedRecord(u"eggs", RecordKind::ShoppingLine, 6);
    EXPECT_EQ(book->FirstRecordOfKind(RecordKind::ShoppingLine), milk);

    M_TAG* before = book->CreateNamedRecord(u"bread", RecordKind::MailTitle, 7);
    book->Records().Unlink(before);
    before->SetKind(RecordKind::ShoppingLine);
    // One below the kind's key puts it before the run, so it becomes the first ShoppingLine.
    before->SetSortKey(RecordKind::ShoppingLine - 1);
    book->Records().InsertSorted(before);
    EXPECT_EQ(book->FirstRecordOfKind(RecordKind::ShoppingLine), before);
    // Once it is dropped, milk is the first again.
    ASSERT_TRUE(book->DropRecord(before));
    EXPECT_EQ(book->FirstRecordOfKind(RecordKind::ShoppingLine), milk);
}

} // namespace
} // namespace zl
