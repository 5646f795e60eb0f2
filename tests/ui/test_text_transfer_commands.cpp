// The window's text export and import commands on real books, the file
// dialogs answered by the test.
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "tests/store/DiskFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "tests/ui/WatchedProgress.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/main/FileCommands.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

namespace zl {
namespace {

using platform::MessageAnswer;

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Answers the file dialogs in turn and keeps their requests.
class DialogAnswers {
public:
    explicit DialogAnswers(std::deque<std::optional<std::u16string>> answers)
        : answers_(std::move(answers)) {
        previous_ = SetFileDialogPresenter([this](QWidget*, const FileDialogRequest& request) {
            asked.push_back(request);
            if (answers_.empty())
                return std::optional<std::u16string>();
            std::optional<std::u16string> answer = std::move(answers_.front());
            answers_.pop_front();
            return answer;
        });
    }
    ~DialogAnswers() {
        EXPECT_TRUE(answers_.empty()) << "a file dialog was not asked";
        SetFileDialogPresenter(std::move(previous_));
    }
    std::vector<FileDialogRequest> asked;

private:
    std::deque<std::optional<std::u16string>> answers_;
    FileDialogPresenter previous_;
};

class TextTransferCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                                Q(dir.File(kItemFileName))));
        const std::u16string path = test::MakeClosedBook(dir, u"家計簿.dvb");
        ASSERT_GT(OpenBookFile(&form, path), 0);
        form.ApplyOpenedBook();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        test::AddGroceryEntry(*CurrentBook());
    }
    void TearDown() override {
        CloseBookAtExit();
        QDir(Q(DataFolder(kDataFolderName))).removeRecursively();
    }
    std::size_t EntryCount() { return test::DatedEntryCount(*CurrentBook()); }

    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

TEST_F(TextTransferCommandsTest, ExportingAndStartingANewBookFromTheText) {
    QAction* exportBook = test::Action(form, "ActionExport");
    ASSERT_TRUE(exportBook->isEnabled());
    const std::u16string text = dir.File(u"backup.txt");
    {
        DialogAnswers dialogs({text});
        exportBook->trigger();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].fileName, u"dzBackup240501.txt");
        EXPECT_EQ(dialogs.asked[0].folder, dir.Path());
    }
    const std::string written = test::ReadFileBytes(text);
    EXPECT_NE(written.find("0\t2024/04/20\t食料品\t1280\t1\t現金支払\t\t八百屋\r\n"),
              std::string::npos);

    const std::u16string copy = dir.File(u"写し.dvb");
    {
        DialogAnswers dialogs({text, dir.File(u"写し")});
        test::Action(form, "ActionImportCreateNew")->trigger();
    }
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), copy);
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(BookText(*CurrentBook()), written);
}

// Each import's file dialog starts where the last text was written or read;
// a book's dialog keeps its own folder.
TEST_F(TextTransferCommandsTest, ATextsFileDialogStartsWhereTheLastTextWas) {
    test::TempDir elsewhere;
    {
        DialogAnswers dialogs({elsewhere.File(u"品名.txt")});
        test::Action(form, "ActionExportGoods")->trigger();
    }
    for (const char* command :
         {"ActionImport", "ActionImportGoods", "ActionImportEvent", "ActionImportCreateNew"}) {
        DialogAnswers dialogs({std::nullopt});
        test::Action(form, command)->trigger();
        ASSERT_EQ(dialogs.asked.size(), 1u) << command;
        EXPECT_EQ(dialogs.asked[0].folder, elsewhere.Path()) << command;
    }
    DialogAnswers dialogs({std::nullopt});
    test::Action(form, "ActionFileOpen")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].folder, DataFolder(kDataFolderName));
}

