/*
 * Reads and writes UserSettings through platform::SettingsStore under fixed value names, and keeps
 * the recent-file list. Loading reads each group only when its leading value exists, and returns
 * false at the first value it cannot take, leaving later groups unread. Saving writes every group
 * and then syncs the store. SaveUpdateDate replaces the date part of UpdateStamp but keeps its low
 * 10 bits. The list functions compare paths without regard to letter case.
 */
#include "ui/main/RegistrySettings.h"

#include "platform/Settings.h"

#include <QString>

#include <algorithm>
#include <array>
#include <optional>

namespace zl {
namespace {

using Store = platform::SettingsStore;

// A stored favourite of 512 or more UTF-16 units makes loading fail.
constexpr std::size_t kFavoriteLimit = 512;
// HistoryName indexes a five-entry table, so callers pass n from 0 to 4 only.
constexpr int kHistoryValues = 5;
// The low 10 bits (0 to 1023) hold the notice number that SaveUpdateDate keeps.
constexpr PackedDate kNoticeNumberMask = 0x3FF;

std::u16string HistoryName(int n) {
    static constexpr std::array<std::u16string_view, 5> kNames{
        u"History00", u"History01", u"History02", u"History03", u"History04"};
    return std::u16string(kNames[static_cast<std::size_t>(n)]);
}

// The paths "C:\Book.dvb" and "c:\book.dvb" compare equal.
bool SamePath(std::u16string_view a, std::u16string_view b) {
    return QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf16(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

bool Exists(const std::u16string& name) {
    return Store::ReadString(name).has_value();
}

// Whether any of the values of the settings key is stored.
bool KeyExists() {
    // FontSize counts too, so a store holding only that value still counts as existing.
    static const std::array<std::u16string, 6> names{
        u"StartingFile", u"FavoriteFile", u"FileHistory", u"FontName", u"FontSize", u"update"};
    if (std::any_of(names.begin(), names.end(), Exists))
        return true;
    for (int n = 0; n < kHistoryValues; ++n)
        if (Exists(HistoryName(n)))
            return true;
    return false;
}

// Every matching entry goes, so duplicates are all removed.
void RemoveEntry(std::vector<std::u16string>& list, std::u16string_view path) {
    std::erase_if(list, [&](const std::u16string& entry) { return SamePath(entry, path); });
}

} // namespace

UserSettings DefaultUserSettings() {
    UserSettings settings;
    settings.UpdateStamp = GetNow(false);
    return settings;
}

bool LoadRegistrySettings(UserSettings& s) {
    if (Exists(u"StartingFile")) {
        // For example, a StartingFile that is not an integer returns false, and history, font and
        // update stay at their defaults.
        const std::optional<long long> starting = Store::ReadInt(u"StartingFile");
        if (!starting)
            return false;
        s.StartingFile = static_cast<int>(*starting);
        const std::u16string favorite = Store::ReadString(u"FavoriteFile").value_or(u"");
        if (favorite.size() >= kFavoriteLimit)
            return false;
        if (!favorite.empty())
            s.FavoriteFile = favorite;
    }
    if (Exists(u"FileHistory")) {
        // Stored as 1 when on; a 0 written with the other defaults is off.
        s.FileHistory = Store::ReadInt(u"FileHistory").value_or(1) != 0 ? 1 : 0;
        // Each path is removed and then appended, so History00 "a" and History01 "A" leave only
        // "A".
        for (int n = 0; n < kHistoryValues; ++n) {
            const std::u16string path = Store::ReadString(HistoryName(n)).value_or(u"");
            if (path.empty())
                continue;
            RemoveEntry(s.RecentFiles, path);
            s.RecentFiles.push_back(path);
        }
    }
    if (Exists(u"FontName")) {
        s.FontName = *Store::ReadString(u"FontName");
        const std::optional<long long> size = Store::ReadInt(u"FontSize");
        if (!size)
            return false;
        // A size outside 8 to 12 leaves FontSize at 0, although FontName is taken.
        if (*size >= 8 && *size <= 12)
            s.FontSize = static_cast<int>(*size);
    }
    if (Exists(u"update")) {
        const std::optional<long long> stamp = Store::ReadInt(u"update");
        if (!stamp)
            return false;
        s.UpdateStamp = static_cast<PackedDate>(*stamp);
        s.UpdateStored = true;
    }
    return true;
}

bool SaveRegistrySettings(UserSettings& s, std::u16string_view openBook) {
    // The start-up choice and the history switch are written also at their
    // defaults, so that the stored file shows what the program reads.
    if (s.StartingFile == 2 && !openBook.empty())
        s.FavoriteFile = std::u16string(openBook);
    Store::WriteInt(u"StartingFile", s.StartingFile);
    if (!s.FavoriteFile.empty())
        Store::WriteString(u"FavoriteFile", s.FavoriteFile);
    else
        Store::Remove(u"FavoriteFile");
    Store::WriteInt(u"FileHistory", s.FileHistory != 0 ? 1 : 0);
    // For example, three recent files with the history on write History00 to History02 and remove
    // History03 and History04; with the history off, all five are removed.
    const int stored = s.FileHistory != 0
                           ? std::min<int>(kHistoryValues, static_cast<int>(s.RecentFiles.size()))
                           : 0;
    for (int n = 0; n < stored; ++n)
        Store::WriteString(HistoryName(n), s.RecentFiles[static_cast<std::size_t>(n)]);
    for (int n = stored; n < kHistoryValues; ++n)
        Store::Remove(HistoryName(n));
    if (s.FontSize != 0) {
        Store::WriteString(u"FontName", s.FontName);
        Store::WriteInt(u"FontSize", s.FontSize);
    } else if (Exists(u"FontName")) {
        Store::Remove(u"FontName");
        Store::Remove(u"FontSize");
    }
    return Store::Sync();
}

bool SaveUpdateDate(UserSettings& s, bool create) {
    // On a first run with nothing stored, an unforced call writes nothing and reports success.
    if (!create && !KeyExists())
        return true;
    const PackedDate noticeNumber = s.UpdateStamp & kNoticeNumberMask;
    // With an old stamp of 0x2C07 (notice 7) and a current value of 0x5400, the result is 0x5407.
    s.UpdateStamp = (GetNow(false) & ~kNoticeNumberMask) | noticeNumber;
    Store::WriteInt(u"update", s.UpdateStamp);
    s.UpdateStored = true;
    return Store::Sync();
}

bool ClearFileHistory(UserSettings& s) {
    s.RecentFiles.clear();
    for (int n = 0; n < kHistoryValues; ++n)
        Store::Remove(HistoryName(n));
    return Store::Sync();
}

void AddRecentFile(std::vector<std::u16string>& recentFiles, std::u16string_view path) {
    // The front entry keeps its stored letter case.
    if (!recentFiles.empty() && SamePath(recentFiles.front(), path))
        return;
    // For example, ["a","b","c"] with "B" added becomes ["B","a","c"].
    RemoveEntry(recentFiles, path);
    recentFiles.insert(recentFiles.begin(), std::u16string(path));
}

std::vector<RecentFileEntry> RecentFileEntries(const UserSettings& s) {
    static constexpr std::array<std::u16string_view, 4> kPrefixes{u"&1:", u"&2:", u"&3:", u"&4:"};
    std::vector<RecentFileEntry> entries;
    bool shown = s.FileHistory != 0;
    for (std::size_t n = 1; n <= 4; ++n) {
        RecentFileEntry entry;
        entry.prefix = kPrefixes[n - 1];
        // Once an index passes the list's end, shown stays false: with three paths, entries 1 and
        // 2 show, and entries 3 and 4 are hidden with empty paths.
        shown = shown && n < s.RecentFiles.size();
        if (shown) {
            entry.path = s.RecentFiles[n];
            entry.visible = true;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace zl
