/*
 * Tests the book class CARGO on real files: create, open, load records, save and close, and the
 * safety copy kept at the fixture's safety path while a book is open. Tests compare whole-file
 * bytes before and after each step, to show which bytes a call writes and that a refused open
 * writes nothing. A test Responder is told which message text to expect. A global write-fault plan
 * makes chosen writes fail, to show that a failed save or close leaves the last whole book and its
 * copy. A child process holding the book checks the lock between processes.
 */
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "store/file/Backups.h"
#include "store/file/Cargo.h"
#include "store/file/FileMoves.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/BookFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace zl {
namespace {

using platform::MessageAnswer;

// Text expected in the notice shown when a book is opened while a safety copy from an earlier run
// is still beside it.
constexpr char16_t kImproperEnd[] = u"前回使用時、正しく終了していません。";

class CargoTest : public test::BookFolderTest {
protected:
    // A new empty book on disk, closed.
    void MakeBook() {
        // Create then Close leaves an empty book on disk and, as the first test checks, no safety
        // copy.
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        cargo.Close();
    }
    std::string Bytes(const std::u16string& path) { return test::ReadFileBytes(path); }
    // Overwrites the 4 bytes at offset at with value as PutU32 lays it out and rewrites the whole
    // file; used to fake damaged or older headers.
    void Poke(const std::u16string& path, std::size_t at, std::uint32_t value) {
        std::string bytes = Bytes(path);
        std::array<std::uint8_t, 4> word{};
        PutU32(word, 0, value);
        bytes.replace(at, 4, std::string(word.begin(), word.end()));
        ASSERT_TRUE(test::WriteFileBytes(path, bytes));
    }
};

TEST_F(CargoTest, CreateOpenCloseKeepsTheBookAndItsCopyInStep) {
    MakeBook();
    const std::string created = Bytes(book);
    // An empty book is 828 bytes: a 396-byte header, a 412-byte password block and a 20-byte
    // index.
    ASSERT_EQ(created.size(), 396u + 412u + 20u);
    EXPECT_FALSE(FileExistsMString(MString(safety)));
    {
        CARGO cargo;
        ASSERT_EQ(cargo.Open(MString(book)), 1);
        ASSERT_TRUE(cargo.LoadRecords());
        EXPECT_FALSE(cargo.ReferenceMode());
        // Open and LoadRecords alone make no copy; SettleOpenCopy writes it, and it must equal the
        // book as created.
        ASSERT_TRUE(cargo.SettleOpenCopy());
        EXPECT_EQ(Bytes(safety), created) << "the copy made at opening is the book as it was";
        // The later day goes into this save and names the dated backup 240502.
        clock.Set(platform::MakeLocalTime(2024, 5, 2));
        ASSERT_TRUE(cargo.Save());
        EXPECT_EQ(Bytes(safety), Bytes(book)) << "every save brings the copy along";
        EXPECT_NE(Bytes(book), created);
        cargo.Close();
        EXPECT_FALSE(FileExistsMString(MString(safety)));
        // MakeDatedBackup still succeeds after Close.
        EXPECT_TRUE(cargo.MakeDatedBackup());
    }
    const std::string saved = Bytes(book);
    // Header bytes 44 to 391 must be unchanged; the save time lies outside that range.
    EXPECT_EQ(saved.substr(44, 348), created.substr(44, 348)) << "the header, up to the save time";
    EXPECT_EQ(saved.substr(396, 412), created.substr(396, 412))
        << "the password block; the index changes only its stamp";
    // Only the index's first 4 bytes, its stamp, may differ.
    EXPECT_EQ(saved.substr(396 + 412 + 4), created.substr(396 + 412 + 4));
    EXPECT_EQ(Bytes(dir.File(u"tvBackup/~家計簿~240502.bak")), saved);
}

TEST_F(CargoTest, DamagedHeadersAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        const char16_t* message; // null: refused without a word
    };
    // Each case writes one 4-byte value at a header offset; a null message means the file is also
    // cut at that offset, and Open must refuse it without showing a message.
    const Case cases[] = {
        {"other format", 44, 0x20202020, u"異なった形式のファイル"},
        {"record size 513", 384, 513, u"ファイルが破損しています。"},
        {"record count -1", 380, 0xFFFFFFFF, u"ファイルが破損しています。"},
        {"index beyond its place", 380, 3, u"ファイルが破損しています。"},
        {"newer version", 80, 20101109, u"ファイルバージョンが異なります。"},
        {"header cut off", 100, 0, nullptr},
    };
    for (const Case& c : cases) {
        MakeBook();
        Poke(book, c.at, c.value);
        if (c.message == nullptr) {
            // Cutting the file at 100 leaves less than the 396-byte header.
            ASSERT_TRUE(test::WriteFileBytes(book, Bytes(book).substr(0, c.at)));
        }
        const std::string before = Bytes(book);
        test::Responder r;
        if (c.message)
            r.Expect(MessageAnswer::Ok, c.message);
        CARGO cargo;
        // Open returns 0 for a refused book, 1 for an opened one and -1 when a password is needed,
        // as the tests in this file show.
        EXPECT_EQ(cargo.Open(MString(book)), 0) << c.what;
        EXPECT_EQ(Bytes(book), before) << c.what;
        // The refusal comes before any copy is made, so no safety copy exists.
        EXPECT_FALSE(FileExistsMString(MString(safety))) << c.what;
    }
}