TEST_F(TextTransferCommandsTest, ADamagedFileIsToldWithItsLineAndTheBookKeepsItsEntries) {
    const std::u16string text = dir.File(u"damaged.txt");
    test::WriteFileBytes(text, "\xEF\xBB\xBF区分\r\n0\t2024/04/21\t食料品\t500\t1\t現金支払\r\n"
                               "0\t2024/04/31\t食料品\t500\t1\t現金支払\r\n");
    responder.Expect(MessageAnswer::Ok, u"3行目");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImport")->trigger();
    }
    EXPECT_EQ(EntryCount(), 1u);

    // A new book from a damaged text is refused before the open book closes.
    responder.Expect(MessageAnswer::Ok, u"3行目");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImportCreateNew")->trigger();
    }
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), dir.File(u"家計簿.dvb"));

    test::WriteFileBytes(text, "\xEF\xBB\xBF区分\r\n0\t2024/04/21\t食料品\t500\t1\t現金支払\r\n");
    responder.Expect(MessageAnswer::Yes, u"入出金：1件");
    responder.Expect(MessageAnswer::Ok, u"インポートが終了しました。");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImport")->trigger();
    }
    EXPECT_EQ(EntryCount(), 2u);
}

// An import that the book cannot take whole (it fills up part-way) takes
// nothing: the window shows the book as its file holds it, and neither the
// import nor the auto-save after it writes a byte of it. The same for the
// whole-book text and the diary.
TEST_F(TextTransferCommandsTest, AnImportStoppedPartWayLeavesTheBookAsItWasInTheWindowAndOnDisk) {
    const std::u16string path = CurrentBook()->BookPath().Str();
    struct Case {
        const char* command;
        std::string text;
        const char16_t* question;
    };
    const std::vector<Case> cases{
        {"ActionImport",
         "区分\r\n0\t2024/04/21\t食料品\t500\t1\t現金支払\r\n"
         "0\t2024/04/22\t食料品\t600\t1\t現金支払\r\n0\t2024/04/23\t食料品\t700\t1\t現金支払\r\n",
         u"入出金：3件"},
        {"ActionImportDiary",
         "種別\t日付\t天気\t日記・メモ\r\n日記\t2024/04/21\t晴れ\t一日目\r\n"
         "日記\t2024/04/22\t雨\t二日目\r\n日記\t2024/04/23\t雨\t三日目\r\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::u16string text = dir.File(u"in.txt");
        test::WriteFileBytes(text, "\xEF\xBB\xBF" + c.text);
        dzCARGO* given = CurrentBook();
        ASSERT_TRUE(given->SaveBook(false));
        const std::string onDisk = test::ReadFileBytes(path);
        given->Records().LimitSlotsTo(given->Records().SlotCount() + 1);
        if (c.question != nullptr)
            responder.Expect(MessageAnswer::Yes, c.question);
        responder.Expect(MessageAnswer::Ok, u"何も取り込んでいません");
        {
            DialogAnswers dialogs({text});
            test::Action(form, c.command)->trigger();
        }
        ASSERT_NE(CurrentBook(), nullptr);
        EXPECT_EQ(CurrentBook()->BookPath().Str(), path);
        EXPECT_FALSE(CurrentBook()->FileKeptAsSaved()) << "opened again from its file";
        EXPECT_EQ(EntryCount(), 1u);
        EXPECT_EQ(CurrentBook()->Calendar().FindEvent(PackDate(2024, 4, 21), RecordKind::Diary),
                  nullptr);
        EXPECT_EQ(test::ReadFileBytes(path), onDisk) << "neither the import nor the close wrote";
    }
}

// A 3,000-line text into the window's book on a small full disk: the save
// after the import finds no room, and the import is given up whole. The
// window shows the book as its file holds it, an export shows no line of
// the text, and the next save writes none.
TEST_F(TextTransferCommandsTest, AnImportWhoseSaveFindsNoRoomIsGivenUpInTheWindowToo) {
    test::SmallDisk disk(8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason();
    const std::u16string path = disk.File(u"家計簿.dvb");
    const std::u16string old = CurrentBook()->BookPath().Str();
    ASSERT_TRUE(FileCommands(form).ChangeBook([&]() -> MadeNextBook {
        if (!QFile::copy(Q(old), Q(path)) ||
            !QFile::copy(Q(dir.File(kItemFileName)), Q(disk.File(kItemFileName))))
            return MadeNextBook::Failed({});
        return NextBook{path};
    }));
    ASSERT_EQ(EntryCount(), 1u);
    std::string text = "\xEF\xBB\xBF区分\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "0\t2024/04/" + std::to_string(i % 28 + 1) + "\t食料品\t" +
                std::to_string(100 + i) + "\t1\t現金支払\r\n";
    const std::u16string in = dir.File(u"in.txt");
    test::WriteFileBytes(in, text);
    ASSERT_TRUE(disk.Fill(64 * 1024));
    std::u16string told;
    {
        // The question, then the outcome once the book is opened again, and
        // nothing between them.
        platform::ScriptedResponder answers([](const std::string&) {});
        answers.Expect(MessageAnswer::Yes, u"入出金：3,000件");
        DialogAnswers dialogs({in});
        test::Action(form, "ActionImport")->trigger();
        ASSERT_EQ(answers.Asked().size(), 2u);
        told = answers.Asked().back().text;
    }
    EXPECT_EQ(told, u"インポートしたデータを保存できませんでした。何も取り込んでいません。"
                    u"家計簿ファイルは前回の保存のままです。\n\n"
                    u"ディスクの空き容量が不足しているため、家計簿ファイルを保存できません。"
                    u"\n\nfile:" +
                        path);
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), path);
    EXPECT_FALSE(CurrentBook()->FileKeptAsSaved()) << "opened again from its file";
    EXPECT_EQ(EntryCount(), 1u);
    disk.Free();
    const std::u16string out = dir.File(u"out.txt");
    {
        DialogAnswers dialogs({out});
        test::Action(form, "ActionExport")->trigger();
    }
    const std::string exported = test::ReadFileBytes(out);
    EXPECT_NE(exported.find("八百屋"), std::string::npos);
    EXPECT_EQ(exported.find("\t100\t"), std::string::npos) << "no line of the text";
    ASSERT_TRUE(CurrentBook()->SaveBook(false));
    ASSERT_TRUE(FileCommands(form).ChangeBook([&] { return NextBook{path}; }));
    EXPECT_EQ(EntryCount(), 1u) << "the next save wrote none of it";
    // Off the small disk while it is there.
    ASSERT_TRUE(FileCommands(form).ChangeBook([&] { return NextBook{old}; }));
}

