// No command writes a file the user names over a file the open book keeps:
// its book file, its safety copy, its item-name file or its dated backups,
// however the name reaches them. Each writer is run through its menu command
// on a real book, named onto each of those files; the refusal is told and
// every file of the book's folder stays as it was.
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "print/PrinterSetup.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "store/file/Backups.h"
#include "store/file/Cargo.h"
#include "store/file/SafetyCopy.h"
#include "tests/print/PdfSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookOnDisplay.h"
#include "tests/ui/FileDialogScript.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "tests/ui/ShownWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zl {
namespace {

using platform::MessageAnswer;

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Every file below a folder with its bytes.
std::map<QString, std::string> FilesBelow(const std::u16string& folder) {
    std::map<QString, std::string> files;
    QDirIterator it(Q(folder), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = test::ReadFileBytes(path.toStdU16String());
    }
    return files;
}

// The print dialog's field of the file's name: the line showing the
// proposal. The dialog prints into what this field holds when accepted.
QLineEdit* PrintFileField(QPrintDialog& dialog) {
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
        if (field->isVisible() && field->text().endsWith(QStringLiteral(".pdf")))
            return field;
    return nullptr;
}

// How many times Qt's print dialog asked whether to replace its file.
int g_printQuestions = 0;

// A print dialog answered as a user answers it: printing into `file`, its
// print button pressed. Qt's own question whether to replace the file is
// answered Yes, and counted.
test::ModalSteps::Step PrintInto(const std::u16string& file) {
    return [file](QWidget& widget) {
        auto* dialog = qobject_cast<QPrintDialog*>(&widget);
        ASSERT_NE(dialog, nullptr) << widget.metaObject()->className();
        QLineEdit* field = PrintFileField(*dialog);
        ASSERT_NE(field, nullptr) << "the print dialog shows no file name";
        field->setText(Q(file));
        dialog->setProperty("zlAnswersItsQuestions", true);
        auto* answer = new QTimer(dialog);
        QObject::connect(answer, &QTimer::timeout, [answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->button(QMessageBox::Yes) == nullptr)
                return;
            answer->stop();
            ++g_printQuestions;
            box->button(QMessageBox::Yes)->click();
        });
        answer->start(5);
        QPushButton* print = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault())
                print = button;
        ASSERT_NE(print, nullptr) << "the print dialog shows no print button";
        print->click();
    };
}

// A closed book file with no entries, given a password when one is named.
bool MakeBookFile(const std::u16string& path, std::string password) {
    CARGO book;
    if (!book.Create(MString(path), BookHeader::kMinRecordSize))
        return false;
    const bool locked = password.empty() || book.SetPassword(password);
    book.Close();
    return locked;
}

// The main window over a book in the data folder, the item-name file beside
// it, a safety copy (the book is open) and one dated backup in tvBackup.
class BookFilesKeptTest : public ::testing::Test {
protected:
    void SetUp() override {
        Process() = ProcessState{};
        const std::u16string data = DataFolder(kDataFolderName);
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(QDir().mkpath(Q(data)));
        // The folder as a user's dialog names it: no doubled separator.
        folder = QDir::cleanPath(Q(data)).toStdU16String() + u"/";
        const std::u16string master = platform::ResourceFolder() + kMasterItemFileName;
        ASSERT_TRUE(QFile::copy(Q(master), Q(folder + kItemFileName)));
        dzCARGO* book = MakeCurrentBook();
        ASSERT_NE(book->LoadItemFile(folder + kItemFileName), 0);
        ASSERT_TRUE(book->CreateBook(MString(bookPath())));
        book->StoreItemFileIdentity();
        book->Close();
        DeleteCurrentBook();
        const std::u16string backups = DatedBackupFolder(bookPath());
        ASSERT_TRUE(QDir().mkpath(Q(backups)));
        ASSERT_TRUE(test::WriteFileBytes(backups + u"/" + DatedBackupName(bookPath(), 2024, 5, 1),
                                         "an earlier backup"));
        ASSERT_TRUE(QFile::link(Q(bookPath()), Q(folder + u"近道.dvb")));

        form = std::make_unique<TWTallvaneForm>();
        ASSERT_GT(OpenBookFile(form.get(), bookPath()), 0);
        ASSERT_TRUE(test::ShowActive(*form));
        ASSERT_TRUE(QFile::exists(Q(SafetyCopyPath(bookPath()))));
        itemPath = CurrentBook()->ItemTree().Path().Str();
        ASSERT_EQ(itemPath, folder + kItemFileName);
        // A whole-book text the new book from a text reads.
        wholeText = folder + u"export/whole.txt";
        ASSERT_TRUE(QDir().mkpath(Q(PathDirPart(wholeText))));
        ASSERT_EQ(ExportBookText(*CurrentBook(), wholeText), u"");
        test::UsePdf(CurrentPrinter(), Q(folder + u"export/report.pdf"), QPageSize::A4);
    }
    void TearDown() override {
        CloseBookAtExit();
        Process() = ProcessState{};
        form.reset();
        // Only the folder the set-up made: an empty name would be the
        // working folder.
        if (!folder.empty())
            QDir(Q(folder)).removeRecursively();
    }

