// Every command that puts another book in the window, on a plain book and
// on a book with a password, the next book opening or failing: which book
// the window shows afterwards and which password prompts it showed. A book
// the window held is never asked for again, and a change that fails leaves
// the user's book open and shown while the window tells why.
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/NativeFile.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "store/file/Backups.h"
#include "tests/store/DiskFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FileDialogScript.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr char16_t kCannotOpen[] = u"家計簿ファイルを開くことができませんでした。";

class BookChangeFixture;

// One command that replaces the window's book, with what it is asked and
// answered. `run` answers the file dialogs, scripts the questions it
// expects and carries the command out; it gives the book the window must
// show afterwards.
struct ChangeCase {
    const char* name;
    std::function<std::u16string(BookChangeFixture&)> run;
    // The passwords the user types, one a prompt the window may show (a
    // null one cancels its prompt).
    std::deque<QString> typed = {};
};

class BookChangeFixture {
public:
    explicit BookChangeFixture(bool protectedBook) {
        EXPECT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                                Q(dir.File(kItemFileName))));
        book = test::MakeClosedBook(dir, u"家計簿.dvb", [](ViewSettings& view) {
            view.closingDay = 20; // the user's book told apart from the others
        });
        other = test::MakeClosedBook(dir, u"other.dvb",
                                     [](ViewSettings& view) { view.closingDay = 7; });
        damaged = dir.File(u"damaged.dvb");
        EXPECT_TRUE(test::WriteFileBytes(damaged, std::string(600, 'x')));
        EXPECT_GT(OpenBookFile(&form, book), 0);
        test::AddGroceryEntry(*CurrentBook());
        if (protectedBook) {
            std::string password = "secret";
            EXPECT_TRUE(CurrentBook()->SetPassword(password));
        }
        form.ShowNoFileState();
        // Opened as the user opens it, typing its password.
        test::PasswordPromptWatch prompts({QStringLiteral("secret")});
        EXPECT_GT(OpenBookFile(&form, book), 0);
        EXPECT_EQ(prompts.shown, protectedBook ? 1 : 0);
        form.ApplyOpenedBook();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        responder.WatchEach([this](const platform::MessageRequest& message) {
            if (!toldOverTheBook.empty() &&
                message.text.find(toldOverTheBook) != std::u16string::npos)
                ExpectTheUsersBookShown("while telling \"" + test::Utf8(toldOverTheBook) + "\"");
        });
    }
    ~BookChangeFixture() {
        platform::ClearWriteFaultPlan();
        CloseBookAtExit();
        Process() = ProcessState{};
        QDir(Q(DataFolder(kDataFolderName))).removeRecursively();
    }
    BookChangeFixture(const BookChangeFixture&) = delete;
    BookChangeFixture& operator=(const BookChangeFixture&) = delete;

    void Trigger(const char* action) { test::Action(form, action)->trigger(); }
    // The message the command ends with, answered Ok: the window shows the
    // user's book while it is told.
    void ExpectToldOverTheBook(std::u16string text) {
        toldOverTheBook = text;
        responder.Expect(MessageAnswer::Ok, std::move(text));
    }
    void ExpectTheUsersBookShown(const std::string& when) {
        const dzCARGO* open = CurrentBook();
        ASSERT_NE(open, nullptr) << "the window shows no book " << when;
        EXPECT_EQ(open->BookPath().Str(), book) << when;
        EXPECT_EQ(form.windowTitle(), BookCaption(*open)) << when;
        EXPECT_TRUE(test::Control<QTabWidget>(form, "MainPage")->isVisible()) << when;
    }
    // A protected book of another password, for the user to open.
    std::u16string ProtectedOther() {
        return test::MakeProtectedBook(dir, u"別の家計簿.dvb", "other");
    }

    test::TempDir dir;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    test::Responder responder;
    TWTallvaneForm form;
    std::u16string book, other, damaged;
    std::u16string toldOverTheBook;
};

// The command of `action`, its file dialog answered with `path`.
std::u16string Through(BookChangeFixture& f, const char* action, const std::u16string& path) {
    test::DialogScript dialogs;
    dialogs.Answer(path);
    f.Trigger(action);
    return path;
}

std::u16string OpenThrough(BookChangeFixture& f, const std::u16string& path) {
    return Through(f, "ActionFileOpen", path);
}

std::u16string OpenRecent(BookChangeFixture& f, const std::u16string& path) {
    Process().settings.RecentFiles = {f.book, path};
    f.Trigger("ActionFH1");
    return path;
}

