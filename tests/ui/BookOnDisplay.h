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
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace zl::test {

inline void Xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// A click of the user's mouse at the screen point.
inline void ClickAt(QPoint at) {
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The window shown and active over a new book on the master item-name file,
// the clock at 2024/05/01.
class BookOnDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "a user's keys and clicks through an X server (run it on xcb)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(
            QFile::copy(QString::fromStdU16String(platform::ResourceFolder() + kMasterItemFileName),
                        QString::fromStdU16String(dir.File(kItemFileName))));
        const std::u16string path = MakeClosedBook(dir, u"家計簿.dvb");
        form = std::make_unique<TWTallvaneForm>();
        ASSERT_GT(OpenBookFile(form.get(), path), 0);
        BeforeShown(*CurrentBook());
        ASSERT_TRUE(ShowActive(*form));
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
