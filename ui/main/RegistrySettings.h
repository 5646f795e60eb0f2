#pragma once

#include "lib/PackedDate.h"

#include <string>
#include <string_view>
#include <vector>

namespace zl {

// The user's settings that belong to no book, mirrored from the settings
// store: which book start-up opens, the favourite book, the recent files,
// the display font and the date of the last notice check.
struct UserSettings {
    // 0 the default search, 1 ask, 2 the book open at the last end, 3 the chosen book.
    int StartingFile = 0;
    std::u16string FavoriteFile;
    // 1: the recent files are listed and stored.
    int FileHistory = 0;
    std::u16string FontName = u"0";
    // 0: no font chosen; else 8 to 12.
    int FontSize = 0;
    // Packed date of the last notice check; its low 10 bits hold the number
    // of the last notice shown.
    PackedDate UpdateStamp = 0;
    // Whether "update" is stored: a notice check has ever succeeded.
    bool UpdateStored = false;
    // Book paths, entry 0 the book opened last.
    std::vector<std::u16string> RecentFiles;
};

// The settings with their defaults: the notice date is today.
UserSettings DefaultUserSettings();

// Reads the stored values over the defaults; reading stops at the first
// value that cannot be taken. True when every value present was read.
bool LoadRegistrySettings(UserSettings& settings);
// Writes the settings: the start-up choice and the history switch always,
// the favourite, the recent files and the font when they are set (else
// they are deleted); `openBook` is
// the path of the open book (empty when none), which becomes the favourite
// for StartingFile 2. "update" is left alone. False when the store failed.
bool SaveRegistrySettings(UserSettings& settings, std::u16string_view openBook);
// Records today as the last notice check, keeping the notice number in the
// low 10 bits. Nothing is written when no setting is stored yet and
// `create` is not set.
bool SaveUpdateDate(UserSettings& settings, bool create);

// Deletes the stored recent files and empties the list; the list is
// emptied also when nothing is stored, so that the end of the run cannot
// write the cleared entries back. False when the store failed.
bool ClearFileHistory(UserSettings& settings);

// Puts the path at the front of the recent files (compared without regard
// to letter case); the entry at the front stays as it is.
void AddRecentFile(std::vector<std::u16string>& recentFiles, std::u16string_view path);

// The four recent-file entries of the File menu: entries 1 to 4 of the list
// (entry 0 is the open book), shown only with the history on; after the
// first missing entry every later one is hidden.
struct RecentFileEntry {
    std::u16string prefix; // "&1:" .. "&4:"
    std::u16string path;   // empty when hidden
    bool visible = false;
};
std::vector<RecentFileEntry> RecentFileEntries(const UserSettings& settings);

} // namespace zl
