/*
 * Wraps Qt file calls: a copy that refuses an existing target, and a test of whether two folder
 * paths name the same folder.
 */
#include "platform/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zl::platform {
namespace {
QString CanonicalFolder(const std::u16string& folder) {
    const QFileInfo info(QString::fromStdU16String(folder));
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the absolute path takes its
    // place. cleanPath drops a trailing '/', so "a/" and "a" compare equal.
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}
} // namespace

bool CopyFileNoReplace(const std::u16string& source, const std::u16string& target) {
    const QString to = QString::fromStdU16String(target);
    if (QFileInfo::exists(to))
        return false;
    return QFile::copy(QString::fromStdU16String(source), to);
}

bool SameFolder(const std::u16string& a, const std::u16string& b) {
    return CanonicalFolder(a) == CanonicalFolder(b);
}

} // namespace zl::platform
