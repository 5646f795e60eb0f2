/*
 * Names the folders the program uses: user folders from QStandardPaths, a shared folder kept in
 * the settings, the running program's folder read from /proc/self/exe, and the shipped-data
 * folder, found by probing candidate folders in turn. Each result passes through WithSlash, so it
 * ends in '/' unless it is empty. ResourceFolder tries the environment variable first, then
 * ShippedDataFolderOf, then an install path that may not exist. Small helpers test, create, list
 * and sort files and folders.
 */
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
// An empty path stays empty, so "the system cannot name it" reaches callers without a stray '/'.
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
    // A setting that is missing and one stored empty both give an empty result.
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
    // readlink writes no terminator, so one byte of the buffer is kept for it. A result of zero or
    // less counts as failure.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    // absolutePath drops the file name and leaves the program's folder.
    return WithSlash(QFileInfo(QString::fromLocal8Bit(buffer)).absolutePath());
}

namespace {
const QString kBuildResources = QStringLiteral("resources");
const QString kInstalledData = QStringLiteral(ZL_INSTALLED_DATA_FROM_PROGRAM);
// How far below its build folder a program of the build may lie
// (build/tests/ui/ is two levels below build/).
constexpr int kBuildTreeDepth = 3;

std::u16string ExistingFolder(const QDir& from, const QString& relative) {
    const QString candidate = QDir::cleanPath(from.absoluteFilePath(relative));
    return QFileInfo(candidate).isDir() ? WithSlash(candidate) : std::u16string();
}

// The resources/ of the build folder that `program` lies in: the nearest
// folder above it holding CMakeCache.txt.
std::u16string BuildTreeResources(QDir folder) {
    // Level 0 tests the program's own folder, then up to three parents. For build/tests/ui/ the
    // file is found at level 2, in build/.
    for (int level = 0; level <= kBuildTreeDepth; ++level) {
        if (QFileInfo(folder.absoluteFilePath(QStringLiteral("CMakeCache.txt"))).isFile())
            return ExistingFolder(folder, kBuildResources);
        // cdUp fails at the root of the file system, which ends the search early.
        if (!folder.cdUp())
            break;
    }
    return {};
}
} // namespace

std::u16string ResourceFolder() {
    if (const char* env = std::getenv("ZEMLARK_RESOURCE_DIR"); env && *env)
        return WithSlash(QString::fromLocal8Bit(env));
    const std::u16string program = ExecutableFolder();
    if (std::u16string shipped = ShippedDataFolderOf(program); !shipped.empty())
        return shipped;
    if (program.empty())
        return {};
    // Returned even when the folder does not exist, so a caller can name the folder that is
    // missing.
    return WithSlash(QDir::cleanPath(QDir(Q(program)).absoluteFilePath(kInstalledData)));
}

std::u16string ShippedDataFolderOf(const std::u16string& programFolder) {
    if (programFolder.empty())
        return {};
    const QDir program(Q(programFolder));
    // The folder beside the program is tried before the installed layout, and both before any
    // search up the build tree.
    for (const QString& relative : {kBuildResources, kInstalledData}) {
        if (std::u16string found = ExistingFolder(program, relative); !found.empty())
            return found;
    }
    return BuildTreeResources(program);
}

bool DirectoryExists(const std::u16string& path) {
    return QFileInfo(Q(path)).isDir();
}

bool MakeDirectory(const std::u16string& path) {
    const QString p = Q(path);
    if (QFileInfo(p).isDir())
        return true;
    // mkdir also fails when the folder appeared in the meantime, so a second isDir test counts
    // that case as success. Only one level is made, so the parent must already exist.
    return QDir().mkdir(p) || QFileInfo(p).isDir();
}

bool PathExists(const std::u16string& path) {
    // An empty path is false without asking the file system.
    return !path.empty() && QFileInfo::exists(Q(path));
}

std::vector<std::u16string> FolderFileNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    // Hidden brings in dot files, Files keeps folders out, and Unsorted skips Qt's ordering
    // because SortFileNames does that.
    const QStringList entries =
        QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    names.reserve(static_cast<std::size_t>(entries.size()));
    for (const QString& name : entries)
        names.push_back(name.toStdU16String());
    return names;
}

void SortFileNames(std::vector<std::u16string>& names) {
    // A default QCollator follows the user's current locale.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps names the collator finds equal, such as ones differing only in case, in
    // the order they came.
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const std::u16string& a, const std::u16string& b) {
                         return collator.compare(Q(a), Q(b)) < 0;
                     });
}

} // namespace zl::platform
