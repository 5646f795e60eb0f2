/*
 * Drives the main form's notice check end to end against a local HTTPS server started for each
 * test, checking what the notice label shows, what is kept in the notice file and in the "update"
 * setting, and what the command's message box says. SetUp needs the openssl command to make a
 * self-signed certificate once per run. It points "WebHost" at the server, clears the notice file
 * and opens a fresh book, and TearDown removes those settings, the file and the book. Run waits
 * for checkFinished so every assertion follows the check's end, and a fixed clock supplies the
 * dates the check records.
 */
#include "ui/main/NoticeCheck.h"

#include "lib/FilePaths.h"
#include "lib/NoticeRecord.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/main/MainWindow.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace zl {
namespace {

using platform::MessageAnswer;
using Store = platform::SettingsStore;

// Uses the view's explicit length, so the text need not end in a null; the tests use it for the
// Japanese literals and for paths joined as std::u16string.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A self-signed certificate for 127.0.0.1, made once with the openssl command.
struct TestCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;
};

// Made at most once per process through a function-local static. A missing openssl, a run that
// fails or takes over 60 seconds, or an output file that cannot be read all leave it empty, and
// SetUp then skips every test. The temporary folder is static too, so the files outlive the
// lambda.
const std::optional<TestCertificate>& Certificate() {
    static const std::optional<TestCertificate> made = []() -> std::optional<TestCertificate> {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            return std::nullopt;
        static QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return std::nullopt;
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        return TestCertificate{certFile.readAll(), keyFile.readAll()};
    }();
    return made;
}

