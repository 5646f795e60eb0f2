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

// The files of any book, open or not. A print into a file or an export
// written over one takes that book's records with it; a new book or a book
// saved under another name may replace a book, but never its safety copy
// or a backup, which are what a lost book is restored from.
enum class BookFile {
    None,
    Book,        // a file whose header reads as a book's, with a password or not
    SafetyCopy,  // a name with the extension "$$$"
    DatedBackup, // a name of the dated backups' form in a folder "tvBackup"
};

// What `path` names, by its name or, once it is followed to the file it
// reaches, by that file's name or its header; None for every other file and
// for a name where no file is (unless the name says it is a copy).
BookFile BookFileAt(const std::u16string& path);

} // namespace zl