    std::u16string bookPath() const { return folder + bookName; }

    // The names of the book's files a writer may be given, in the forms a
    // name can take; a writer that names a book (its extension ".dvb") only
    // reaches the book file itself.
    struct Target {
        const char* what;
        std::u16string path;
        bool reachedByBookName;
    };
    std::vector<Target> Targets() const {
        const std::u16string backups = DatedBackupFolder(bookPath()) + u"/";
        return {
            {"the book file", bookPath(), true},
            {"the book through ..", backups + u"../" + bookName, true},
            {"the book through a symbolic link", folder + u"近道.dvb", true},
            {"the safety copy", SafetyCopyPath(bookPath()), true},
            {"the item-name file", itemPath, false},
            {"the item-name file through ..", backups + u"../" + kItemFileName, false},
            {"a dated backup", backups + DatedBackupName(bookPath(), 2024, 5, 1), false},
            {"today's backup, not made yet", backups + DatedBackupName(bookPath(), 2024, 5, 15),
             false},
        };
    }

    // The files a writer can be given: any, a book (".dvb"), or only a
    // file of the item-name file's name in a folder it is given.
    enum class Names { AnyFile, ABook, TheItemFile };
    struct Writer {
        const char* name;
        // What the refusal calls the file: "…には別の名前を指定してください。"
        std::u16string destination;
        Names names;
        std::function<void(const std::u16string& target)> write;
        // What the writer tells once it has written, if anything.
        std::u16string notice = {};
    };
    // Every writer of a file the user names, each through its menu command.
    std::vector<Writer> Writers() {
        auto exportText = [this](const char* action) {
            return [this, action](const std::u16string& target) {
                test::DialogScript dialogs;
                dialogs.Answer(target);
                Trigger(action);
            };
        };
        return {
            {"book text export", u"エクスポート", Names::AnyFile, exportText("ActionExport")},
            {"item names export", u"エクスポート", Names::AnyFile, exportText("ActionExportGoods")},
            {"plans export", u"エクスポート", Names::AnyFile, exportText("ActionExportEvent")},
            {"diary export", u"エクスポート", Names::AnyFile, exportText("ActionExportDiary")},
            {"ledger list export", u"エクスポート", Names::AnyFile,
             [this](const std::u16string& target) {
                 Trigger("ActionView2");
                 test::DialogScript dialogs;
                 dialogs.Answer(target);
                 Trigger("ActionExportCsv");
                 Trigger("ActionInput");
             }},
            {"print into a file", u"印刷するPDFファイル", Names::AnyFile,
             [this](const std::u16string& target) {
                 test::ModalSteps steps({PrintInto(target)});
                 Trigger("ActionPrint");
             },
             u"印刷が終了しました。"},
            {"print from the preview", u"印刷するPDFファイル", Names::AnyFile,
             [this](const std::u16string& target) {
                 test::ModalSteps steps({[](QWidget& preview) {
                                             // Clicked from the event loop, not inside this step,
                                             // so that the next step drives the print dialog it
                                             // opens.
                                             QTimer::singleShot(0, &preview, [&preview] {
                                                 QTest::mouseClick(test::Control<QAbstractButton>(
                                                                       preview, "SpeedButton1"),
                                                                   Qt::LeftButton);
                                                 qobject_cast<QDialog*>(&preview)->reject();
                                             });
                                         },
                                         PrintInto(target)});
                 Trigger("ActionPrintPreView");
             },
             u"印刷が終了しました。"},
            {"save as", u"保存先", Names::ABook,
             [this](const std::u16string& target) {
                 test::DialogScript dialogs;
                 dialogs.Answer(target);
                 Trigger("ActionFileSaveAs");
             }},
            {"new book", u"新しい家計簿ファイル", Names::ABook,
             [this](const std::u16string& target) {
                 test::DialogScript dialogs;
                 dialogs.Answer(target);
                 Trigger("ActionFileNew");
             }},
            {"new book from a text", u"新しい家計簿ファイル", Names::ABook,
             [this](const std::u16string& target) {
                 test::DialogScript dialogs;
                 dialogs.Answer(wholeText).Answer(target);
                 Trigger("ActionImportCreateNew");
             }},
            {"master item-name file copy", u"品名ファイルのコピー先", Names::TheItemFile,
             [this](const std::u16string& target) {
                 test::DialogScript dialogs;
                 dialogs.Answer(PathDirPart(target));
                 test::ModalSteps steps({[](QWidget& dialog) {
                     test::Control<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(2);
                     test::Control<QCheckBox>(dialog, "CheckCreateNew")->setChecked(true);
                     QTest::mouseClick(test::Control<QPushButton>(dialog, "Btn34"), Qt::LeftButton);
                     qobject_cast<QDialog*>(&dialog)->reject();
                 }});
                 Trigger("ActionSetEnv");
             }},
        };
    }