// The window's book with a password, opened as the user opens it.
class PasswordBookImportTest : public TextTransferCommandsTest {
protected:
    void SetUp() override {
        TextTransferCommandsTest::SetUp();
        path = CurrentBook()->BookPath().Str();
        std::string password = "secret";
        ASSERT_TRUE(CurrentBook()->SetPassword(password));
        form.ShowNoFileState();
        test::ModalSteps steps({test::Prompt(QStringLiteral("secret"))});
        ASSERT_GT(OpenBookFile(&form, path), 0);
        form.ApplyOpenedBook();
    }
    // Imports a text whose apply stops part-way (the book takes one record
    // more, not the three entries), the question answered Yes.
    void ImportATextThatStopsPartWay() {
        const std::u16string text = dir.File(u"in.txt");
        test::WriteFileBytes(text, "\xEF\xBB\xBF区分\r\n0\t2024/04/21\t食料品\t500\t1\t現金支払\r\n"
                                   "0\t2024/04/22\t食料品\t600\t1\t現金支払\r\n"
                                   "0\t2024/04/23\t食料品\t700\t1\t現金支払\r\n");
        dzCARGO* book = CurrentBook();
        book->Records().LimitSlotsTo(book->Records().SlotCount() + 1);
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImport")->trigger();
    }
    std::u16string LastTold() const {
        return responder.Asked().empty() ? std::u16string() : responder.Asked().back().text;
    }

