#include "platform/Folders.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <cstdlib>
#include <unistd.h>

namespace zl::platform {
namespace {
std::u16string WithSlash(QString path) {
    if (path.isEmpty())
        return {};
    if (!path.endsWith(u'/'))
        path += u'/';
    return path.toStdU16String();
}
QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

std::u16string DocumentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        return {};
    return WithSlash(docs);
}

std::u16string SharedDocumentsFolder() {
    const auto configured = SettingsStore::ReadString(u"SharedDocumentsFolder");
    if (!configured || configured->empty())
        return {};
    return WithSlash(Q(*configured));
}

std::u16string AppDataFolder() {
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

std::u16string ExecutableFolder() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    return WithSlash(QFileInfo(QString::fromLocal8Bit(buffer)).absolutePath());
}

std::u16string ResourceFolder() {
    if (const char* env = std::getenv("ZEMLARK_RESOURCE_DIR"); env && *env)
        return WithSlash(QString::fromLocal8Bit(env));
    const QString beside = Q(ExecutableFolder()) + QStringLiteral("resources");
    if (QFileInfo(beside).isDir())
        return WithSlash(beside);
    return WithSlash(QStringLiteral(ZL_RESOURCE_DIR));
}

bool DirectoryExists(const std::u16string& path) { return QFileInfo(Q(path)).isDir(); }

bool MakeDirectory(const std::u16string& path) {
    const QString p = Q(path);
    if (QFileInfo(p).isDir())
        return true;
    return QDir().mkdir(p) || QFileInfo(p).isDir();
}

} // namespace zl::platform
