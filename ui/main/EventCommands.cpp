/*
 * Builds the main window's day commands, each an action found by its object name and paired with a
 * function that opens a modal dialog on the book open at that moment. Building the list also
 * connects every page's plan request to the plan dialog, so calling it again connects those
 * requests a second time.
 */
#include "ui/main/EventCommands.h"

#include "store/book/dzCargo.h"
#include "ui/dialogs/CountdownDialog.h"
#include "ui/dialogs/DiaryDialog.h"
#include "ui/dialogs/EventListDialog.h"
#include "ui/dialogs/PlanDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/Page.h"

#include <QAction>

namespace zl {
namespace {
// The plan is null for the create command and is the page's plan for a page request; the dialog
// opens on the book's current date.
void OpenPlanDialog(TWTallvaneForm& form, M_TAG* plan) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TCreatePlanForm dialog(*book, plan, book->CurrentDate(), &form);
    dialog.exec();
}
void OpenDiary(TWTallvaneForm& form) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TDiaryForm dialog(*book, &form);
    dialog.SetDay(book->CurrentDate(), nullptr);
    dialog.exec();
}

void OpenEventList(TWTallvaneForm& form) {
    if (dzCARGO* book = CurrentBook())
        TEventListForm(*book, &form).exec();
}

// A double-click on a plan makes its day the current date.
void OpenCountdown(TWTallvaneForm& form) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    const PackedDate before = book->CurrentDate();
    TShowEventForm(*book, &form).exec();
    // The main page is rebuilt only when the same book is still open and its current date has
    // moved.
    if (CurrentBook() == book && book->CurrentDate() != before)
        form.MainPageChange();
}
} // namespace

std::vector<std::pair<QAction*, std::function<void()>>> EventCommands(TWTallvaneForm& form) {
    for (Page* page : form.Pages())
        QObject::connect(page, &Page::planDialogRequested, &form,
                         [&form](M_TAG* plan) { OpenPlanDialog(form, plan); });
    std::vector<std::pair<QAction*, std::function<void()>>> commands;
    auto add = [&](const char* name, std::function<void()> command) {
        // An action the window lacks is left out of the list rather than kept as null.
        if (QAction* action = form.ActionNamed(name))
            commands.emplace_back(action, std::move(command));
    };
    add("ActionEventCreate", [&form] { OpenPlanDialog(form, nullptr); });
    add("ActionEventDiary", [&form] { OpenDiary(form); });
    add("ActionViewEvent", [&form] { OpenEventList(form); });
    add("ActionViewToday", [&form] { OpenCountdown(form); });
    return commands;
}

} // namespace zl
