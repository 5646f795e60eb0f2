/*
 * Removes and renames whole files through std::filesystem error codes, so every failure returns
 * false. PlaceFileIfAbsent refuses to overwrite anything already at the destination.
 */
#include "store/FileMoves.h"

#include <filesystem>
#include <system_error>

namespace zl {

bool RemoveFileAt(const std::u16string& path) {
    std::error_code ec;
    return std::filesystem::remove(std::filesystem::path(path), ec) && !ec;
}

bool RenameFileOver(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to), ec);
    return !ec;
}

bool PlaceFileIfAbsent(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    const std::filesystem::path target(to);
    // Creating a link fails when the target exists, so this never replaces a file; on success
    // `from` still exists as well.
    std::filesystem::create_hard_link(std::filesystem::path(from), target, ec);
    if (!ec)
        return true;
    // Any other link failure falls through to a rename only when nothing is at the target. The
    // exists check is the only guard on that path.
    if (ec == std::errc::file_exists || std::filesystem::exists(target))
        return false;
    // A file system without links (a memory card): a rename, checked just before.
    std::filesystem::rename(std::filesystem::path(from), target, ec);
    return !ec;
}

} // namespace zl