// An HTTPS server on 127.0.0.1 that answers every request with the bytes
// the test gives (none: it never answers).
class NoticeServer {
public:
    // Serves with the given certificate and key and does not ask clients for certificates.
    // Listening on port 0 lets the system pick a free port, which Host reports. A failed listen
    // shows only through Listening, which SetUp asserts.
    explicit NoticeServer(const TestCertificate& certificate) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certificate.certificatePem, QSsl::Pem));
        tls.setPrivateKey(QSslKey(certificate.keyPem, QSsl::Rsa, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(tls);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool Listening() const { return listening_; }
    std::u16string Host() const {
        return u"127.0.0.1:" + QString::number(server_.serverPort()).toStdU16String();
    }
    int Requests() const { return requests_; }
    QByteArray LastPath() const { return lastPath_; }

    void Answer(QByteArray response) { response_ = std::move(response); }
    // Wraps the body in a minimal HTTP/1.1 response whose reason phrase is always "X". For
    // example, status 200 with a 5-byte body gets "Content-Length: 5". "Connection: close" matches
    // the socket being closed right after the write.
    void AnswerBody(int status, const QByteArray& body) {
        Answer("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

private:
    // Each connection collects its bytes in a buffer shared only with its own lambda until the
    // blank line ending the headers arrives. Only then is the request counted and its path, the
    // second space-separated word of the request line, kept. With no response set the socket is
    // left open unanswered, which is how the NoAnswer case runs into the fetch limit.
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n"))
                    return;
                ++requests_;
                lastPath_ = request->split(' ').value(1);
                if (response_.isEmpty())
                    return;
                socket->write(response_);
                socket->disconnectFromHost();
            });
            // A socket deletes itself once it is disconnected, so the server keeps no list of
            // sockets.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QSslServer server_;
    bool listening_ = false;
    int requests_ = 0;
    QByteArray lastPath_;
    QByteArray response_;
};

// Catches the addresses the desktop is asked to open (none is opened).
class UrlCatcher {
public:
    // The hook records each target and reports success, so a click can be checked without
    // launching anything. The destructor clears the hook, and copying is deleted so no copy clears
    // it a second time.
    UrlCatcher() {
        platform::SetShellHook([this](const platform::ShellRequest& request) {
            opened << QString::fromStdU16String(request.target);
            return true;
        });
    }
    ~UrlCatcher() { platform::SetShellHook({}); }
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;
    QStringList opened;
};

// A server that answers is given far longer than any load makes it take;
// only the one that never answers waits for the short limit.
constexpr int kAnsweringServerMs = 120000;
constexpr int kNeverAnsweringServerMs = 1000;

// Serialises the record with WriteNoticeRecord and copies its bytes into a response body. By
// default the number is 0, and the text and link are the ones the first test checks on the label.
QByteArray Notice(int number, std::u16string text = u"新しい版が出ました",
                  std::u16string link = u"https://127.0.0.1/news") {
    const auto bytes = WriteNoticeRecord({number, std::move(text), std::move(link)});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

class NoticeCheckTest : public ::testing::Test {
protected:
    // Removing "update", resetting the process settings and deleting the notice file make every
    // test start with no recorded download and no kept notice. The server's host is written only
    // after the server is listening. The form gets its fetch options and a new book before it is
    // shown.
    void SetUp() override {
        if (!Certificate())
            GTEST_SKIP() << "the openssl command is not installed";
        Store::Remove(u"update");
        Process().settings = DefaultUserSettings();
        server.emplace(*Certificate());
        ASSERT_TRUE(server->Listening());
        Store::WriteString(u"WebHost", server->Host());
        const std::optional<std::u16string> folder = AppDataFolder(u"Tallvane", true);
        ASSERT_TRUE(folder);
        noticeFile = Q(*folder + kNoticeFileName);
        QFile::remove(noticeFile);
        LimitFetchTo(kAnsweringServerMs);
        dzCARGO* book = MakeCurrentBook();
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"家計簿.dvb"))));
        form.ApplyOpenedBook();
        form.show();
    }

    void TearDown() override {
        Store::Remove(u"update");
        Store::Remove(u"WebHost");
        Store::Remove(u"StartingFile");
        // SetUp may skip before noticeFile is computed; TearDown still runs, and the empty path
        // keeps it from removing anything.
        if (!noticeFile.isEmpty())
            QFile::remove(noticeFile);
        if (dzCARGO* book = CurrentBook()) {
            book->Close();
            DeleteCurrentBook();
        }
    }

    // The test's server certificate trusted; an answer may take `limitMs`.
    void LimitFetchTo(int limitMs, bool trustServer = true) {
        platform::HttpsGetOptions options;
        options.timeoutMilliseconds = limitMs;
        if (trustServer)
            options.extraCertificatesPem = {Certificate()->certificatePem.toStdString()};
        form.Notices().SetFetchOptions(options);
    }

    // Runs a check and waits for its end, which the fetch's limit bounds;
    // whether a notice was shown.
    bool Run(const std::function<void()>& check) {
        // The spy exists before the check starts, so a check that finishes inside the call is
        // still caught. It waits only when nothing has arrived yet, up to twice the answering
        // limit, so a stuck check fails the expectation instead of hanging. The signal's first
        // argument tells whether a notice was shown, and no signal counts as false.
        QSignalSpy finished(&form.Notices(), &NoticeCheck::checkFinished);
        check();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(2 * kAnsweringServerMs));
        }
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    bool Startup() {
        return Run([this] { form.Notices().CheckAtStartup(); });
    }
    bool Forced(std::u16string message) {
        // Registers the expected message, answered with Ok, before the command's action is
        // triggered.
        responder.Expect(MessageAnswer::Ok, std::move(message));
        return Run([this] { test::Action(form, "ActionCheckUpdate")->trigger(); });
    }

    QLabel* Line() const { return test::Control<QLabel>(form, "LblMes0"); }
    bool UpdateStored() const { return Store::ReadString(u"update").has_value(); }

    test::TempDir dir;
    test::Responder responder;
    // All dates the check records come from this fixed clock; tests move it with Set.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::optional<NoticeServer> server;
    QString noticeFile;
    TWTallvaneForm form;
};

