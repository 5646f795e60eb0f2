#pragma once

#include "store/dzCargo.h"

#include <string>

namespace zl {

// Realistic books for benchmarks and tests, written through the book's own
// operations: daily entries over the master item names from 2000 to the end
// of 2024, salaries into two banks, purchases on two cards with their
// estimated payments, shops, tags, memos on a third of the entries, fixed
// charges, anniversaries, plans and a weekly diary.
namespace BookMaker {

inline constexpr int kFirstYear = 2000;
inline constexpr int kLastYear = 2024;

// Fills a new book (made by CreateBook on the master item tree) with about
// `entries` ledger entries; card payments come on top.
void FillBook(dzCARGO& book, int entries);

// Writes a book of `entries` entries at the path with the master item-name
// file copied beside it as "dv品名ファイル.dvf", saved and closed. An
// existing book at the path is replaced. Empty on success, else the reason.
std::string MakeBookFile(const std::u16string& bookPath, int entries);

} // namespace BookMaker
} // namespace zl
