#pragma once

// The main window over a new book on an X display, worked by a user's
// clicks and keys through the X server (xdotool); skipped elsewhere.
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "store/book/dzCargo.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/ShownWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zl::test {

inline void Xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// A click of the user's mouse at the screen point.
inline void ClickAt(QPoint at) {
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A click of the user's mouse on the middle of the control.
inline void ClickOn(const QWidget& control) {
    ClickAt(control.mapToGlobal(control.rect().center()));
}

// Why a user's keys and clicks cannot reach the program here, or nothing
// when they can: an X display and xdotool.
inline std::optional<std::string> WhyNoUserDisplay() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return "a user's keys and clicks through an X server (run it on xcb)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return "xdotool is not installed";
    return std::nullopt;
}

// The window's size as the X server has it, or nothing when xdotool cannot
// tell.
inline std::optional<QSize> WindowSizeOnServer(const QWidget& window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowgeometry"), QString::number(window.winId())});
    if (!xdotool.waitForFinished(2000))
        return std::nullopt;
    static const QRegularExpression numbers(QStringLiteral(R"(Geometry:\s*(\d+)x(\d+))"));
    const QRegularExpressionMatch found = numbers.match(QString::fromUtf8(xdotool.readAll()));
    if (!found.hasMatch())
        return std::nullopt;
    return QSize(found.captured(1).toInt(), found.captured(2).toInt());
}

// Waits until the window's size as the program lays it out is the one
// the X server has: a late answer to the window's first showing can put
// back an older size for a moment, and until the two agree a point taken
// from the program's layout can fall on another control. The limit is far
// beyond what any load makes the X server and the window manager take.
inline bool WaitUntilPlaced(const QWidget& window) {
    return QTest::qWaitFor([&] { return WindowSizeOnServer(window) == window.size(); }, 60000);
}

// The window shown and active over a new book on the master item-name file,
// the clock at 2024/05/01.
class BookOnDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::optional<std::string> why = WhyNoUserDisplay())
            GTEST_SKIP() << *why;
        ASSERT_TRUE(
            QFile::copy(QString::fromStdU16String(platform::ResourceFolder() + kMasterItemFileName),
                        QString::fromStdU16String(dir.File(kItemFileName))));
        const std::u16string path = MakeClosedBook(dir, u"家計簿.dvb");
        form = std::make_unique<TWTallvaneForm>();
        ASSERT_GT(OpenBookFile(form.get(), path), 0);
        BeforeShown(*CurrentBook());
        ASSERT_TRUE(ShowActive(*form));
        ASSERT_TRUE(WaitUntilPlaced(*form)) << "the window manager did not place the window";
    }
    void TearDown() override {
        if (form) {
            CloseBookAtExit();
            form.reset();
        }
        QDir(QString::fromStdU16String(DataFolder(kDataFolderName))).removeRecursively();
    }
    // What the book holds before the window shows it.
    virtual void BeforeShown(dzCARGO&) {}

    TempDir dir;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::unique_ptr<TWTallvaneForm> form;
};

} // namespace zl::test