TEST_F(CargoTest, OlderVersionOpensAsOldFormat) {
    MakeBook();
    // A version word below the refused 20101109 is accepted, and the book loads as the old format.
    Poke(book, 80, 20101107);
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    ASSERT_TRUE(cargo.LoadRecords());
    EXPECT_TRUE(cargo.OldFormat());
}

// What lies beside the book when it is opened after a run that did not end.
TEST_F(CargoTest, SafetyCopyCases) {
    struct Case {
        const char* what;
        bool tearBook;   // a save into the book was cut short
        bool tearHeader; // ... so short that its header is gone
        bool tearCopy;   // the copy itself is not whole
        bool opens;
        bool restored; // the book is replaced by the copy
    };
    // Only a torn book beside a whole copy is restored; with both torn the open is refused, and
    // with a whole book the copy is only rewritten.
    const Case cases[] = {
        {"whole book, whole copy", false, false, false, true, false},
        {"torn book, whole copy", true, false, false, true, true},
        {"torn header, whole copy", true, true, false, true, true},
        {"whole book, torn copy", false, false, true, true, false},
        {"torn book, torn copy", true, false, true, false, false},
    };
    for (const Case& c : cases) {
        MakeBook();
        clock.Set(platform::MakeLocalTime(2024, 5, 3));
        {
            CARGO cargo;
            ASSERT_EQ(cargo.Open(MString(book)), 1);
            ASSERT_TRUE(cargo.LoadRecords());
            ASSERT_TRUE(cargo.Save());
        } // ends without closing: the copy stays
        clock.Set(platform::MakeLocalTime(2024, 5, 1));
        const std::string good = Bytes(book);
        ASSERT_EQ(Bytes(safety), good);
        if (c.tearBook)
            Poke(book, 388, 1);
        if (c.tearHeader) {
            // Keeping only 60 bytes cuts away most of the header.
            ASSERT_TRUE(test::WriteFileBytes(book, Bytes(book).substr(0, 60)));
        }
        if (c.tearCopy) {
            // Dropping the copy's last 4 bytes makes it shorter than the book it was taken from.
            ASSERT_TRUE(test::WriteFileBytes(safety, good.substr(0, good.size() - 4)));
        }
        const std::string bookBefore = Bytes(book);
        const std::string copyBefore = Bytes(safety);

        test::Responder r;
        if (c.opens)
            r.Expect(MessageAnswer::Ok, kImproperEnd);
        else if (!c.tearHeader)
            r.Expect(MessageAnswer::Ok, u"ファイルが破損しています。");
        CARGO cargo;
        EXPECT_EQ(cargo.Open(MString(book)), c.opens ? 1 : 0) << c.what;
        if (c.opens) {
            EXPECT_TRUE(cargo.SettleOpenCopy()) << c.what;
            // SettleOpenCopy does the restore: the book becomes the saved bytes when restored, or
            // stays as found, and a fresh copy is written either way.
            EXPECT_EQ(Bytes(book), c.restored ? good : bookBefore) << c.what;
            EXPECT_EQ(Bytes(safety), Bytes(book)) << c.what << ": a fresh copy";
        } else {
            EXPECT_EQ(Bytes(book), bookBefore) << c.what;
            EXPECT_EQ(Bytes(safety), copyBefore) << c.what;
        }
        cargo.Close();
        // A refused open leaves the old copy in place; removing it gives the next case a clean
        // start.
        RemoveFileAt(safety);
    }
}

