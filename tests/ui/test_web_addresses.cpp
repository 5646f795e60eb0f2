// Every web address the program opens goes through the desktop's watched
// opener, and the user hears of one that no program took: the help, the
// home page, a bank's page and the maker's notice, each clicked with a
// stand-in opener first on the PATH that takes the address and finds no
// program for it.
#include "platform/Settings.h"
#include "store/book/Institutions.h"
#include "store/book/dzCargo.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/InstitutionSettingsDialog.h"
#include "ui/main/DialogCommands.h"
#include "ui/main/NoticeCheck.h"
#include "ui/main/RegistrySettings.h"
#include "ui/widgets/FormHelpers.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zl {
namespace {

using platform::MessageAnswer;

// Checks that each kind of web link goes to the desktop opener and that the user is told when no
// program took the address. SetUp writes a shell script named xdg-open into the temp folder and
// puts that folder first on PATH. The script writes its first argument into given.txt and exits
// with 3. SetUp also sets WebHost to example.jp, so help and home-page addresses are built on that
// host, and it creates a book with the default institutions for the bank form. The test clicks
// each link, waits for the expected message, then reads given.txt to check the exact address the
// opener received. TearDown closes the book, removes the setting and restores PATH.
class WebAddressTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    // The PATH from before the test, kept so SetUp can put the temp folder in front of it and
    // TearDown can put it back.
    QByteArray path = qgetenv("PATH");
    QString given = QString::fromStdU16String(dir.File(u"given.txt"));
    dzCARGO book;

    // xdg-open's answer when no program is set up for an address: exit 3.
    void SetUp() override {
        const QString opener = QString::fromStdU16String(dir.File(u"xdg-open"));
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit 3\n").arg(given).toUtf8());
        script.close();
        // Without the owner execute bit, the PATH lookup would not run the script and the real
        // opener could be used instead.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        // The temp folder goes first, so its xdg-open hides any installed one.
        qputenv("PATH", QString::fromStdU16String(dir.Path()).toUtf8() + ":" + path);
        platform::SettingsStore::WriteString(u"WebHost", u"example.jp");
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_TRUE(book.CreateBook(MString(dir.File(u"book.dvb"))));
        // The bank case opens the institution form, which needs these rows; the call is expected
        // to report 10 added.
        ASSERT_EQ(AddDefaultInstitutions(book), 10);
    }
    void TearDown() override {
        book.Close();
        platform::SettingsStore::Remove(u"WebHost");
        qputenv("PATH", path);
    }

    // Returns an empty array when the opener never ran or never wrote the file, so a missing
    // address fails the comparison instead of erroring.
    QByteArray AddressGiven() const {
        QFile written(given);
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }
};

TEST_F(WebAddressTest, EveryLinkKindTellsWhenNoProgramTookItsAddress) {
    UserSettings settings;
    // The callback ignores both strings; the case only needs a NoticeCheck to call NoticeClick on.
    NoticeCheck notices(settings, [](const std::u16string&, const std::u16string&) {});
    struct Case {
        const char* link;
        std::function<void()> click;
        const char* address;
    };
    const Case cases[] = {
        {"the help", [] { ActionHelpExecute(); }, "https://example.jp/tallvane/help/index.shtml"},
        {"a help page", [] { OpenHelpPage(u"selgoods"); },
         "https://example.jp/tallvane/help/selgoods.shtml"},
        {"the home page", [] { ActionGoWebSiteExecute(); }, "https://example.jp/tallvane/"},
        {"a bank's page",
         [this] {
             TEditWebBankForm form(book, nullptr);
             form.show();
             auto* address = test::Control<QLineEdit>(form, "EditUrl1");
             address->setFocus();
             address->selectAll();
             QTest::keyClick(address, Qt::Key_Delete);
             QTest::keyClicks(address, QStringLiteral("www.example-bank.jp/login"));
             QTest::mouseClick(test::Control<QPushButton>(form, "BtnTest"), Qt::LeftButton);
         },
         "https://www.example-bank.jp/login"},
        {"the maker's notice", [&notices] { notices.NoticeClick(u"https://example.jp/news/1"); },
         "https://example.jp/news/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        QFile::remove(given);
        // The expected message is a fixed line, a blank line, then the exact address that failed.
        responder.Expect(MessageAnswer::Ok, u"ページを開けませんでした。\n\n" +
                                                QString::fromUtf8(c.address).toStdU16String());
        c.click();
        // Turns the event loop for up to 10000 ms until the expected message has been answered,
        // then checks what the script recorded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return responder.Pending() == 0; }, 10000))
            << "the user was told the address went nowhere";
        EXPECT_EQ(AddressGiven().toStdString(), c.address) << "the desktop's opener had it";
    }
}

} // namespace
} // namespace zl
