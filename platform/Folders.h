#pragma once

#include <string>
#include <vector>

namespace zl::platform {

// Known folders. Each result ends with '/'; an empty result means the system
// cannot name the folder.

// The user's Documents folder.
std::u16string DocumentsFolder();

// The folder shared by all users of the machine (Windows' Public Documents).
// Linux has none: it is the settings value "SharedDocumentsFolder", unset by default.
std::u16string SharedDocumentsFolder();
// Stores the folder the user chose as the shared documents folder.
void SetSharedDocumentsFolder(const std::u16string& folder);

// The per-user application-data folder (the roaming AppData of Windows).
std::u16string AppDataFolder();

// The folder of the running program.
std::u16string ExecutableFolder();

// Where the files that ship with the program are (the master item-name file):
// ZEMLARK_RESOURCE_DIR when set, else the shipped-data folder of the running
// program (ShippedDataFolderOf), else "../share/zemlark/" from the program's
// folder, where an install puts them (so that what is missing is named).
std::u16string ResourceFolder();

// The shipped-data folder of a program in `programFolder`, as a clean
// absolute path, the first that exists of: "resources/" beside it (the
// program of a build folder), "../share/zemlark/" from it (an installed
// program, PREFIX/bin beside PREFIX/share), and the "resources/" of the build
// folder it lies in, up to three levels below the folder that holds
// CMakeCache.txt (the build's tests and tools); empty when none exists.
std::u16string ShippedDataFolderOf(const std::u16string& programFolder);

// True when a directory exists at the path.
bool DirectoryExists(const std::u16string& path);

// Creates one level of directory; true when it exists afterwards.
bool MakeDirectory(const std::u16string& path);

// True when something (a file or a folder) exists at the path, links followed.
bool PathExists(const std::u16string& path);

// The names (without their folder) of the files in the folder, in no
// particular order; folders and broken links are left out.
std::vector<std::u16string> FolderFileNames(const std::u16string& folder);

// Sorts names as a file list shows them: case-insensitively, by the user's locale.
void SortFileNames(std::vector<std::u16string>& names);

} // namespace zl::platform