std::u16string SaveAsInto(BookChangeFixture& f, const std::u16string& target) {
    return Through(f, "ActionFileSaveAs", target);
}

// A new book at `target` from the whole-book text at `text`.
void FromText(BookChangeFixture& f, const std::u16string& text, const std::u16string& target) {
    test::DialogScript dialogs;
    dialogs.Answer(text).Answer(target);
    f.Trigger("ActionImportCreateNew");
}

// A new book at `target` from the open book's text.
std::u16string NewFromText(BookChangeFixture& f, const std::u16string& target) {
    const std::u16string text = f.dir.File(u"backup.txt");
    EXPECT_EQ(ExportBookText(*CurrentBook(), text), u"");
    FromText(f, text, target);
    return target;
}

// The user's book as it was saved, as its dated backup of New Year's Day.
std::u16string BackUpTheBook(BookChangeFixture& f) {
    EXPECT_TRUE(CurrentBook()->SaveBook(false));
    const std::u16string backups = f.dir.File(u"tvBackup/");
    EXPECT_TRUE(QDir().mkpath(Q(backups)));
    const std::u16string backup = backups + DatedBackupName(f.book, 24, 1, 1);
    EXPECT_TRUE(test::WriteFileBytes(backup, test::ReadFileBytes(f.book)));
    return backup;
}

// The user's book as it was under the password "old" (before the password
// was changed, or while the plain book had one), as its dated backup of
// `month`/`day` in 2024: the restore's own book, asking its own password.
std::u16string BackUpUnderAnotherPassword(BookChangeFixture& f, int month, int day) {
    const std::u16string earlier = f.dir.File(u"以前.dvb");
    {
        dzCARGO book;
        EXPECT_NE(book.LoadItemFile(f.dir.File(kItemFileName)), 0);
        EXPECT_TRUE(book.CreateBook(MString(earlier)));
        book.StoreItemFileIdentity();
        book.GetViewSettings().closingDay = 20;
        book.GetViewSettings().changed = 1;
        test::AddGroceryEntry(book);
        std::string password = "old";
        EXPECT_TRUE(book.SetPassword(password));
        book.CloseWithoutBackup();
    }
    const std::u16string backups = f.dir.File(u"tvBackup/");
    EXPECT_TRUE(QDir().mkpath(Q(backups)));
    const std::u16string backup = backups + DatedBackupName(f.book, 24, month, day);
    EXPECT_TRUE(test::WriteFileBytes(backup, test::ReadFileBytes(earlier)));
    return backup;
}