    void Trigger(const char* action) {
        test::Action(*form, action)->trigger();
        QApplication::processEvents();
    }
    // The book saved with what the commands store in it on their way (the
    // window's place, the page shown), so that its bytes stay from here on.
    void SaveWhatCommandsStore() {
        Trigger("ActionView2");
        Trigger("ActionInput");
        StoreWindowPlacement(*form, *CurrentBook());
        ASSERT_TRUE(CurrentBook()->SaveBook(false));
    }

    std::u16string bookName = u"家計簿.dvb";
    std::u16string folder;
    std::u16string itemPath;
    std::u16string wholeText;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    std::unique_ptr<TWTallvaneForm> form;
};

TEST_F(BookFilesKeptTest, EveryWriterRefusesTheOpenBooksFiles) {
    SaveWhatCommandsStore();
    const std::map<QString, std::string> before = FilesBelow(folder);
    for (const Writer& writer : Writers()) {
        for (const Target& target : Targets()) {
            if (writer.names == Names::ABook && !target.reachedByBookName)
                continue;
            if (writer.names == Names::TheItemFile && PathFileName(target.path) != kItemFileName)
                continue;
            SCOPED_TRACE(std::string(writer.name) + " onto " + target.what);
            responder.Expect(MessageAnswer::Ok, u"開いている家計簿が使っているファイルです。" +
                                                    writer.destination + u"には別の名前");
            writer.write(target.path);
            EXPECT_EQ(responder.Pending(), 0u);
            ASSERT_NE(CurrentBook(), nullptr);
            EXPECT_EQ(CurrentBook()->BookPath().Str(), bookPath());
            EXPECT_TRUE(FilesBelow(folder) == before) << "a file of the book's folder changed";
        }
    }
}

