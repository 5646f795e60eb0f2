#pragma once

#include "store/records/BookChanges.h"

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace zl {

class Page;
class PageCommands;
class TWTallvaneForm;
class dzCARGO;

// The main window's edit commands: undo, copy, paste, edit, remove, the
// balance adjustment and moving an entry up or down within its day. The
// shown page answers what they may do (PageCommands::EditState) and carries
// them out; undo, copy, paste and remove run only while the page's command
// control has the keyboard.
class EditCommands : public QObject, public BookListener {
    Q_OBJECT
public:
    struct Actions {
        QAction* undo = nullptr;
        QAction* copy = nullptr;
        QAction* paste = nullptr;
        QAction* remove = nullptr;
        QAction* edit = nullptr;
        QAction* calcBalance = nullptr;
        QAction* moveUp = nullptr;
        QAction* moveDown = nullptr;
        QAction* input = nullptr; // "この日の家計簿をつける", hidden over the entry grids
    };

    EditCommands(TWTallvaneForm& form, const Actions& actions);
    ~EditCommands() override;

    // The open book (null: none); the commands follow its changes.
    void SetBook(dzCARGO* book);
    void BookChanged(const BookChange& change) override;
    void BookGone() override { SetBook(nullptr); }

    void ActionUndoExecute();
    void ActionCopyExecute();
    void ActionPasteExecute();
    void ActionEditExecute();
    void ActionRemoveExecute();
    void ActionCalcBalanceExecute();
    void ActionMoveUpExecute();
    void ActionMoveDownExecute();
    // Enables and shows the commands from the shown page's answer.
    void UpdateEditActions();

private:
    // The shown page while a book is open, else null.
    Page* ShownPage() const;
    // Whether the page's command control (or one of its panes) has the
    // keyboard, also while a menu of the window is open.
    static bool HasKeyboard(const PageCommands& page);
    // Runs a command of the shown page; with `needsKeyboard` only while its
    // control has the keyboard. Then the actions follow what it left.
    void Run(void (PageCommands::*command)(), bool needsKeyboard);
    // The page's control gets the keyboard back after a dialog or question.
    static void FocusControl(const PageCommands& page);
    void WatchPage(Page* page);

    TWTallvaneForm& form_;
    Actions actions_;
    dzCARGO* book_ = nullptr;
    QPointer<Page> watchedPage_;
    QMetaObject::Connection pageConnection_;
};

} // namespace zl
