#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;

// The memo histories of the entry forms offer at most this many memos.
constexpr std::size_t kMemoHistoryLimit = 10;

// The distinct non-empty memos of the item's dated entries, newest first,
// at most `limit` of them.
std::vector<std::u16string> RecentItemMemos(dzCARGO& book, std::int32_t itemId,
                                            std::size_t limit = kMemoHistoryLimit);

} // namespace zl
