// The file, backup, item-name file and view commands of the main window,
// run against real books in a temporary folder, the file dialogs answered by
// the test and the faults made real: a folder nothing can be written to, a
// failing disk, a book another process holds.
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/NativeFile.h"
#include "platform/Settings.h"
#include "platform/gui/SingleInstance.h"
#include "store/book/dzCargo.h"
#include "store/file/Backups.h"
#include "store/file/Cargo.h"
#include "store/file/FileCopies.h"
#include "store/file/FileMoves.h"
#include "store/file/SafetyCopy.h"
#include "tests/store/DiskFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FileDialogScript.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/main/AppMain.h"
#include "ui/main/FileCommands.h"
#include "ui/main/MainWindow.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/main/ViewCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::ReadFileBytes;

// Copies the UTF-16 units of the view into a QString; no terminator is needed.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Message texts that several tests expect.
constexpr char16_t kSaveAsFailed[] = u"新しいファイルの作成に失敗しました。";
constexpr char16_t kRestoreFailed[] = u"復元に失敗しました。";
constexpr char16_t kCopyFailed[] = u"コピーに失敗しました。";
constexpr char16_t kCannotOpen[] = u"家計簿ファイルを開くことができませんでした。";

using test::DialogScript;

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from a fresh process state, with the master item-name file copied
        // beside its books; a book opened from dir uses that copy.
        Process() = ProcessState{};
        ASSERT_TRUE(QFile::copy(Q(master), Q(dir.File(kItemFileName))));
    }
    void TearDown() override {
        // A fault plan left set by a failed test would break later writes, so it is cleared first.
        // The book is closed before the state is reset, and the folders that commands create
        // outside the temporary folder are removed.
        platform::ClearWriteFaultPlan();
        CloseBookAtExit();
        Process() = ProcessState{};
        QDir(Q(DataFolder(kDataFolderName))).removeRecursively();
        QDir(Q(platform::DocumentsFolder() + kDataFolderName)).removeRecursively();
    }

    // A new book on disk, closed again; `closingDay` tells books apart.
    std::u16string MakeBook(std::u16string_view name, int closingDay = 0) {
        // The lambda edits the new book's view settings; closingDay is stored in a byte.
        return test::MakeClosedBook(dir, name, [closingDay](ViewSettings& view) {
            view.closingDay = static_cast<std::uint8_t>(closingDay);
        });
    }

    void OpenAndShow(const std::u16string& path) {
        // OpenBookFile returns more than 0 on success; the window is then given the opened book
        // and must be exposed before its actions run.
        ASSERT_GT(OpenBookFile(&form, path), 0);
        form.ApplyOpenedBook();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    std::u16string OpenPath() const {
        // "(none)" keeps a failed comparison readable when no book is open.
        return CurrentBook() != nullptr ? CurrentBook()->BookPath().Str() : u"(none)";
    }
    // Needs an open book, since it dereferences CurrentBook.
    int OpenClosingDay() const { return CurrentBook()->GetViewSettings().closingDay; }
    bool Exists(const std::u16string& path) const { return QFile::exists(Q(path)); }
    // Files compared byte for byte without printing them.
    bool SameBytes(const std::u16string& a, const std::u16string& b) const {
        return ReadFileBytes(a) == ReadFileBytes(b);
    }

    const std::u16string master = platform::ResourceFolder() + kMasterItemFileName;
    test::TempDir dir;
    // Fixed at 2024-05-01, the day named in the backup written when a book closes:
    // DatedBackupName(book, 24, 5, 1).
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // Declared last, so the window is destroyed before the temporary folder.
    TWTallvaneForm form;
};

// ---------------------------------------------------------------- pure rules

TEST(BackupNames, OnlyTheDatedFormNamesABook) {
    // A backup name is ~, the book name, ~ and six digits. The last ~ ends the book name, so
    // ~my~book~231231 gives my~book. An empty name, five digits, a missing leading ~, a dash or a
    // letter among the digits gives none.
    const std::pair<std::u16string_view, std::optional<std::u16string>> cases[] = {
        {u"~家計簿~240501", u"家計簿"},    {u"~a~240501", u"a"}, // nine characters in all
        {u"~~240501", std::nullopt},       {u"~家計簿~24050", std::nullopt},
        {u"家計簿~240501", std::nullopt},  {u"~家計簿-240501", std::nullopt},
        {u"~家計簿~2405x1", std::nullopt}, {u"~my~book~231231", u"my~book"},
    };
    for (const auto& [name, book] : cases)
        EXPECT_EQ(BookNameOfBackup(name), book) << test::Utf8(name);
}

