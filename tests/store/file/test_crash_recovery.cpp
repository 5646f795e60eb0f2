// A process that saves a book in a loop, setting or clearing its password
// now and then, is killed at random moments; each time, the next open finds
// a whole book holding the last completed save with its password. The saves
// are the whole save, or the save whose flushes run on a thread of their own
// after its writes (killed in those too: what it wrote is kept).
#include "lib/FilePaths.h"
#include "platform/MessageHook.h"
#include "store/file/Cargo.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/BookFixture.h"
#include "tests/store/DiskFixtures.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;
using Bodies = std::map<std::int32_t, std::vector<std::uint8_t>>; // value, body

constexpr char16_t kImproperEnd[] = u"前回使用時、正しく終了していません。";

// Save number s adds the record of value s; every fifth save also frees the
// record three saves older, so later saves reuse its slot.
bool FreedBySave(std::int32_t save, std::int32_t& freed) {
    freed = save - 3;
    return save % 5 == 0 && freed > 0;
}
RecordBody BodyOfValue(std::int32_t value) {
    std::u16string name(u"店");
    name.append(test::U16(std::to_string(value)));
    return NamedRecordBody(RecordKind::Shop, name, value);
}
// Just before every seventh save the password is set, or cleared when set.
constexpr std::int32_t kPasswordEvery = 7;
constexpr char kPassword[] = "crash";
bool ProtectedAfter(std::int32_t saves) {
    return (saves / kPasswordEvery) % 2 == 1;
}
// Opens the book, giving the password when it has one; whether it had.
bool OpenBook(CARGO& cargo, const std::u16string& book) {
    const int opened = cargo.Open(MString(book));
    EXPECT_NE(opened, 0);
    if (opened == -1) {
        std::string password = kPassword;
        EXPECT_TRUE(cargo.CheckPassword(password));
    }
    EXPECT_TRUE(cargo.LoadRecords());
    return opened == -1;
}
// On a small disk, every eleventh save is tried with the disk full (but for
// a few pages, so that it fills at different points of the save); the space
// is freed and the save done again.
constexpr std::int32_t kFullDiskEvery = 11;
void SaveOnAFullDisk(CARGO& cargo, const std::string& filler, std::int32_t save) {
    platform::ScriptedResponder told([](const std::string&) {}); // refused or failed: told
    ASSERT_TRUE(test::FillDiskWith(filler, (save % 8) * 4096));
    cargo.Save();
    ::unlink(filler.c_str());
}

// Sets or clears the password as the save needs it (a child restarted after
// a kill may find it done already).
void PasswordAsAfter(CARGO& cargo, std::int32_t save) {
    std::string password = kPassword;
    const bool has = cargo.HasPassword() != 0;
    if (has == ProtectedAfter(save))
        return;
    if (has) {
        ASSERT_TRUE(cargo.CheckPassword(password));
        ASSERT_TRUE(cargo.ClearPassword());
    } else {
        ASSERT_TRUE(cargo.SetPassword(password));
    }
}
Bodies ExpectedAfter(std::int32_t saves) {
    Bodies out;
    for (std::int32_t s = 1; s <= saves; ++s) {
        const RecordBody body = BodyOfValue(s);
        out[s] = std::vector<std::uint8_t>(body.begin(), body.end());
        std::int32_t freed = 0;
        if (FreedBySave(s, freed))
            out.erase(freed);
    }
    return out;
}
Bodies ReadBodies(CARGO& cargo) {
    Bodies out;
    TagList& list = cargo.Records();
    for (M_TAG* node = list.Head()->next; node != nullptr && node != list.Tail();
         node = node->next) {
        if (!node->IsFree())
            out[node->value] = std::vector<std::uint8_t>(ReadRecordBody(node).data(),
                                                         ReadRecordBody(node).data() + 64);
    }
    return out;
}
int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}

