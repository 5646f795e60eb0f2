#include "platform/Folders.h"

#include "platform/Settings.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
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

void SetSharedDocumentsFolder(const std::u16string& folder) {
    SettingsStore::WriteString(u"SharedDocumentsFolder", folder);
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
    if (std::u16string shipped = ShippedDataFolderOf(ExecutableFolder()); !shipped.empty())
        return shipped;
    return WithSlash(QStringLiteral(ZL_RESOURCE_DIR));
}

std::u16string ShippedDataFolderOf(const std::u16string& programFolder) {
    if (programFolder.empty())
        return {};
    const QDir program(Q(programFolder));
    for (const QString& relative :
         {QStringLiteral("resources"), QStringLiteral(ZL_INSTALLED_DATA_FROM_PROGRAM)}) {
        const QString candidate = QDir::cleanPath(program.absoluteFilePath(relative));
        if (QFileInfo(candidate).isDir())
            return WithSlash(candidate);
    }
    return {};
}

bool DirectoryExists(const std::u16string& path) {
    return QFileInfo(Q(path)).isDir();
}

bool MakeDirectory(const std::u16string& path) {
    const QString p = Q(path);
    if (QFileInfo(p).isDir())
        return true;
    return QDir().mkdir(p) || QFileInfo(p).isDir();
}

bool PathExists(const std::u16string& path) {
    return !path.empty() && QFileInfo::exists(Q(path));
}

std::vector<std::u16string> FolderFileNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    const QStringList entries =
        QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    names.reserve(static_cast<std::size_t>(entries.size()));
    for (const QString& name : entries)
        names.push_back(name.toStdU16String());
    return names;
}

void SortFileNames(std::vector<std::u16string>& names) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const std::u16string& a, const std::u16string& b) {
                         return collator.compare(Q(a), Q(b)) < 0;
                     });
}

} // namespace zl::platform
