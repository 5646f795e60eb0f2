/*
 * Tests the program's start and end: stored settings, the recent-file list, command-line and
 * hand-off parsing, book search, window placement, and opening and closing a real book in a fresh
 * data folder under Documents. In-process tests share the settings store and Process(), so
 * fixtures clear the stored keys and reset the process state around each test. Other tests start
 * this binary again, filtered to a child test skipped unless an environment variable is set, or
 * the program binary itself, offscreen or on a private Xvfb display, and check afterwards that the
 * safety copy is gone and today's backup equals the book.
 */
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/NativeFile.h"
#include "platform/Settings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/SingleInstance.h"
#include "store/book/dzCargo.h"
#include "store/file/Backups.h"
#include "store/file/SafetyCopy.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PasswordTestSupport.h"
#include "tests/ui/ProgramHome.h"
#include "tests/ui/WatchedProgress.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/main/AppMain.h"
#include "ui/main/BookSearch.h"
#include "ui/main/MainWindow.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/types.h>

namespace zl {
namespace {

using platform::MessageAnswer;
using Store = platform::SettingsStore;

QString Q(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

// Removes every key these tests write, so each test starts as on a first run and leaves nothing
// behind for the next.
void ClearSettings() {
    for (const char16_t* name :
         {u"StartingFile", u"FavoriteFile", u"FileHistory", u"History00", u"History01",
          u"History02", u"History03", u"History04", u"FontName", u"FontSize", u"update"})
        Store::Remove(name);
}

class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
    // The fixed clock makes the update stamp a known day.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
};

TEST(QtTranslations, QtsOwnDialogsSpeakJapanese) {
    // The default locale is saved so it can be put back after InstallJapanese changes it.
    const QLocale before;
    ASSERT_TRUE(InstallJapanese());
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    QFileDialog files;
    // A non-native dialog is built from Qt widgets, so findChild can reach its button box.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    const auto* fileButtons = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(fileButtons, nullptr);
    EXPECT_EQ(fileButtons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    // The other tests see Qt's texts as they were.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(translator);
    QLocale::setDefault(before);
}

// The checks of a child started under the C locale (skipped otherwise).
TEST(JapaneseChild, UnderTheCLocale) {
    // Run only by the Japanese test below, which sets this variable in the child's environment.
    if (std::getenv("ZL_JAPANESE_CHILD") == nullptr)
        GTEST_SKIP() << "child process only";
    // The child's system locale must be C, so every Japanese text below comes from InstallJapanese
    // and not from the system.
    ASSERT_EQ(QLocale::system().language(), QLocale::C);
    ASSERT_TRUE(InstallJapanese());
    EXPECT_EQ(QLocale().toString(QDate(2024, 12, 16), QStringLiteral("d MMM")),
              QStringLiteral("16 12月"));

    TMDateForm picker;
    auto* calendar = picker.findChild<QCalendarWidget*>(QStringLiteral("CCalendar"));
    ASSERT_NE(calendar, nullptr);
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    QStringList names;
    // Row 0 of the calendar's day table holds the weekday names, one per column.
    for (int col = 0; col < 7; ++col)
        names << days->model()->index(0, col).data().toString();
    EXPECT_EQ(names.join(QLatin1Char(' ')), QStringLiteral("日 月 火 水 木 金 土"));

    test::TempDir folder;
    // Three bytes that make no valid book; the model's own type for it is then checked against
    // what the list shows.
    ASSERT_TRUE(test::WriteFileBytes(folder.File(u"家計簿.dvb"), std::string("\0\x01\x02", 3)));
    ASSERT_TRUE(QDir().mkdir(Q(folder.File(u"月別"))));
    const QDateTime changed(QDate(2024, 12, 16), QTime(9, 5));
    {
        QFile file(Q(folder.File(u"家計簿.dvb")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    // Worked sizes: 1024 bytes show as 1 KB; 280,975 bytes are about 274.4 KB and show as 275 KB;
    // 1,300,000 bytes are about 1269.5 KB and show as 1,270 KB.
    ASSERT_TRUE(test::WriteFileBytes(folder.File(u"品名.DVF"), std::string(1024, 'x')));
    ASSERT_TRUE(test::WriteFileBytes(folder.File(u"明細.ofx"), std::string(280'975, 'x')));
    ASSERT_TRUE(test::WriteFileBytes(folder.File(u"書き出し.txt"), std::string(1'300'000, 'x')));
    QFileDialog files(nullptr, QString(), Q(folder.Path()));
    files.setViewMode(QFileDialog::Detail);
    ListInProgramWords(files);
    auto* model = files.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex book = model->index(Q(folder.File(u"家計簿.dvb")));
    QElapsedTimer waited;
    waited.start();
    const QModelIndex last = model->index(Q(folder.File(u"書き出し.txt")));
    // QFileSystemModel gathers file details in the background, so events are pumped for up to 10
    // seconds until the first and last files have a type.
    while ((model->type(book).isEmpty() || model->type(last).isEmpty()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The model's own type for the book file; the list below shows the program's name for it
    // instead.
    EXPECT_EQ(model->type(book), QStringLiteral("不明"));
    // What the dialog's list shows: the times as the program writes them,
    // a folder's type in Japanese.
    const auto shown = [&](const char16_t* name, int column) {
        const QModelIndex source = model->index(Q(folder.File(name)));
        return files.proxyModel()->mapFromSource(source.siblingAtColumn(column)).data().toString();
    };
    EXPECT_EQ(shown(u"家計簿.dvb", 3), QStringLiteral("2024/12/16 09:05"));
    // The folder's time is whatever the file system gave it at mkdir, so the expected text is
    // built from it in the same format.
    EXPECT_EQ(shown(u"月別", 3), QFileInfo(Q(folder.File(u"月別")))
                                     .lastModified()
                                     .toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    EXPECT_EQ(shown(u"月別", 2), QStringLiteral("フォルダー"));
    EXPECT_EQ(shown(u"月別", 1), QString());
    // The sizes with the program's digits, the program's own files by kind.
    const struct {
        const char16_t* name;
        const char* size;
        const char* type;
    } kinds[] = {
        {u"家計簿.dvb", "3 バイト", "家計簿ファイル"},
        {u"品名.DVF", "1 KB", "品名ファイル"},
        {u"明細.ofx", "275 KB", "OFX明細ファイル"},
        {u"書き出し.txt", "1,270 KB", "テキストファイル"},
    };
    for (const auto& file : kinds) {
        EXPECT_EQ(shown(file.name, 1), QString::fromUtf8(file.size)) << Q(file.name).toStdString();
        EXPECT_EQ(shown(file.name, 2), QString::fromUtf8(file.type)) << Q(file.name).toStdString();
    }
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名前"));
    const auto* buttons = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
}

TEST(Japanese, TheProgramIsJapaneseUnderTheCLocale) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every locale variable names the C locale and LANGUAGE is removed, so the child cannot take
    // Japanese from its environment.
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LC_TIME"})
        env.insert(QString::fromLatin1(name), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("ZL_JAPANESE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The same test binary, filtered to the child test, with output and errors merged into one
    // stream.
    child.start(QStringLiteral(ZL_TEST_BINARY),
                {QStringLiteral("--gtest_filter=JapaneseChild.UnderTheCLocale")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString said = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    // A skipped child also exits with 0, so the summary line shows that the child test actually
    // ran and passed.
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
}

TEST_F(UserSettingsTest, NothingStoredGivesTheDefaults) {
    UserSettings s = DefaultUserSettings();
    // With no keys stored, the reading succeeds with zeros and an update stamp of the clock's day.
    EXPECT_TRUE(LoadRegistrySettings(s));
    EXPECT_EQ(s.StartingFile, 0);
    EXPECT_EQ(s.FileHistory, 0);
    EXPECT_EQ(s.FontSize, 0);
    EXPECT_EQ(s.UpdateStamp, PackDate(2024, 5, 1));
}

TEST_F(UserSettingsTest, AnOverlongFavouriteStopsTheReading) {
    Store::WriteInt(u"StartingFile", 3);
    // 600 characters is more than the reader accepts for a favourite file.
    Store::WriteString(u"FavoriteFile", std::u16string(600, u'a'));
    Store::WriteInt(u"FileHistory", 1);
    Store::WriteString(u"History00", u"/b/one.dvb");
    Store::WriteInt(u"update", 12345);
    UserSettings s = DefaultUserSettings();
    // The reading stops at the favourite: StartingFile, read before it, is kept, while FileHistory
    // and the update stamp, read after it, stay as they were.
    EXPECT_FALSE(LoadRegistrySettings(s));
    EXPECT_EQ(s.StartingFile, 3);
    EXPECT_TRUE(s.FavoriteFile.empty());
    EXPECT_EQ(s.FileHistory, 0);
    EXPECT_NE(s.UpdateStamp, 12345u);
}

TEST_F(UserSettingsTest, AFontNameWithoutSizeStopsBeforeTheNoticeDate) {
    Store::WriteString(u"FontName", u"IPAGothic");
    Store::WriteInt(u"update", 12345);
    UserSettings s = DefaultUserSettings();
    // A font name with no size also stops the reading, before the update stamp.
    EXPECT_FALSE(LoadRegistrySettings(s));
    EXPECT_EQ(s.FontName, u"IPAGothic");
    EXPECT_EQ(s.FontSize, 0);
    EXPECT_NE(s.UpdateStamp, 12345u);
}

TEST_F(UserSettingsTest, FontSizeOutOfRangeIsIgnoredAndDeletedOnSave) {
    Store::WriteString(u"FontName", u"IPAGothic");
    // 13 is outside the accepted font sizes: it reads as 0, and saving removes both font keys.
    Store::WriteInt(u"FontSize", 13);
    UserSettings s = DefaultUserSettings();
    EXPECT_TRUE(LoadRegistrySettings(s));
    EXPECT_EQ(s.FontSize, 0);
    EXPECT_TRUE(SaveRegistrySettings(s, u""));
    EXPECT_FALSE(Store::ReadString(u"FontName"));
    EXPECT_FALSE(Store::ReadString(u"FontSize"));
}

TEST_F(UserSettingsTest, SettingsRoundTripAndDefaultsAreWrittenAsRead) {
    UserSettings s = DefaultUserSettings();
    s.StartingFile = 2;
    s.FileHistory = 1;
    s.FontName = u"IPAGothic";
    s.FontSize = 10;
    // Six recent files are given, but only the first five are written: History05 stays absent.
    s.RecentFiles = {u"/b/1.dvb", u"/b/2.dvb", u"/b/3.dvb", u"/b/4.dvb", u"/b/5.dvb", u"/b/6.dvb"};
    ASSERT_TRUE(SaveRegistrySettings(s, u"/b/open.dvb"));
    EXPECT_EQ(Store::ReadString(u"FavoriteFile"), u"/b/open.dvb");
    EXPECT_FALSE(Store::ReadString(u"History05"));

    UserSettings read = DefaultUserSettings();
    ASSERT_TRUE(LoadRegistrySettings(read));
    EXPECT_EQ(read.StartingFile, 2);
    EXPECT_EQ(read.FavoriteFile, u"/b/open.dvb");
    EXPECT_EQ(read.FontSize, 10);
    EXPECT_EQ(read.RecentFiles,
              std::vector<std::u16string>(s.RecentFiles.begin(), s.RecentFiles.begin() + 5));

    UserSettings none = DefaultUserSettings();
    // Saving the defaults writes the number keys as 0 and removes the string keys.
    ASSERT_TRUE(SaveRegistrySettings(none, u"/b/open.dvb"));
    EXPECT_EQ(Store::ReadInt(u"StartingFile"), 0);
    EXPECT_EQ(Store::ReadInt(u"FileHistory"), 0);
    for (const char16_t* name : {u"FavoriteFile", u"History00", u"FontName", u"FontSize"})
        EXPECT_FALSE(Store::ReadString(name)) << test::Utf8(name);
    UserSettings again = DefaultUserSettings();
    ASSERT_TRUE(LoadRegistrySettings(again));
    EXPECT_EQ(again.StartingFile, 0);
    // A stored 0 reads back as 0, so the history stays off.
    EXPECT_EQ(again.FileHistory, 0) << "a stored 0 keeps the history off";
    EXPECT_TRUE(again.RecentFiles.empty());
}

TEST_F(UserSettingsTest, NoticeDateKeepsTheNoticeNumber) {
    UserSettings s = DefaultUserSettings();
    // The packed date has a small number ORed into it; saving must replace the date and keep that
    // number.
    s.UpdateStamp = PackDate(2020, 1, 1) | 7;
    EXPECT_TRUE(SaveUpdateDate(s, false));
    // Without create, saving makes no key where none exists.
    EXPECT_FALSE(Store::ReadString(u"update")) << "no key is made without create";
    EXPECT_TRUE(SaveUpdateDate(s, true));
    // Worked: the stamp's date becomes the clock's day, while the ORed 7 stays.
    EXPECT_EQ(s.UpdateStamp, PackDate(2024, 5, 1) | 7);
    EXPECT_EQ(Store::ReadInt(u"update"), static_cast<long long>(s.UpdateStamp));
}

TEST(RecentFiles, FrontIsKeptAndOthersMoveUpIgnoringCase) {
    std::vector<std::u16string> list{u"/b/A.dvb", u"/b/B.dvb", u"/b/C.dvb"};
    // A path equal to the front one ignoring case leaves the list unchanged, its spelling
    // included.
    AddRecentFile(list, u"/b/a.dvb");
    EXPECT_EQ(list, (std::vector<std::u16string>{u"/b/A.dvb", u"/b/B.dvb", u"/b/C.dvb"}));
    // A path matching a later entry ignoring case moves to the front in the new spelling, and the
    // others move down.
    AddRecentFile(list, u"/b/c.dvb");
    EXPECT_EQ(list, (std::vector<std::u16string>{u"/b/c.dvb", u"/b/A.dvb", u"/b/B.dvb"}));

    UserSettings s;
    s.RecentFiles = list;
    std::vector<RecentFileEntry> entries = RecentFileEntries(s);
    // With the history off, the first entry is hidden.
    EXPECT_FALSE(entries[0].visible) << "history off";
    s.FileHistory = 1;
    entries = RecentFileEntries(s);
    // With the history on there are four entries for three files; the second holds B, the third is
    // hidden with the prefix &3:.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].visible);
    EXPECT_EQ(entries[1].path, u"/b/B.dvb");
    EXPECT_FALSE(entries[2].visible);
    EXPECT_EQ(entries[2].prefix, u"&3:");
}

TEST(CommandLine, ParametersAreClassified) {
    using Kind = CommandLineRequest::Kind;
    struct Case {
        std::vector<std::u16string> parameters;
        Kind kind;
        std::u16string path;
    };
    // The extension is compared ignoring case; .ofx and .csv are statements and other extensions
    // are Other. A path split across parameters is joined with spaces: "/My" and "Books/b.dvb"
    // make a book and "extra" is dropped, while "/My Books" alone has no known extension and gives
    // None.
    const Case cases[] = {
        {{}, Kind::None, u""},
        {{u"/b/家計簿.dvb"}, Kind::Book, u"/b/家計簿.dvb"},
        {{u"/b/x.DVB"}, Kind::Book, u"/b/x.DVB"},
        {{u"/s/m.ofx"}, Kind::Statement, u"/s/m.ofx"},
        {{u"/s/m.csv"}, Kind::Statement, u"/s/m.csv"},
        {{u"/s/m.xls"}, Kind::Other, u"/s/m.xls"},
        {{u"/My", u"Books/b.dvb", u"extra"}, Kind::Book, u"/My Books/b.dvb"},
        {{u"/My", u"Books"}, Kind::None, u""},
    };
    for (const Case& c : cases) {
        const CommandLineRequest r = ReadCommandLine(c.parameters);
        EXPECT_EQ(r.kind, c.kind) << test::Utf8(c.path);
        EXPECT_EQ(r.path, c.path);
    }
}

TEST(BookSearch, FirstExistingCandidateWins) {
    test::TempDir data, docs, shared, elsewhere;
    const BookSearchPlaces places{data.Path(), docs.Path(), shared.Path()};
    // Any existing file will do; the search only checks that the path exists.
    auto make = [](const std::u16string& path) { test::WriteFileBytes(path, "x"); };
    // A dialog callback that always gives nothing, as a cancelled choice does.
    auto never = [] { return std::optional<std::u16string>(); };
    UserSettings s;
    EXPECT_FALSE(FindStartupBook({}, s, places, never));

    // The default book is made in shared, then docs, then data, and each newer place wins: the
    // order of preference is data, docs, shared.
    make(shared.File(kDefaultBookName));
    EXPECT_EQ(FindStartupBook({}, s, places, never), shared.File(kDefaultBookName));
    make(docs.File(kDefaultBookName));
    EXPECT_EQ(FindStartupBook({}, s, places, never), docs.File(kDefaultBookName));
    make(data.File(kDefaultBookName));
    EXPECT_EQ(FindStartupBook({}, s, places, never), data.File(kDefaultBookName));

    const std::u16string favourite = elsewhere.File(u"fav.dvb");
    make(favourite);
    // StartingFile 3 takes the stored favourite even though default books exist.
    s.StartingFile = 3;
    s.FavoriteFile = favourite;
    EXPECT_EQ(FindStartupBook({}, s, places, never), favourite);
    // StartingFile 1 goes to the dialog; its cancel falls back to the default book in data.
    s.StartingFile = 1;
    EXPECT_EQ(FindStartupBook({}, s, places, never), data.File(kDefaultBookName))
        << "dialog cancelled";

    const std::u16string given = elsewhere.File(u"given.dvb");
    make(given);
    EXPECT_EQ(FindStartupBook(ReadCommandLine({given}), s, places, never), given);
    // A command-line book that does not exist falls back to the default search.
    EXPECT_EQ(FindStartupBook(ReadCommandLine({elsewhere.File(u"gone.dvb")}), s, places, never),
              data.File(kDefaultBookName));
}

TEST(HandOff, MessagesAreCheckedWhole) {
    const QByteArray good = platform::EncodeHandOff(QStringLiteral("/s/明細.ofx"));
    QString path;
    EXPECT_EQ(platform::DecodeHandOff(good, path), platform::HandOffParse::Complete);
    EXPECT_EQ(path, QStringLiteral("/s/明細.ofx"));
    // The first 9 bytes of a good message are incomplete, not malformed: more may still come.
    EXPECT_EQ(platform::DecodeHandOff(good.left(9), path), platform::HandOffParse::Incomplete);

    // Keeps the first 4 bytes of a good message and adds a 4-byte count in host byte order; only
    // count % 64 bytes follow, so an oversized count needs no large buffer.
    auto withCount = [&](quint32 count) {
        QByteArray bytes = good.left(4);
        bytes.append(reinterpret_cast<const char*>(&count), 4);
        return bytes + QByteArray(static_cast<qsizetype>(count % 64), 'a');
    };
    const QByteArray bad[] = {
        QByteArray("\x01\x00\x00\x00", 4) + good.mid(4), // wrong marker
        withCount(0),                                    // empty
        withCount(7),                                    // odd byte count
        withCount(platform::kMaxHandOffBytes + 2),       // oversized
        good + "x",                                      // trailing bytes
    };
    for (const QByteArray& bytes : bad)
        EXPECT_EQ(platform::DecodeHandOff(bytes, path), platform::HandOffParse::Malformed)
            << bytes.toHex().toStdString();
    // A path of 5000 characters is too long to encode, and the encoder gives an empty message.
    EXPECT_TRUE(platform::EncodeHandOff(QString(5000, QLatin1Char('a'))).isEmpty());
}

// The start-up in this process, over a data folder made afresh.
class StartupTest : public ::testing::Test {
protected:
    // Works in the real Documents folder: the data folder is removed first so every test starts as
    // a first run, and Process() is reset.
    void SetUp() override {
        ClearSettings();
        documents = platform::DocumentsFolder();
        ASSERT_FALSE(documents.empty());
        QDir(Q(documents + kDataFolderName)).removeRecursively();
        dataFolder = documents + kDataFolderName + u"/";
        book = dataFolder + kDefaultBookName;
        Process() = ProcessState{};
    }
    void TearDown() override {
        // The book is closed before its folder is removed, so no open book points into a deleted
        // folder.
        CloseBookAtExit();
        QDir(Q(documents + kDataFolderName)).removeRecursively();
        ClearSettings();
    }
    bool Exists(const std::u16string& path) { return QFile::exists(Q(path)); }

    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string documents, dataFolder, book;
};

TEST_F(StartupTest, FirstRunMakesTheDataFolderTheMasterCopyAndTheBook) {
    ASSERT_EQ(RunStartup(nullptr, {}), StartupOutcome::BookOpen);
    EXPECT_EQ(Process().DataFolderPath, dataFolder);
    EXPECT_TRUE(Exists(dataFolder + kItemFileName));
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), book);
    // The opened book becomes the first recent file.
    EXPECT_EQ(Process().settings.RecentFiles.front(), book);
    CloseBookAtExit();
    EXPECT_EQ(CurrentBook(), nullptr);
    // A normal close removes the safety copy and writes a dated backup into tvBackup.
    EXPECT_FALSE(Exists(SafetyCopyPath(book)));
    EXPECT_FALSE(QDir(Q(dataFolder + u"tvBackup")).isEmpty()) << "the dated backup";

    const std::string written = test::ReadFileBytes(book);
    // With the process state reset, the second start finds the book the first one made.
    Process() = ProcessState{};
    ASSERT_EQ(RunStartup(nullptr, {}), StartupOutcome::BookOpen) << "the second start opens it";
    EXPECT_EQ(CurrentBook()->BookPath().Str(), book);
}

// The run ends without the window's close (a signal, the session's end): the
// book still keeps the window's place, and the next start shows it so.
TEST_F(StartupTest, TheNextStartShowsTheWindowAsTheRunLeftIt) {
    struct Case {
        const char* name;
        bool maximised;
    };
    for (const Case& c : {Case{"maximised", true}, Case{"normal", false}}) {
        SCOPED_TRACE(c.name);
        QRect left;
        {
            // The first window lives in this scope, so it is gone before the second start.
            TWTallvaneForm window;
            Process() = ProcessState{};
            ASSERT_EQ(RunStartup(&window, {}), StartupOutcome::BookOpen);
            window.ApplyOpenedBook();
            window.showNormal();
            window.move(30, 20);
            if (c.maximised)
                window.showMaximized();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            // The position with the normal geometry's size is what the book keeps for a window
            // that is not maximised.
            left = QRect(window.pos(), window.normalGeometry().size());
            // EndRun ends the run without a close event for the window, as a signal or the end of
            // a session does.
            EndRun(window);
        }
        TWTallvaneForm window;
        Process() = ProcessState{};
        ASSERT_EQ(RunStartup(&window, {}), StartupOutcome::BookOpen);
        const ViewSettings& kept = CurrentBook()->GetViewSettings();
        // windowState is 2 for the maximised run and 0 for the normal one; only the normal run has
        // its rectangle checked against the one left.
        EXPECT_EQ(kept.windowState, c.maximised ? 2 : 0);
        if (!c.maximised) {
            EXPECT_EQ(QRect(kept.windowLeft, kept.windowTop, kept.windowWidth, kept.windowHeight),
                      left);
        }
        // Applying the book's view settings must bring the window back maximised or not, as it was
        // left.
        window.ApplyOpenedBook();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.isMaximized(), c.maximised);
        EndRun(window);
    }
}

// A window is placed where it was, and moved onto the screen it is on now
// when it would leave it; a place on no screen is the primary's middle.
TEST(WindowPlacement, AStoredWindowIsMovedOntoTheScreens) {
    const std::vector<QRect> areas{QRect(0, 0, 1366, 740), QRect(1366, 0, 1920, 1050)};
    struct Case {
        QRect stored;
        QRect placed;
    };
    // Worked, with a first screen of 1366 by 740: a 1024 by 700 window at 600,300 would end at
    // 1624,1000, so it moves to 1366-1024, 740-700 = 342,40. A window at 3400,900 lies on no
    // screen and goes to the primary's middle, (1366-1024)/2, (740-700)/2 = 171,20, and one at
    // -50,10 goes there too. A window larger than the area is cut down to it.
    for (const Case& c : {
             Case{QRect(8, 8, 1024, 700), QRect(8, 8, 1024, 700)},
             Case{QRect(600, 300, 1024, 700), QRect(342, 40, 1024, 700)},
             Case{QRect(1400, 100, 1024, 700), QRect(1400, 100, 1024, 700)},
             Case{QRect(3400, 900, 1024, 700), QRect(171, 20, 1024, 700)},
             Case{QRect(-50, 10, 1024, 700), QRect(171, 20, 1024, 700)},
             Case{QRect(100, 100, 1600, 900), QRect(0, 0, 1366, 740)},
         })
        EXPECT_EQ(FitWindowRect(c.stored, areas), c.placed) << c.stored.x() << "," << c.stored.y();
}

// The dated backup at the close writes from its first step: its progress
// offers no cancel, an Escape or a close of its window is refused, and the
// backup is the whole book.
TEST_F(StartupTest, TheBackupAtTheCloseCannotBeCancelledAndIsWhole) {
    ASSERT_EQ(RunStartup(nullptr, {}), StartupOutcome::BookOpen);
    // Saving first puts the whole book on disk, so the backup can be compared with the file.
    ASSERT_TRUE(CurrentBook()->SaveBook(false));
    bool seen = false;
    {
        // The watcher sees each progress step of the close; the backup's dialog must show its
        // label and offer no cancel.
        test::WatchedProgress watched([&](QProgressDialog& progress, std::int64_t) {
            test::ExpectNoCancel(progress, QStringLiteral("バックアップを作成しています…"));
            seen = true;
        });
        CloseBookAtExit();
    }
    EXPECT_TRUE(seen);
    const std::string backup =
        test::ReadFileBytes(dataFolder + u"tvBackup/" + DatedBackupName(book, 2024, 5, 1));
    EXPECT_FALSE(backup.empty());
    EXPECT_EQ(backup, test::ReadFileBytes(book));
}

TEST_F(StartupTest, MissingItemFileGetsACopyBesideTheBookStoredWithoutAsking) {
    ASSERT_EQ(RunStartup(nullptr, {}), StartupOutcome::BookOpen);
    CloseBookAtExit();
    // The item file copied at the first start is removed, so the next opening cannot find it.
    ASSERT_TRUE(QFile::remove(Q(dataFolder + kItemFileName)));
    {
        test::Responder r;
        r.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
        // The answer No to the missing-file question still opens the book, with a copy of the
        // master beside it.
        ASSERT_GT(OpenBookFile(nullptr, book), 0);
    }
    EXPECT_TRUE(Exists(dataFolder + kItemFileName));
    CloseBookAtExit();
    ASSERT_GT(OpenBookFile(nullptr, book), 0) << "the next opening asks nothing";
    const std::vector<std::u16string> names = platform::FolderFileNames(dataFolder);
    // Exactly one item file: the second opening made no further copy.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::u16string& n) { return PathExtUpper(n) == u"DVF"; }),
              1)
        << "no further copy";
}

// Counts the item files in a folder by their extension, ignoring case.
int ItemFilesIn(const std::u16string& folder) {
    const std::vector<std::u16string> names = platform::FolderFileNames(folder);
    return static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::u16string& n) {
        return PathExtUpper(n) == u"DVF";
    }));
}

// A book whose header names an item-name file that exists nowhere.
class LostItemFileTest : public StartupTest {
protected:
    // Makes the book, points its header at an item file that exists nowhere, closes it and removes
    // the data folder's copy, so no item file is left.
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_EQ(RunStartup(nullptr, {}), StartupOutcome::BookOpen);
        ASSERT_TRUE(CurrentBook()->SetItemFilePath(u"/nowhere/我が家.dvf"));
        CloseBookAtExit();
        ASSERT_TRUE(QFile::remove(Q(dataFolder + kItemFileName)));
    }
};

TEST_F(LostItemFileTest, AFreshCopyOfTheMasterOpensTheBook) {
    {
        test::Responder r;
        // The question names the lost path; after No the book opens with a fresh copy of the
        // master.
        r.Expect(MessageAnswer::No, u"/nowhere/我が家.dvf");
        ASSERT_GT(OpenBookFile(nullptr, book), 0);
    }
    EXPECT_EQ(ItemFilesIn(dataFolder), 1);
    EXPECT_EQ(CurrentBook()->GetItemFilePath(), dataFolder + kItemFileName)
        << "the copy is the book's file from now on";
}

TEST_F(LostItemFileTest, AFailedOpeningLeavesNoCopyBehind) {
    test::TempDir resources;
    // A master that is no item tree makes every copy fail to load.
    ASSERT_TRUE(test::WriteFileBytes(resources.File(kMasterItemFileName), "not a tree"));
    const QByteArray givenResources = qgetenv("ZEMLARK_RESOURCE_DIR");
    // The resource folder is redirected only for this test and put back afterwards.
    qputenv("ZEMLARK_RESOURCE_DIR", QFile::encodeName(Q(resources.Path())));
    // Two attempts, each with the same three messages, so a failed attempt leaves nothing that
    // changes the next.
    for (int attempt = 0; attempt < 2; ++attempt) {
        test::Responder r;
        r.Expect(MessageAnswer::No, u"品名ファイルが見つかりません。");
        r.Expect(MessageAnswer::Ok, u"ファイルが破壊されています。");
        r.Expect(MessageAnswer::Ok, u"家計簿ファイルを開くことができませんでした。");
        EXPECT_EQ(OpenBookFile(nullptr, book), 0);
    }
    if (givenResources.isEmpty())
        qunsetenv("ZEMLARK_RESOURCE_DIR");
    else
        qputenv("ZEMLARK_RESOURCE_DIR", givenResources);
    // No copy of the broken master stays beside the book, and no book is open.
    EXPECT_EQ(ItemFilesIn(dataFolder), 0);
    EXPECT_EQ(CurrentBook(), nullptr);
}

TEST_F(StartupTest, AFinalSaveFailingOnAShutDownSignalWaitsForNobody) {
    ASSERT_EQ(RunStartup(nullptr, {}), StartupOutcome::BookOpen);
    // Marking the view settings changed makes the close write to the book.
    CurrentBook()->GetViewSettings().changed = 1;
    platform::InstallWidgetMessageBox();
    // A box left waiting for a person would hold the run: close it and fail.
    bool boxWaited = false;
    QTimer watchdog;
    watchdog.setInterval(200);
    // Every 200 ms any window waiting for an answer is closed and recorded, so a box that would
    // wait for a person cannot hold the test.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* box = test::AskingWindow()) {
            boxWaited = true;
            box->close();
        }
    });
    watchdog.start();
    platform::SetWriteFaultPlan({1, false, true});
    testing::internal::CaptureStderr();
    // The write fault plan makes the final save fail; standard error is captured to see what the
    // close reports.
    CloseBookUnattended();
    const std::string told = testing::internal::GetCapturedStderr();
    // The fault plan, the unattended mode and the message presenter are set back, the last to one
    // that fails the test on any message not scripted.
    platform::ClearWriteFaultPlan();
    platform::SetUnattended(false);
    platform::SetMessagePresenter([](const platform::MessageRequest& r) {
        ADD_FAILURE() << "unscripted message: " << platform::DiagnosticText(r.text);
        return MessageAnswer::Closed;
    });
    EXPECT_FALSE(boxWaited);
    EXPECT_EQ(CurrentBook(), nullptr);
    EXPECT_NE(told.find(book.empty() ? "" : test::Utf8(PathFileName(book))), std::string::npos)
        << "the failure names the book on standard error: " << told;
    // A failed final save keeps the safety copy.
    EXPECT_TRUE(Exists(SafetyCopyPath(book))) << "the safety copy stays";
}

class PasswordStartupTest : public StartupTest {
protected:
    void SetUp() override {
        // The book gets the password secret and is closed, so each test opens it again and is
        // asked for it.
        StartupTest::SetUp();
        ASSERT_EQ(RunStartup(nullptr, {}), StartupOutcome::BookOpen);
        std::string password = "secret";
        ASSERT_TRUE(CurrentBook()->SetPassword(password));
        CloseBookAtExit();
    }
};

TEST_F(PasswordStartupTest, AsksUntilTheRightPassword) {
    test::Responder r;
    // Two wrong passwords, two mismatch messages, then the right one opens the book.
    r.Expect(MessageAnswer::Ok, u"パスワードが一致しません。");
    r.Expect(MessageAnswer::Ok, u"パスワードが一致しません。");
    test::ModalSteps steps({test::Prompt(QStringLiteral("wrong")),
                            test::Prompt(QStringLiteral("also")),
                            test::Prompt(QStringLiteral("secret"))});
    EXPECT_GT(OpenBookFile(nullptr, book), 0);
    EXPECT_NE(CurrentBook(), nullptr);
}

TEST_F(PasswordStartupTest, CancelLeavesNoBookAndNoSafetyCopy) {
    const std::string before = test::ReadFileBytes(book);
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"パスワードが一致しません。");
    r.Expect(MessageAnswer::Ok, u"家計簿ファイルを開くことができませんでした。");
    // The second prompt is cancelled.
    test::ModalSteps steps({test::Prompt(QStringLiteral("wrong")), test::Prompt(QString(), false)});
    EXPECT_EQ(OpenBookFile(nullptr, book), 0);
    EXPECT_EQ(CurrentBook(), nullptr);
    EXPECT_FALSE(Exists(SafetyCopyPath(book))) << "a later opening must not take it for a crash";
    // A cancelled opening leaves the book file unchanged.
    EXPECT_EQ(test::ReadFileBytes(book), before);
}

// Child processes: the program run over the folder the parent gives.
void UseParentsHome(const QByteArray& home) {
    // HOME, the configuration folder, Documents and the settings file all go into the parent's
    // temporary folder, so the child never reaches the user's own.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DOCUMENTS_DIR", home + "/Documents");
    Store::UseFileForTesting(QString::fromLocal8Bit(home + "/settings.ini").toStdU16String());
}

TEST(StartupChild, RunProgram) {
    const QByteArray home = qgetenv("ZL_STARTUP_HOME");
    // Run only when a parent test starts this binary with the home variable set.
    if (home.isEmpty())
        GTEST_SKIP() << "child process only";
    UseParentsHome(home);
    platform::SetInstanceServerNameForTesting(qEnvironmentVariable("ZL_INSTANCE_NAME"));
    // With ZL_WIDGET_BOX any question shows a real box that waits for a person; otherwise every
    // question is answered Ok.
    if (qEnvironmentVariableIsSet("ZL_WIDGET_BOX"))
        platform::InstallWidgetMessageBox(); // questions wait for a person, as in the program
    else
        platform::SetMessagePresenter(
            [](const platform::MessageRequest&) { return MessageAnswer::Ok; });
    if (qEnvironmentVariableIsSet("ZL_EXIT_IN_BACKUP")) {
        // The run ends through exit() from the event handling of the backup's
        // window at the close while the copy is under way (its temporary file
        // is there), as Qt's xcb platform ends it when the display goes away.
        JobProgress::SetShowDelayMs(0);
        JobProgress::SetStepWatcher([home](QProgressDialog& progress, std::int64_t) {
            const QDir backups(QString::fromLocal8Bit(home + "/Documents/Tallvane/tvBackup"));
            if (progress.labelText() == QStringLiteral("バックアップを作成しています…") &&
                !backups.entryList({QStringLiteral("*.~tmp")}, QDir::Files).isEmpty())
                std::exit(1);
        });
    }
    std::vector<std::u16string> parameters;
    if (const QString arg = qEnvironmentVariable("ZL_STARTUP_ARG"); !arg.isEmpty())
        parameters.push_back(arg.toStdU16String());
    // stdout is flushed before the child ends through exit().
    std::fflush(stdout);
    // The child ends with the program's own result.
    std::exit(RunZemlark(parameters));
}

QProcess* StartChild(QProcess& child, const test::TempDir& home, const QString& server,
                     const QString& arg, bool widgetBox = false) {
    // The child's environment is the system environment at the moment of this call, plus the
    // variables that steer the child test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (widgetBox)
        env.insert(QStringLiteral("ZL_WIDGET_BOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZL_STARTUP_HOME"), Q(home.Path()));
    env.insert(QStringLiteral("ZL_INSTANCE_NAME"), server);
    env.insert(QStringLiteral("ZL_STARTUP_ARG"), arg);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(ZL_TEST_BINARY),
                {QStringLiteral("--gtest_filter=StartupChild.RunProgram")});
    return &child;
}

TEST(SingleInstance, ASecondInstanceHandsItsStatementFileOverAndEnds) {
    test::TempDir home;
    const QString server = Q(home.File(u"instance.sock"));
    platform::SetInstanceServerNameForTesting(server);
    QString received;
    // The test itself is the first instance, listening on a private server name, and keeps
    // whatever path it receives.
    platform::InstanceServer first([&](const QString& path) {
        received = path;
        return true;
    });
    ASSERT_TRUE(first.Listen());

    const QString statement = Q(home.File(u"明細 5月.ofx"));
    QProcess child;
    StartChild(child, home, server, statement);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // The loop runs until the child ends or 20 seconds pass, and in it this process's server takes
    // the child's message.
    loop.exec();
    EXPECT_EQ(child.state(), QProcess::NotRunning);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(received, statement);
    // The child's Documents folder holds no default book.
    EXPECT_FALSE(QFile::exists(Q(home.File(u"Documents/Tallvane/")) + Q(kDefaultBookName)))
        << "the second instance opens no book";
    // The server name is cleared so later tests use the normal one.
    platform::SetInstanceServerNameForTesting(QString());
}

TEST(SingleInstance, RefusesPathsWithoutABookOrOfOtherKinds) {
    test::TempDir dir;
    test::WriteFileBytes(dir.File(u"m.ofx"), "x");
    // Without an open book even a statement path is refused.
    EXPECT_FALSE(AcceptHandedOverPath(dir.File(u"m.ofx"))) << "no book open";
}

// How long a child may take to start, far beyond what any load makes it
// take.
constexpr qint64 kChildStartLimitMs = 120000;

// Waits until `ready` holds, at most for the start's limit; whether it did.
bool WaitForTheChild(const std::function<bool()>& ready) {
    QElapsedTimer waited;
    waited.start();
    // The sleep handles no events; a condition that needs the child's output reads it itself, as
    // HasEnded does.
    while (!ready() && waited.elapsed() < kChildStartLimitMs)
        QThread::msleep(50);
    return ready();
}

// Whether the child has ended; what it wrote is read meanwhile, so that
// it never waits for room to write.
bool HasEnded(QProcess& child) {
    child.waitForFinished(0);
    return child.state() == QProcess::NotRunning;
}

// How the child ended, for a failure's message.
std::string HowItEnded(const QProcess& child) {
    return child.exitStatus() == QProcess::CrashExit
               ? "it crashed"
               : "it ended with exit code " + std::to_string(child.exitCode());
}

// The child has its book open once the safety copy is there; a child that
// ends before that fails at once, with what it said.
void WaitUntilTheBookIsOpen(QProcess& child, const std::u16string& book) {
    ASSERT_TRUE(child.waitForStarted());
    // The safety copy appears when the child opens its book and is removed at a normal close, so
    // its appearance marks the open book.
    const auto open = [&book] { return QFile::exists(Q(SafetyCopyPath(book))); };
    WaitForTheChild([&] { return open() || HasEnded(child); });
    ASSERT_TRUE(open()) << (HasEnded(child) ? HowItEnded(child) + " before its book was open"
                                            : std::string("it had not opened its book in time"))
                        << "; it said: " << child.readAllStandardError().toStdString();
}

TEST(Shutdown, TerminationClosesTheBookWithItsBackup) {
    test::TempDir home;
    QDir().mkpath(Q(home.File(u"Documents")));
    QProcess child;
    StartChild(child, home, Q(home.File(u"instance.sock")), QString());
    const std::u16string folder = home.File(u"Documents/Tallvane/");
    const std::u16string book = folder + kDefaultBookName;
    ASSERT_NO_FATAL_FAILURE(WaitUntilTheBookIsOpen(child, book));
    child.terminate(); // SIGTERM
    // SIGTERM must end the run normally with exit code 0, after the normal close with its dated
    // backup.
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(Q(SafetyCopyPath(book))));
    EXPECT_FALSE(QDir(Q(folder + u"tvBackup")).isEmpty());
}

TEST(Shutdown, TerminationEndsTheRunWhenTheBooksFolderIsGone) {
    test::TempDir home;
    QDir().mkpath(Q(home.File(u"Documents")));
    QProcess child;
    // The real message box is used, so any question at the close would wait and the run would not
    // end.
    StartChild(child, home, Q(home.File(u"instance.sock")), QString(), true);
    const std::u16string folder = home.File(u"Documents/Tallvane/");
    const std::u16string book = folder + kDefaultBookName;
    ASSERT_NO_FATAL_FAILURE(WaitUntilTheBookIsOpen(child, book));
    // The child may still be writing beside the book: remove until all is gone.
    bool removed = false;
    // Up to 40 tries 50 ms apart, about two seconds in all.
    for (int i = 0; i < 40 && !removed; ++i) {
        removed = QDir(Q(folder)).removeRecursively();
        if (!removed)
            QThread::msleep(50);
    }
    EXPECT_TRUE(removed);
    child.terminate(); // SIGTERM
    ASSERT_TRUE(child.waitForFinished(20000)) << "the run must end, not wait for an answer";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

// Today's dated backup of the book, as the real clock has it.
std::u16string TodaysBackup(const std::u16string& book) {
    // The child's clock is the real one, so its backup is named for today's date.
    const QDate today = QDate::currentDate();
    return PathDirPart(book) + u"tvBackup/" +
           DatedBackupName(book, today.year(), today.month(), today.day());
}

// Whether the backup holds the book as it was closed, byte for byte.
bool IsBackupOf(const std::u16string& backup, const std::u16string& book) {
    const std::string copied = test::ReadFileBytes(backup);
    // An empty read counts as no backup.
    return !copied.empty() && copied == test::ReadFileBytes(book);
}

// The run ends through exit() while the dated backup of a large book is
// being copied at the close after a terminating signal: the copy still ends
// whole.
TEST(Shutdown, AnExitWhileTheBackupIsCopiedLeavesItWhole) {
    test::TempDir home;
    const std::u16string folder = home.File(u"Documents/Tallvane/");
    const std::u16string book = folder + kDefaultBookName;
    ASSERT_TRUE(QDir().mkpath(Q(folder)));
    // A large book, so the copy at the close takes long enough to be caught while it is under way.
    ASSERT_EQ(BookMaker::MakeBookFile(book, 1'000'000), "");
    QProcess child;
    // StartChild copies the system environment, so the variable is set just for that call and
    // removed again for later children.
    qputenv("ZL_EXIT_IN_BACKUP", "1");
    StartChild(child, home, Q(home.File(u"instance.sock")), QString());
    qunsetenv("ZL_EXIT_IN_BACKUP");
    ASSERT_NO_FATAL_FAILURE(WaitUntilTheBookIsOpen(child, book));
    child.terminate(); // SIGTERM
    ASSERT_TRUE(child.waitForFinished(30000));
    const std::string said = child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said;
    // Exit code 1 comes from the watcher's exit(1) in the child test, so the copy was under way
    // when the run ended.
    EXPECT_EQ(child.exitCode(), 1) << "ended through exit() in the backup's window; " << said;
    EXPECT_FALSE(QFile::exists(Q(SafetyCopyPath(book))));
    // The backup still holds the whole book after the exit in the middle of its copy.
    EXPECT_TRUE(IsBackupOf(TodaysBackup(book), book)) << said;
}

// Whether the process catches SIGTERM already (its handler is installed).
bool CatchesTermination(qint64 pid) {
    // Until the process's status can be read, it counts as not catching the signal, and the caller
    // keeps polling.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// The program itself, as a user starts it, in a fresh home with its
// Documents folder; offscreen unless `overrides` say otherwise.
void StartProgram(QProcess& program, const test::TempDir& home,
                  const QProcessEnvironment& overrides) {
    QProcessEnvironment env = test::EnvironmentInHome(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The overrides are inserted last, so they replace the offscreen platform and anything else
    // set above.
    env.insert(overrides);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZL_PROGRAM_BINARY), {});
}

// The program as a user starts it, terminated at moments of its start-up:
// from the first moment it catches the signal (which comes before its
// application object and window exist) it ends as a normal end does.
TEST(Shutdown, TerminationAtAnyMomentOfTheStartEndsTheRunNormally) {
    // Delays after the handler appears reach different stages of the start.
    for (const int delayMs : {0, 60, 180, 400, 1200}) {
        SCOPED_TRACE(delayMs);
        test::TempDir home;
        QProcess program;
        StartProgram(program, home, QProcessEnvironment());
        ASSERT_TRUE(program.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // The program is terminated only after its handler is installed; a SIGTERM before that
        // would end it by the default action.
        while (!CatchesTermination(program.processId()) && waited.elapsed() < 20000)
            QThread::usleep(200);
        ASSERT_TRUE(CatchesTermination(program.processId()));
        QThread::msleep(static_cast<unsigned long>(delayMs));
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
            << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        const std::u16string book = home.File(u"Documents/Tallvane/") + kDefaultBookName;
        EXPECT_FALSE(QFile::exists(Q(SafetyCopyPath(book)))) << "closed as at a normal end";
    }
}

// Whether the program shows a window on the X display.
bool WindowShownOn(const QString& display, qint64 pid) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess search;
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    // Found only when xdotool ends normally with 0 and prints at least one window id.
    return search.waitForFinished(static_cast<int>(kChildStartLimitMs)) &&
           search.exitStatus() == QProcess::NormalExit && search.exitCode() == 0 &&
           !search.readAllStandardOutput().trimmed().isEmpty();
}

// A private X server on a display number it chooses itself; Start is false
// where Xvfb is not installed. Like a bare X server it resets when its last
// client leaves, which the program's start has to live through.
class PrivateDisplay {
public:
    // The server is a QProcess, so the display can be neither copied nor assigned.
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { End(); }

    bool Start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        // The server tells its display number on standard output once it listens.
        server_.start(xvfb,
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        // The number is awaited for at most the child start limit; a server that never tells one
        // gives an empty name and Start returns false.
        while (!server_.canReadLine() && waited.elapsed() < kChildStartLimitMs)
            server_.waitForReadyRead(100);
        const QByteArray number = server_.readLine().trimmed();
        // Worked: a number 99 on the server's output gives the display name :99.
        name_ = number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
        return !name_.isEmpty();
    }
    const QString& Name() const { return name_; }
    // The server goes at once, as when a session ends under the program.
    void End() {
        if (server_.state() == QProcess::NotRunning)
            return;
        // kill ends the server at once, with no shutdown of its own.
        server_.kill();
        server_.waitForFinished();
    }

private:
    QProcess server_;
    QString name_;
};

// The display goes away under the program, while it runs or once a
// terminating signal has come (the end of a desktop session, where the X
// server may go first): Qt's xcb platform then ends the process through
// exit() from its event handling, and the book is still closed as at a
// normal end, its safety copy removed and its dated backup made.
TEST(Shutdown, ALostDisplayStillClosesTheBookWithItsBackup) {
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "after a terminating signal" : "while the program runs");
        PrivateDisplay display;
        // GTEST_SKIP returns from the whole test, so a missing tool skips both rounds.
        if (!display.Start())
            GTEST_SKIP() << "Xvfb is not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        test::TempDir home;
        QProcessEnvironment onDisplay;
        onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        onDisplay.insert(QStringLiteral("DISPLAY"), display.Name());
        QProcess program;
        StartProgram(program, home, onDisplay);
        const std::u16string folder = home.File(u"Documents/Tallvane/");
        const std::u16string book = folder + kDefaultBookName;
        // The book is open once the safety copy exists; the window is then awaited through
        // xdotool.
        ASSERT_NO_FATAL_FAILURE(WaitUntilTheBookIsOpen(program, book));
        const auto pid = static_cast<pid_t>(program.processId());
        // The start-up over and the window up.
        ASSERT_TRUE(
            WaitForTheChild([&display, pid] { return WindowShownOn(display.Name(), pid); }));
        if (terminated) {
            // The signal waits while the program is held; the display goes
            // before the program takes it.
            ::kill(pid, SIGSTOP);
            ::kill(pid, SIGTERM);
            display.End();
            ::kill(pid, SIGCONT);
        } else {
            display.End();
        }
        ASSERT_TRUE(program.waitForFinished(30000));
        const std::string said = program.readAllStandardError().toStdString();
        // Only a normal exit is required; the exit code is not checked.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_FALSE(QFile::exists(Q(SafetyCopyPath(book)))) << said;
        EXPECT_TRUE(IsBackupOf(TodaysBackup(book), book)) << said;
    }
}

} // namespace
} // namespace zl