TEST(WindowCentring, FillsTheMonitorInTheGoldenShape) {
    // Each rectangle is centred on its monitor. For 1920×1080 the left edge is (1920 − 1539) / 2 =
    // 190 and the top is (1080 − 950) / 2 = 65. Halves round down: (1024 − 901) / 2 = 61. The
    // third monitor starts at x 1920, so the same window sits at 1920 + 190 = 2110.
    const std::pair<QRect, QRect> cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(190, 65, 1539, 950)},
        {QRect(0, 0, 1280, 1024), QRect(128, 61, 1024, 901)}, // too wide: 0.8 of the width
        {QRect(1920, 0, 1920, 1080), QRect(2110, 65, 1539, 950)},
    };
    for (const auto& [monitor, placed] : cases)
        EXPECT_EQ(CenteredWindowRect(monitor), placed) << monitor.x() << "," << monitor.width();
}

TEST(FixedCharges, TheQuestionNamesTheAccountingMonthAndItsDays) {
    // On 01/28 with closing day 25 the date is past the close, so the accounting month is
    // February, from 01/26 to 02/25. With closing day 0 the month is the calendar month, and
    // February 2024 has 29 days.
    EXPECT_EQ(FixedChargeQuestion(PackDate(2024, 1, 28), 25),
              u"2月分の固定費を記入します。よろしいですか？\n\n記入対象期間：24年01月26日～24年02月"
              u"25日");
    EXPECT_EQ(FixedChargeQuestion(PackDate(2024, 2, 10), 0),
              u"2月分の固定費を記入します。よろしいですか？\n\n記入対象期間：24年02月01日～24年02月"
              u"29日");
}

TEST(FileDialogFilters, PatternsMatchEitherCaseAndAllFilesIsEveryName) {
    // Pairs are split at |. *.TXT gains a lower-case twin, *.* becomes *, and the list replaces
    // the parenthesised pattern in the description.
    EXPECT_EQ(DialogNameFilters(u"テキストファイル(*.txt)|*.TXT|全てのファイル(*.*)|*.*"),
              (QStringList{QStringLiteral("テキストファイル (*.TXT *.txt)"),
                           QStringLiteral("全てのファイル (*)")}));
}