// Another book's files, in a folder of their own, found by their header
// or by their names: no writer writes over a book, a book with a password,
// a safety copy or a dated backup, and each is refused naming the file
// before anything is asked; a new book or a book saved under another name
// may still replace a book after its question, but never a safety copy or
// a backup. A file that is no book, whatever its name, is written.
TEST_F(BookFilesKeptTest, NoWriterWritesOverAnotherBooksFiles) {
    const std::u16string other = folder + u"古い家計簿/";
    ASSERT_TRUE(QDir().mkpath(Q(other + u"tvBackup")));
    ASSERT_TRUE(MakeBookFile(other + u"家計簿.dvb", ""));
    ASSERT_TRUE(MakeBookFile(other + u"秘密.dvb", "Secret12"));
    const std::string book = test::ReadFileBytes(other + u"家計簿.dvb");
    std::string otherFormat = book;
    otherFormat[BookHeader::kCheckedOffset] = 'X';
    constexpr char16_t kBook[] = u"家計簿ファイルです。";
    struct OtherFile {
        const char* what;
        std::u16string path;
        std::string bytes;
        std::u16string refusal; // empty: written
    };
    const OtherFile files[] = {
        {"another book", other + u"家計簿.dvb", book, kBook},
        {"a book with a password", other + u"秘密.dvb", test::ReadFileBytes(other + u"秘密.dvb"),
         kBook},
        {"a book's safety copy", other + u"家計簿.$$$", book, u"家計簿の予備ファイルです。"},
        {"a book's dated backup", other + u"tvBackup/~家計簿~240501.bak", book,
         u"家計簿のバックアップファイルです。"},
        {"a text that is no book", other + u"メモ.txt", "牛乳\n", {}},
        {"a file whose first bytes are not a book's", other + u"似た形.dvb", otherFormat, {}},
    };
    SaveWhatCommandsStore();
    const std::string openBook = test::ReadFileBytes(bookPath());
    for (const Writer& writer : Writers()) {
        for (const OtherFile& file : files) {
            const bool refused = !file.refusal.empty();
            if (writer.names == Names::TheItemFile ||
                (writer.names == Names::ABook && (!refused || file.refusal == kBook)))
                continue;
            SCOPED_TRACE(std::string(writer.name) + " onto " + file.what);
            for (const OtherFile& each : files)
                ASSERT_TRUE(test::WriteFileBytes(each.path, each.bytes));
            g_printQuestions = 0;
            if (refused)
                responder.Expect(MessageAnswer::Ok, file.refusal + writer.destination +
                                                        u"には別の名前を指定してください。\n\n" +
                                                        file.path);
            else if (!writer.notice.empty())
                responder.Expect(MessageAnswer::Ok, writer.notice);
            writer.write(file.path);
            EXPECT_EQ(responder.Pending(), 0u);
            ASSERT_NE(CurrentBook(), nullptr);
            EXPECT_EQ(CurrentBook()->BookPath().Str(), bookPath());
            EXPECT_EQ(test::ReadFileBytes(bookPath()), openBook);
            if (refused) {
                EXPECT_TRUE(test::ReadFileBytes(file.path) == file.bytes) << "written over";
                EXPECT_EQ(g_printQuestions, 0) << "asked whether to replace it";
            } else {
                EXPECT_FALSE(test::ReadFileBytes(file.path) == file.bytes) << "not written";
            }
        }
    }
}

// Printing into a file names the file in its end notice.
TEST_F(BookFilesKeptTest, APrintIntoAFileNamesTheFile) {
    const std::u16string pdf = folder + u"export/日別出納簿.pdf";
    responder.Expect(MessageAnswer::Ok, u"印刷が終了しました。\n" + pdf);
    {
        test::ModalSteps steps({PrintInto(pdf)});
        Trigger("ActionPrint");
    }
    EXPECT_EQ(responder.Pending(), 0u);
    EXPECT_TRUE(QFile::exists(Q(pdf)));
}

