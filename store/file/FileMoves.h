#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zl {

// Removing and replacing whole files, as the safety copy and the backups do.
bool RemoveFileAt(const std::u16string& path);
// Replaces `to` with `from` in one step.
bool RenameFileOver(const std::u16string& from, const std::u16string& to);
// Gives the file `from` the name `to`, failing when anything is at `to`
// already; `from` may be left behind.
bool PlaceFileIfAbsent(const std::u16string& from, const std::u16string& to);

// The longest file name (without folder) the file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

// The stem as the start of a file name that ends in `suffixBytes` more bytes:
// unchanged when the whole name fits in kMaxFileNameBytes; else cut (never
// inside a character) and followed by "_" and eight hexadecimal digits of the
// whole stem's digest, so that long stems that begin alike stay apart.
std::u16string FittedStem(std::u16string_view stem, std::size_t suffixBytes);
// FittedStem(stem, the suffix's size) + suffix.
std::u16string FittedFileName(std::u16string_view stem, std::u16string_view suffix);
// The path with `suffix` after its file name, the name cut as FittedStem does.
std::u16string WithFittedSuffix(std::u16string_view path, std::u16string_view suffix);

} // namespace zl
