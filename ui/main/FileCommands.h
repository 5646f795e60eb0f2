#pragma once

#include "store/records/BookKey.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zl {

class TWTallvaneForm;

// The name proposed for a new book in `folder`: "ユーザーの通帳", or its
// first numbered form ("ユーザーの通帳(1)") that no book there has yet.
std::u16string NewBookName(const std::u16string& folder);

// Copies an item-name file "dv品名ファイル.dvf" into `folder` (a separator is
// added when missing) or, without one, into the shared documents folder
// (mode % 10 == 1) or the data folder. Below mode 10 the data folder's copy
// is taken when there is one, else (and always from mode 10) the master file
// that ships with the program. Asks before replacing a file; refuses to copy
// a file onto itself or onto the file the open book uses. True when copied.
bool CopyMasterItemFile(int mode, const std::optional<std::u16string>& folder);

// The book a change of book opens, once the open book is written and freed.
struct NextBook {
    std::u16string path;
    // The file holds the open book's own bytes (a copy just written): the
    // key the open book held unlocks it, so nothing is asked. The open
    // book's own file is always opened so.
    bool sameBook = false;
    // When the book does not open: puts back the files that were replaced
    // for it, true when the book that was open is in its file again.
    std::function<bool()> putBack = {};
    // Told once the book that was open is back after `putBack`.
    std::u16string toldWhenPutBack = {};
};

// What a change of book makes while no book is open: the book to open, or
// none, and what the user is told once the window shows a book again (the
// next one, or the one that was open when there is none). A failure is so
// told over the user's book, never over an empty window.
struct MadeNextBook {
    MadeNextBook(NextBook next, std::u16string toldThen = {})
        : book(std::move(next)), told(std::move(toldThen)) {}
    // No book to open, for the reason `why` (empty: nothing to tell).
    static MadeNextBook Failed(std::u16string why) { return MadeNextBook(std::move(why)); }

    std::optional<NextBook> book;
    std::u16string told;

private:
    explicit MadeNextBook(std::u16string why) : told(std::move(why)) {}
};

// The main window's commands on book files, backups and item-name files.
// Each that replaces the open book asks for the file and lets the user
// refuse the closing, then changes the book through ChangeBook.
class FileCommands {
public:
    explicit FileCommands(TWTallvaneForm& form) : form_(form) {}

    void ActionFileOpenExecute();
    void ActionFileSaveAsExecute();
    void ActionFileNewExecute();
    void ActionBackupRestoreExecute();
    void ActionGoodsCreateExecute();
    void ActionGoodsCreateMyDocumentExecute();
    void ActionGoodsCreateAllDocumentExecute();
    void ActionGoodsReNewExecute();
    // Opens the recent file of entry `tag` (1 to 4).
    void OpenRecentFile(int tag);
    // Opens a book handed over by a second start (a book file opened from
    // the desktop); nothing when it is the open book.
    void OpenHandedOverBook(const std::u16string& path);

    // The one way the window changes its book. The open book is saved (a
    // failed save keeps it open, the user told, and ends the change),
    // written and freed with the key it held kept; then `makeNext` runs
    // with no book open (copying or making files, telling nothing) and gives
    // the book to open, or the failure to tell. When there is no next book
    // or it does not open (its files put back), the book that was open comes
    // back from its file with the key it held, asking nothing; what
    // `makeNext` gave to tell is told once the window shows its book. True
    // when the next book opened.
    using MakeNextBook = std::function<MadeNextBook()>;
    bool ChangeBook(const MakeNextBook& makeNext);
    // Gives up what the open book holds in memory (nothing of it is
    // written) and opens it again from its file with the key it held, so
    // that a protected book asks for no password. False when it could not
    // be opened again (the open told why): the window shows no book.
    bool ReopenBookFromItsFile();

private:
    // Closes the open book (the user may refuse) and opens the book at
    // `path` in its place.
    void ReplaceOpenBook(const std::u16string& path);
    // Clears the pages and writes and frees the open book.
    void ReleaseBook();
    // Opens the book in the window, a non-empty `heldKey` unlocking it in
    // place of its password (see OpenBookFile). True when it opened.
    bool OpenInWindow(const std::u16string& path, const BookKey& heldKey);

    TWTallvaneForm& form_;
};

} // namespace zl
