/*
 * Names, recognises and makes the dated backups of a book: copies kept in a "tvBackup" folder
 * beside it, named "~", base name, "~", two-digit year, month and day, then ".bak". BackupPrefix
 * builds the part that is the same for every date, so DatedBackupName, IsDatedBackupName and
 * ListDatedBackups all agree on one form. MakeDatedBackupOf copies the book under today's name,
 * then lists the backups and prunes them to the newest kBackupsKept. BookNameOfBackup and
 * IsAnyDatedBackupPath read that form back without being given the book.
 */
#include "store/file/Backups.h"

#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "store/file/FileMoves.h"
#include "store/file/SafetyCopy.h"

#include <algorithm>

namespace zl {
namespace {
constexpr std::u16string_view kBackupFolder = u"tvBackup";
constexpr std::u16string_view kBackupExt = u".bak";
constexpr std::size_t kDateDigits = 6;

// Keeps only the last two digits: year 2024 gives "24", and month 3 gives "03".
std::u16string TwoDigits(int value) {
    value %= 100;
    return {static_cast<char16_t>(u'0' + value / 10), static_cast<char16_t>(u'0' + value % 10)};
}

// "~" + the base name + "~", the name cut so that the whole backup name fits
// the file system; the same for every date, so the listing finds them all.
std::u16string BackupPrefix(std::u16string_view bookPath) {
    std::u16string stem(1, u'~');
    stem.append(PathBaseName(bookPath).value_or(std::u16string()));
    // Reserves 1 + 6 + 4 = 11 characters for the closing "~", the six digits and ".bak", so that
    // only the stem is ever cut.
    std::u16string prefix = FittedStem(stem, 1 + kDateDigits + kBackupExt.size());
    prefix.push_back(u'~');
    return prefix;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsBackupOf(std::u16string_view name, std::u16string_view prefix) {
    // The exact length rejects another book whose prefix begins with this one: for book "a"
    // (prefix "~a~", 3 + 6 + 4 = 13), the 15-character "~a~b~240101.bak" fails.
    if (name.size() != prefix.size() + kDateDigits + kBackupExt.size() ||
        !name.starts_with(prefix) || !name.ends_with(kBackupExt))
        return false;
    const std::u16string_view digits = name.substr(prefix.size(), kDateDigits);
    return std::all_of(digits.begin(), digits.end(), IsDigit);
}
} // namespace

std::optional<std::u16string> BookNameOfBackup(std::u16string_view baseName) {
    const std::size_t size = baseName.size();
    // The shortest accepted form is "~", one name character, "~" and six digits: 9 characters.
    if (size < 3 + kDateDigits || baseName.front() != u'~')
        return std::nullopt;
    const std::u16string_view digits = baseName.substr(size - kDateDigits);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit) ||
        baseName[size - kDateDigits - 1] != u'~')
        return std::nullopt;
    // Drops the leading "~" and the trailing "~" with its digits: "~home~240105" (12 characters)
    // gives substr(1, 4) = "home".
    return std::u16string(baseName.substr(1, size - kDateDigits - 2));
}

bool IsAnyDatedBackupPath(std::u16string_view path) {
    if (PathExtUpper(path) != u"BAK" || !BookNameOfBackup(PathBaseName(path).value_or(u"")))
        return false;
    std::u16string folder = PathDirPart(path);
    // A trailing separator is removed first, so that PathFileName yields the folder's own name.
    if (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    return PathFileName(folder) == kBackupFolder;
}

std::u16string DatedBackupName(std::u16string_view bookPath, int year, int month, int day) {
    return BackupPrefix(bookPath) + TwoDigits(year) + TwoDigits(month) + TwoDigits(day) +
           std::u16string(kBackupExt);
}

std::u16string DatedBackupFolder(std::u16string_view bookPath) {
    return PathDirPart(bookPath) + std::u16string(kBackupFolder);
}

bool IsDatedBackupName(std::u16string_view name, std::u16string_view bookPath) {
    return IsBackupOf(name, BackupPrefix(bookPath));
}

std::vector<std::u16string> ListDatedBackups(const std::u16string& folder,
                                             std::u16string_view bookPath) {
    const std::u16string prefix = BackupPrefix(bookPath);
    std::vector<std::u16string> names =
        ListFileNames(folder, FileNameMatch{prefix, std::u16string(kBackupExt), kDateDigits});
    std::erase_if(names, [&](const std::u16string& name) { return !IsBackupOf(name, prefix); });
    return names;
}

bool MakeDatedBackupOf(const std::u16string& bookPath, const ProgressCallback& progress) {
    const std::optional<std::u16string> folder =
        EnsureSubfolder(PathDirPart(bookPath), kBackupFolder);
    if (!folder)
        return false;
    const platform::LocalTime today = platform::Now();
    const std::u16string target =
        *folder + DatedBackupName(bookPath, today.year, today.month, today.day);
    if (!CopyFileAtomically(bookPath, target, progress))
        return false;
    const std::vector<std::u16string> backups = ListDatedBackups(*folder, bookPath);
    // Removes from the front of the oldest-first list until kBackupsKept remain: with ten backups,
    // indices 0 and 1 go. Today's new copy is in the list, so it counts among the eight kept.
    for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i)
        RemoveFileAt(*folder + backups[i]);
    return true;
}

} // namespace zl
