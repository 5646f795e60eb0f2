#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zl {

// The master item-name file that ships with the program, and the item-name
// file a new book starts from.
constexpr std::u16string_view kMasterItemFileName = u"dv品名ファイル.msr";
constexpr std::u16string_view kDefaultItemFileName = u"dv品名ファイル.dvf";

std::u16string MasterItemFilePath();

// Copies the master to `target` unless something is there already; the
// target is either absent or the whole copy. False when nothing was copied.
bool CopyMasterItemFileTo(const std::u16string& target);

// A new item-name file beside the book, copied from the master under the
// default name or the first free numbered variant of it; the path of the
// copy, or nullopt when none could be made.
std::optional<std::u16string> CopyMasterItemFileBeside(std::u16string_view bookPath);

} // namespace zl
