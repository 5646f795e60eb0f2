// A failing disk at every write of a save in turn: the failure is told, and
// the book that opens afterwards is the old one or the new one, never a mixture.
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "store/file/Backups.h"
#include "store/file/Cargo.h"
#include "store/file/FileMoves.h"
#include "store/file/SafetyCopy.h"
#include "store/format/PasswordBlock.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/BookFixture.h"
#include "tests/store/DiskFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;
using Records = std::map<std::int32_t, std::vector<std::uint8_t>>; // record id, body

constexpr char16_t kSaveFailed[] = u"保存に失敗しました";
constexpr char16_t kImproperEnd[] = u"前回使用時、正しく終了していません。";
constexpr char16_t kKeptInCopy[] = u"前回保存した内容は安全のためのコピーに残してあり";
constexpr char16_t kCopyBehind[] = u"安全のためのコピーを更新できませんでした";

struct FaultMode {
    const char* name;
    bool shortWrite;
    bool diskFull;
};
constexpr FaultMode kModes[] = {
    {"failed write", false, false},
    {"short write", true, false},
    {"disk full", false, true},
};

void AddNamed(CARGO& cargo, int n) {
    M_TAG* node = cargo.NewRecord();
    ASSERT_NE(node, nullptr);
    std::u16string name(u"店");
    name.push_back(static_cast<char16_t>(u'0' + n));
    const RecordBody body = NamedRecordBody(RecordKind::Shop, name, n);
    node->SetKind(RecordKind::Shop);
    node->SetSortKey(RecordKind::Shop);
    node->SetValue(n);
    node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
    cargo.AddRecord(node);
}

Records ReadRecords(CARGO& cargo) {
    Records out;
    TagList& list = cargo.Records();
    for (M_TAG* node = list.Head()->next; node != nullptr && node != list.Tail();
         node = node->next) {
        if (!node->IsFree())
            out[node->id] = std::vector<std::uint8_t>(ReadRecordBody(node).data(),
                                                      ReadRecordBody(node).data() + 64);
    }
    return out;
}

class SaveFaultTest : public test::BookFolderTest {
protected:
    // A closed book of three records; its records.
    Records MakeOldBook() {
        CARGO cargo;
        EXPECT_TRUE(cargo.Create(MString(book), 64));
        for (int n = 0; n < 3; ++n)
            AddNamed(cargo, n);
        cargo.Close();
        return OpenedRecords(false);
    }
    // The records of the book as the next open finds them.
    Records OpenedRecords(bool afterCrash) {
        test::Responder r;
        if (afterCrash)
            r.Expect(MessageAnswer::Ok, kImproperEnd);
        CARGO cargo;
        EXPECT_EQ(cargo.Open(MString(book)), 1);
        EXPECT_TRUE(cargo.LoadRecords());
        Records records = ReadRecords(cargo);
        cargo.Close();
        EXPECT_FALSE(FileExistsMString(MString(safety)));
        return records;
    }
    enum class Then { Crash, Close, CrashInNextSave };
    bool aside = false;

    // Opens the book, frees a record, adds two (a reused slot and a new one)
    // and changes one, then saves with the fault planned and goes on as told.
    // Whether the fault was reached; `expected` gets the records the next open
    // must find.
    bool SaveWithFault(const platform::WriteFaultPlan& plan, Then then, const Records& old,
                       Records& expected) {
        CARGO cargo;
        EXPECT_EQ(cargo.Open(MString(book)), 1);
        EXPECT_TRUE(cargo.LoadRecords());
        cargo.Records().FreeNode(cargo.Records().SlotNode(1));
        AddNamed(cargo, 7);
        AddNamed(cargo, 8);
        M_TAG* changed = cargo.Records().SlotNode(0);
        ReadRecordBody(changed).data()[10] ^= 0x5A;
        changed->MarkDirty();
        const Records fresh = ReadRecords(cargo);

        const bool saved = SaveTold(cargo, plan);
        const bool reached = !platform::WriteFaultPending();
        platform::ClearWriteFaultPlan();
        EXPECT_TRUE(IsWholeBookAt(book) || IsWholeBookAt(safety))
            << "the book or its safety copy is whole at every moment";
        expected = saved ? fresh : old;
        switch (then) {
        case Then::Crash: // the process ends without closing; the safety copy stays
            break;
        case Then::Close:
            if (!saved) {
                EXPECT_TRUE(cargo.Save()) << "the next save on a working disk completes";
            }
            cargo.Close();
            expected = fresh;
            break;
        case Then::CrashInNextSave:
            AddNamed(cargo, 9);
            EXPECT_FALSE(SaveTold(cargo, {.failAtWrite = 2}));
            platform::ClearWriteFaultPlan();
            break;
        }
        return reached;
    }

