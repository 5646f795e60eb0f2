// Headless tests: a core application, its own settings file and HOME, and
// every question or line input not scripted by the test fails it.
#include "lib/LineInput.h"
#include "platform/MessageHook.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Each run gets a fresh HOME folder, removed when `home` goes out of scope as `main` returns.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zemlark-home-XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toLocal8Bit());
    // The variables are set before the application is built, so the paths Qt derives from them
    // point into the temporary home.
    QCoreApplication app(argc, argv);
    // Settings go to a file inside that home.
    zl::platform::SettingsStore::UseFileForTesting(
        (home.path() + QStringLiteral("/settings.ini")).toStdU16String());
    // A message that no scripted responder takes fails the running test and is answered Closed.
    zl::platform::SetMessagePresenter([](const zl::platform::MessageRequest& r) {
        ADD_FAILURE() << "unscripted message: " << zl::platform::DiagnosticText(r.text);
        return zl::platform::MessageAnswer::Closed;
    });
    // An unscripted line input fails the test and answers false, with the question's own text and
    // group index.
    zl::SetLineInputPresenter([](const zl::LineInputQuestion& q) {
        ADD_FAILURE() << "unscripted line input: " << zl::platform::DiagnosticText(q.prompt);
        return zl::LineInputAnswer{false, q.text, q.groupIndex};
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