TEST_F(NoticeCheckTest, AGenuineNoticeIsShownUntilItsClickOpensTheLink) {
    server->AnswerBody(200, Notice(0, u"新しい版が出ました", u"https://127.0.0.1/news"));
    // The settings of an earlier run are there; "update" never was.
    Store::WriteInt(u"StartingFile", 0);
    EXPECT_FALSE(Line()->isVisible());
    EXPECT_TRUE(Startup());
    // The check asks the configured host for this fixed path.
    EXPECT_EQ(server->LastPath(), "/tallvane/Vellumit.dat");
    EXPECT_TRUE(Line()->isVisible());
    EXPECT_EQ(Line()->text(), Q(u"新しい版が出ました"));
    EXPECT_EQ(Line()->toolTip(), QStringLiteral("https://127.0.0.1/news"));
    // A shown notice is kept on disk, and the download date is recorded both in the process
    // settings and in the store.
    EXPECT_TRUE(QFile::exists(noticeFile));
    EXPECT_TRUE(DateEqual(Process().settings.UpdateStamp, PackDate(2024, 5, 1)));
    EXPECT_TRUE(UpdateStored());
    QTest::qWait(50);
    ASSERT_TRUE(form.grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/notice_check.png")));

    // The kept notice is shown again at the next start, without a download.
    EXPECT_TRUE(Startup());
    // Still one request: the second start shows the notice kept in the file.
    EXPECT_EQ(server->Requests(), 1);

    UrlCatcher urls;
    // The clock moves two days ahead before the click, and the stored "update" value follows it.
    // The click also removes the kept notice.
    clock.Set(platform::MakeLocalTime(2024, 5, 3));
    QTest::mouseClick(Line(), Qt::LeftButton);
    EXPECT_EQ(urls.opened, QStringList{QStringLiteral("https://127.0.0.1/news")});
    EXPECT_FALSE(QFile::exists(noticeFile));
    EXPECT_TRUE(
        DateEqual(static_cast<PackedDate>(*Store::ReadInt(u"update")), PackDate(2024, 5, 3)));
}

TEST_F(NoticeCheckTest, AClickOpensOnlyWebAddresses) {
    // A notice whose link is a file: address is still shown. Clicking it opens nothing but removes
    // the kept notice all the same.
    server->AnswerBody(200, Notice(0, u"お知らせ", u"file:///etc/passwd"));
    EXPECT_TRUE(Startup());
    UrlCatcher urls;
    QTest::mouseClick(Line(), Qt::LeftButton);
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(noticeFile));
}

struct NumberCase {
    const char* name;
    int number;
    bool shown;
};

class NoticeNumberTest : public NoticeCheckTest,
                         public ::testing::WithParamInterface<NumberCase> {};

// Through the command, 100 gives the no-notice message, a hidden label and no file, while 0, 300
// and 401 show and keep the notice. "update" is stored in every case.
TEST_P(NoticeNumberTest, TheCommandTellsWhetherANoticeCame) {
    const NumberCase c = GetParam();
    server->AnswerBody(200, Notice(c.number));
    EXPECT_EQ(Forced(c.shown ? kNoticeShownMessage : kNoNoticeMessage), c.shown);
    EXPECT_EQ(Line()->isVisible(), c.shown);
    EXPECT_EQ(QFile::exists(noticeFile), c.shown);
    // A successful download is recorded whatever its number.
    EXPECT_TRUE(UpdateStored());
}