const ChangeCase kCases[] = {
    {"OpenAnotherBook", [](BookChangeFixture& f) { return OpenThrough(f, f.other); }},
    {"OpenADamagedFile",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::Ok); // what is wrong with the file
         f.responder.Expect(MessageAnswer::Ok, kCannotOpen);
         OpenThrough(f, f.damaged);
         return f.book;
     }},
    {"OpenTheOpenBooksOwnFile", [](BookChangeFixture& f) { return OpenThrough(f, f.book); }},
    // A protected book of its own still asks for its own password.
    {"OpenAnotherProtectedBook",
     [](BookChangeFixture& f) { return OpenThrough(f, f.ProtectedOther()); },
     {QStringLiteral("other")}},
    {"OpenAnotherProtectedBookCancelled",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::Ok, kCannotOpen);
         OpenThrough(f, f.ProtectedOther());
         return f.book;
     },
     {QString()}},
    {"RecentFile", [](BookChangeFixture& f) { return OpenRecent(f, f.other); }},
    {"RecentFileDamaged",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::Ok);
         f.responder.Expect(MessageAnswer::Ok, kCannotOpen);
         OpenRecent(f, f.damaged);
         return f.book;
     }},
    {"HandedOverBook",
     [](BookChangeFixture& f) {
         f.form.WMCopyData(f.other);
         return f.other;
     }},
    {"HandedOverDamagedFile",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::Ok);
         f.responder.Expect(MessageAnswer::Ok, kCannotOpen);
         f.form.WMCopyData(f.damaged);
         return f.book;
     }},
    // The copy is the book's bytes: the key it was written with opens it.
    {"SaveAs", [](BookChangeFixture& f) { return SaveAsInto(f, f.dir.File(u"写し.dvb")); }},
    {"SaveAsIntoAFolderThatCannotBeWritten",
     [](BookChangeFixture& f) {
         test::TempDir lockedDir;
         const test::LockedFolder locked(lockedDir.Path());
         EXPECT_TRUE(locked.Locked());
         f.ExpectToldOverTheBook(u"新しいファイルの作成に失敗しました。");
         SaveAsInto(f, lockedDir.File(u"写し.dvb"));
         return f.book;
     }},
    {"SaveAsOverTheOpenBooksOwnFile",
     [](BookChangeFixture& f) {
         f.ExpectToldOverTheBook(u"開いている家計簿が使っているファイルです。");
         return SaveAsInto(f, f.book);
     }},
    {"NewBook",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
         return Through(f, "ActionFileNew", f.dir.File(u"新しい.dvb"));
     }},
    {"NewBookOnAFullDisk",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
         f.responder.Expect(MessageAnswer::Ok, u"ファイルの作成に失敗しました。");
         f.ExpectToldOverTheBook(u"家計簿ファイルを作成することができませんでした。");
         platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
         Through(f, "ActionFileNew", f.dir.File(u"新しい.dvb"));
         platform::ClearWriteFaultPlan();
         return f.book;
     }},
    {"NewBookFromAText",
     [](BookChangeFixture& f) { return NewFromText(f, f.dir.File(u"写し.dvb")); }},
    {"NewBookFromATextInAMissingFolder",
     [](BookChangeFixture& f) {
         f.ExpectToldOverTheBook(u"指定したフォルダが見つかりません。");
         NewFromText(f, f.dir.File(u"ない/写し.dvb"));
         return f.book;
     }},
    {"NewBookFromATextOverAnotherBook",
     [](BookChangeFixture& f) {
         f.ExpectToldOverTheBook(u"同じ名前の家計簿ファイルがあります。");
         NewFromText(f, f.other);
         return f.book;
     }},
    {"NewBookFromATextWhoseItemFileIsDeclined",
     [](BookChangeFixture& f) {
         // The text names an item-name file that is not there, and the user
         // declines the default one.
         const std::u16string text = f.dir.File(u"named.txt");
         EXPECT_EQ(ExportBookText(*CurrentBook(), text), u"");
         std::string bytes = test::ReadFileBytes(text);
         bytes.insert(bytes.find("\r\n") + 2,
                      "品名ファイル\t" + test::Utf8(f.dir.File(u"無い.dvf")) + "\r\n");
         EXPECT_TRUE(test::WriteFileBytes(text, bytes));
         f.responder.Expect(MessageAnswer::No, u"品名ファイルが見つかりませんでした。");
         f.ExpectToldOverTheBook(u"家計簿ファイルは作成していません。");
         FromText(f, text, f.dir.File(u"写し.dvb"));
         return f.book;
     }},
    {"BackupRestore",
     [](BookChangeFixture& f) {
         const std::u16string backup = BackUpTheBook(f);
         f.responder.Expect(MessageAnswer::Yes, u"上書きしようとしているファイル名：\n" + f.book);
         Through(f, "ActionBackupRestore", backup);
         return f.book;
     }},
    // The held key does not read a backup of another password: its own
    // password is asked.
    {"BackupRestoreOfAnotherPassword",
     [](BookChangeFixture& f) {
         const std::u16string backup = BackUpUnderAnotherPassword(f, 1, 1);
         f.responder.Expect(MessageAnswer::Yes, u"上書きしてよろしいですか？");
         Through(f, "ActionBackupRestore", backup);
         EXPECT_TRUE(test::ReadFileBytes(f.book) == test::ReadFileBytes(backup)) << "restored";
         return f.book;
     },
     {QStringLiteral("old")}},
    // Its password not given, the restore is undone: the book that was open
    // comes back from its file, and today's backup, which the closing wrote
    // over, is the chosen one again.
    {"BackupRestoreOfAnotherPasswordCancelled",
     [](BookChangeFixture& f) {
         const std::u16string backup = BackUpUnderAnotherPassword(f, 5, 1);
         const std::string chosen = test::ReadFileBytes(backup);
         f.responder.Expect(MessageAnswer::Yes, u"上書きしてよろしいですか？");
         f.responder.Expect(MessageAnswer::Ok, kCannotOpen);
         f.ExpectToldOverTheBook(u"処理を中断しました");
         Through(f, "ActionBackupRestore", backup);
         EXPECT_TRUE(test::ReadFileBytes(backup) == chosen) << "the chosen backup";
         return f.book;
     },
     {QString()}},
    {"BackupRestoreIntoAFolderThatCannotBeWritten",
     [](BookChangeFixture& f) {
         const std::u16string backup = BackUpTheBook(f);
         const test::LockedFolder locked(f.dir.Path());
         EXPECT_TRUE(locked.Locked());
         f.responder.Expect(MessageAnswer::Yes, u"上書きしてよろしいですか？");
         f.ExpectToldOverTheBook(u"復元に失敗しました。");
         Through(f, "ActionBackupRestore", backup);
         return f.book;
     }},
    {"ItemFileRemade",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::Yes, u"既に品名ファイルがあります。");
         f.ExpectToldOverTheBook(u"品名ファイルを再作成しました。");
         f.Trigger("ActionGoodsCreate");
         return f.book;
     }},
    {"ItemFileRemakingDeclined",
     [](BookChangeFixture& f) {
         f.responder.Expect(MessageAnswer::No, u"既に品名ファイルがあります。");
         f.Trigger("ActionGoodsCreate");
         return f.book;
     }},
    {"ImportStoppedPartWay",
     [](BookChangeFixture& f) {
         const std::u16string text = f.dir.File(u"in.txt");
         test::WriteFileBytes(text,
                              "\xEF\xBB\xBF区分\r\n0\t2024/04/21\t食料品\t500\t1\t現金支払\r\n"
                              "0\t2024/04/22\t食料品\t600\t1\t現金支払\r\n"
                              "0\t2024/04/23\t食料品\t700\t1\t現金支払\r\n");
         dzCARGO* open = CurrentBook();
         open->Records().LimitSlotsTo(open->Records().SlotCount() + 1);
         f.responder.Expect(MessageAnswer::Yes, u"入出金：3件");
         f.ExpectToldOverTheBook(u"何も取り込んでいません");
         Through(f, "ActionImport", text);
         return f.book;
     }},
};

