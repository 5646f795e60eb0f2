#pragma once

#include <string>
#include <string_view>

namespace zl {

class dzCARGO;

// Reading back the texts of TextExport. A file is read and checked whole
// before anything changes: a line that cannot be read refuses the file with
// a message naming the line and the fault, and the book stays as it was.
// A file that reads goes into the book as one change, asking nothing, and
// is saved once. Each function gives the empty text on success, else the
// message to show.

// A whole-book text into the open book.
std::u16string ImportBookText(dzCARGO& book, const std::u16string& path);
// The same from bytes already read.
std::u16string ImportBookTextBytes(dzCARGO& book, std::string_view bytes);
// Checks a whole-book text without a book; empty when every line reads.
std::u16string CheckBookText(std::string_view bytes);
// The same for a file.
std::u16string CheckBookTextFile(const std::u16string& path);

// A new book at `bookPath` from a whole-book text, on the item-name file
// that `itemFilePath` names (the master file's copy beside the book when it
// is empty). The new book is saved and closed; when anything fails no book
// file is left behind.
std::u16string ImportIntoNewBook(const std::u16string& textPath, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath);

// The "個人品名" lines of a file; an item already in the tree is left as it is.
std::u16string ImportPersonalItems(dzCARGO& book, const std::u16string& path);
// Anniversaries, personal holidays and plans; observances are skipped.
std::u16string ImportPlans(dzCARGO& book, const std::u16string& path);
// Diary lines; a day that has a diary gets the imported text in its place.
std::u16string ImportDiary(dzCARGO& book, const std::u16string& path);

} // namespace zl
