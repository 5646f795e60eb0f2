#pragma once

#include "lib/MString.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// The longest path the system takes, in bytes of its UTF-8 form.
constexpr std::size_t kMaxPathBytes = 4095;
// Whether the system can take the path (its UTF-8 form within kMaxPathBytes).
bool PathFitsSystem(std::u16string_view path);

// Path splitting. A path is folder + name + extension: the folder runs to the
// last separator ('/' or '\\', since paths written on Windows arrive in book
// headers), the extension from the last dot of the last component.

// The folder with its trailing separator as written; empty when there is none.
std::u16string PathDirPart(std::u16string_view path);
// Name and extension (with its dot).
std::u16string PathFileName(std::u16string_view path);
// The name without extension; nullopt when the path has no name part.
std::optional<std::u16string> PathBaseName(std::u16string_view path);
// The extension without its dot, upper-cased ("a.csv" gives "CSV"); nullopt
// when there is no extension.
std::optional<std::u16string> PathExtUpper(std::u16string_view path);
// Folder + name + "." + ext: the old extension, if any, is replaced, and the
// dot is always written. nullopt when the system could not take the result.
std::optional<std::u16string> PathChangeExt(std::u16string_view path, std::u16string_view ext);

// True when a file (or folder) exists at the path.
bool FileExistsMString(const MString& path);

// Folders: every result ends with '/'; nullopt when the system cannot name
// the folder, or it is missing and may not be created.

// The user's Documents folder, when it exists.
std::optional<std::u16string> DocumentsFolder();
// The folder shared by every user of the machine: on Linux only when one is
// configured (none by default) and exists.
std::optional<std::u16string> PublicDocumentsFolder();
// Documents/name/; created (one level) when missing and `create` is set.
std::optional<std::u16string> DocumentsSubfolder(std::u16string_view name, bool create);
// The per-user application-data folder, followed by name/ when a name is
// given; created (one level below the per-user folder, which is made too)
// when missing and `create` is set.
std::optional<std::u16string> AppDataFolder(std::optional<std::u16string_view> name, bool create);
// base + name + '/', created (one level) when missing; nullopt when it could
// not be made.
std::optional<std::u16string> EnsureSubfolder(std::u16string_view base, std::u16string_view name);
// Where the files that ship with the program are (the master item-name file).
std::u16string ExeFolder();
// The default folder for books: Documents/name/ when a name is given and
// that folder exists (it is not created here); else Documents/; else, when
// there is no Documents folder, the per-user application-data folder
// (name/ inside it when a name is given), which is writable. Empty only when
// no folder at all can be named.
std::u16string DataFolder(std::optional<std::u16string_view> name);

// A path where nothing exists yet, for a copy that must not overwrite: the
// path itself, else folder + base name + "(n)." + upper-cased extension for
// n = 1 to 1,023, a number counting as taken when its name exists with the
// extension in capitals or as `path` writes it ("b(1).dvb" takes 1 from
// "b.dvb"). nullopt when every candidate exists or a candidate would not fit
// the system (PathFitsSystem).
std::optional<std::u16string> UniqueFileName(const MString& path);

// Which file names a listing takes: the literal prefix and suffix, and between
// them any text, or exactly `middleUnits` UTF-16 units when that is set.
// Nothing in the prefix or suffix is a wildcard.
struct FileNameMatch {
    std::u16string prefix;
    std::u16string suffix;
    std::optional<std::size_t> middleUnits;

    bool Matches(std::u16string_view name) const;
};

// The names (without folder) of the files in the folder that match, sorted as
// a file list shows them (case-insensitively, by the user's locale).
std::vector<std::u16string> ListFileNames(std::u16string_view folder, const FileNameMatch& match);

} // namespace zl
