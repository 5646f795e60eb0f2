#pragma once

#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/PageCommands.h"

#include <QWidget>

class QFont;

namespace zl {

class Grid;
class M_TAG;
class dzCARGO;
enum class BookSettingsPage; // ui/dialogs/BookSettingsDialog.h

// One page of the main window's page control. A page owns its controls and
// their handlers; the main window gives it the book, tells it when it is
// shown, left and when the book's current date moved, and asks it for the
// window's edit, print and export commands (PageCommands).
class Page : public QWidget, public PageCommands {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr) : QWidget(parent) {}

    // The book the page shows; null while no book is open.
    virtual void SetBook(dzCARGO* book) { book_ = book; }
    dzCARGO* Book() const { return book_; }

    // The date mode the caption takes while the page is shown (DateMode in
    // ui/widgets/DateNavigation.h); 0 leaves the caption as it is.
    virtual int CaptionMode() const { return 0; }
    // The page has become the shown one (the caption already set).
    virtual void Enter() {}
    // The page is being left; it never forbids the change.
    virtual void Leave() {}
    // The book's current date moved while the page is shown.
    virtual void CurrentDateChanged() {}
    // The month view was switched on or off while the page shows the daily
    // entry grid: the page lists its rows afresh.
    virtual void MonthViewChanged() {}
    // The grid the edit, print and date commands work on; null when none.
    virtual Grid* ActiveGrid() const { return nullptr; }
    // What the page still holds in its controls goes into the book (before
    // the book closes at the end of the run).
    virtual void StoreEdits() {}
    // The page of the per-book settings its command opens while this page
    // is shown.
    virtual BookSettingsPage SettingsPageAsked() const;
    // The colours of a scheme and the sizes that follow the form's font.
    virtual void ApplyAppearance(const ColorScheme& scheme, const QFont& font) = 0;

signals:
    // What the page's commands may do has changed (a selection, a mode):
    // the window asks EditState, Prints and Exports again.
    void commandsChanged();
    // The plans dialog is asked for with this plan or personal holiday
    // (null: a new plan).
    void planDialogRequested(M_TAG* plan);

private:
    dzCARGO* book_ = nullptr;
};

} // namespace zl