void PrintTo(const ChangeCase& change, std::ostream* out) {
    *out << change.name;
}

class BookChangeTest : public ::testing::TestWithParam<std::tuple<ChangeCase, bool>> {};

TEST_P(BookChangeTest, TheWindowShowsABookAndAsksOnlyForANewPassword) {
    const auto& [change, protectedBook] = GetParam();
    BookChangeFixture f(protectedBook);
    test::PasswordPromptWatch prompts(change.typed);
    const std::u16string shown = change.run(f);
    EXPECT_EQ(prompts.shown, static_cast<int>(change.typed.size()));
    EXPECT_EQ(f.responder.Pending(), 0u);
    ASSERT_NE(CurrentBook(), nullptr) << "the window shows no book";
    EXPECT_EQ(CurrentBook()->BookPath().Str(), shown);
    EXPECT_EQ(f.form.windowTitle(), BookCaption(*CurrentBook()));
    EXPECT_TRUE(test::Control<QTabWidget>(f.form, "MainPage")->isVisible());
    if (shown == f.book) {
        EXPECT_EQ(CurrentBook()->GetViewSettings().closingDay, 20) << "the user's book";
        EXPECT_EQ(test::DatedEntryCount(*CurrentBook()), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, BookChangeTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<BookChangeTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_PasswordBook" : "_PlainBook");
                         });

// The open book is saved before it is given up: a disk that cannot take
// the save keeps it open with what it holds, and nothing else is asked.
TEST(BookChangeSave, AFailedSaveKeepsTheBookOpenWithItsUnsavedEntry) {
    BookChangeFixture f(true);
    test::AddGroceryEntry(*CurrentBook());
    ASSERT_EQ(test::DatedEntryCount(*CurrentBook()), 2u);
    test::PasswordPromptWatch prompts;
    f.responder.Expect(MessageAnswer::Ok, u"品名ファイルを保存できませんでした。");
    f.responder.Expect(MessageAnswer::Ok, u"家計簿ファイルの保存に失敗しました。");
    platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
    OpenThrough(f, f.other);
    platform::ClearWriteFaultPlan();
    EXPECT_EQ(prompts.shown, 0);
    EXPECT_EQ(f.responder.Pending(), 0u);
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), f.book);
    EXPECT_EQ(test::DatedEntryCount(*CurrentBook()), 2u) << "the unsaved entry is still there";
    EXPECT_TRUE(test::Control<QTabWidget>(f.form, "MainPage")->isVisible());
}

} // namespace
} // namespace zl
