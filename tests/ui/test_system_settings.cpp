/*
 * Drives the system settings dialog, alone and through the main window's settings action, and
 * checks what each choice leaves in the widgets, the pages and the settings store. Nested modal
 * dialogs are handled by test::ModalSteps: each step receives the next modal widget, and
 * ClickLater defers a click so the step returns before the next modal loop starts. FileAnswers
 * replaces the file dialog presenter for its lifetime, and Responder answers the expected
 * messages. Before and after each test the fixture clears the store's keys and resets the process
 * state. It also copies the master item file beside a closed book in a temporary folder. One test
 * starts the test binary again as a child process to check a real second start.
 */
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "store/book/dzCargo.h"
#include "store/file/SafetyCopy.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/SystemSettingsDialog.h"
#include "ui/main/Appearance.h"
#include "ui/main/BookSearch.h"
#include "ui/main/MainWindow.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/pages/Page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <deque>

namespace zl {
namespace {

using platform::MessageAnswer;
using Store = platform::SettingsStore;

// Converts the UTF-16 strings of the store and paths into the QString the widgets take.
QString Q(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

// Removes every key these tests write, so a value stored by one test or one loop round cannot
// reach the next; a key that is absent is what the history test expects to read as empty.
void ClearSettings() {
    for (const char16_t* name :
         {u"StartingFile", u"FavoriteFile", u"FileHistory", u"History00", u"History01",
          u"History02", u"History03", u"History04", u"FontName", u"FontSize"})
        Store::Remove(name);
}

// The file and folder questions answered from a list, in order.
class FileAnswers {
public:
    // The presenter lambda captures this object, so it works only while the object lives. Each
    // request is recorded in `asked` and answered with the front of the list. An empty optional in
    // the list is passed on as the answer. When the list has run out, the lambda records a test
    // failure and returns an empty optional.
    explicit FileAnswers(std::deque<std::optional<std::u16string>> answers)
        : answers_(std::move(answers)) {
        previous_ = SetFileDialogPresenter([this](QWidget*, const FileDialogRequest& request) {
            asked.push_back(request);
            EXPECT_FALSE(answers_.empty()) << "unexpected file question";
            if (answers_.empty())
                return std::optional<std::u16string>();
            std::optional<std::u16string> answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    // Reinstates the presenter saved at construction, so dialogs outside this object's scope are
    // answered as before.
    ~FileAnswers() { SetFileDialogPresenter(std::move(previous_)); }
    // Every request in the order it came, for checking a dialog's title or kind afterwards.
    std::vector<FileDialogRequest> asked;

private:
    std::deque<std::optional<std::u16string>> answers_;
    FileDialogPresenter previous_;
};

// Clicks a control of the dialog once the step that found it has returned.
void ClickLater(QWidget& dialog, const char* name) {
    // The timer has the button as its context, so the queued click is dropped if the button is
    // destroyed first. The click runs from the event loop after the current step has returned, so
    // a click that closes this dialog or opens another one does not run inside the step.
    QPushButton* button = test::Control<QPushButton>(dialog, name);
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

class SystemSettingsTest : public ::testing::Test {
protected:
    // The item file is copied under kItemFileName into the book's folder before the book is made,
    // so the book has its item file beside it. A failed copy stops the test here.
    void SetUp() override {
        ClearSettings();
        Process() = ProcessState{};
        ASSERT_TRUE(QFile::copy(Q(master), Q(dir.File(kItemFileName))));
        book = test::MakeClosedBook(dir, u"家計簿.dvb");
    }
    // The open book is closed first, while the process state it belongs to still exists; then the
    // state and the store are emptied for the next test.
    void TearDown() override {
        CloseBookAtExit();
        Process() = ProcessState{};
        ClearSettings();
    }
    // Uses ASSERT, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    // OpenBookFile must return a positive value. The window is shown and waited for until exposed
    // so that later mouse clicks reach a mapped widget.
    void OpenAndShow(TWTallvaneForm& window) {
        ASSERT_GT(OpenBookFile(&window, book), 0);
        window.ApplyOpenedBook();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The first font family the font dialog offers that is not `current`.
    static QString OtherFamily(const QString& current) {
        // Only scalable, non-private families are taken, so a size of 11 points can be set
        // exactly. If none differs, `current` comes back, which the font test rejects.
        for (const QString& family : QFontDatabase::families())
            if (family != current && QFontDatabase::isScalable(family) &&
                !QFontDatabase::isPrivateFamily(family))
                return family;
        return current;
    }

    // Both the source of the copy in SetUp and the byte-for-byte reference in the master copy
    // test.
    const std::u16string master = platform::ResourceFolder() + kMasterItemFileName;
    test::TempDir dir;
    std::u16string book;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

// The font is chosen through the settings dialog and its nested font dialog. The test checks the
// label, every page, the store, and then a fresh window built only from what the store holds.
TEST_F(SystemSettingsTest, AChosenFontReachesEveryPageAndTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(OpenAndShow(form));
    const QString family = OtherFamily(form.font().family());
    // With the same family the later checks could pass on the default font alone.
    ASSERT_NE(family, form.font().family()) << "a second font is needed";
    QFont picked;
    QString shownFont;
    // The first step gets the settings dialog and defers a click on Button8, which opens the font
    // dialog that the second step receives.
    test::ModalSteps steps({
        [](QWidget& settings) {
            EXPECT_EQ(test::Control<QTabWidget>(settings, "PageControl1")->currentIndex(), 0)
                << "opens on the font page";
            ClickLater(settings, "Button8");
        },
        [&](QWidget& dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&dialog);
            ASSERT_NE(fonts, nullptr);
            fonts->setCurrentFont(QFont(family, 11));
            // The font is read back from the dialog because the dialog may resolve the requested
            // family. All later checks use picked.family(), not `family`.
            picked = fonts->currentFont();
            fonts->accept();
            QWidget* settings = fonts->parentWidget();
            // Deferred so that accept() has returned and the settings dialog has taken the font
            // before FontLbl is read and OK is pressed.
            QTimer::singleShot(0, settings, [&shownFont, settings] {
                shownFont = test::Control<QLabel>(*settings, "FontLbl")->text();
                QTest::mouseClick(test::Control<QPushButton>(*settings, "BtnOk"), Qt::LeftButton);
            });
        },
    });
    // Both steps run inside this click; when it returns, both dialogs are closed.
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnFon0"), Qt::LeftButton);
    ASSERT_EQ(picked.pointSize(), 11);
    // The label shows the family, a comma and the size in points, e.g. "Arial, 11pt".
    EXPECT_EQ(shownFont, QStringLiteral("%1, 11pt").arg(picked.family()));
    for (Page* page : form.Pages()) {
        EXPECT_EQ(page->font().family(), picked.family()) << page->objectName().toStdString();
        EXPECT_EQ(page->font().pointSize(), 11) << page->objectName().toStdString();
    }
    EXPECT_EQ(Store::ReadString(u"FontName"), picked.family().toStdU16String());
    EXPECT_EQ(Store::ReadInt(u"FontSize"), 11);

    // The next start reads the store afresh.
    CloseBookAtExit();
    // Resetting the process state and loading the settings again stands for the next start, so the
    // second window can only get the font from the store.
    Process() = ProcessState{};
    ASSERT_TRUE(LoadRegistrySettings(Process().settings));
    TWTallvaneForm next;
    ASSERT_NO_FATAL_FAILURE(OpenAndShow(next));
    for (Page* page : next.Pages()) {
        EXPECT_EQ(page->font().family(), picked.family()) << page->objectName().toStdString();
        EXPECT_EQ(page->font().pointSize(), 11);
    }
}

// What OK stores for each start-up choice, with the favourite book and the
// font reset; the dialog driven through its controls.
TEST_F(SystemSettingsTest, OkStoresTheStartupChoice) {
    // One row per start-up choice: the radio button to click, the favourite to type, whether
    // Button9 resets the font, the StartingFile and FavoriteFile OK should yield, and whether a
    // missing-file message is expected.
    struct Case {
        const char* button;
        std::u16string favorite;
        bool defaultFont;
        int starting;
        std::u16string storedFavorite;
        bool told;
    };
    const std::u16string missing = dir.File(u"ない.dvb");
    // With sBtn3, only an existing file is kept. Both a missing file and an empty name raise the
    // message, and they end with StartingFile 0 and no favourite.
    const Case cases[] = {
        {"sBtn0", {}, false, 0, {}, false},    {"sBtn1", {}, false, 1, {}, false},
        {"sBtn3", book, true, 3, book, false}, {"sBtn3", missing, false, 0, {}, true},
        {"sBtn3", {}, false, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + test::Utf8(c.favorite));
        // Starts with choice 2 and history on, so the favourite's edit is disabled before any
        // click. Only sBtn3 enables it.
        SystemSettingsValues start{2, u"/old/favourite.dvb", 1, u"IPAGothic", 10};
        TSysSettingsForm dialog(start, SystemSettingsServices{QFont(), {}, {}, {}});
        dialog.show();
        auto* edit = test::Control<QLineEdit>(dialog, "EditName");
        EXPECT_FALSE(edit->isEnabled()) << "only with the chosen book";
        test::Control<QRadioButton>(dialog, c.button)->click();
        EXPECT_EQ(edit->isEnabled(), std::string(c.button) == "sBtn3");
        EXPECT_EQ(test::Control<QPushButton>(dialog, "BtnRef")->isEnabled(), edit->isEnabled());
        if (edit->isEnabled()) {
            // The favourite from `start` is cleared first, so only the case's text is in the edit.
            edit->clear();
            test::TypeInto(edit, Q(c.favorite));
        }
        // Unchecked in every case, so FileHistory must be 0 after OK.
        test::Control<QCheckBox>(dialog, "CheckHistory")->setChecked(false);
        if (c.defaultFont)
            QTest::mouseClick(test::Control<QPushButton>(dialog, "Button9"), Qt::LeftButton);
        // The Responder is made for each case; the expected message is registered only for the
        // cases that set `told`.
        test::Responder r;
        if (c.told)
            r.Expect(MessageAnswer::Ok, u"指定した家計簿ファイルが見つかりません。");
        QTest::mouseClick(test::Control<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Values().StartingFile, c.starting);
        EXPECT_EQ(dialog.Values().FavoriteFile, c.storedFavorite);
        EXPECT_EQ(dialog.Values().FileHistory, 0);
        // Button9 sets FontSize to 0 and leaves FontName as it was.
        EXPECT_EQ(dialog.Values().FontSize, c.defaultFont ? 0 : 10);
        EXPECT_EQ(dialog.Values().FontName, u"IPAGothic") << "the name stays";
    }
}

TEST_F(SystemSettingsTest, BrowsingFillsTheFavouriteAndCancelKeepsEverything) {
    // Starts on choice 3 with the book as favourite, so the edit shows it and BtnRef is enabled.
    SystemSettingsValues start{3, book, 1, u"IPAGothic", 10};
    TSysSettingsForm dialog(start, SystemSettingsServices{QFont(), {}, {}, {}});
    dialog.show();
    EXPECT_EQ(test::Control<QLineEdit>(dialog, "EditName")->text(), Q(book));
    EXPECT_FALSE(test::Control<QPushButton>(dialog, "Btn33")->isEnabled()) << "no book open";
    // The single answer is what BtnRef's file question returns.
    FileAnswers files({dir.File(u"other.dvb")});
    QTest::mouseClick(test::Control<QPushButton>(dialog, "BtnRef"), Qt::LeftButton);
    EXPECT_EQ(files.asked.at(0).title, u"家計簿ファイルを選択");
    EXPECT_EQ(test::Control<QLineEdit>(dialog, "EditName")->text(), Q(dir.File(u"other.dvb")));
    // Button4 cancels: the dialog is rejected and Values keeps the favourite from `start`, not the
    // browsed file.
    QTest::mouseClick(test::Control<QPushButton>(dialog, "Button4"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Values().FavoriteFile, book);
}

// The start-up choice stored by OK opens the chosen book at a real second
// start of the program.
TEST_F(SystemSettingsTest, TheNextStartOpensTheChosenBook) {
    // The child process takes this temporary folder as its home. The Documents folder exists so
    // that the default book could be made there; the last check verifies that no default book was
    // made.
    test::TempDir home;
    ASSERT_TRUE(QDir().mkpath(Q(home.File(u"Documents"))));
    // The choice made below is written to this file, which the child reads at start.
    Store::UseFileForTesting(home.File(u"settings.ini"));
    ASSERT_NO_FATAL_FAILURE(OpenAndShow(form));
    test::ModalSteps steps({[this](QWidget& settings) {
        test::Control<QTabWidget>(settings, "PageControl1")->setCurrentIndex(1);
        test::Control<QRadioButton>(settings, "sBtn3")->click();
        auto* edit = test::Control<QLineEdit>(settings, "EditName");
        test::TypeInto(edit, Q(book));
        ClickLater(settings, "BtnOk");
    }});
    // The step runs inside this trigger, choosing sBtn3 on tab 1 with the book's path and pressing
    // OK.
    test::Action(form, "ActionSetEnv")->trigger();
    CloseBookAtExit();
    // Moves this process's store to a file under the user's home directory before the child
    // starts, so it no longer holds the test home's file.
    Store::UseFileForTesting(
        QDir::home().filePath(QStringLiteral("settings.ini")).toStdU16String());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZL_STARTUP_HOME"), Q(home.Path()));
    // A separate instance name inside the temporary home keeps the child from finding another
    // running instance.
    env.insert(QStringLiteral("ZL_INSTANCE_NAME"), Q(home.File(u"instance.sock")));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(ZL_TEST_BINARY),
                {QStringLiteral("--gtest_filter=StartupChild.RunProgram")});
    ASSERT_TRUE(child.waitForStarted());
    // Polls up to 400 times 50 ms, about 20 seconds, for the book's safety copy, taken as the sign
    // that the child opened the book.
    for (int i = 0; i < 400 && !QFile::exists(Q(SafetyCopyPath(book))); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(Q(SafetyCopyPath(book))))
        << child.readAllStandardError().toStdString();
    child.terminate();
    // The child is stopped whether or not the copy appeared; up to 20000 ms are allowed for it to
    // end.
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_FALSE(QFile::exists(Q(home.File(u"Documents/Tallvane/") + kDefaultBookName)))
        << "the default book is not made";
}

TEST_F(SystemSettingsTest, ClearingTheHistoryEmptiesTheFileMenuAtOnce) {
    // The history is cleared once with the list also in the store and once with it only in memory.
    // The same window opens the book again in each round.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "nothing stored yet");
        ClearSettings();
        ASSERT_NO_FATAL_FAILURE(OpenAndShow(form));
        UserSettings& settings = Process().settings;
        settings.FileHistory = 1;
        settings.RecentFiles = {book, dir.File(u"a.dvb"), dir.File(u"b.dvb")};
        if (stored) {
            ASSERT_TRUE(SaveRegistrySettings(settings, book));
        }
        // Shows the three recent files in the File menu, so ActionFH1 is visible before the
        // clearing.
        form.UpdateFileHistory();
        ASSERT_TRUE(test::Action(form, "ActionFH1")->isVisible());
        test::ModalSteps steps({[](QWidget& dialog) {
            test::Control<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(1);
            // Button2 clears the history at once; the Cancel that follows must not restore it.
            QTest::mouseClick(test::Control<QPushButton>(dialog, "Button2"), Qt::LeftButton);
            ClickLater(dialog, "Button4"); // Cancel keeps the clearing
        }});
        test::Action(form, "ActionSetEnv")->trigger();
        EXPECT_FALSE(test::Action(form, "ActionFH1")->isVisible());
        EXPECT_FALSE(test::Action(form, "ActionFH2")->isVisible());
        EXPECT_TRUE(settings.RecentFiles.empty());
        EXPECT_FALSE(Store::ReadString(u"History00"));
        EXPECT_FALSE(Store::ReadString(u"History01"));
        CloseBookAtExit();
        // Checked again after closing, because ending the run could write the in-memory list back
        // to the store.
        EXPECT_FALSE(Store::ReadString(u"History01")) << "the end of the run writes none back";
    }
}

TEST_F(SystemSettingsTest, TheMasterIsCopiedWholeAndARefusedTargetIsTold) {
    ASSERT_NO_FATAL_FAILURE(OpenAndShow(form));
    test::TempDir into;
    // Holds one answer. Btn34's folder question takes it, so any further folder question would
    // fail the test.
    FileAnswers folders({into.Path()});
    test::ModalSteps steps({[&](QWidget& dialog) {
        test::Control<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(2);
        // No shared folder is set: the button is there to choose one.
        EXPECT_TRUE(test::Control<QPushButton>(dialog, "Btn32")->isEnabled());
        auto* label = test::Control<QLabel>(dialog, "Label1");
        test::Control<QCheckBox>(dialog, "CheckCreateNew")->setChecked(true);
        QTest::mouseClick(test::Control<QPushButton>(dialog, "Btn34"), Qt::LeftButton);
        // A copy that succeeded is reported in Label1 with this ending.
        EXPECT_TRUE(label->text().endsWith(QStringLiteral(" にコピーしました。")));
        const QString copied = label->text();

        // Beside the open book lies the item-name file it uses.
        test::Responder r;
        r.Expect(MessageAnswer::Ok, u"開いている家計簿が使っているファイルです。"
                                    u"品名ファイルのコピー先には別の名前");
        // Btn33 targets the file the open book uses. The Responder must see the message, and
        // Label1 keeps the text of the earlier copy.
        QTest::mouseClick(test::Control<QPushButton>(dialog, "Btn33"), Qt::LeftButton);
        EXPECT_EQ(label->text(), copied) << "nothing new was copied";

        dialog.resize(560, 420);
        test::Control<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(0);
        // A screenshot of the font page at a fixed size, saved beside the test binary.
        dialog.grab().save(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/system-settings.png"));
        ClickLater(dialog, "Button4");
    }});
    // Read before the dialog opens, so the last check proves the book's own item file was not
    // touched.
    const std::string bookItems = test::ReadFileBytes(dir.File(kItemFileName));
    test::Action(form, "ActionSetEnv")->trigger();
    EXPECT_EQ(folders.asked.at(0).kind, FileDialogRequest::Kind::Folder);
    // The copy must equal the master byte for byte, not just exist.
    EXPECT_TRUE(test::ReadFileBytes(into.File(kItemFileName)) == test::ReadFileBytes(master))
        << "byte for byte";
    EXPECT_TRUE(test::ReadFileBytes(dir.File(kItemFileName)) == bookItems);
}

} // namespace
} // namespace zl
