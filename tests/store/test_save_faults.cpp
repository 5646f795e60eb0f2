// A failing disk at every write of a save in turn: the failure is told, and
// the book that opens afterwards is the old one or the new one, never a mixture.
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "store/Backups.h"
#include "store/Cargo.h"
#include "store/FileMoves.h"
#include "store/RecordBodies.h"
#include "store/RecordKind.h"
#include "store/SafetyCopy.h"
#include "tests/store/BookFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;
using Records = std::map<std::int32_t, std::vector<std::uint8_t>>; // record id, body

constexpr char16_t kSaveFailed[] = u"保存に失敗しました";
constexpr char16_t kImproperEnd[] = u"前回使用時、正しく終了していません。";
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
    const RecordBody body =
        NamedRecordBody(RecordKind::Shop, u"店" + std::u16string(1, u'0' + n), n);
    node->kind = RecordKind::Shop;
    node->sortKey = RecordKind::Shop;
    node->value = n;
    node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
    cargo.AddRecord(node);
}

Records ReadRecords(CARGO& cargo) {
    Records out;
    TagList& list = cargo.Records();
    for (M_TAG* node = list.Head()->next; node != nullptr && node != list.Tail();
         node = node->next) {
        if (!node->IsFree())
            out[node->id] = std::vector<std::uint8_t>(node->GetBody(), node->GetBody() + 64);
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
        changed->GetBody()[10] ^= 0x5A;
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
    // says at most that its safety copy could not be brought level.
    bool SaveTold(CARGO& cargo, const platform::WriteFaultPlan& plan) {
        platform::ScriptedResponder r(
            [](const std::string&) {}); // every message is looked at below
        platform::SetWriteFaultPlan(plan);
        const bool saved = cargo.Save();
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
    for (const FaultMode& mode : kModes) {
        for (const auto& [then, thenName] : follows) {
            int failAt = 1;
            for (;; ++failAt) {
                ASSERT_LT(failAt, 100) << "a save of a few records takes a few writes";
                SCOPED_TRACE(std::string(mode.name) + ", " + thenName + ", write " +
                             std::to_string(failAt));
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

} // namespace
} // namespace zl