    // Saves with the plan in force; a failed save must say so, a whole one
    // says at most that its safety copy could not be brought level. With
    // `aside` the save's flushes and copy run on their own thread, waited for.
    bool SaveTold(CARGO& cargo, const platform::WriteFaultPlan& plan) {
        platform::ScriptedResponder r(
            [](const std::string&) {}); // every message is looked at below
        platform::SetWriteFaultPlan(plan);
        const bool saved = aside ? cargo.SaveAside() && cargo.SettleLastSave() : cargo.Save();
        std::vector<std::u16string> told;
        for (const platform::MessageRequest& request : r.Asked())
            told.push_back(request.text);
        const std::u16string_view expected = saved ? kCopyBehind : kSaveFailed;
        EXPECT_LE(told.size(), 1u) << "told once";
        EXPECT_TRUE(told.size() == 1 ? told[0].find(expected) != std::u16string::npos : saved)
            << (saved ? "a whole save tells only of its copy" : "a failed save is told");
        return saved;
    }
};

TEST_F(SaveFaultTest, EveryFailurePointLeavesTheOldOrTheNewBook) {
    const std::pair<Then, const char*> follows[] = {
        {Then::Crash, "then a crash"},
        {Then::Close, "then a save and a close"},
        {Then::CrashInNextSave, "then a crash in the next save"},
    };
    for (const bool saveAside : {false, true})
        for (const FaultMode& mode : kModes) {
            for (const auto& [then, thenName] : follows) {
                aside = saveAside;
                int failAt = 1;
                for (;; ++failAt) {
                    ASSERT_LT(failAt, 100) << "a save of a few records takes a few writes";
                    SCOPED_TRACE(std::string(mode.name) + ", " + thenName + ", write " +
                                 std::to_string(failAt) + (aside ? ", flushes aside" : ""));
                    const Records old = MakeOldBook();
                    Records expected;
                    const bool reached = SaveWithFault({.failAtWrite = failAt,
                                                        .shortWrite = mode.shortWrite,
                                                        .diskFull = mode.diskFull},
                                                       then, old, expected);
                    EXPECT_EQ(OpenedRecords(then != Then::Close), expected);
                    if (!reached)
                        break;
                }
                EXPECT_GT(failAt, 4) << "the book's writes and the copy's";
            }
        }
}

// Every message of a scope, answered Ok; a message that says the last save
// is kept in the safety copy must be true when it is shown.
class LenientResponder {
public:
    explicit LenientResponder(const std::u16string& copy)
        : r_([](const std::string&) {}), copy_(copy) {}
    std::size_t Count() const { return r_.Asked().size(); }
    bool Said(std::u16string_view text) const {
        for (const platform::MessageRequest& request : r_.Asked())
            if (request.text.find(text) != std::u16string::npos)
                return true;
        return false;
    }
    // After a save: when it told that the copy holds the last save, it does.
    void CheckClaims() const {
        if (Said(kKeptInCopy)) {
            EXPECT_TRUE(IsWholeBookAt(copy_)) << "told the copy is whole; it is not";
        }
    }

private:
    platform::ScriptedResponder r_;
    std::u16string copy_;
};