    std::u16string path;
};

// The book is opened again with the key it held: no password is asked, and
// the window shows the book as its file holds it.
TEST_F(PasswordBookImportTest, AnImportStoppedPartWayOpensTheBookAgainWithoutItsPassword) {
    const std::string onDisk = test::ReadFileBytes(path);
    test::PasswordPromptWatch prompts;
    responder.Expect(MessageAnswer::Yes, u"入出金：3件");
    responder.Expect(MessageAnswer::Ok, u"家計簿はインポートの前のままです");
    ImportATextThatStopsPartWay();
    EXPECT_EQ(prompts.shown, 0);
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), path);
    EXPECT_FALSE(CurrentBook()->FileKeptAsSaved()) << "opened again from its file";
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(form.windowTitle(), BookCaption(*CurrentBook()));
    EXPECT_EQ(LastTold().find(u"閉じました"), std::u16string::npos);
    EXPECT_EQ(test::ReadFileBytes(path), onDisk);
}

// Another book with a password of its own took the file's place while the
// import ran: the key the book held does not read it, so its own password
// is asked as for any book; cancelled, the user is told that the book was
// closed because it could not be opened again.
TEST_F(PasswordBookImportTest, ABookThatCannotBeOpenedAgainIsToldAsClosed) {
    const std::u16string other = test::MakeProtectedBook(dir, u"別の家計簿.dvb", "other");
    std::filesystem::rename(std::filesystem::path(other), std::filesystem::path(path));
    test::PasswordPromptWatch prompts;
    responder.Expect(MessageAnswer::Yes, u"入出金：3件");
    responder.Expect(MessageAnswer::Ok, u"家計簿ファイルを開くことができませんでした。");
    responder.Expect(MessageAnswer::Ok, u"何も取り込んでいません");
    ImportATextThatStopsPartWay();
    EXPECT_EQ(prompts.shown, 1);
    EXPECT_EQ(CurrentBook(), nullptr);
    EXPECT_EQ(form.windowTitle(), Q(kNoBookCaption));
    EXPECT_NE(
        LastTold().find(u"家計簿ファイルを開き直すことができなかったため、家計簿を閉じました。"),
        std::u16string::npos);
}

// Importing the book's own text again: the question says what the file adds
// and that its entries are in the book already; a No changes nothing, a Yes
// adds them.
TEST_F(TextTransferCommandsTest, ImportingIntoTheOpenBookAsksFirstAndNamesEntriesItHolds) {
    const std::u16string text = dir.File(u"own.txt");
    ASSERT_EQ(ExportBookText(*CurrentBook(), text), u"");
    const std::string bookBefore = test::ReadFileBytes(CurrentBook()->BookPath().Str());
    responder.Expect(MessageAnswer::No, u"入出金：1件");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImport")->trigger();
    }
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(test::ReadFileBytes(CurrentBook()->BookPath().Str()), bookBefore);

    responder.Expect(MessageAnswer::Yes, u"入出金：1件（うち既に家計簿にあるもの：1件）");
    responder.Expect(MessageAnswer::Ok, u"インポートが終了しました。");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImport")->trigger();
    }
    EXPECT_EQ(EntryCount(), 2u);
}

