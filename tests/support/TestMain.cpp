// The main of every test program: its own HOME and settings file, and every
// question or line input not scripted by the test fails it. Headless tests
// run in a core application, painting tests (ZL_GUI_TESTS) in an offscreen
// GUI application, widget tests (ZL_WIDGET_TESTS) in an offscreen widget
// application. ZL_TEST_PLATFORM names another platform for the tests that
// need a real display (xcb: the X selection a middle click pastes).
#include "lib/LineInput.h"
#include "platform/MessageHook.h"
#include "platform/Settings.h"

#ifdef ZL_WIDGET_TESTS
#include <QApplication>
using TestApplication = QApplication;
#elif defined(ZL_GUI_TESTS)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
#if defined(ZL_WIDGET_TESTS) || defined(ZL_GUI_TESTS)
    const QByteArray platform = qgetenv("ZL_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
#endif
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zemlark-home-XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toLocal8Bit());
    TestApplication app(argc, argv);
    zl::platform::SettingsStore::UseFileForTesting(
        (home.path() + QStringLiteral("/settings.ini")).toStdU16String());
    zl::platform::SetMessagePresenter([](const zl::platform::MessageRequest& r) {
        ADD_FAILURE() << "unscripted message: " << zl::platform::DiagnosticText(r.text);
        return zl::platform::MessageAnswer::Closed;
    });
    zl::SetLineInputPresenter([](const zl::LineInputQuestion& q) {
        ADD_FAILURE() << "unscripted line input: " << zl::platform::DiagnosticText(q.prompt);
        return zl::LineInputAnswer{false, q.text, q.groupIndex};
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
