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

// The main window's commands on book files, backups and item-name files.
// Each that replaces the open book asks for the file, lets the user refuse
// the closing, writes and frees the old book, then opens the new one; when
// that fails the old book is opened again, so a failed command never leaves
// the user without the book they had.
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

    // Clears the pages and writes and frees the open book.
    void ReleaseBook();
    // Opens the book in the window (a `heldKey` unlocks it in place of its
    // password, see OpenBookFile); when it cannot be opened, `fallback` (the
    // book that was open before) is opened again. True when `path` opened.
    bool OpenInWindow(const std::u16string& path,
                      const std::optional<std::u16string>& fallback = std::nullopt,
                      const BookKey& heldKey = {});

private:
    // Closes the open book (the user may refuse) and opens the book at
    // `path` in its place, the old one again when that fails.
    void ReplaceOpenBook(const std::u16string& path);

    TWTallvaneForm& form_;
};

} // namespace zl
