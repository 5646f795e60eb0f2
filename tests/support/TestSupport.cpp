/*
 * Qt-backed test helpers: temporary folders, scripted responders whose faults become test
 * failures, whole-file reads and writes, and conversions between UTF-16 and UTF-8.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zl::test {
namespace {
QString Q(std::u16string_view s) {
    // The view is passed with its length, so it needs no terminating null.
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

TempDir::TempDir() {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zemlark-test-XXXXXX"));
    // Turning off auto-removal keeps the folder after the local `QTemporaryDir` is gone; the
    // destructor removes it instead.
    dir.setAutoRemove(false);
    // The trailing '/' lets `File` append a bare name.
    path_ = (dir.path() + u'/').toStdU16String();
}

TempDir::~TempDir() {
    QDir(Q(path_)).removeRecursively();
}

Responder::Responder()
    : platform::ScriptedResponder([](const std::string& what) { ADD_FAILURE() << what; }) {}

LineInputResponder::LineInputResponder()
    : ScriptedLineInput([](const std::string& what) { ADD_FAILURE() << what; }) {}

std::string ReadFileBytes(const std::u16string& path) {
    QFile f(Q(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

bool WriteFileBytes(const std::u16string& path, std::string_view bytes) {
    QFile f(Q(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // True only when every byte was written.
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}

std::string Utf8(std::u16string_view text) {
    return Q(text).toStdString();
}
std::u16string U16(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::string CaseName(std::string_view text) {
    std::string name;
    for (const char c : text) {
        const bool kept =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Each byte of a multi-byte UTF-8 character becomes its own '_': "a b/c" gives "a_b_c".
        name += kept ? c : '_';
    }
    return name;
}

} // namespace zl::test
