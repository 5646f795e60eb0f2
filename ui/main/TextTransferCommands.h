#pragma once

#include "ui/main/FileCommands.h"

#include <functional>
#include <utility>
#include <vector>

class QAction;

namespace zl {

class TWTallvaneForm;

// Tells the outcome of a change of the window's book made as one change
// (MakeOneChange: a text import, a statement posting) once the window shows
// the book as its file holds it: a book whose change was given up (stopped
// part-way, or its save failed) is opened again through `files` with the
// key it held, and the user is also told when it could not be opened and
// was closed.
void TellOnceTheBookIsAsItsFile(FileCommands& files, std::u16string outcome);

// The main window's text export and import commands: the whole book, the
// user's own item names, the plans and the diary, each through the file
// dialogs; the whole-book text can also start a new book. Failures are
// told with the reader's message, which names the line at fault.
class TextTransferCommands {
public:
    // The actions these commands carry out, each with its command; the
    // commands share one unit, kept alive by them.
    static std::vector<std::pair<QAction*, std::function<void()>>> Commands(TWTallvaneForm& form);

    explicit TextTransferCommands(TWTallvaneForm& form) : form_(form), files_(form) {}

    void ActionExportExecute();
    void ActionExportGoodsExecute();
    void ActionExportEventExecute();
    void ActionExportDiaryExecute();
    void ActionImportExecute();
    void ActionImportGoodsExecute();
    void ActionImportCreateNewExecute();
    void ActionImportEventExecute();
    void ActionImportDiaryExecute();

private:
    TWTallvaneForm& form_;
    // Closing the window's book and opening one in it.
    FileCommands files_;
};

} // namespace zl
