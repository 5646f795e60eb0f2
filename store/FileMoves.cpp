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

} // namespace zl
