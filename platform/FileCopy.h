#pragma once

#include <string>

namespace zl::platform {

// Copies a file to a path where nothing exists yet; false when the target
// exists or the copy fails (no partial target is left behind).
bool CopyFileNoReplace(const std::u16string& source, const std::u16string& target);

// The same folder for the two paths, each a folder with or without its
// trailing separator, after making them absolute and resolving links.
bool SameFolder(const std::u16string& a, const std::u16string& b);

} // namespace zl::platform
