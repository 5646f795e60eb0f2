#pragma once

#include <string>

namespace zl {

enum class FileCopyResult {
    Copied,
    // The source and the target are one file (under any of its names).
    SameFile,
    // Another open holds the target (another instance has the book open),
    // or the target cannot be written (read-only).
    TargetInUse,
    // The source cannot be read, the folder cannot be written, the disk is
    // full: the target is as it was.
    Failed,
};

// Copies `source` over `target` (made when missing): the target is either the
// old file or the whole copy. A target another open holds is refused, and the
// target is held while the copy replaces it, so that nobody opens it between
// the check and the replacement.
FileCopyResult CopyFileOver(const std::u16string& source, const std::u16string& target);

// The two paths name one existing file.
bool IsSameFile(const std::u16string& a, const std::u16string& b);

// The two paths name one place, whether a file is there or not: one file
// under any of its names (hard links, symbolic links, "." and "..", doubled
// separators), or, where no file is yet, the same name in the same folder
// once the folders' links are followed.
bool IsSamePlace(const std::u16string& a, const std::u16string& b);
// The path with every link of it that exists followed and "." and ".."
// taken out; as given when it cannot be resolved.
std::u16string ResolvedPath(const std::u16string& path);

} // namespace zl