TEST_F(CargoTest, FailingDiskDuringSaveLeavesTheOldBook) {
    for (bool shortWrite : {false, true}) {
        // Write 1 or 2 of the save fails, each both outright and as a short write.
        for (int failAt : {1, 2}) {
            MakeBook();
            const std::string old = Bytes(book);
            {
                CARGO cargo;
                ASSERT_EQ(cargo.Open(MString(book)), 1);
                ASSERT_TRUE(cargo.LoadRecords());
                clock.Set(platform::MakeLocalTime(2024, 5, 9));
                {
                    test::Responder r;
                    r.Expect(MessageAnswer::Ok, u"保存に失敗しました");
                    platform::SetWriteFaultPlan({.failAtWrite = failAt, .shortWrite = shortWrite});
                    EXPECT_FALSE(cargo.Save());
                    platform::ClearWriteFaultPlan();
                    r.Expect(MessageAnswer::Ok, u"保存に失敗しました");
                    // Close saves again; a full disk makes that save fail too, with the same
                    // message.
                    platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
                    cargo.Close();
                    platform::ClearWriteFaultPlan();
                }
                // Neither failed save changes the copy of the book as it was at opening.
                EXPECT_EQ(Bytes(safety), old) << "the copy of the last whole book is kept";
            }
            clock.Set(platform::MakeLocalTime(2024, 5, 1));
            test::Responder r;
            // The leftover copy makes the next Open show the notice exactly once.
            r.Expect(MessageAnswer::Ok, kImproperEnd);
            CARGO cargo;
            ASSERT_EQ(cargo.Open(MString(book)), 1);
            // The notice names this system's causes, not another's.
            ASSERT_EQ(r.Asked().size(), 1u);
            EXPECT_NE(
                r.Asked()[0].text.find(u"・システムを終了せずにパソコンの電源を切ってしまった。"),
                std::u16string::npos);
            EXPECT_EQ(r.Asked()[0].text.find(u"Windows"), std::u16string::npos);
            ASSERT_TRUE(cargo.LoadRecords());
            // After the open and load, the book holds the old bytes for every failure kind.
            EXPECT_EQ(Bytes(book), old) << "failAt " << failAt << " short " << shortWrite;
            cargo.Close();
        }
    }
}

TEST_F(CargoTest, SaveRecoversAfterAFailedOne) {
    MakeBook();
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    ASSERT_TRUE(cargo.LoadRecords());
    {
        test::Responder r;
        r.Expect(MessageAnswer::Ok, u"保存に失敗しました");
        platform::SetWriteFaultPlan({.failAtWrite = 2});
        // A failed save leaves the object able to save: the next save succeeds and brings the copy
        // back in step.
        EXPECT_FALSE(cargo.Save());
        platform::ClearWriteFaultPlan();
    }
    clock.Set(platform::MakeLocalTime(2024, 5, 4));
    ASSERT_TRUE(cargo.Save());
    EXPECT_EQ(Bytes(safety), Bytes(book));
    cargo.Close();
    EXPECT_FALSE(FileExistsMString(MString(safety)));
}

