#pragma once

#include "store/book/dzCargo.h"

#include <memory>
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

// Fills a new book on the master item tree, holding only its default
// records, with about `entries` ledger entries; card payments come on top.
void FillBook(dzCARGO& book, int entries);

// Writes a book of `entries` entries at the path with the master item-name
// file copied beside it as "dv品名ファイル.dvf", saved and closed. An
// existing book at the path is replaced. Empty on success, else the reason.
// The book is made as the program makes a new one and then opened and
// finished by the book's own load before it is filled, so that it holds
// every record a book the program opened and saved holds.
std::string MakeBookFile(const std::u16string& bookPath, int entries);

// Opens a book file and loads it as the program does; null, with the reason
// in `error`, when it does not open.
std::unique_ptr<dzCARGO> OpenBookFile(const std::u16string& bookPath, std::string& error);

// MakeBookFile, then the book opened, its current date the last generated day.
std::unique_ptr<dzCARGO> MakeOpenBook(const std::u16string& bookPath, int entries,
                                      std::string& error);

} // namespace BookMaker
} // namespace zl