// Through the window's commands: an account the text names and the book
// lacks is told before the question that lets the text in; the item-name
// import asks about an item the tree has already, and a No adds nothing and
// tells nothing more.
TEST_F(TextTransferCommandsTest, TheImportsTellAndAskBeforeAnythingChanges) {
    const std::u16string text = dir.File(u"accounts.txt");
    test::WriteFileBytes(text, "\xEF\xBB\xBF区分\r\n0\t2024/04/21\t食料品\t500\t1\t謎の新口座\r\n");
    responder.Expect(MessageAnswer::Ok, u"謎の新口座 は、未登録口座です。");
    responder.Expect(MessageAnswer::No, u"入出金：1件");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImport")->trigger();
    }
    EXPECT_EQ(CurrentBook()->Accounts().FindAccountByName(u"謎の新口座"), nullptr);
    EXPECT_EQ(EntryCount(), 1u);

    const std::u16string items = dir.File(u"items.txt");
    test::WriteFileBytes(items,
                         "\xEF\xBB\xBF個人品名\t食料品\t食費\r\n個人品名\t猫のえさ\t食料品\r\n");
    responder.Expect(MessageAnswer::No, u"品名：食料品");
    {
        DialogAnswers dialogs({items});
        test::Action(form, "ActionImportGoods")->trigger();
    }
    EXPECT_EQ(CurrentBook()->ItemTree().FindByText(u"猫のえさ"), nullptr);
    responder.Expect(MessageAnswer::Yes, u"インポートしようとしている品名は既に登録されています。");
    responder.Expect(MessageAnswer::Ok, u"インポートが終了しました。");
    {
        DialogAnswers dialogs({items});
        test::Action(form, "ActionImportGoods")->trigger();
    }
    EXPECT_NE(CurrentBook()->ItemTree().FindByText(u"猫のえさ"), nullptr);
}

// The book's own plans imported again: the question names them, a No adds
// nothing and tells nothing more, a Yes doubles them as it said.
TEST_F(TextTransferCommandsTest, ImportingPlansTheBookHoldsAsksFirst) {
    ASSERT_NE(CurrentBook()->Calendar().CreateEvent(PackDate(2024, 5, 3), u"結婚記念日",
                                                    RecordKind::Anniversary),
              nullptr);
    const std::u16string text = dir.File(u"plans.txt");
    ASSERT_EQ(ExportPlans(*CurrentBook(), text), u"");
    const std::string plans = PlansText(*CurrentBook());
    responder.Expect(MessageAnswer::No,
                     u"予定・記念日・休日：1件（うち既に家計簿にあるもの：1件）");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImportEvent")->trigger();
    }
    EXPECT_EQ(PlansText(*CurrentBook()), plans);

    responder.Expect(MessageAnswer::Yes, u"二重");
    responder.Expect(MessageAnswer::Ok, u"インポートが終了しました。");
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImportEvent")->trigger();
    }
    EXPECT_NE(PlansText(*CurrentBook()), plans);
}

// A new book named in a folder that does not exist is told as such, and the
// book that was open comes back as it was.
TEST_F(TextTransferCommandsTest, ANewBookInAMissingFolderIsToldAndTheOpenBookComesBack) {
    const std::u16string text = dir.File(u"backup.txt");
    ASSERT_EQ(ExportBookText(*CurrentBook(), text), u"");
    const std::u16string bookPath = CurrentBook()->BookPath().Str();
    responder.Expect(MessageAnswer::Ok, u"指定したフォルダが見つかりません。");
    {
        DialogAnswers dialogs({text, dir.File(u"ない/写し")});
        test::Action(form, "ActionImportCreateNew")->trigger();
    }
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), bookPath);
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_FALSE(QDir(Q(dir.File(u"ない"))).exists());
}

// The new book is offered a name no book in the folder has, so that Return
// makes it rather than asking to replace a book.
TEST_F(TextTransferCommandsTest, ANewBookFromATextIsOfferedANameNoBookHasYet) {
    const std::u16string text = dir.File(u"backup.txt");
    ASSERT_EQ(ExportBookText(*CurrentBook(), text), u"");
    const std::u16string data = DataFolder(kDataFolderName);
    ASSERT_TRUE(QDir().mkpath(Q(data)));
    for (const char16_t* name : {u"ユーザーの通帳.dvb", u"ユーザーの通帳(1).dvb"})
        ASSERT_TRUE(test::WriteFileBytes(data + name, "book"));
    const std::u16string bookPath = CurrentBook()->BookPath().Str();
    {
        DialogAnswers dialogs({text, std::nullopt});
        test::Action(form, "ActionImportCreateNew")->trigger();
        ASSERT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(dialogs.asked[1].folder, data);
        EXPECT_EQ(dialogs.asked[1].fileName, u"ユーザーの通帳(2)");
    }
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), bookPath);
}

