#pragma once

#include "store/records/BookChanges.h"

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace zl {

class CalendarPage;
class EntryPage;
class M_TAG;
class TWTallvaneForm;
class TablesPage;
class dzCARGO;

// The main window's edit commands: undo, copy, paste, edit, remove, the
// balance adjustment and moving an entry up or down within its day. They
// act on what is selected in the grid of the shown page: an entry of the
// day grid or of a ledger list, a pending receipt line, or a plan or
// personal holiday of the calendar; the book's copy and undo buffers hold
// what is copied and what can be undone.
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
    struct Pages {
        EntryPage* entry = nullptr;
        TablesPage* tables = nullptr;
        CalendarPage* calendar = nullptr;
    };

    // The grid a command works on and what is selected in it.
    struct Target {
        enum Kind { kNone, kDayGrid, kReceiptLines, kLedgerList, kSummaryTables, kCalendar };
        Kind kind = kNone;
        QWidget* control = nullptr;
        int row = 0;            // 1 the first entry; 0 none
        M_TAG* entry = nullptr; // the entry, receipt line or plan of the row
    };

    EditCommands(TWTallvaneForm& form, const Actions& actions, const Pages& pages);
    ~EditCommands() override;

    // The open book (null: none); the commands follow its changes.
    void SetBook(dzCARGO* book);
    void BookChanged(const BookChange& change) override;
    void BookGone() override { SetBook(nullptr); }

    Target CurrentTarget() const;

    void ActionUndoExecute();
    void ActionCopyExecute();
    void ActionPasteExecute();
    void ActionEditExecute();
    void ActionRemoveExecute();
    void ActionCalcBalanceExecute();
    void ActionMoveUpExecute();
    void ActionMoveDownExecute();
    // Enables and shows the commands for the selection and the buffers.
    void UpdateEditActions();

private:
    bool HasFocus(const Target& target) const;
    void RemoveEntry(const Target& target);
    void PasteEntry(const Target& target);
    void SelectDayEntry(M_TAG* entry);
    void WatchSelection();

    TWTallvaneForm& form_;
    Actions actions_;
    Pages pages_;
    dzCARGO* book_ = nullptr;
    QPointer<QObject> watchedSelection_;
    QMetaObject::Connection selectionConnection_;
};

} // namespace zl
