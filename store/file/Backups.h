#pragma once

#include "lib/Progress.h"

#include <optional>
#include <string>
#include <vector>

namespace zl {

constexpr std::size_t kBackupsKept = 8;

// "~" + the book's base name + "~" + YYMMDD + ".bak"; a base name too long
// for the file system is cut as FittedStem does.
std::u16string DatedBackupName(std::u16string_view bookPath, int year, int month, int day);

// The folder of the book's dated backups: "tvBackup" beside it.
std::u16string DatedBackupFolder(std::u16string_view bookPath);

// Whether `name` (a file name, no folder) is of the form of the book's
// dated backups, of any date.
bool IsDatedBackupName(std::u16string_view name, std::u16string_view bookPath);

// The book named by a dated backup's base name ("~" + book name + "~" +
// six digits): the book name; nullopt for any other name.
std::optional<std::u16string> BookNameOfBackup(std::u16string_view baseName);

// Whether `path` names a dated backup of any book by its name and folder: a
// ".bak" whose base name is of the backups' form, in a folder "tvBackup";
// whether the file is there or not.
bool IsAnyDatedBackupPath(std::u16string_view path);

// The book's backups in the folder, oldest first by name. Only names of
// exactly this book's form count: "~", the base name, "~", six digits, ".bak".
std::vector<std::u16string> ListDatedBackups(const std::u16string& folder,
                                             std::u16string_view bookPath);

// Copies the closed book into "tvBackup" beside it under today's name
// (replacing today's earlier one) and keeps the eight newest. False when the
// folder or the copy cannot be made. The progress is told of the bytes
// copied (its answer cannot stop the copy).
bool MakeDatedBackupOf(const std::u16string& bookPath, const ProgressCallback& progress = {});

} // namespace zl