TEST_F(CargoTest, ReadOnlyFileOpensInReferenceMode) {
    // Root ignores permission bits, so the read-only setup would not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    MakeBook();
    std::filesystem::permissions(std::filesystem::path(book), std::filesystem::perms::owner_read);
    const std::string before = Bytes(book);
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"参照モードでオープンします。");
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    ASSERT_TRUE(cargo.LoadRecords());
    EXPECT_TRUE(cargo.ReferenceMode());
    // In reference mode Save reports success but writes nothing, and neither a safety copy nor a
    // dated backup is made.
    EXPECT_TRUE(cargo.Save());
    cargo.Close();
    EXPECT_FALSE(cargo.MakeDatedBackup());
    EXPECT_EQ(Bytes(book), before);
    EXPECT_FALSE(FileExistsMString(MString(safety)));
}

TEST_F(CargoTest, AWrongPasswordCostsNothing) {
    {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        std::string password = "right";
        ASSERT_TRUE(cargo.SetPassword(password));
        cargo.Close();
    }
    const std::string before = Bytes(book);
    {
        CARGO cargo;
        // -1: the book asks for its password before use.
        ASSERT_EQ(cargo.Open(MString(book)), -1);
        std::string wrong = "wrong";
        EXPECT_FALSE(cargo.CheckPassword(wrong));
        cargo.Close();
    }
    EXPECT_EQ(Bytes(book), before);
    EXPECT_FALSE(FileExistsMString(MString(safety)));
    CARGO cargo;
    // A wrong password leaves no copy behind, so this open expects no notice.
    ASSERT_EQ(cargo.Open(MString(book)), -1) << "no message, no restore: the last run ended";
    std::string password = "right";
    EXPECT_TRUE(cargo.CheckPassword(password));
}

// Runs only as the child of the test below: holds the book open.
TEST(CargoChild, HoldBook) {
    // The macro keeps the book open until the parent test kills this process.
    ZL_BOOK_HOLDER_CHILD_BODY();
}

TEST_F(CargoTest, BookHeldByAnotherProcessIsInUse) {
    MakeBook();
    QProcess child;
    // Runs this test binary's CargoChild.HoldBook on the book; the holder's open makes the safety
    // copy read just below.
    ASSERT_TRUE(test::StartBookHolder(child, QStringLiteral("CargoChild.HoldBook"), book));
    const std::string book0 = Bytes(book);
    const std::string copy0 = Bytes(safety);
    {
        CARGO second;
        // The open is refused with 0, and InUse reports that another process holds the book.
        EXPECT_EQ(second.Open(MString(book)), 0);
        EXPECT_TRUE(second.InUse());
        second.Close();
        // A book that failed to open gives no dated backup.
        EXPECT_FALSE(second.MakeDatedBackup());
    }
    {
        test::Responder r;
        r.Expect(MessageAnswer::Ok, u"ファイルの作成に失敗しました");
        CARGO overwriting;
        EXPECT_FALSE(overwriting.Create(MString(book), 64)) << "a new book of the same name";
    }
    EXPECT_EQ(Bytes(book), book0);
    // The live holder's copy is neither restored from nor removed.
    EXPECT_EQ(Bytes(safety), copy0) << "the holder's copy is not taken for a crash";

    child.kill();
    child.waitForFinished();
    test::Responder r;
    r.Expect(MessageAnswer::Ok, kImproperEnd);
    CARGO after;
    // Killing the holder frees its lock, and its leftover copy now reads as a run that did not
    // end.
    EXPECT_EQ(after.Open(MString(book)), 1) << "no lock outlives its process";
    EXPECT_FALSE(after.InUse());
}

} // namespace
} // namespace zl

