#pragma once

#include "print/PrintJob.h"

#include <optional>

class QWidget;

namespace zl {

class TNode;

// What the window's edit commands may do on what a page (or a dialog with a
// grid) shows and has selected now. The window enables its actions from it.
struct EditCommandState {
    bool undo = false;
    bool copy = false;
    bool paste = false;
    bool edit = false;
    bool remove = false;
    bool calcBalance = false; // shown and enabled (a balance setting is selected)
    bool moveUp = false;
    bool moveDown = false;
    // Whether "この日の家計簿をつける" is offered; nullopt leaves it as it is.
    std::optional<bool> dailyInput;
};

// The window's commands as a page or a dialog with a grid answers them. The
// main window asks the shown page and never looks at what type it is; a page
// that has nothing for a command keeps the default, which offers nothing.
class PageCommands {
public:
    virtual ~PageCommands() = default;

    // --- edit commands ---
    virtual EditCommandState EditState() const { return {}; }
    // The control the edit commands act on: undo, copy, paste and remove
    // run only while it (or one of its panes) has the keyboard. Null: none.
    virtual QWidget* CommandControl() const { return nullptr; }
    virtual void UndoCommand() {}
    virtual void CopyCommand() {}
    virtual void PasteCommand() {}
    virtual void EditCommand() {}
    virtual void RemoveCommand() {}
    virtual void CalcBalanceCommand() {}
    virtual void MoveUpCommand() {}
    virtual void MoveDownCommand() {}

    // --- history ---
    // The item the history command ("家計簿の履歴を表示") opens on: the item
    // of the selected entry or row; null: none.
    virtual TNode* HistoryItem() const { return nullptr; }

    // --- print commands ---
    // Whether the print, preview and print settings commands are offered.
    virtual bool Prints() const { return false; }
    // The report of what is shown now; nullopt when it prints nothing.
    virtual std::optional<Report> PrintedReport() { return std::nullopt; }

    // --- export ---
    // Whether the list export ("CSV形式でエクスポート") has a list to write.
    virtual bool Exports() const { return false; }
    // Writes what is shown, the file chosen over `window`.
    virtual void ExportCommand(QWidget& /*window*/) {}
};

} // namespace zl
