#pragma once

#include <string>

namespace zl {

// Removing and replacing whole files, as the safety copy and the backups do.
bool RemoveFileAt(const std::u16string& path);
// Replaces `to` with `from` in one step.
bool RenameFileOver(const std::u16string& from, const std::u16string& to);
// Gives the file `from` the name `to`, failing when anything is at `to`
// already; `from` may be left behind.
bool PlaceFileIfAbsent(const std::u16string& from, const std::u16string& to);

} // namespace zl