namespace zl {
namespace {

// Builds a record with the given kind, sort key, value and a byte copy of body, then returns what
// AddRecord gives back.
M_TAG* AddBody(CARGO& cargo, std::int32_t kind, std::int32_t key, std::int32_t value,
               const RecordBody& body) {
    M_TAG* node = cargo.NewRecord();
    node->SetKind(kind);
    node->SetSortKey(key);
    node->SetValue(value);
    node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
    return cargo.AddRecord(node);
}

TEST_F(CargoTest, RecordsOfEveryLayoutSurviveASaveAndAReopen) {
    std::vector<std::pair<std::int32_t, RecordBody>> stored; // record id, body
    {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        // Stores each new record's id with a copy of its body as read back from the node, to
        // compare after the reopen.
        auto keep = [&](M_TAG* node) {
            ASSERT_NE(node, nullptr);
            RecordBody b{};
            std::copy_n(ReadRecordBody(node).data(), b.size(), b.begin());
            stored.emplace_back(node->id, b);
        };
        keep(AddBody(cargo, RecordKind::Anchor, UndatedKey(RecordKind::Anchor), 0,
                     UndatedRecordBody(RecordKind::Anchor, {})));
        keep(AddBody(cargo, RecordKind::MailTitle, RecordKind::MailTitle, 0,
                     NamedRecordBody(RecordKind::MailTitle, u"★お買い物リストを送ります★", 0)));
        // A 30-character string yields several string block bodies, each added under the kind in
        // its first word.
        for (const RecordBody& b :
             StringBlockBodies(std::u16string(30, u'メ'), 0, RecordKind::String))
            keep(AddBody(cargo, GetI32(b, 0), GetI32(b, 0), 0, b));
        const std::vector<std::uint8_t> settings(228, 0x5A);
        // 228 settings bytes are split into object block bodies, each added with value 133.
        for (const RecordBody& b : ObjectBlockBodies(RecordKind::Settings, settings, 133))
            keep(AddBody(cargo, RecordKind::Settings, UndatedKey(RecordKind::Settings), 133, b));
        DvData entry;
        entry.date = PackDate(2024, 5, 1);
        entry.itemId = 40'000'100;
        entry.entryFlags = DvData::kByUser;
        entry.quantity = 1;
        entry.amount = 980;
        const auto e = entry.ToBytes();
        keep(AddBody(cargo, entry.itemId, static_cast<std::int32_t>(entry.date), entry.amount, e));
        cargo.Close();
    }
    const std::string first = Bytes(book);
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    ASSERT_TRUE(cargo.LoadRecords());
    // Each stored body must come back byte for byte under the same record id.
    for (const auto& [id, body] : stored) {
        M_TAG* node = cargo.Records().SlotNode(id);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), ReadRecordBody(node).data()))
            << "record " << id;
    }

    // One change writes that body, the index and the header, and nothing else.
    M_TAG* entry = cargo.Records().SlotNode(stored.back().first);
    // Writes 1080 into bytes 60 to 63 of the entry's body; MarkDirty flags it for the next save.
    PutI32(std::span(ReadRecordBody(entry).data(), 64), 60, 1080);
    entry->MarkDirty();
    ASSERT_TRUE(cargo.Save());
    const std::string second = Bytes(book);
    ASSERT_EQ(second.size(), first.size());
    // Bodies are 64 bytes each and start after the 808-byte header and password block, so record
    // id n sits at 808 + 64n, and the index follows the last body.
    const std::size_t slotAt = 808 + static_cast<std::size_t>(entry->id) * 64;
    const std::size_t indexAt = 808 + stored.size() * 64;
    // Bytes from the password block up to the changed body, and between that body and the index,
    // stay the same.
    EXPECT_EQ(second.substr(396, slotAt - 396), first.substr(396, slotAt - 396));
    EXPECT_NE(second.substr(slotAt, 64), first.substr(slotAt, 64));
    EXPECT_EQ(second.substr(slotAt + 64, indexAt - slotAt - 64),
              first.substr(slotAt + 64, indexAt - slotAt - 64));
    EXPECT_EQ(Bytes(safety), second);
}

} // namespace
} // namespace zl

