// Opening an address through the desktop's opener, with a stand-in opener
// first on the PATH (no real program is started): its failure is told, its
// success is not, and it gets the address as it was given.
#include "platform/gui/Desktop.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace zl {
namespace {

class DesktopOpenerTest : public ::testing::TestWithParam<int> {
protected:
    test::TempDir dir;
    QByteArray path = qgetenv("PATH");
    QString given = QString::fromStdU16String(dir.File(u"given.txt"));

    // An opener that writes down its address and ends with `exitCode`.
    void SetUp() override {
        const QString opener = QString::fromStdU16String(dir.File(u"xdg-open"));
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(given)
                         .arg(GetParam())
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        qputenv("PATH", QString::fromStdU16String(dir.Path()).toUtf8() + ":" + path);
    }
    void TearDown() override { qputenv("PATH", path); }
};

TEST_P(DesktopOpenerTest, AFailingOpenerIsToldAndASucceedingOneIsNot) {
    int told = 0;
    platform::OpenUrlWatched(u"mailto:family@example.org?subject=%E8%B2%B7%E7%89%A9",
                             [&told] { ++told; });
    const bool fails = GetParam() != 0;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(given) && (!fails || told > 0); }, 10000));
    if (!fails)
        QTest::qWait(300); // time for a wrong failure notice to arrive
    EXPECT_EQ(told, fails ? 1 : 0);
    QFile written(given);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "mailto:family@example.org?subject=%E8%B2%B7%E7%89%A9");
}

// 0: a program took the address; 3: xdg-open found none; 4: the program failed.
INSTANTIATE_TEST_SUITE_P(ExitCodes, DesktopOpenerTest, ::testing::Values(0, 3, 4));

} // namespace
} // namespace zl