// Runs only as the child of the tests below: saves the book over and over
// and appends the number of each completed save to the report file
// (ZL_CRASH_ASIDE: the saves leave their flushes to their own thread).
TEST(CrashChild, SaveInALoop) {
    const char* bookPath = std::getenv("ZL_CRASH_BOOK");
    const char* reportPath = std::getenv("ZL_CRASH_REPORT");
    const char* filler = std::getenv("ZL_CRASH_FILLER");
    const bool aside = std::getenv("ZL_CRASH_ASIDE") != nullptr;
    if (bookPath == nullptr || reportPath == nullptr)
        GTEST_SKIP() << "child process only";
    const std::u16string book = test::U16(bookPath);
    test::Responder r;
    if (FileExistsMString(MString(SafetyCopyPath(book))))
        r.Expect(MessageAnswer::Ok, kImproperEnd);
    CARGO cargo;
    OpenBook(cargo, book);
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::int32_t save = 0;
    for (const auto& [value, body] : ReadBodies(cargo))
        save = std::max(save, value);
    const int report = ::open(reportPath, O_WRONLY | O_APPEND | O_CREAT, 0644);
    ASSERT_GE(report, 0);
    for (++save;; ++save) {
        if (save % kPasswordEvery == 0)
            PasswordAsAfter(cargo, save);
        M_TAG* node = cargo.NewRecord();
        ASSERT_NE(node, nullptr);
        const RecordBody body = BodyOfValue(save);
        node->SetKind(RecordKind::Shop);
        node->SetSortKey(RecordKind::Shop);
        node->SetValue(save);
        node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
        cargo.AddRecord(node);
        std::int32_t freed = 0;
        if (FreedBySave(save, freed))
            cargo.Records().FreeNode(cargo.Records().FindLastByKindValue(RecordKind::Shop, freed));
        if (filler != nullptr && save % kFullDiskEvery == 0)
            SaveOnAFullDisk(cargo, filler, save);
        ASSERT_TRUE(aside ? cargo.SaveAside() : cargo.Save());
        const std::string line = std::to_string(save) + "\n";
        ASSERT_EQ(::write(report, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
}

// The last save the child finished telling of (0 before any).
std::int32_t LastReportedSave(const std::u16string& report) {
    const std::string text = test::ReadFileBytes(report);
    const std::size_t end = text.rfind('\n');
    if (end == std::string::npos)
        return 0;
    const std::size_t begin = text.rfind('\n', end - 1);
    return std::stoi(text.substr(begin == std::string::npos ? 0 : begin + 1, end));
}

// ZL_CRASH_ROUNDS and ZL_CRASH_SECONDS bound the loop (tools/crash-test.sh
// runs it long). As root the book lies on a small disk the child fills now
// and then.
class CrashRecoveryTest : public test::BookFolderTest {
protected:
    void KillSavingChild(bool aside);
};

TEST_F(CrashRecoveryTest, EveryKillRecoversTheLastCompletedSave) {
    KillSavingChild(false);
}

TEST_F(CrashRecoveryTest, EveryKillKeepsWhatASaveWithItsFlushesAsideWrote) {
    KillSavingChild(true);
}

void CrashRecoveryTest::KillSavingChild(bool aside) {
    test::SmallDisk disk(64 << 20);
    if (!disk.Mounted())
        std::printf("the disk does not fill in this run: %s\n", disk.Reason().c_str());
    const std::u16string book = disk.Mounted() ? disk.File(u"家計簿.dvb") : this->book;
    const std::u16string safety = SafetyCopyPath(book);
    const int rounds = EnvInt("ZL_CRASH_ROUNDS", 15);
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(EnvInt("ZL_CRASH_SECONDS", 4));
    const std::u16string report = dir.File(u"saves.txt");
    {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        cargo.Close();
    }
    std::mt19937 random(static_cast<unsigned>(EnvInt("ZL_CRASH_SEED", 20240501)));
    std::uniform_int_distribution<int> killAfterMs(0, 120);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZL_CRASH_BOOK"), QString::fromStdU16String(book));
    env.insert(QStringLiteral("ZL_CRASH_REPORT"), QString::fromStdU16String(report));
    if (disk.Mounted())
        env.insert(QStringLiteral("ZL_CRASH_FILLER"), QString::fromStdString(disk.Filler()));
    if (aside)
        env.insert(QStringLiteral("ZL_CRASH_ASIDE"), QStringLiteral("1"));
    int round = 0;
    std::int32_t lastSeen = 0;
    for (; round < rounds && std::chrono::steady_clock::now() < until; ++round) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(ZL_TEST_BINARY),
                    {QStringLiteral("--gtest_filter=CrashChild.SaveInALoop")});
        ASSERT_TRUE(child.waitForStarted());
        const int delay = killAfterMs(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
        child.kill();
        child.waitForFinished();

        disk.Free(); // a kill with the disk full leaves the filler
        const std::int32_t reported = LastReportedSave(report);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay) +
                     " ms, last save told " + std::to_string(reported));
        test::Responder r;
        if (FileExistsMString(MString(safety)))
            r.Expect(MessageAnswer::Ok, kImproperEnd);
        CARGO cargo;
        const bool isProtected = OpenBook(cargo, book);
        const Bodies found = ReadBodies(cargo);
        // The save the child was in may have completed before it could tell.
        const bool asTold = found == ExpectedAfter(reported);
        EXPECT_TRUE(asTold || found == ExpectedAfter(reported + 1))
            << found.size() << " records found";
        // The password of the last completed save, or the one set just before
        // the next save when the kill came after it.
        const std::int32_t saves = asTold ? reported : reported + 1;
        EXPECT_TRUE(isProtected == ProtectedAfter(saves) ||
                    ((saves + 1) % kPasswordEvery == 0 && isProtected == ProtectedAfter(saves + 1)))
            << "password " << (isProtected ? "set" : "not set") << " after save " << saves;
        EXPECT_GE(reported, lastSeen);
        lastSeen = asTold ? reported : reported + 1;
        cargo.Close();
        // The child goes on from the book as found, and so does the count.
        const std::string line = std::to_string(lastSeen) + "\n";
        ASSERT_TRUE(test::WriteFileBytes(report, test::ReadFileBytes(report) + line));
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(round, 0);
    std::printf("%d kills, %d saves\n", round, lastSeen);
}

} // namespace
} // namespace zl