namespace zl {
namespace {

// What keeps saving a large book cheap: a change of one entry writes that
// body, its index record and the header, and the safety copy takes the same.
TEST_F(CargoTest, ASaveAfterOneChangeWritesOnlyWhatChanged) {
    // Twenty thousand entries make the index large enough that a full rewrite would show in the
    // byte counts.
    constexpr int kRecords = 20'000;
    {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        for (int i = 0; i < kRecords; ++i) {
            DvData entry;
            // Entries spread over 12 months, 28 days and 50 items.
            entry.date = PackDate(2020, 1 + i % 12, 1 + i % 28);
            entry.itemId = RecordKind::LedgerFirst + i % 50;
            entry.amount = i;
            AddBody(cargo, entry.itemId, static_cast<std::int32_t>(entry.date), entry.amount,
                    entry.ToBytes());
        }
        cargo.Close();
    }
    const std::string before = Bytes(book);
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    ASSERT_TRUE(cargo.LoadRecords());
    // The middle record, id 10000.
    M_TAG* entry = cargo.Records().SlotNode(kRecords / 2);
    PutI32(std::span(ReadRecordBody(entry).data(), 64), 60, 777'777);
    entry->SetValue(777'777);
    entry->MarkDirty();
    clock.Set(platform::MakeLocalTime(2024, 5, 2));
    platform::StartCountingWrites();
    ASSERT_TRUE(cargo.Save());
    platform::StopCountingWrites();
    // The save state, the body, the index head and record, the header; the
    // copy follows with the same.
    EXPECT_EQ(platform::BytesWrittenTo(book), 4 + 64 + 20 + 24 + 396);
    EXPECT_EQ(platform::BytesWrittenTo(safety), platform::BytesWrittenTo(book));

    const std::string after = Bytes(book);
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i])
            changed.push_back(i);
    }
    const std::size_t bodyAt = 808 + static_cast<std::size_t>(kRecords / 2) * 64;
    const std::size_t indexAt = 808 + static_cast<std::size_t>(kRecords) * 64;
    for (std::size_t at : changed) {
        // Allowed changes: header bytes 12 to 43 and 392 to 395, the one body, and the index past
        // its first 20 bytes.
        const bool expected = (at >= 12 && at < 44) || (at >= 392 && at < 396) ||
                              (at >= bodyAt && at < bodyAt + 64) || at >= indexAt + 20;
        EXPECT_TRUE(expected) << "byte " << at << " changed";
    }
    const std::size_t indexBytes = std::count_if(changed.begin(), changed.end(),
                                                 [&](std::size_t at) { return at >= indexAt; });
    // 24 bytes is one index record, so only the changed record's index entry differs.
    EXPECT_LE(indexBytes, 24u) << "one index record";
    EXPECT_EQ(Bytes(safety), after);
    cargo.Close();

    CARGO reopened;
    ASSERT_EQ(reopened.Open(MString(book)), 1);
    ASSERT_TRUE(reopened.LoadRecords());
    M_TAG* back = reopened.Records().SlotNode(kRecords / 2);
    EXPECT_EQ(back->value, 777'777);
    EXPECT_EQ(GetI32(std::span(ReadRecordBody(back).data(), 64), 60), 777'777);
    // A record added moves the index: all of it is written again.
    AddBody(reopened, RecordKind::LedgerFirst, static_cast<std::int32_t>(PackDate(2019, 1, 1)), 5,
            DvData{}.ToBytes());
    platform::StartCountingWrites();
    ASSERT_TRUE(reopened.Save());
    platform::StopCountingWrites();
    // 20 + 20001 * 24 = 480044, so this save writes 4 + 64 + 480044 + 396 = 480508 bytes.
    const std::int64_t wholeIndex = 20 + (kRecords + 1) * 24;
    EXPECT_EQ(platform::BytesWrittenTo(book), 4 + 64 + wholeIndex + 396);
    EXPECT_EQ(platform::BytesWrittenTo(safety), platform::BytesWrittenTo(book));
    reopened.Close();
    CARGO last;
    ASSERT_EQ(last.Open(MString(book)), 1);
    ASSERT_TRUE(last.LoadRecords());
    EXPECT_EQ(last.Records().SlotCount(), kRecords + 1);
    // A 2019 date sorts before every 2020 entry, so the record just added comes first after the
    // head.
    EXPECT_EQ(last.Records().Head()->next->sortKey,
              static_cast<std::int32_t>(PackDate(2019, 1, 1)));
}

} // namespace
} // namespace zl
