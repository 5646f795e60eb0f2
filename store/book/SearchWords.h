#pragma once

#include <span>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;

// The entry search's phrase history kept in the book: one search-word record
// (kind 54) a phrase, in record-list order, most recent first.
constexpr std::size_t kStoredSearchWords = 21;
constexpr std::size_t kSearchWordUnits = 28;

// The stored phrases; a book without any offers "今月", "前月", "今年",
// "前年" and "今月　食費".
std::vector<std::u16string> LoadSearchWords(dzCARGO& book);

// Writes the first 21 phrases over the stored ones (new records as needed),
// each cut to 28 units; records beyond the list keep their old phrases.
// False when a record could not be made (the phrases before it are written).
bool StoreSearchWords(dzCARGO& book, std::span<const std::u16string> phrases);

} // namespace zl
