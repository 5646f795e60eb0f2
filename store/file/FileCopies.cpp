/*
 * Tells whether two paths name one file or one place, reduces a path to its resolved form, and
 * copies a file over another unless both are the same file or the target cannot be opened for
 * writing.
 */
#include "store/file/FileCopies.h"

#include "platform/NativeFile.h"
#include "store/file/SafetyCopy.h"

#include <filesystem>

namespace zl {

bool IsSameFile(const std::u16string& a, const std::u16string& b) {
    std::error_code ec;
    // An error or a missing file counts as not the same.
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) &&
           !ec;
}

bool IsSamePlace(const std::u16string& a, const std::u16string& b) {
    if (a.empty() || b.empty())
        return false;
    // Cheapest test first; the resolved comparison still matches paths to files that do not exist
    // yet.
    return a == b || IsSameFile(a, b) || ResolvedPath(a) == ResolvedPath(b);
}

std::u16string ResolvedPath(const std::u16string& path) {
    std::error_code ec;
    // On error the path is kept exactly as given.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return path;
    // A folder written with its separator is the same folder without it.
    if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
        resolved = resolved.parent_path();
    return resolved.u16string();
}

FileCopyResult CopyFileOver(const std::u16string& source, const std::u16string& target) {
    if (IsSameFile(source, target))
        return FileCopyResult::SameFile;
    std::error_code ec;
    platform::NativeFile held;
    // An existing target that cannot be opened for writing with no sharing denied is reported as
    // in use, and nothing is copied.
    if (std::filesystem::exists(std::filesystem::path(target), ec) &&
        !held.Open(target, platform::FileAccess::Write, platform::FileShare::DenyNone))
        return FileCopyResult::TargetInUse;
    return CopyFileAtomically(source, target) ? FileCopyResult::Copied : FileCopyResult::Failed;
}

} // namespace zl