// A user at an X display printing into a file through Qt's own print
// dialog: the file's name typed over the one proposed, Print, and Yes to the
// dialog's question whether to replace the file that is there (xdotool).
class UserPrintingIntoAFile {
public:
    explicit UserPrintingIntoAFile(std::u16string file) : file_(Q(file)) {
        QObject::connect(&look_, &QTimer::timeout, [this] { Look(); });
        look_.start(50);
        since_.start();
    }
    std::vector<std::string> faults;
    QString question; // the dialog's question before replacing the file

private:
    template <class T> static T* Shown() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<T*>(window); shown != nullptr && shown->isVisible())
                return shown;
        return nullptr;
    }
    void Look() {
        constexpr int kLookMs = 800;
        constexpr int kGiveUpMs = 20000;
        constexpr int kAgainMs = 3000;
        constexpr int kTypedMs = 5000;
        if (since_.elapsed() > kGiveUpMs) {
            GiveUp();
            return;
        }
        if (step_ == Step::TypeTheName) {
            QPrintDialog* dialog = Shown<QPrintDialog>();
            if (dialog == nullptr || since_.elapsed() < kLookMs)
                return;
            QLineEdit* field = PrintFileField(*dialog);
            if (field == nullptr) {
                faults.push_back("the print dialog shows no file name to replace");
                GiveUp();
                return;
            }
            step_ = Step::AnswerTheQuestion;
            test::ClickOn(*field);
            test::Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                           QStringLiteral("ctrl+a")});
            test::Xdotool(
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), file_});
            // The keys reach the field as the X server's events are read.
            if (!QTest::qWaitFor([&] { return field->text() == file_; }, kTypedMs))
                faults.push_back("typed: " + field->text().toStdString());
            ClickPrint(*dialog);
            return;
        }
        if (step_ == Step::AnswerTheQuestion) {
            QMessageBox* box = Shown<QMessageBox>();
            // A click the line's typing swallowed is clicked again.
            if (QPrintDialog* dialog = Shown<QPrintDialog>();
                box == nullptr && dialog != nullptr && since_.elapsed() - answeredAt_ > kAgainMs)
                ClickPrint(*dialog);
            if (box == nullptr || since_.elapsed() - answeredAt_ < kLookMs)
                return;
            question = box->text();
            step_ = Step::Done;
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::YesRole)
                    test::ClickOn(*button);
        }
    }
    void ClickPrint(QPrintDialog& dialog) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->isVisible() && button->isDefault())
                test::ClickOn(*button);
        answeredAt_ = since_.elapsed();
    }
    void GiveUp() {
        look_.stop();
        faults.push_back("gave up waiting for the print dialog");
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
    }

    enum class Step { TypeTheName, AnswerTheQuestion, Done };
    Step step_ = Step::TypeTheName;
    QString file_;
    QTimer look_;
    QElapsedTimer since_;
    qint64 answeredAt_ = 0;
};

class BookFilesKeptOnADisplayTest : public BookFilesKeptTest {
protected:
    BookFilesKeptOnADisplayTest() { bookName = u"book.dvb"; }
    void SetUp() override {
        if (const std::optional<std::string> why = test::WhyNoUserDisplay())
            GTEST_SKIP() << *why;
        BookFilesKeptTest::SetUp();
    }

    // The print's file named in the real dialog and Print pressed: refused
    // before the dialog asks whether to replace the file, and every file of
    // the book's folder as it was.
    void ExpectPrintRefused(const std::u16string& target, const std::u16string& refusal) {
        SaveWhatCommandsStore();
        const std::map<QString, std::string> before = FilesBelow(folder);
        responder.Expect(MessageAnswer::Ok, refusal + u"印刷するPDFファイルには別の名前");
        UserPrintingIntoAFile user(target);
        Trigger("ActionPrint");
        for (const std::string& fault : user.faults)
            ADD_FAILURE() << fault;
        EXPECT_TRUE(user.question.isEmpty()) << user.question.toStdString();
        EXPECT_EQ(responder.Pending(), 0u);
        EXPECT_TRUE(FilesBelow(folder) == before) << "a file of the book's folder changed";
        ASSERT_NE(CurrentBook(), nullptr);
        EXPECT_EQ(CurrentBook()->BookPath().Str(), bookPath());
    }
};

TEST_F(BookFilesKeptOnADisplayTest, PrintingIntoTheOpenBookIsRefused) {
    ExpectPrintRefused(bookPath(), u"開いている家計簿が使っているファイルです。");
}

TEST_F(BookFilesKeptOnADisplayTest, PrintingIntoAnotherBookIsRefused) {
    const std::u16string old = folder + u"old.dvb";
    ASSERT_TRUE(MakeBookFile(old, ""));
    ExpectPrintRefused(old, u"家計簿ファイルです。");
}

} // namespace
} // namespace zl
