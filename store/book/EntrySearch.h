#pragma once

#include "lib/PackedDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class ListTbl;
class M_TAG;

// How a search treats the list shown: a new list, the shown list with the
// finds added, or the shown list narrowed to the finds. With an amount, add
// finds the entries of at least the amount and narrow those of at most it,
// over the whole book.
enum class SearchMode : int { New = 0, Add = 10, Narrow = 20 };

// What one search found: the label of its list and the entries in book order.
struct EntrySearchResult {
    std::u16string label;
    std::vector<M_TAG*> entries;
};

// What the words of a search text ask for.
struct SearchTerms {
    std::vector<std::u16string> words;
    std::u16string label;
    // The dates kept when `dated` (both ends included).
    PackedDate first = 0;
    PackedDate last = 0;
    bool dated = false;
    // The first word of digits only, not 0 and within an amount's range.
    std::int32_t amount = 0;
    // A date word alone: every entry of the period.
    bool DateOnly() const { return dated && words.size() == 1; }
};

// Reads the words of a search text (split at spaces and ideographic
// spaces): the amount and the relative date words ("今月", "前月" / "先月" /
// "昨月", "今年", "前年" / "去年" / "昨年") against the book's current date and
// its accounting months and years. Nullopt for an empty text.
std::optional<SearchTerms> ReadSearchTerms(dzCARGO& book, std::u16string_view text);

// The entries of the book the text finds. The words are alternatives: an
// entry is found when its item (or a category typed whole, with every item
// below it), its account, its shop or its memo holds any of them, or when
// its amount is the amount; a date word keeps only the entries of its
// period. `shown` is the list the add and narrow modes work on (its hidden
// entries left out). Nullopt for an empty text.
std::optional<EntrySearchResult> FindEntries(dzCARGO& book, std::u16string_view text,
                                             SearchMode mode, const ListTbl* shown);

// Runs the search and keeps its result among the book's search result
// lists, under its label; the new list, or null for an empty text.
ListTbl* SearchEntries(dzCARGO& book, std::u16string_view text, SearchMode mode,
                       const ListTbl* shown);

} // namespace zl