// A real full disk at each point of a save (before the book grows, while the
// safety copy is brought level, before the whole copy), then a second save
// on the full disk, then a crash, a close, or a retry after space is freed.
// A save that fails tells its whole message, and keeps its reason with the
// book's path for a caller that tells the user in its own words; a save
// that writes clears it.
TEST_F(SaveFaultTest, AFailedSaveTellsItsMessageAndKeepsItsReason) {
    MakeOldBook();
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    ASSERT_TRUE(cargo.LoadRecords());
    const std::u16string file = u"\n\nfile:" + book;
    const std::u16string writeFailed = u"(原因)\n・ディスクの空き容量が不足している。\n"
                                       u"・メディアが取り外された、または書込禁止になった。";
    const std::u16string noRoom =
        u"ディスクの空き容量が不足しているため、家計簿ファイルを保存できません。";
    platform::ScriptedResponder r([](const std::string&) {});
    AddNamed(cargo, 7);
    platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
    EXPECT_FALSE(cargo.Save()) << "the first write fails";
    EXPECT_EQ(cargo.LastSaveFault(), writeFailed + file);
    EXPECT_FALSE(cargo.Save()) << "the disk stays full: refused before a write";
    platform::ClearWriteFaultPlan();
    ASSERT_EQ(r.Asked().size(), 2u);
    EXPECT_EQ(r.Asked()[0].text,
              u"家計簿ファイルの保存に失敗しました。\n\n"
              u"前回保存した内容は安全のためのコピーに残してあり、次回のオープン時に復元されます。"
              u"\n\n" +
                  writeFailed + file);
    EXPECT_EQ(r.Asked()[1].text,
              u"家計簿ファイルの保存に失敗しました。\n\n" + noRoom +
                  u"\n家計簿ファイルには書き込んでいません。前回保存した内容のまま残してあります。"
                  u"\n入力した内容はまだ保存されていません。空き容量を確保してから、"
                  u"もう一度保存してください。" +
                  file);
    EXPECT_EQ(cargo.LastSaveFault(), noRoom + file) << "the last failure's reason";
    EXPECT_TRUE(cargo.Save());
    EXPECT_EQ(cargo.LastSaveFault(), u"");
    cargo.Close();
}

