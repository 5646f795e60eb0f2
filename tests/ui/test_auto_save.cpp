// The main window saves an accepted change of its book within a second, and
// only then: not while a modal dialog or an operation of the book is under
// way, not when a save already wrote it, and a failing save is told once.
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "store/book/dzCargo.h"
#include "store/file/FileMoves.h"
#include "store/format/BookHeader.h"
#include "store/format/DvData.h"
#include "tests/store/DiskFixtures.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "ui/main/AutoSave.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace zl {
namespace {

using platform::MessageAnswer;
constexpr std::int32_t kFood = 40001201;  // 食料品
constexpr std::int32_t kBread = 40001202; // 米・パン, not used yet
// Longer than the save's delay and its look again after a dialog.
constexpr int kWellAfterTheDelayMs = AutoSave::kSaveDelayMs + 2 * AutoSave::kRetryMs + 300;

class AutoSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Process().settings = DefaultUserSettings();
        dzCARGO* book = MakeCurrentBook();
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
        book->SetCurrentDate(PackDate(2024, 5, 15));
        ASSERT_NE(Add(500), nullptr);
        ASSERT_TRUE(book->SaveBook(true));
        form.ApplyOpenedBook();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(kWellAfterTheDelayMs); // whatever the showing changed is saved
        onDisk = test::ReadFileBytes(path);
    }
    void TearDown() override {
        platform::ClearWriteFaultPlan();
        if (CurrentBook() != nullptr)
            form.ShowNoFileState();
    }
    dzCARGO& Book() { return *CurrentBook(); }
    // An entry of food on the 15th, through the book's own operation.
    M_TAG* Add(std::int32_t amount) {
        DvData body;
        body.date = PackDate(2024, 5, 15);
        body.itemId = kFood;
        body.accountId = Book().Accounts().Accounts()[0]->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        return Book().Ledger().AddEntry(nullptr, body, u"", true);
    }
    bool FileChanged() const { return test::ReadFileBytes(path) != onDisk; }

    test::TempDir dir;
    std::u16string path = dir.File(u"家計簿.dvb");
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 20)};
    TWTallvaneForm form;
    std::string onDisk;
};

TEST_F(AutoSaveTest, AnEditIsOnDiskWithinASecondAndNothingIsWrittenWithoutAChange) {
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_FALSE(FileChanged()) << "no change, no save";

    Add(800);
    EXPECT_TRUE(Book().HasUnsavedChanges());
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_FALSE(Book().HasUnsavedChanges());
    EXPECT_TRUE(FileChanged());

    // A save of the user's (or of a bulk operation) before the delay has
    // written the change: the save that was due writes nothing more.
    Add(300);
    ASSERT_TRUE(Book().SaveBook(true));
    onDisk = test::ReadFileBytes(path);
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_FALSE(FileChanged());
}

// The save writes the item states for itself (a first use of an item
// changes them): the pages, which redraw on a change notice, hear nothing
// of it, so a hint just opened over a chart stays.
TEST_F(AutoSaveTest, TheSaveSendsNoChangeNotice) {
    struct Counting : BookListener {
        int notices = 0;
        void BookChanged(const BookChange&) override { ++notices; }
    } listener;
    Book().AddListener(&listener);
    DvData body;
    body.date = PackDate(2024, 5, 15);
    body.itemId = kBread;
    body.accountId = Book().Accounts().Accounts()[0]->id;
    body.entryFlags = DvData::kByUser;
    body.quantity = 1;
    body.amount = 250;
    ASSERT_NE(Book().Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    EXPECT_EQ(listener.notices, 1);
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_TRUE(FileChanged());
    EXPECT_EQ(listener.notices, 1) << "the save told a change";
    Book().RemoveListener(&listener);
}

// An edit made while a modal dialog is open (one that a Cancel may take
// back) or while an operation runs (a batch saves its own work) waits.
TEST_F(AutoSaveTest, NothingIsSavedWhileAModalDialogOrAnOperationIsUnderWay) {
    QDialog dialog(&form);
    bool savedInTheDialog = true;
    QTimer::singleShot(0, &dialog, [&] {
        Add(800);
        QTest::qWait(kWellAfterTheDelayMs);
        savedInTheDialog = FileChanged();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(savedInTheDialog);
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_TRUE(FileChanged()) << "saved once the dialog closed";

    Add(300); // the save is due while the operation below runs
    onDisk = test::ReadFileBytes(path);
    {
        const dzCARGO::ChangeScope operation(Book());
        Add(200);
        QTest::qWait(kWellAfterTheDelayMs);
        EXPECT_FALSE(FileChanged()) << "nothing written halfway through an operation";
    }
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_TRUE(FileChanged());
    EXPECT_FALSE(Book().HasUnsavedChanges());
}

TEST_F(AutoSaveTest, AFailingSaveIsToldOnceAndTheChangesWaitForTheNextSave) {
    platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
    // Both files are told about, once.
    responder.Expect(MessageAnswer::Ok, u"品名ファイルを保存できませんでした。");
    responder.Expect(MessageAnswer::Ok, u"家計簿ファイルの保存に失敗しました。");
    Add(800);
    QTest::qWait(kWellAfterTheDelayMs);
    Add(300); // fails again, without a word
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_TRUE(Book().HasUnsavedChanges());
    platform::ClearWriteFaultPlan();
    Add(200);
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_FALSE(Book().HasUnsavedChanges()) << "the next edit saved them all";
}

// The save's flushes and its safety copy run beside the user's work: what
// fails there is told as soon as they end, without waiting for another edit.
TEST_F(AutoSaveTest, ASafetyCopyThatCannotFollowTheSaveIsToldWhenItsFlushesEnd) {
    // A copy that can be flushed but not brought level (marked cut short),
    // nor made anew (a folder stands where its temporary file would go).
    const std::u16string copy = Book().GetSafetyCopyPath();
    std::string bytes = test::ReadFileBytes(copy);
    ASSERT_GT(bytes.size(), BookHeader::kSaveStateOffset);
    bytes[BookHeader::kSaveStateOffset] = 1;
    ASSERT_TRUE(test::WriteFileBytes(copy, bytes));
    const std::filesystem::path temporary(WithFittedSuffix(copy, u".~tmp"));
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    responder.Expect(MessageAnswer::Ok, u"安全のためのコピーを更新できませんでした");
    Add(800);
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_TRUE(FileChanged()) << "the book holds the edit";
    EXPECT_FALSE(Book().HasUnsavedChanges());
    EXPECT_EQ(responder.Pending(), 0u) << "told before any further edit";
    std::filesystem::remove(temporary); // the close makes the copy whole again
}

TEST_F(AutoSaveTest, ABookOpenForReferenceIsNeverWritten) {
    form.ShowNoFileState();
    onDisk = test::ReadFileBytes(path);
    test::LockedFolder locked(dir.Path());
    if (!locked.Locked())
        GTEST_SKIP() << "the folder cannot be locked here";
    responder.Expect(MessageAnswer::Ok, u"参照モード");
    dzCARGO* book = MakeCurrentBook();
    ASSERT_EQ(book->Open(MString(path)), 1);
    ASSERT_TRUE(book->LoadBook());
    ASSERT_TRUE(book->ReferenceMode());
    form.ApplyOpenedBook();
    Add(800);
    QTest::qWait(kWellAfterTheDelayMs);
    EXPECT_FALSE(FileChanged());
    form.ShowNoFileState();
}

} // namespace
} // namespace zl
