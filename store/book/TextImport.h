#pragma once

#include "lib/JobReport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zl {

class dzCARGO;
class Prompts;

// Reading back the texts of TextExport. A file is read and checked whole,
// then planned against the book, before anything changes: a line that
// cannot be read, or that the book cannot take, refuses the file with a
// message naming the line and the fault, and the book stays as it was. A
// file that reads goes into the book as one change, asking nothing, and is
// saved once; should a record still not be made, nothing of the file stays
// (the book is to be opened again from its file, which never took any of
// it). Each function gives the empty text on success, else the message to
// show.

// What a whole-book text adds to a book, counted from its plan before
// anything goes in: the lines that go in, not those it leaves out.
struct BookTextCounts {
    std::int64_t entries = 0;
    std::int64_t budgets = 0;
    std::int64_t fixedCharges = 0;
    // Lines of the text that the book already holds in the same form:
    // entries of the same day, item, amount, account and memo; budgets of
    // the same month, item and amount; fixed charges of the same cycle,
    // item, amount and account.
    std::int64_t entriesInBook = 0;
    std::int64_t budgetsInBook = 0;
    std::int64_t fixedChargesInBook = 0;
};

// A whole-book text read and checked, then put into a book. Read and Check
// change nothing, so that a job can stop between them with nothing changed;
// Read touches no book and may run on a thread of its own.
class BookTextImport {
public:
    BookTextImport();
    ~BookTextImport();
    BookTextImport(const BookTextImport&) = delete;
    BookTextImport& operator=(const BookTextImport&) = delete;

    // Reads and splits the file; empty on success, else the message to show.
    std::u16string Read(const std::u16string& path);
    std::u16string ReadBytes(std::string_view bytes);
    // Checks every line against the book (nullptr: without one); reads only
    // the book's item names. Empty when every line reads; a book open for
    // reading only is refused.
    std::u16string Check(dzCARGO* book);
    // After a Check against this book: decides what every line does in it
    // (the records it makes, the item and account of each entry, the
    // accounts and provisional items made, the lines left out) and what the
    // user is to hear of first. Reads the book's items and accounts, so it
    // runs beside nothing else. Empty when the text can go in, else the
    // message refusing it, naming the first line the book cannot take.
    std::u16string Plan(dzCARGO& book);
    // Asks the plan's questions through the prompts, false at the first No
    // (then nothing is to change) or when the plan refused the text (told),
    // and tells its notices.
    bool AskFirst(dzCARGO& book, Prompts& prompts);
    // The item-name file the text names on its second line, if any.
    std::optional<std::u16string> NamedItemFile() const;
    // After a Check against this book: what the plan's lines add to it (the
    // plan made when there is none); nullopt when `report` asked to stop.
    // Changes nothing.
    std::optional<BookTextCounts> Count(dzCARGO& book, const JobReport& report = {});
    // After a Check against this book: carries out the plan (made when there
    // is none) as one change that asks nothing, saved once. The book is saved
    // first; when a record cannot be made, nothing of the text stays: the
    // book is left as its file holds it (dzCARGO::GiveUpUnsavedChanges, to
    // be opened again) and the message names the line and the cause. It
    // tells `report` before the first record goes in, and steps through the
    // lines.
    std::u16string Apply(dzCARGO& book, const JobReport& report = {});

private:
    friend std::u16string ImportIntoNewBook(BookTextImport& text, const std::u16string& bookPath,
                                            const std::u16string& itemFilePath,
                                            const JobReport& report);
    // Apply, into a new book when `newBook` (whose failure makes no book).
    std::u16string ApplyPlanned(dzCARGO& book, const JobReport& report, bool newBook);

    struct Lines;
    std::unique_ptr<Lines> lines_;
};

// The question before a text goes into the open book, from its counts.
std::u16string BookTextQuestion(const BookTextCounts& counts);

// A whole-book text into the open book, asking first through the book's
// prompts; a No leaves the book as it was and gives the empty text.
std::u16string ImportBookText(dzCARGO& book, const std::u16string& path);
// The same from bytes already read.
std::u16string ImportBookTextBytes(dzCARGO& book, std::string_view bytes);
// Checks a whole-book text without a book; empty when every line reads.
std::u16string CheckBookText(std::string_view bytes);

// Why no new book is made at `bookPath` (a file is there, or its folder is
// missing); empty when one may be.
std::u16string NewBookPlaceFault(const std::u16string& bookPath);
// A new book at `bookPath` from a whole-book text. Its item-name file is
// the one the text names when that loads (the book keeps its path); else,
// after a question, the one `itemFilePath` names (the master file's copy
// beside the book when it is empty). The questions of the text's notes are
// asked through the new book's prompts. The new book is saved and closed;
// when anything fails or a question is answered No, no book file is left
// behind.
std::u16string ImportIntoNewBook(const std::u16string& textPath, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath);
// The same from a text already read; the book is made once the job starts
// to write, which `report` is told.
std::u16string ImportIntoNewBook(BookTextImport& text, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath, const JobReport& report = {});

// Asked with the question's text once a text has been read, when the book
// already holds some of what it adds or cannot take some of its lines;
// false leaves the book as it was (and the import gives the empty text).
using ImportConfirm = std::function<bool(const std::u16string& question)>;

// The "個人品名" lines of a file. An item already registered, or one whose
// parent is missing or cannot take it, is named in a question first
// (`confirm`, the book's prompts when empty); a Yes leaves those lines out.
std::u16string ImportPersonalItems(dzCARGO& book, const std::u16string& path,
                                   const ImportConfirm& confirm = {});

// Anniversaries, personal holidays and plans; observances are skipped. The
// plans the book already holds (the same kind, start, end, subject and
// memo) are named in the question, as they would be doubled.
std::u16string ImportPlans(dzCARGO& book, const std::u16string& path,
                           const ImportConfirm& confirm = {});
// Diary lines; a day that has a diary gets the imported text in its place,
// which the question names first.
std::u16string ImportDiary(dzCARGO& book, const std::u16string& path,
                           const ImportConfirm& confirm = {});

} // namespace zl