// What the progress window shows at a step of its job.
struct ProgressSeen {
    bool firstWindow = false; // the window of the job's first step, still up
    QString caption;
    bool cancel = false;
    bool full = false; // the bar at its end
    bool busy = false; // the bar busy, for a stage that tells no steps
};

// Every step of the progress windows while it lives.
class ProgressSteps {
public:
    ProgressSteps()
        : watched_([this](QProgressDialog& progress, std::int64_t) {
              if (seen.empty())
                  first_ = &progress;
              seen.push_back({first_ == &progress, progress.labelText(),
                              progress.findChild<QPushButton*>() != nullptr,
                              progress.value() == progress.maximum(), progress.maximum() == 0});
          }) {}
    // The captions in the order they first showed.
    QStringList Captions() const {
        QStringList captions;
        for (const ProgressSeen& step : seen)
            if (captions.isEmpty() || captions.back() != step.caption)
                captions.push_back(step.caption);
        return captions;
    }
    std::vector<ProgressSeen> seen;

private:
    QPointer<QProgressDialog> first_;
    test::WatchedProgress watched_;
};

// One progress window stays up from the read to the save, through the
// question, and tells each step; it offers a cancel while the read and the
// comparison take one, and none from the question on.
TEST_F(TextTransferCommandsTest, ImportingShowsOneProgressWindowFromStartToEnd) {
    const std::u16string text = dir.File(u"own.txt");
    ASSERT_EQ(ExportBookText(*CurrentBook(), text), u"");
    responder.Expect(MessageAnswer::Yes, u"入出金：1件");
    responder.Expect(MessageAnswer::Ok, u"インポートが終了しました。");
    ProgressSteps steps;
    {
        DialogAnswers dialogs({text});
        test::Action(form, "ActionImport")->trigger();
    }
    EXPECT_EQ(EntryCount(), 2u);
    ASSERT_FALSE(steps.seen.empty());
    const QStringList captions{QStringLiteral("ファイルを読み込んでいます…"),
                               QStringLiteral("家計簿と照らし合わせています…"),
                               QStringLiteral("家計簿に取り込んでいます…"),
                               QStringLiteral("家計簿を保存しています…")};
    EXPECT_EQ(steps.Captions(), captions);
    for (const ProgressSeen& step : steps.seen) {
        SCOPED_TRACE(step.caption.toStdString());
        EXPECT_TRUE(step.firstWindow) << "the window of the first step is gone";
        const bool cancelTaken = step.caption == captions[0] || step.caption == captions[1];
        EXPECT_EQ(step.cancel, cancelTaken);
        // The read tells no steps; the save tells its writes and flushes.
        EXPECT_EQ(step.busy, step.caption == captions[0]);
    }
    EXPECT_TRUE(std::any_of(steps.seen.begin(), steps.seen.end(), [&](const ProgressSeen& step) {
        return step.caption == captions[3] && step.full;
    })) << "the save's bar reaches its end";
}

// Writing the file: the window says so, offers no cancel and moves on with
// the bytes written.
TEST_F(TextTransferCommandsTest, ExportingTellsTheWritingWithoutACancel) {
    ProgressSteps steps;
    {
        DialogAnswers dialogs({dir.File(u"out.txt")});
        test::Action(form, "ActionExport")->trigger();
    }
    const QString writing = QStringLiteral("ファイルに書き込んでいます…");
    EXPECT_EQ(steps.Captions(),
              (QStringList{QStringLiteral("家計簿データを書き出しています…"), writing}));
    bool full = false;
    for (const ProgressSeen& step : steps.seen)
        if (step.caption == writing) {
            EXPECT_FALSE(step.cancel);
            full = full || step.full;
        }
    EXPECT_TRUE(full) << "the bar reaches its end as the last bytes are written";
}

