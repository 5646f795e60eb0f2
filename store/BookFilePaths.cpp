/*
 * Splits book paths into folder, file name and base name, treating both '/' and '\\' as
 * separators, and builds sibling paths with another extension. It also checks, removes and renames
 * files through std::filesystem error codes, so every failure comes back as false instead of an
 * exception.
 */
#include "store/BookFilePaths.h"

#include <filesystem>
#include <system_error>

namespace zl {
namespace {
std::size_t NameStart(std::u16string_view path) {
    // For example, "a/b\\c.dat" gives 5, the index of 'c'; a path with no separator gives 0.
    const std::size_t sep = path.find_last_of(u"/\\");
    return sep == std::u16string_view::npos ? 0 : sep + 1;
}

std::filesystem::path NativePath(const std::u16string& path) { return std::filesystem::path(path); }
} // namespace

std::u16string BookFolderPart(std::u16string_view path) {
    return std::u16string(path.substr(0, NameStart(path)));
}

std::u16string BookFileNamePart(std::u16string_view path) {
    return std::u16string(path.substr(NameStart(path)));
}

std::u16string BookBaseName(std::u16string_view path) {
    const std::u16string name = BookFileNamePart(path);
    // The dot is searched for only within the name. For example, "x.d/book" gives "book", and
    // "book.v1.dat" gives "book.v1".
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string BookPathWithExt(std::u16string_view path, std::u16string_view ext) {
    // For example, "dir/book.dat" with "$$$" gives "dir/book.$$$", and a name without a dot just
    // gets ".$$$" appended.
    return BookFolderPart(path) + BookBaseName(path) + u"." + std::u16string(ext);
}

bool FileExistsAt(const std::u16string& path) {
    std::error_code ec;
    // Only regular files count; a folder or an error gives false.
    return std::filesystem::is_regular_file(NativePath(path), ec);
}

bool RemoveFileAt(const std::u16string& path) {
    std::error_code ec;
    // False also when nothing was at the path.
    return std::filesystem::remove(NativePath(path), ec) && !ec;
}

bool RenameFileOver(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    std::filesystem::rename(NativePath(from), NativePath(to), ec);
    return !ec;
}

} // namespace zl
