#pragma once

#include <string>

namespace zl {

class CARGO;

// The files an open book works on or keeps beside it. While the book is
// open, nothing the user names is written over one of them: a print into a
// file, an export, a new book, a book saved under another name or an
// item-name file copied there would take the book's data with it (or be
// taken back by the book's next save or close).
enum class KeptFile {
    None,
    Book,        // the book file
    SafetyCopy,  // its safety copy ("NAME.$$$" beside it)
    ItemFile,    // the item-name file the book has loaded
    DatedBackup, // a name of its dated backups' form in "tvBackup" beside it, made yet or not
};

// Which of the book's files `path` names, under any of the path's forms
// (IsSamePlace); None for every other file. `itemFilePath` may be empty.
KeptFile KeptFileAt(const std::u16string& bookPath, const std::u16string& itemFilePath,
                    const std::u16string& path);
// The same for the open book (None when no book file is open).
KeptFile KeptFileAt(const CARGO& book, const std::u16string& path);

} // namespace zl