INSTANTIATE_TEST_SUITE_P(Numbers, NoticeNumberTest,
                         ::testing::Values(NumberCase{"Zero", 0, true},
                                           NumberCase{"Hundred", 100, false},
                                           NumberCase{"ThreeHundred", 300, true},
                                           NumberCase{"FourHundredOne", 401, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once 401 has been shown, downloading it again shows nothing and leaves no file; a new number,
// 402, is shown again.
TEST_F(NoticeCheckTest, ANumberAbove400IsShownOncePerNumber) {
    server->AnswerBody(200, Notice(401));
    EXPECT_TRUE(Forced(kNoticeShownMessage));
    EXPECT_FALSE(Forced(kNoNoticeMessage));
    EXPECT_FALSE(QFile::exists(noticeFile));
    server->AnswerBody(200, Notice(402));
    EXPECT_TRUE(Forced(kNoticeShownMessage));
}

struct FailureCase {
    const char* name;
    std::function<void(NoticeServer&)> answer;
    std::u16string message;
    // Most cases keep the long limit, so a server that answers is never cut short; only NoAnswer
    // uses the short one.
    int limitMs = kAnsweringServerMs;
};

class NoticeFailureTest : public NoticeCheckTest,
                          public ::testing::WithParamInterface<FailureCase> {};

// Each failure is met twice: at start-up with no message box at all, then through the command with
// its message. Both reach the server, hence two requests, and neither leaves a file, a stored date
// or a visible label.
TEST_P(NoticeFailureTest, SavesNothingAndTellsOnlyTheCommand) {
    const FailureCase& c = GetParam();
    c.answer(*server);
    LimitFetchTo(c.limitMs);
    EXPECT_FALSE(Startup());
    EXPECT_TRUE(responder.Asked().empty());
    EXPECT_FALSE(Forced(c.message));
    EXPECT_EQ(server->Requests(), 2);
    EXPECT_FALSE(QFile::exists(noticeFile));
    EXPECT_FALSE(UpdateStored());
    EXPECT_FALSE(Line()->isVisible());
}

QByteArray OtherDateNotice() {
    QByteArray bytes = Notice(0);
    // A record enciphered for another date fails its date check; so does any
    // change to its first block.
    bytes[0] = static_cast<char>(bytes[0] ^ 0x55);
    return bytes;
}

// The cases answer with a damaged first byte, a body cut to its first 143 bytes, a 500 status, no
// answer at all, a body padded with spaces to 70000 bytes, and a redirect. Each message is what
// the command's box is expected to contain.
INSTANTIATE_TEST_SUITE_P(
    Failures, NoticeFailureTest,
    ::testing::Values(
        FailureCase{"WrongDateWord", [](NoticeServer& s) { s.AnswerBody(200, OtherDateNotice()); },
                    u"正しくありません"},
        FailureCase{"ShortBody", [](NoticeServer& s) { s.AnswerBody(200, Notice(0).left(143)); },
                    u"正しくありません"},
        FailureCase{"ServerError", [](NoticeServer& s) { s.AnswerBody(500, Notice(0)); },
                    u"HTTP 500"},
        FailureCase{"NoAnswer", [](NoticeServer& s) { s.Answer({}); }, u"応答がありません",
                    kNeverAnsweringServerMs},
        FailureCase{"OversizedBody",
                    [](NoticeServer& s) { s.AnswerBody(200, Notice(0).leftJustified(70000)); },
                    u"大きすぎます"},
        FailureCase{"PlainHttpRedirect",
                    [](NoticeServer& s) {
                        // The redirect target uses plain http on another port; the test expects
                        // the command to end with its https message.
                        s.Answer("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/n\r\n"
                                 "Content-Length: 0\r\nConnection: close\r\n\r\n");
                    },
                    u"https ではない"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the extra certificate the self-signed server is not trusted, so the command reports the
// connection message and nothing is kept.
TEST_F(NoticeCheckTest, AServerWithAnUntrustedCertificateIsRefused) {
    server->AnswerBody(200, Notice(0));
    LimitFetchTo(kAnsweringServerMs, false);
    EXPECT_FALSE(Forced(u"Are you connected to the internet ??"));
    EXPECT_FALSE(QFile::exists(noticeFile));
    EXPECT_FALSE(UpdateStored());
}

// A failing command after a shown notice leaves the notice's file, so the next start shows it
// again.
TEST_F(NoticeCheckTest, AFailedCommandKeepsTheNoticeNotYetClicked) {
    server->AnswerBody(200, Notice(0));
    EXPECT_TRUE(Startup());
    server->AnswerBody(500, {});
    EXPECT_FALSE(Forced(u"HTTP 500"));
    EXPECT_TRUE(QFile::exists(noticeFile));
    EXPECT_TRUE(Startup());
}

// The stored stamp is six days before the clock, and the start-up makes no request. Moved one day
// on, seven days after the stamp, it downloads once and stores the new date. LoadRegistrySettings
// brings the written stamp into the process settings. Number 150 shows nothing in either run.
TEST_F(NoticeCheckTest, StartupDownloadsOnceAWeek) {
    server->AnswerBody(200, Notice(150));
    Store::WriteInt(u"update", PackDate(2024, 4, 25));
    ASSERT_TRUE(LoadRegistrySettings(Process().settings));
    EXPECT_FALSE(Startup());
    EXPECT_EQ(server->Requests(), 0);
    clock.Set(platform::MakeLocalTime(2024, 5, 2));
    EXPECT_FALSE(Startup());
    EXPECT_EQ(server->Requests(), 1);
    EXPECT_TRUE(
        DateEqual(static_cast<PackedDate>(*Store::ReadInt(u"update")), PackDate(2024, 5, 2)));
}

// Without "WebHost" the command's message gives the settings file's path and not the key. With the
// host back but the data folder removed, start-up neither requests nor recreates the folder, while
// the command creates it and downloads.
TEST_F(NoticeCheckTest, NoRequestWithoutAHostOrBeforeTheFolderExists) {
    server->AnswerBody(200, Notice(0));
    Store::Remove(u"WebHost");
    EXPECT_FALSE(Forced(u"お知らせの取得先（Webサイト）が設定されていないため"));
    // It says where the setting is written, never by the key's name.
    const std::u16string told = responder.Asked().back().text;
    EXPECT_NE(told.find(Store::FilePath()), std::u16string::npos) << test::Utf8(told);
    EXPECT_EQ(told.find(u"WebHost"), std::u16string::npos);
    Store::WriteString(u"WebHost", server->Host());
    const QString folder = QFileInfo(noticeFile).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(Startup());
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(server->Requests(), 0);
    // The command makes the folder.
    EXPECT_TRUE(Forced(kNoticeShownMessage));
    EXPECT_EQ(server->Requests(), 1);
}

} // namespace
} // namespace zl
