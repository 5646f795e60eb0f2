#pragma once

#include <string>
#include <string_view>

namespace zl {

// The few path rules the book file needs; '\\' counts as a separator too.
// The folder part with its trailing separator ("" when none).
std::u16string BookFolderPart(std::u16string_view path);
// The name part (with its extension).
std::u16string BookFileNamePart(std::u16string_view path);
// The name without its extension.
std::u16string BookBaseName(std::u16string_view path);
// Folder + name + "." + ext.
std::u16string BookPathWithExt(std::u16string_view path, std::u16string_view ext);

bool FileExistsAt(const std::u16string& path);
bool RemoveFileAt(const std::u16string& path);
// Replaces `to` with `from` in one step.
bool RenameFileOver(const std::u16string& from, const std::u16string& to);

} // namespace zl