TEST(FileDialogs, TheSaveDialogStartsWhereAskedAndNamesTheFileItWillWrite) {
    test::TempDir folder;
    FileDialogRequest request{FileDialogRequest::Kind::Save, u"名前を付けて保存", folder.Path(),
                              u"家計簿", u"Zemlarkファイル(*.dvb)|*.dvb"};
    QString title, suffix, directory;
    QStringList filters;
    // Runs once the modal dialog's loop is turning: it reads the dialog's settings, picks 写し and
    // accepts.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        suffix = dialog->defaultSuffix();
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        dialog->selectFile(QStringLiteral("写し"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const std::optional<std::u16string> chosen = AskFileName(nullptr, request);
    EXPECT_EQ(title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(suffix, QStringLiteral("dvb"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Zemlarkファイル (*.dvb *.DVB)")});
    // The folder path ends in a slash and the dialog's directory does not.
    EXPECT_EQ(directory + QStringLiteral("/"), Q(folder.Path()));
    ASSERT_TRUE(chosen);
    // The default suffix adds .dvb to the name picked without one.
    EXPECT_EQ(*chosen, folder.File(u"写し.dvb"));
}

// ---------------------------------------------------------------- open, save as, new

TEST_F(FileCommandsTest, SaveAsCopiesTheWrittenBookAndOpensTheCopy) {
    const std::u16string book = MakeBook(u"家計簿.dvb", 20);
    OpenAndShow(book);
    DialogScript dialogs;
    dialogs.Answer(dir.File(u"写し")); // no extension typed
    test::Action(form, "ActionFileSaveAs")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, u"名前を付けて保存");
    // The dialog offers the book's name without its extension, in the data folder rather than in
    // the book's own folder.
    EXPECT_EQ(dialogs.asked[0].fileName, u"家計簿");
    EXPECT_EQ(dialogs.asked[0].folder, DataFolder(kDataFolderName));
    EXPECT_EQ(OpenPath(), dir.File(u"写し.dvb"));
    // The copy carries the open book's closing day of 20.
    EXPECT_EQ(OpenClosingDay(), 20);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zemlark - 写し.dvb"));
    EXPECT_FALSE(Exists(SafetyCopyPath(book))) << "the old book was closed properly";
    // The copy heads the recent-file list.
    EXPECT_EQ(Process().settings.RecentFiles.front(), dir.File(u"写し.dvb"));
}

TEST_F(FileCommandsTest, SaveAsOverAnExistingBookReplacesItAndItsCrashCopy) {
    const std::u16string other = MakeBook(u"other.dvb", 5);
    // A crash copy of other.dvb, holding its closing day 5, is left beside it before it is
    // overwritten.
    ASSERT_TRUE(test::WriteFileBytes(SafetyCopyPath(other), ReadFileBytes(other)));
    OpenAndShow(MakeBook(u"家計簿.dvb", 20));
    DialogScript dialogs;
    dialogs.Answer(other);
    test::Action(form, "ActionFileSaveAs")->trigger();
    EXPECT_EQ(OpenPath(), other);
    EXPECT_EQ(OpenClosingDay(), 20) << "no restore from the replaced book's crash copy";
}

TEST_F(FileCommandsTest, SaveAsThatCannotWriteKeepsTheOldBookAndTheFolder) {
    const std::u16string book = MakeBook(u"家計簿.dvb", 20);
    test::TempDir lockedDir;
    ASSERT_TRUE(test::WriteFileBytes(lockedDir.File(u"there.dvb"), "kept"));
    test::LockedFolder locked(lockedDir.Path());
    ASSERT_TRUE(locked.Locked());
    OpenAndShow(book);
    test::Responder r;
    r.Expect(MessageAnswer::Ok, kSaveAsFailed);
    DialogScript dialogs;
    dialogs.Answer(lockedDir.File(u"there.dvb"));
    test::Action(form, "ActionFileSaveAs")->trigger();
    EXPECT_EQ(OpenPath(), book) << "the old book is open again";
    // The file the dialog pointed at keeps its bytes, and no temporary file is left beside it.
    EXPECT_EQ(ReadFileBytes(lockedDir.File(u"there.dvb")), "kept");
    EXPECT_EQ(platform::FolderFileNames(lockedDir.Path()).size(), 1u) << "no leftovers";
}

TEST_F(FileCommandsTest, SaveAsOnAFailingDiskStopsBeforeTheBookIsClosed) {
    const std::u16string book = MakeBook(u"家計簿.dvb");
    OpenAndShow(book);
    // Marked changed, so closing must save. With the first write failing as a full disk, both the
    // item-name file and the book fail to save, one message each.
    CurrentBook()->GetViewSettings().changed = 1;
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"品名ファイルを保存できませんでした。");
    r.Expect(MessageAnswer::Ok, u"家計簿ファイルの保存に失敗しました。");
    DialogScript dialogs;
    dialogs.Answer(dir.File(u"写し.dvb"));
    platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
    test::Action(form, "ActionFileSaveAs")->trigger();
    platform::ClearWriteFaultPlan();
    EXPECT_EQ(OpenPath(), book) << "the book stays open with what it holds";
    // The command stops before the copy is made.
    EXPECT_FALSE(Exists(dir.File(u"写し.dvb")));
    EXPECT_TRUE(test::Control<QTabWidget>(form, "MainPage")->isVisible());
}

TEST_F(FileCommandsTest, OpenCancelledOrDamagedKeepsTheOpenBook) {
    const std::u16string book = MakeBook(u"家計簿.dvb", 20);
    OpenAndShow(book);
    const std::u16string damaged = dir.File(u"damaged.dvb");
    // 600 bytes of x, which is not a book.
    ASSERT_TRUE(test::WriteFileBytes(damaged, std::string(600, 'x')));
    {
        // A cancelled dialog opens nothing; this script goes out of scope before the next one is
        // made.
        DialogScript dialogs;
        dialogs.Answer(std::nullopt);
        test::Action(form, "ActionFileOpen")->trigger();
        EXPECT_EQ(dialogs.asked.at(0).title, u"家計簿ファイルを開く");
        EXPECT_EQ(OpenPath(), book);
    }
    test::Responder r;
    r.Expect(MessageAnswer::Ok); // what is wrong with the file
    r.Expect(MessageAnswer::Ok, kCannotOpen);
    DialogScript dialogs;
    dialogs.Answer(damaged);
    test::Action(form, "ActionFileOpen")->trigger();
    // Both messages were shown.
    EXPECT_EQ(r.Pending(), 0u);
    EXPECT_EQ(OpenPath(), book);
    EXPECT_EQ(OpenClosingDay(), 20);
    // The refused file keeps its bytes.
    EXPECT_EQ(ReadFileBytes(damaged), std::string(600, 'x'));
}

TEST_F(FileCommandsTest, OpenAndNewSwitchBooks) {
    const std::u16string first = MakeBook(u"家計簿.dvb");
    const std::u16string second = MakeBook(u"second.dvb", 7);
    OpenAndShow(first);
    DialogScript dialogs;
    // Answers are used in order: the Open dialog gets second.dvb, and the New dialog gets 新しい
    // without an extension.
    dialogs.Answer(second).Answer(dir.File(u"新しい"));
    test::Action(form, "ActionFileOpen")->trigger();
    EXPECT_EQ(OpenPath(), second);
    EXPECT_EQ(OpenClosingDay(), 7);
    test::Responder r; // the new book takes a fresh copy of the master beside it
    r.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
    test::Action(form, "ActionFileNew")->trigger();
    // New proposes ユーザーの通帳 as the file name.
    EXPECT_EQ(dialogs.asked.at(1).fileName, u"ユーザーの通帳");
    EXPECT_EQ(OpenPath(), dir.File(u"新しい.dvb"));
    // The new book has the default closing day, 0.
    EXPECT_EQ(OpenClosingDay(), 0);
    EXPECT_TRUE(test::Control<QTabWidget>(form, "MainPage")->isVisible());
}

// A book opened from the desktop while the program runs: the second start
// hands it over through the instance socket and the window opens it in place
// of its own; the book already open is left as it is.
TEST_F(FileCommandsTest, ABookHandedOverByASecondStartOpensInTheWindow) {
    const std::u16string first = MakeBook(u"家計簿.dvb");
    const std::u16string second = MakeBook(u"second.dvb", 7);
    OpenAndShow(first);
    // A socket name inside the temporary folder, so the test's server listens on its own name.
    platform::SetInstanceServerNameForTesting(Q(dir.File(u"instance.sock")));
    // Each path the server receives goes to HandOverToWindow with the form.
    platform::InstanceServer server(
        [this](const QString& path) { return HandOverToWindow(form, path.toStdU16String()); });
    ASSERT_TRUE(server.Listen());
    // HandOverPath runs on its own thread while this thread pumps events in 50 ms steps, up to 50
    // times (2.5 s), so the server on this thread's loop can answer. The last wait lets the window
    // open the book.
    const auto handOver = [](const std::u16string& path) {
        std::atomic<int> answer{-1};
        std::thread secondStart(
            [&] { answer = static_cast<int>(platform::HandOverPath(Q(path))); });
        for (int n = 0; n < 50 && answer < 0; ++n)
            QTest::qWait(50);
        secondStart.join();
        QTest::qWait(100); // the window opens it from its loop
        return answer.load();
    };

    EXPECT_EQ(handOver(second), static_cast<int>(platform::HandOffResult::Taken));
    EXPECT_EQ(OpenPath(), second);
    EXPECT_EQ(OpenClosingDay(), 7);
    EXPECT_TRUE(test::Control<QTabWidget>(form, "MainPage")->isVisible());

    dzCARGO* open = CurrentBook();
    // Handing over the open book again is still Taken, yet the current book object stays the same.
    EXPECT_EQ(handOver(second), static_cast<int>(platform::HandOffResult::Taken));
    EXPECT_EQ(CurrentBook(), open) << "the open book is not opened again";

    // A path with no file is not taken, and the open book stays.
    EXPECT_NE(handOver(dir.File(u"none.dvb")), static_cast<int>(platform::HandOffResult::Taken));
    EXPECT_EQ(OpenPath(), second);
    platform::SetInstanceServerNameForTesting(QString());
}

TEST_F(FileCommandsTest, NewProposesAFreshNameAsksOnceAndKeepsTheOpenBookUntilItIsMade) {
    const std::u16string data = DataFolder(kDataFolderName);
    ASSERT_TRUE(QDir().mkpath(Q(data)));
    // A ユーザーの通帳.dvb already in the data folder makes New propose ユーザーの通帳(1).
    ASSERT_TRUE(QFile::copy(Q(MakeBook(u"default.dvb")), Q(data + u"ユーザーの通帳.dvb")));
    const std::u16string book = MakeBook(u"家計簿.dvb", 20);
    const std::u16string other = MakeBook(u"other.dvb", 9);
    OpenAndShow(book);
    dzCARGO* const open = CurrentBook();
    {
        // A cancel: nothing said, the book open as it was.
        DialogScript dialogs;
        dialogs.Answer(std::nullopt);
        test::Action(form, "ActionFileNew")->trigger();
        EXPECT_EQ(dialogs.asked.at(0).fileName, u"ユーザーの通帳(1)");
        EXPECT_EQ(dialogs.asked.at(0).folder, data);
    }
    {
        // The open book's own file is not made anew.
        test::Responder r;
        // Choosing the open book's own file is refused with this message, and nothing else is
        // asked.
        r.Expect(MessageAnswer::Ok,
                 u"開いている家計簿が使っているファイルです。新しい家計簿ファイルには別の名前");
        DialogScript dialogs;
        dialogs.Answer(book);
        test::Action(form, "ActionFileNew")->trigger();
        EXPECT_EQ(r.Pending(), 0u);
    }
    {
        // A book that cannot be made leaves the open one untouched, never closed.
        test::Responder r;
        // With the first write failing, three messages come: the item-name question, the create
        // failure and the book failure.
        r.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
        r.Expect(MessageAnswer::Ok, u"ファイルの作成に失敗しました。");
        r.Expect(MessageAnswer::Ok, u"家計簿ファイルを作成することができませんでした。");
        DialogScript dialogs;
        dialogs.Answer(dir.File(u"new.dvb"));
        platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
        test::Action(form, "ActionFileNew")->trigger();
        platform::ClearWriteFaultPlan();
        EXPECT_EQ(r.Pending(), 0u);
    }
    // After all three attempts the very same book object is still open.
    EXPECT_EQ(CurrentBook(), open);
    EXPECT_EQ(OpenPath(), book);
    EXPECT_EQ(OpenClosingDay(), 20);
    EXPECT_TRUE(test::Control<QTabWidget>(form, "MainPage")->isVisible());

    // Over an existing file the save dialog's question is the only one.
    test::Responder r;
    r.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
    DialogScript dialogs;
    dialogs.Answer(other);
    test::Action(form, "ActionFileNew")->trigger();
    EXPECT_EQ(r.Pending(), 0u);
    EXPECT_EQ(OpenPath(), other);
    // other.dvb was made anew, so its closing day of 9 gave way to the default 0.
    EXPECT_EQ(OpenClosingDay(), 0);
}

TEST_F(FileCommandsTest, TheWindowKeepsItsPlaceAndSizeAcrossAnOpen) {
    const std::u16string first = MakeBook(u"家計簿.dvb");
    const std::u16string second = test::MakeClosedBook(dir, u"second.dvb", [](ViewSettings& view) {
        // A place stored by another screen: the top left corner, another size.
        view.windowLeft = 0;
        view.windowTop = 0;
        view.windowWidth = 1200;
        view.windowHeight = 500;
    });
    OpenAndShow(first);
    // A place different from the one stored in second.dvb.
    form.setGeometry(QRect(150, 90, 900, 620));
    // Events are processed so the geometry settles before it is read.
    QCoreApplication::processEvents();
    const QRect before = form.geometry();
    DialogScript dialogs;
    dialogs.Answer(second);
    test::Action(form, "ActionFileOpen")->trigger();
    ASSERT_EQ(OpenPath(), second);
    QCoreApplication::processEvents();
    // Opening second.dvb neither moves nor resizes the window to its stored place.
    EXPECT_EQ(form.geometry(), before);
}

TEST_F(FileCommandsTest, ARefusedCloseEndsTheCommandBeforeItsDialog) {
    const std::u16string book = MakeBook(u"家計簿.dvb");
    OpenAndShow(book);
    // With askBeforeClose set, Save As first asks whether to close the book. No ends the command
    // with 処理を中断しました, and no file dialog is asked.
    CurrentBook()->GetViewSettings().askBeforeClose = 1;
    test::Responder r;
    r.Expect(MessageAnswer::No, u"閉じてよろしいですか");
    r.Expect(MessageAnswer::Ok, u"処理を中断しました。");
    DialogScript dialogs; // no dialog asked
    test::Action(form, "ActionFileSaveAs")->trigger();
    EXPECT_EQ(OpenPath(), book);
}

// ---------------------------------------------------------------- a book another process holds

TEST(FileCommandsChild, HoldBook) {
    // Run in the child process that StartBookHolder starts by this test's name,
    // FileCommandsChild.HoldBook, to hold held.dvb.
    ZL_BOOK_HOLDER_CHILD_BODY();
}

TEST_F(FileCommandsTest, ABookAnotherProcessHoldsIsNeitherReplacedNorOpened) {
    const std::u16string book = MakeBook(u"家計簿.dvb", 20);
    const std::u16string held = MakeBook(u"held.dvb", 3);
    QProcess child;
    ASSERT_TRUE(test::StartBookHolder(child, QStringLiteral("FileCommandsChild.HoldBook"), held));
    // The bytes before both commands, compared at the end to show that neither wrote into the held
    // file.
    const std::string heldBytes = ReadFileBytes(held);

    OpenAndShow(book);
    {
        test::Responder r;
        r.Expect(MessageAnswer::Ok, kSaveAsFailed);
        DialogScript dialogs;
        dialogs.Answer(held);
        test::Action(form, "ActionFileSaveAs")->trigger();
        EXPECT_EQ(OpenPath(), book);
    }
    {
        test::Responder r;
        r.Expect(MessageAnswer::Ok, u"他のユーザーまたはアプリが使用中です。");
        DialogScript dialogs;
        dialogs.Answer(held);
        test::Action(form, "ActionFileOpen")->trigger();
        EXPECT_EQ(OpenPath(), book);
        EXPECT_EQ(OpenClosingDay(), 20);
    }
    EXPECT_TRUE(ReadFileBytes(held) == heldBytes);
    // The child is killed and waited for, so the held file is free before the temporary folder is
    // removed.
    child.kill();
    child.waitForFinished();
}

// ---------------------------------------------------------------- backups

class RestoreTest : public FileCommandsTest {
protected:
    void SetUp() override {
        FileCommandsTest::SetUp();
        book = MakeBook(u"家計簿.dvb", 20);
        // tvBackup/ under dir holds the backups named by DatedBackupName.
        backups = dir.File(u"tvBackup/");
        ASSERT_TRUE(QDir().mkpath(Q(backups)));
        // Eight older backups, the oldest holding another state of the book.
        const std::string older = ReadFileBytes(MakeBook(u"older.dvb", 9));
        for (int day = 1; day <= 8; ++day)
            ASSERT_TRUE(test::WriteFileBytes(backups + DatedBackupName(book, 24, 1, day),
                                             day == 1 ? older : ReadFileBytes(book)));
        // The oldest backup, day 1 of January 2024.
        oldest = backups + DatedBackupName(book, 24, 1, 1);
    }
    std::u16string book, backups, oldest;
};

TEST_F(RestoreTest, TheOldestBackupOfTheOpenBookComesBackAndTheBookIsKept) {
    OpenAndShow(book);
    test::Responder r;
    // Yes to the overwrite question, which names the book's path.
    r.Expect(MessageAnswer::Yes, u"上書きしようとしているファイル名：\n" + book);
    DialogScript dialogs;
    dialogs.Answer(oldest);
    test::Action(form, "ActionBackupRestore")->trigger();
    EXPECT_EQ(dialogs.asked.at(0).folder, backups);
    // The book is back at its own path with the backup's closing day of 9. Closing it wrote
    // today's backup, nine in all, and the oldest one, restored from, was pruned.
    EXPECT_EQ(OpenPath(), book);
    EXPECT_EQ(OpenClosingDay(), 9) << "the backup's state, though closing pruned it";
    EXPECT_FALSE(Exists(oldest)) << "the oldest of nine went as ever";
    const std::u16string today = backups + DatedBackupName(book, 24, 5, 1);
    // book.bak holds the book as written at closing, the same bytes as today's backup, 24/5/1.
    EXPECT_TRUE(SameBytes(book + u".bak", today)) << "the book as it was written at closing";
    // The temporary restore file is gone.
    EXPECT_FALSE(Exists(WithFittedSuffix(book, u".~restore")));
}

TEST_F(RestoreTest, BadNamesAndADeclinedOverwriteChangeNothing) {
    OpenAndShow(book);
    // Five digits, so not a dated name.
    const std::u16string oddName = backups + u"~家計簿~24011.bak";
    ASSERT_TRUE(test::WriteFileBytes(oddName, "x"));
    const std::string before = ReadFileBytes(oldest);
    // Ok stands for the badly named file, which is refused at once. No declines the overwrite of
    // the oldest backup. Both cases end with the abort message.
    for (MessageAnswer answer : {MessageAnswer::Ok, MessageAnswer::No}) {
        test::Responder r;
        if (answer == MessageAnswer::No)
            r.Expect(MessageAnswer::No, u"上書きしてよろしいですか？");
        r.Expect(MessageAnswer::Ok, u"処理を中断しました");
        DialogScript dialogs;
        dialogs.Answer(answer == MessageAnswer::Ok ? oddName : oldest);
        test::Action(form, "ActionBackupRestore")->trigger();
        EXPECT_EQ(r.Pending(), 0u);
        EXPECT_EQ(OpenPath(), book);
        EXPECT_EQ(OpenClosingDay(), 20);
    }
    // Neither case touched the backup or made book.bak.
    EXPECT_TRUE(ReadFileBytes(oldest) == before);
    EXPECT_FALSE(Exists(book + u".bak"));
}

TEST_F(RestoreTest, ARestoreIntoAFolderThatCannotBeWrittenKeepsTheBookOpen) {
    OpenAndShow(book);
    const std::string bookBytes = ReadFileBytes(book);
    // The book's folder is locked, so the restore cannot write there.
    test::LockedFolder locked(dir.Path());
    ASSERT_TRUE(locked.Locked());
    test::Responder r;
    r.Expect(MessageAnswer::Yes, u"上書きしてよろしいですか？");
    r.Expect(MessageAnswer::Ok, kRestoreFailed);
    DialogScript dialogs;
    dialogs.Answer(oldest);
    test::Action(form, "ActionBackupRestore")->trigger();
    EXPECT_EQ(OpenPath(), book);
    EXPECT_EQ(OpenClosingDay(), 20);
    EXPECT_TRUE(ReadFileBytes(book) == bookBytes);
    EXPECT_FALSE(Exists(book + u".bak"));
}

TEST_F(RestoreTest, WithoutABookTheDefaultFolderIsTheTarget) {
    // No book is open.
    form.ShowNoFileState();
    const std::u16string folder = DataFolder(kDataFolderName);
    test::Responder r; // the default folder has no item-name file yet
    r.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
    DialogScript dialogs;
    dialogs.Answer(oldest);
    test::Action(form, "ActionBackupRestore")->trigger();
    // The dialog starts in the default folder's tvBackup/.
    EXPECT_EQ(dialogs.asked.at(0).folder, folder + u"tvBackup/");
    // The backup is restored into the default folder as 家計簿.dvb, the book name read from the
    // backup's file name.
    EXPECT_EQ(OpenPath(), folder + u"家計簿.dvb");
    EXPECT_EQ(OpenClosingDay(), 9);
}

// ---------------------------------------------------------------- item-name files

TEST_F(FileCommandsTest, ItemFileCopiesTakeTheRightSourceAndAsk) {
    test::TempDir into;
    // The data folder under Documents holds a user copy that differs from the master.
    const std::u16string data = platform::DocumentsFolder() + kDataFolderName + u"/";
    ASSERT_TRUE(QDir().mkpath(Q(data)));
    ASSERT_TRUE(test::WriteFileBytes(data + kItemFileName, "the user's own"));

    EXPECT_TRUE(CopyMasterItemFile(1, into.Path()));
    EXPECT_TRUE(ReadFileBytes(into.File(kItemFileName)) == "the user's own")
        << "below 10 the data folder's copy";
    {
        test::Responder r;
        r.Expect(MessageAnswer::Yes, u"既に品名ファイルがあります。");
        // 10 takes the master beside the program. A target with its trailing slash cut is also
        // accepted, and the existing file is overwritten after Yes.
        EXPECT_TRUE(CopyMasterItemFile(10, into.Path().substr(0, into.Path().size() - 1)));
        EXPECT_TRUE(SameBytes(into.File(kItemFileName), master));
    }
    {
        test::Responder r;
        r.Expect(MessageAnswer::No, u"既に品名ファイルがあります。");
        // No to the overwrite returns false and leaves the file as it was.
        EXPECT_FALSE(CopyMasterItemFile(1, into.Path()));
        EXPECT_TRUE(SameBytes(into.File(kItemFileName), master));
    }
    {
        test::Responder r;
        r.Expect(MessageAnswer::Yes, u"既に品名ファイルがあります。");
        // Copying the data folder's copy onto itself is refused after the question.
        r.Expect(MessageAnswer::Ok, u"コピー先とコピー元のファイルが同じです。");
        EXPECT_FALSE(CopyMasterItemFile(1, data));
    }
    EXPECT_TRUE(ReadFileBytes(data + kItemFileName) == "the user's own");
    {
        test::Responder r;
        r.Expect(MessageAnswer::Yes, u"既に品名ファイルがあります。");
        // ActionGoodsCreateMyDocument writes into the Documents data folder.
        test::Action(form, "ActionGoodsCreateMyDocument")->trigger();
        EXPECT_TRUE(SameBytes(data + kItemFileName, master)) << "the master beside the program";
    }
    EXPECT_FALSE(CopyMasterItemFile(1, std::nullopt)) << "no shared documents folder here";
}

TEST_F(FileCommandsTest, WithoutASharedFolderTheUserIsToldAndChoosesOne) {
    test::TempDir shared;
    {
        test::Responder r;
        // No shared documents folder is set; No ends the command before any folder dialog.
        r.Expect(MessageAnswer::No, u"共有ドキュメントのフォルダが設定されていません。");
        DialogScript dialogs; // no folder asked after a No
        test::Action(form, "ActionGoodsCreateAllDocument")->trigger();
        EXPECT_EQ(r.Pending(), 0u);
    }
    {
        test::Responder r;
        r.Expect(MessageAnswer::Yes, u"フォルダを選びますか？");
        DialogScript dialogs;
        dialogs.Answer(shared.Path());
        test::Action(form, "ActionGoodsCreateAllDocument")->trigger();
        // Yes asks for a folder, and the master is copied into it.
        EXPECT_EQ(dialogs.asked.at(0).kind, FileDialogRequest::Kind::Folder);
        EXPECT_TRUE(SameBytes(shared.File(kItemFileName), master));
    }
    // The chosen folder is the shared one from now on.
    EXPECT_EQ(PublicDocumentsFolder(), shared.Path());
    test::Responder r;
    r.Expect(MessageAnswer::No, u"既に品名ファイルがあります。");
    test::Action(form, "ActionGoodsCreateAllDocument")->trigger();
    EXPECT_EQ(r.Pending(), 0u);
    // The stored folder is removed so that later tests start without one.
    platform::SettingsStore::Remove(u"SharedDocumentsFolder");
}

// The open book's item-name file is refused as every writer refuses the
// book's files, before the question whether to overwrite it; a copy that
// fails on its own says that the copy failed.
TEST_F(FileCommandsTest, TheOpenBooksItemFileIsNotCopiedOver) {
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    const std::u16string used = dir.File(kItemFileName);
    // The book opened from dir uses the item-name file that SetUp copied there.
    ASSERT_TRUE(IsSameFile(CurrentBook()->ItemTree().Path().Str(), used));
    const std::string before = ReadFileBytes(used);
    {
        test::Responder r;
        // The message ends with the file's path.
        r.Expect(MessageAnswer::Ok, u"開いている家計簿が使っているファイルです。"
                                    u"品名ファイルのコピー先には別の名前を指定してください。\n\n" +
                                        used);
        // 10 would copy the master into dir, onto the open book's item file; it is refused before
        // any overwrite question.
        EXPECT_FALSE(CopyMasterItemFile(10, dir.Path()));
        EXPECT_EQ(r.Pending(), 0u);
    }
    EXPECT_TRUE(ReadFileBytes(used) == before);

    test::Responder r;
    r.Expect(MessageAnswer::Ok, kCopyFailed);
    // The folder does not exist, so the copy itself fails.
    EXPECT_FALSE(CopyMasterItemFile(10, dir.File(u"無いフォルダ")));
    EXPECT_EQ(r.Pending(), 0u);
}

TEST_F(FileCommandsTest, RecreatingBesideTheBookReopensIt) {
    const std::u16string book = MakeBook(u"家計簿.dvb", 20);
    // The item-name file beside the book is the master.
    ASSERT_TRUE(test::WriteFileBytes(dir.File(kItemFileName), ReadFileBytes(master)));
    OpenAndShow(book);
    test::Responder r;
    // After Yes and the success message, the same book is open again with its closing day.
    r.Expect(MessageAnswer::Yes, u"既に品名ファイルがあります。");
    r.Expect(MessageAnswer::Ok, u"品名ファイルを再作成しました。");
    test::Action(form, "ActionGoodsCreate")->trigger();
    EXPECT_EQ(OpenPath(), book);
    EXPECT_EQ(OpenClosingDay(), 20);
}

// ---------------------------------------------------------------- view commands

TEST_F(FileCommandsTest, MonthViewTogglesAndFixedChargesSayWhenNothingIsDue) {
    OpenAndShow(MakeBook(u"家計簿.dvb"));
    // Toggling month view marks the settings changed and checks the action; a second toggle undoes
    // both the value and the check.
    test::Action(form, "ActionViewMonth")->trigger();
    EXPECT_EQ(CurrentBook()->GetViewSettings().monthView, 1);
    EXPECT_EQ(CurrentBook()->GetViewSettings().changed, 1);
    EXPECT_TRUE(test::Action(form, "ActionViewMonth")->isChecked());
    test::Action(form, "ActionViewMonth")->trigger();
    EXPECT_EQ(CurrentBook()->GetViewSettings().monthView, 0);
    EXPECT_FALSE(test::Action(form, "ActionViewMonth")->isChecked());

    // A book with no fixed charges has nothing to ask about.
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"自動入力に設定された固定費がないため");
    test::Action(form, "ActionFixedInput")->trigger();
    EXPECT_EQ(r.Pending(), 0u);
    // Exactly one message is shown, and it is not the confirmation question that
    // FixedChargeQuestion writes.
    ASSERT_EQ(r.Asked().size(), 1u);
    EXPECT_EQ(r.Asked().back().text.find(u"よろしいですか"), std::u16string::npos);
}

} // namespace
} // namespace zl
