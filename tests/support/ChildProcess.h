#pragma once

// A second process of the running test program: it runs one test of its
// own (a child test that skips itself unless its variable is set) and says
// "ready" once it holds what the parent test needs.
#include "store/file/Cargo.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zl::test {

inline ::testing::AssertionResult StartReadyChild(QProcess& child, const QString& testName,
                                                  const QString& variable, const QString& value) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(ZL_TEST_BINARY), {QStringLiteral("--gtest_filter=") + testName});
    if (!child.waitForStarted())
        return ::testing::AssertionFailure() << "the child did not start";
    QByteArray said;
    while (!said.contains("ready\n") && child.waitForReadyRead(10000))
        said += child.readAll();
    if (!said.contains("ready\n"))
        return ::testing::AssertionFailure() << said.toStdString();
    return ::testing::AssertionSuccess();
}

// The body of a child test that holds the book named by ZL_HOLD_BOOK open
// until it is killed (skipped when the variable is not set).
#define ZL_BOOK_HOLDER_CHILD_BODY()                                                                \
    do {                                                                                           \
        const char* path = std::getenv("ZL_HOLD_BOOK");                                            \
        if (path == nullptr)                                                                       \
            GTEST_SKIP() << "child process only";                                                  \
        CARGO cargo;                                                                               \
        ASSERT_EQ(cargo.Open(MString(::zl::test::U16(path))), 1);                                  \
        ASSERT_TRUE(cargo.SettleOpenCopy());                                                       \
        std::fputs("ready\n", stdout);                                                             \
        std::fflush(stdout);                                                                       \
        std::this_thread::sleep_for(std::chrono::seconds(30));                                     \
    } while (false)

// Starts the child test `testName` (written with ZL_BOOK_HOLDER_CHILD_BODY)
// holding `book` and waits until it holds it.
inline ::testing::AssertionResult StartBookHolder(QProcess& child, const QString& testName,
                                                  const std::u16string& book) {
    return StartReadyChild(child, testName, QStringLiteral("ZL_HOLD_BOOK"),
                           QString::fromStdU16String(book));
}

} // namespace zl::test
