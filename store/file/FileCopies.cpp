#include "store/file/FileCopies.h"

#include "platform/NativeFile.h"
#include "store/file/SafetyCopy.h"

#include <filesystem>

namespace zl {

bool IsSameFile(const std::u16string& a, const std::u16string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) &&
           !ec;
}

FileCopyResult CopyFileOver(const std::u16string& source, const std::u16string& target) {
    if (IsSameFile(source, target))
        return FileCopyResult::SameFile;
    std::error_code ec;
    platform::NativeFile held;
    if (std::filesystem::exists(std::filesystem::path(target), ec) &&
        !held.Open(target, platform::FileAccess::Write, platform::FileShare::DenyNone))
        return FileCopyResult::TargetInUse;
    return CopyFileAtomically(source, target) ? FileCopyResult::Copied : FileCopyResult::Failed;
}

} // namespace zl