TEST(FullDiskTest, EveryPointOfASaveKeepsTheLastCompletedSave) {
    test::SmallDisk disk(3 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason();
    const std::u16string book = disk.File(u"家計簿.dvb");
    const std::u16string safety = SafetyCopyPath(book);
    enum class Then { Crash, Close, Retry };
    for (const Then then : {Then::Crash, Then::Close, Then::Retry}) {
        for (std::int64_t slack = 0; slack <= 96 * 1024; slack += 8 * 1024) {
            SCOPED_TRACE("then " + std::to_string(static_cast<int>(then)) + ", " +
                         std::to_string(slack) + " bytes free");
            disk.Free();
            RemoveFileAt(book);
            RemoveFileAt(safety);
            Records old, first, second, lastSaved;
            {
                CARGO cargo;
                ASSERT_TRUE(cargo.Create(MString(book), 64));
                for (int n = 0; n < 2000; ++n)
                    AddNamed(cargo, n);
                cargo.Close();
            }
            {
                LenientResponder r(safety);
                CARGO cargo;
                ASSERT_EQ(cargo.Open(MString(book)), 1);
                ASSERT_TRUE(cargo.LoadRecords());
                old = lastSaved = ReadRecords(cargo);
                for (int n = 0; n < 300; ++n)
                    AddNamed(cargo, 3000 + n);
                first = ReadRecords(cargo);
                ASSERT_TRUE(disk.Fill(slack));
                if (cargo.Save())
                    lastSaved = first;
                r.CheckClaims();
                EXPECT_TRUE(IsWholeBookAt(book) || IsWholeBookAt(safety));
                for (int n = 0; n < 300; ++n)
                    AddNamed(cargo, 5000 + n);
                second = ReadRecords(cargo);
                if (cargo.Save())
                    lastSaved = second;
                r.CheckClaims();
                EXPECT_TRUE(IsWholeBookAt(book) || IsWholeBookAt(safety));
                if (then == Then::Close)
                    cargo.Close();
                if (then == Then::Retry) {
                    disk.Free();
                    EXPECT_TRUE(cargo.Save()) << "the changes are still there once space is freed";
                    cargo.Close();
                    lastSaved = second;
                }
            }
            disk.Free();
            LenientResponder r(safety);
            CARGO cargo;
            ASSERT_EQ(cargo.Open(MString(book)), 1) << "the book opens whole";
            ASSERT_TRUE(cargo.LoadRecords());
            const Records found = ReadRecords(cargo);
            // A close may complete the save the full disk refused.
            EXPECT_TRUE(found == lastSaved || (then == Then::Close && found == second))
                << found.size() << " records found, " << lastSaved.size() << " saved";
            cargo.Close();
        }
    }
}

// A book where no safety copy can be made opens read only and says why; it
// is never written.
TEST(NoSafetyCopyTest, TheBookOpensReadOnlyAndIsNotWritten) {
    struct Case {
        const char* name;
        bool smallDisk;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"locked folder", false, u"フォルダーに書き込めない"},
        {"too little space", true, u"空き容量が不足"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::SmallDisk disk(1 << 20);
        if (c.smallDisk && !disk.Mounted()) {
            std::printf("%s skipped: %s\n", c.name, disk.Reason().c_str());
            continue;
        }
        const std::u16string book =
            c.smallDisk ? disk.File(u"家計簿.dvb") : dir.File(u"家計簿.dvb");
        {
            CARGO cargo;
            ASSERT_TRUE(cargo.Create(MString(book), 64));
            for (int n = 0; n < 2000; ++n)
                AddNamed(cargo, n);
            cargo.Close();
        }
        const std::string before = test::ReadFileBytes(book);
        std::optional<test::LockedFolder> locked;
        if (c.smallDisk) {
            ASSERT_TRUE(disk.Fill(64 * 1024));
        } else {
            locked.emplace(dir.Path());
            ASSERT_TRUE(locked->Locked());
        }
        test::Responder r;
        r.Expect(MessageAnswer::Ok, c.reason);
        CARGO cargo;
        ASSERT_EQ(cargo.Open(MString(book)), 1);
        EXPECT_TRUE(cargo.ReferenceMode());
        ASSERT_TRUE(cargo.LoadRecords());
        AddNamed(cargo, 7777);
        EXPECT_TRUE(cargo.Save());
        cargo.Close();
        EXPECT_EQ(test::ReadFileBytes(book), before) << "nothing written";
        EXPECT_FALSE(FileExistsMString(MString(SafetyCopyPath(book))));
    }
}

// The safety copy is written beside the reading of the records: a copy that
// fails there leaves the book read only, told once, and nothing half made.
TEST(NoSafetyCopyTest, ACopyFailingBesideTheLoadLeavesTheBookReadOnly) {
    test::TempDir dir;
    const std::u16string book = dir.File(u"家計簿.dvb");
    {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        for (int n = 0; n < 2000; ++n)
            AddNamed(cargo, n);
        cargo.Close();
    }
    const std::string before = test::ReadFileBytes(book);
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"参照モードでオープンします。");
    CARGO cargo;
    platform::SetWriteFaultPlan({.failAtWrite = 1});
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    const bool loaded = cargo.LoadRecords();
    platform::ClearWriteFaultPlan();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(cargo.ReferenceMode());
    EXPECT_FALSE(cargo.SettleOpenCopy());
    // The notice names the copy it could not make by its plain path, on a
    // line of its own, as the other messages name a file.
    ASSERT_EQ(r.Asked().size(), 1u);
    const std::u16string& notice = r.Asked().front().text;
    EXPECT_TRUE(notice.ends_with(u"\n\n" + SafetyCopyPath(book))) << test::Utf8(notice);
    EXPECT_EQ(notice.find(u"file:"), std::u16string::npos) << test::Utf8(notice);
    AddNamed(cargo, 7777);
    EXPECT_TRUE(cargo.Save());
    cargo.Close();
    EXPECT_EQ(test::ReadFileBytes(book), before) << "nothing written";
    EXPECT_FALSE(FileExistsMString(MString(SafetyCopyPath(book))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(test::Utf8(dir.Path())),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary copy left";
}

// A book whose name nearly fills the file system's limit still gets its
// safety copy (the temporary's name is cut to fit), so it is written safely.
TEST(LongNameTest, ABookWithALongNameGetsItsSafetyCopy) {
    test::TempDir dir;
    const std::u16string book = dir.File(std::u16string(83, u'家') + u".dvb"); // 253 bytes
    {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        AddNamed(cargo, 1);
        cargo.Close();
    }
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    EXPECT_FALSE(cargo.ReferenceMode());
    EXPECT_TRUE(cargo.SettleOpenCopy());
    EXPECT_TRUE(IsWholeBookAt(SafetyCopyPath(book)));
    ASSERT_TRUE(cargo.LoadRecords());
    AddNamed(cargo, 2);
    EXPECT_TRUE(cargo.Save());
    cargo.Close();
    const auto files = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1) << "only the book is left";
}

// Setting or clearing a password reaches the safety copy at once: a crash in
// a later save brings the book back with the password it then had.
TEST(PasswordCopyTest, ACrashAfterAPasswordChangeKeepsIt) {
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set ? "set" : "cleared");
        test::TempDir dir;
        platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
        const std::u16string book = dir.File(u"家計簿.dvb");
        const std::u16string safety = SafetyCopyPath(book);
        auto openChecked = [&](CARGO& cargo, bool protectedBook) {
            ASSERT_EQ(cargo.Open(MString(book)), protectedBook ? -1 : 1);
            if (protectedBook) {
                std::string password = "secret";
                ASSERT_TRUE(cargo.CheckPassword(password));
            }
            ASSERT_TRUE(cargo.LoadRecords());
        };
        {
            CARGO cargo;
            ASSERT_TRUE(cargo.Create(MString(book), 64));
            AddNamed(cargo, 1);
            if (!set) {
                std::string password = "secret";
                ASSERT_TRUE(cargo.SetPassword(password));
            }
            cargo.Close();
        }
        {
            CARGO cargo;
            openChecked(cargo, !set);
            std::string password = "secret";
            if (!set) { // clearing asks for the password again
                ASSERT_TRUE(cargo.CheckPassword(password));
            }
            password = "secret";
            ASSERT_TRUE(set ? cargo.SetPassword(password) : cargo.ClearPassword());
            const std::string bookBytes = test::ReadFileBytes(book);
            EXPECT_EQ(test::ReadFileBytes(safety).substr(PasswordBlock::kFileOffset,
                                                         PasswordBlock::kSize),
                      bookBytes.substr(PasswordBlock::kFileOffset, PasswordBlock::kSize));
            AddNamed(cargo, 2);
            ASSERT_TRUE(cargo.Save());
            AddNamed(cargo, 3);
            test::Responder r;
            r.Expect(MessageAnswer::Ok, kSaveFailed);
            platform::SetWriteFaultPlan({.failAtWrite = 2});
            EXPECT_FALSE(cargo.Save());
            platform::ClearWriteFaultPlan();
            EXPECT_FALSE(IsWholeBookAt(book)) << "the crash finds the book torn";
        } // the crash
        test::Responder r;
        r.Expect(MessageAnswer::Ok, kImproperEnd);
        CARGO cargo;
        openChecked(cargo, set);
        EXPECT_EQ(ReadRecords(cargo).size(), 2u);
        cargo.Close();
    }
}

