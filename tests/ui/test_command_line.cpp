// The program's command line as a user meets it: the built program run as a
// child, with the arguments and the environment of each case, on a new home.
#include "tests/support/TestSupport.h"
#include "tests/ui/ProgramHome.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/AboutBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace zl {
namespace {

QString Q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

enum class Display {
    None,
    Offscreen,
    XcbWithoutDisplay,
    StaleX,                   // DISPLAY names an X display no server answers on
    WaylandWithoutCompositor, // WAYLAND_DISPLAY names a socket nothing listens on
    WaylandPlatform,          // QT_QPA_PLATFORM=wayland, nothing listening
    X,                        // the test's own X display
    XWithStaleWayland,        // the test's X display, WAYLAND_DISPLAY stale too
};

// A display number no X server of this machine listens on.
QString StaleXDisplay() {
    int number = 199;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    return QStringLiteral(":%1").arg(number);
}

const QString kStaleWayland = QStringLiteral("zemlark-test-no-compositor");

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program with `arguments` in a new home (its working folder too), on
// the display of `display`; a start that opens its window ends after it.
Outcome RunProgram(const test::TempDir& home, const QStringList& arguments, Display display) {
    QProcessEnvironment env = test::EnvironmentInHome(home);
    env.insert(QStringLiteral("ZEMLARK_QUIT_AFTER_START"), QStringLiteral("1"));
    const QString ownX = env.value(QStringLiteral("DISPLAY"));
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    switch (display) {
    case Display::None:
        break;
    case Display::Offscreen:
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        break;
    case Display::XcbWithoutDisplay:
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        break;
    case Display::StaleX:
        env.insert(QStringLiteral("DISPLAY"), StaleXDisplay());
        break;
    case Display::WaylandWithoutCompositor:
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), kStaleWayland);
        break;
    case Display::WaylandPlatform:
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), kStaleWayland);
        break;
    case Display::XWithStaleWayland:
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), kStaleWayland);
        [[fallthrough]];
    case Display::X:
        env.insert(QStringLiteral("DISPLAY"), ownX);
        break;
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(Q(home.Path()));
    program.start(QStringLiteral(ZL_PROGRAM_BINARY), arguments);
    Outcome run;
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

bool IsOneLine(const QString& text) {
    return text.endsWith(u'\n') && text.count(u'\n') == 1;
}

struct Case {
    const char* name;
    QStringList arguments;
    Display display;
    int exitCode;
    QStringList outHas; // texts standard output holds; empty: nothing is written there
    QString errHas;     // the text of the one line on standard error; empty: none
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, AnswersAndEndsWithItsCode) {
    const Case& c = GetParam();
    test::TempDir home;
    const Outcome run = RunProgram(home, c.arguments, c.display);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    for (const QString& text : c.outHas)
        EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " in\n"
                                            << run.out.toStdString();
    if (c.outHas.isEmpty()) {
        EXPECT_EQ(run.out.toStdString(), "");
    }
    if (c.errHas.isEmpty()) {
        EXPECT_EQ(run.err.toStdString(), "");
    } else {
        EXPECT_TRUE(IsOneLine(run.err)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.errHas)) << run.err.toStdString();
    }
    // A question about the program or a refused one opens no book.
    if (c.exitCode != 0 || !c.outHas.isEmpty()) {
        EXPECT_FALSE(QDir(Q(home.File(u"Documents/Tallvane"))).exists());
    }
}

const QStringList kUsage = {QStringLiteral("Usage: zemlark [OPTION]... [BOOK.dvb]"),
                            QStringLiteral("--version"),
                            QStringLiteral("--help"),
                            QStringLiteral("~/.config/Tallvane/Settings.conf"),
                            QStringLiteral("tvBackup/"),
                            QStringLiteral("zemlark-instance")};
const QString kVersion = QStringLiteral("zemlark ") + ProductVersion() + u'\n';
const QString kNoDisplay = QStringLiteral("zemlark: no display to open the window on");

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        Case{"HelpWithoutDisplay", {"--help"}, Display::None, 0, kUsage, {}},
        Case{"HelpOffscreen", {"--help"}, Display::Offscreen, 0, kUsage, {}},
        Case{"ShortHelp", {"-h"}, Display::None, 0, kUsage, {}},
        Case{"HelpAfterABookName", {"book.dvb", "--help"}, Display::None, 0, kUsage, {}},
        Case{"VersionWithoutDisplay", {"--version"}, Display::None, 0, {kVersion}, {}},
        Case{"VersionOffscreen", {"--version"}, Display::Offscreen, 0, {kVersion}, {}},
        Case{"UnknownOption",
             {"--bogus"},
             Display::Offscreen,
             2,
             {},
             QStringLiteral("zemlark: unknown option '--bogus'")},
        Case{"UnknownShortOptionWithoutDisplay",
             {"-x"},
             Display::None,
             2,
             {},
             QStringLiteral("unknown option '-x'")},
        Case{"QtOptionWithoutItsValue",
             {"-platform"},
             Display::None,
             2,
             {},
             QStringLiteral("option '-platform' needs a value")},
        Case{"NoDisplay", {}, Display::None, 1, {}, kNoDisplay},
        Case{"NoDisplayWithABook", {"book.dvb"}, Display::None, 1, {}, kNoDisplay},
        Case{"XcbWithoutDisplay", {}, Display::XcbWithoutDisplay, 1, {}, kNoDisplay},
        Case{"StaleXDisplay", {}, Display::StaleX, 1, {}, QStringLiteral("does not answer")},
        Case{"StaleXDisplayOption",
             {"-display", ":65000"},
             Display::None,
             1,
             {},
             QStringLiteral("the X display :65000 does not answer")},
        Case{"WaylandWithoutCompositorOrX",
             {},
             Display::WaylandWithoutCompositor,
             1,
             {},
             kNoDisplay},
        Case{"WaylandPlatformWithoutCompositor", {}, Display::WaylandPlatform, 1, {}, kNoDisplay},
        Case{"PlatformOptionNeedsNoDisplay", {"-platform", "offscreen"}, Display::None, 0, {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The window opens on an X display that answers, also with a stale Wayland
// display beside it; run on an X display (skipped without one).
class CommandLineOnXTest : public ::testing::TestWithParam<Display> {};

TEST_P(CommandLineOnXTest, TheWindowOpens) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    test::TempDir home;
    const Outcome run = RunProgram(home, {}, GetParam());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("no display"))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Displays, CommandLineOnXTest,
                         ::testing::Values(Display::X, Display::XWithStaleWayland));

// A book whose name starts with "-" is opened when given after "--": the
// given book is opened (and backed up as it closes), no default book made.
TEST(CommandLine, ABookNameAfterTwoDashesIsOpened) {
    test::TempDir home;
    const std::u16string book = home.File(u"-家計簿.dvb");
    ASSERT_EQ(BookMaker::MakeBookFile(book, 3), "");
    const Outcome run =
        RunProgram(home, {QStringLiteral("--"), QStringLiteral("-家計簿.dvb")}, Display::Offscreen);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(Q(home.File(u"Documents/Tallvane/ユーザーの通帳.dvb"))))
        << "the start opened the book it was given";
    EXPECT_FALSE(QDir(Q(home.File(u"tvBackup"))).isEmpty()) << "the given book was opened";
}

} // namespace
} // namespace zl