// A cancel in the progress window before anything is written, at each stage
// that offers one: the book stays open as it was, byte for byte, no file is
// left behind and nothing is asked.
TEST_F(TextTransferCommandsTest, ACancelBeforeWritingChangesNothing) {
    const std::u16string own = dir.File(u"own.txt");
    ASSERT_EQ(ExportBookText(*CurrentBook(), own), u"");
    const std::u16string bookPath = CurrentBook()->BookPath().Str();
    ASSERT_TRUE(CurrentBook()->SaveBook(false));
    const std::string bookBefore = test::ReadFileBytes(bookPath);
    const QStringList filesBefore = QDir(Q(dir.Path())).entryList(QDir::Files);

    struct Case {
        const char* action;
        std::u16string_view caption;
        std::u16string file; // the one file dialog answered
    };
    const Case cases[] = {
        {"ActionExport", u"家計簿データを書き出しています…", dir.File(u"cancelled.txt")},
        {"ActionImport", u"ファイルを読み込んでいます…", own},
        {"ActionImport", u"家計簿と照らし合わせています…", own},
        {"ActionImportCreateNew", u"ファイルを読み込んでいます…", own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + test::Utf8(c.caption));
        {
            DialogAnswers dialogs({c.file});
            test::CancelAtCaption cancel(Q(c.caption));
            test::Action(form, c.action)->trigger();
            EXPECT_TRUE(cancel.clicked);
        }
        ASSERT_NE(CurrentBook(), nullptr);
        EXPECT_EQ(CurrentBook()->BookPath().Str(), bookPath);
        EXPECT_EQ(EntryCount(), 1u);
        EXPECT_EQ(test::ReadFileBytes(bookPath), bookBefore);
        EXPECT_EQ(QDir(Q(dir.Path())).entryList(QDir::Files), filesBefore);
    }
}

// An export named onto the open book's own file or its item-name file is
// refused with a word: both files stay as they were, and the book opens again.
TEST_F(TextTransferCommandsTest, AnExportOverTheOpenBooksFilesIsRefused) {
    dzCARGO& book = *CurrentBook();
    ASSERT_TRUE(book.SaveBook(false));
    const std::u16string bookPath = book.BookPath().Str();
    const std::u16string itemPath = book.ItemTree().Path().Str();
    ASSERT_FALSE(itemPath.empty());
    const std::string bookBefore = test::ReadFileBytes(bookPath);
    const std::string itemsBefore = test::ReadFileBytes(itemPath);
    for (const char* action :
         {"ActionExport", "ActionExportGoods", "ActionExportEvent", "ActionExportDiary"}) {
        for (const std::u16string& target : {bookPath, itemPath}) {
            SCOPED_TRACE(std::string(action) + " " + test::Utf8(target));
            responder.Expect(MessageAnswer::Ok, u"開いている家計簿が使っているファイルです");
            {
                DialogAnswers dialogs({target});
                test::Action(form, action)->trigger();
            }
            EXPECT_EQ(responder.Pending(), 0u);
            EXPECT_EQ(test::ReadFileBytes(bookPath), bookBefore);
            EXPECT_EQ(test::ReadFileBytes(itemPath), itemsBefore);
        }
    }
    CloseBookAtExit();
    dzCARGO reopened;
    ASSERT_NE(reopened.Open(MString(bookPath)), CARGO::kOpenFailed);
    EXPECT_TRUE(reopened.LoadBook());
    reopened.Close();
}

} // namespace
} // namespace zl