// Dated backups of books with long names fit the name limit, and each
// book's clean-up keeps to its own backups.
TEST(LongNameTest, DatedBackupsOfLongNamesFitAndStayApart) {
    test::TempDir dir;
    const std::u16string stem(82, u'家');
    const std::u16string first = dir.File(stem + u"A.dvb"); // 251 bytes
    const std::u16string second = dir.File(stem + u"B.dvb");
    ASSERT_TRUE(test::WriteFileBytes(first, "first"));
    ASSERT_TRUE(test::WriteFileBytes(second, "second"));
    for (int day = 1; day <= 10; ++day) {
        platform::FixedClock clock{platform::MakeLocalTime(2024, 5, day)};
        ASSERT_TRUE(MakeDatedBackupOf(first)) << "day " << day;
        if (day == 1) {
            ASSERT_TRUE(MakeDatedBackupOf(second));
        }
    }
    const std::u16string folder = dir.File(u"tvBackup/");
    const std::vector<std::u16string> firsts = ListDatedBackups(folder, first);
    const std::vector<std::u16string> seconds = ListDatedBackups(folder, second);
    EXPECT_EQ(firsts.size(), kBackupsKept);
    ASSERT_EQ(seconds.size(), 1u);
    for (const std::u16string& name : firsts) {
        EXPECT_LE(test::Utf8(name).size(), 255u) << "the file systems' name limit";
        EXPECT_TRUE(name.starts_with(std::u16string(1, u'~').append(stem, 0, 70)))
            << "recognisable";
    }
    EXPECT_EQ(test::ReadFileBytes(folder + seconds[0]), "second");
    EXPECT_EQ(test::ReadFileBytes(folder + firsts.back()), "first");
}

} // namespace
} // namespace zl
