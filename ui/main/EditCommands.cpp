/*
 * Ties the main window's edit actions to the shown page. Each action's trigger runs the page's
 * command, and the actions are enabled from the page's EditState. That enabling is refreshed on
 * every focus change, on each change of the open book, when the watched page signals
 * commandsChanged, and after each command. Only one page is watched at a time, through a single
 * connection.
 */
#include "ui/main/EditCommands.h"

#include "store/book/dzCargo.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/Page.h"

#include <QAction>
#include <QApplication>

namespace zl {

EditCommands::EditCommands(TWTallvaneForm& form, const Actions& actions)
    : QObject(&form), form_(form), actions_(actions) {
    // Each action is marked with the "built" property and wired to its handler; none of these
    // pointers is checked, so all must be set.
    const std::pair<QAction*, void (EditCommands::*)()> commands[] = {
        {actions_.undo, &EditCommands::ActionUndoExecute},
        {actions_.copy, &EditCommands::ActionCopyExecute},
        {actions_.paste, &EditCommands::ActionPasteExecute},
        {actions_.edit, &EditCommands::ActionEditExecute},
        {actions_.remove, &EditCommands::ActionRemoveExecute},
        {actions_.calcBalance, &EditCommands::ActionCalcBalanceExecute},
        {actions_.moveUp, &EditCommands::ActionMoveUpExecute},
        {actions_.moveDown, &EditCommands::ActionMoveDownExecute}};
    for (const auto& [action, command] : commands) {
        action->setProperty("built", true);
        connect(action, &QAction::triggered, this, command);
    }
    // Ends with the window's hooks, before the pages go; the commands are a
    // child of the window, so they outlive the hooks.
    connect(qApp, &QApplication::focusChanged, &form.ApplicationHooks(),
            [this] { UpdateEditActions(); });
    // Sets the actions once at construction, while no book is set, so they start from the default
    // state.
    UpdateEditActions();
}

EditCommands::~EditCommands() {
    if (book_ != nullptr)
        book_->RemoveListener(this);
}

void EditCommands::SetBook(dzCARGO* book) {
    // Switching to another book, or to none, first leaves the old book's listeners.
    if (book_ != nullptr && book_ != book)
        book_->RemoveListener(this);
    book_ = book;
    if (book_ != nullptr)
        book_->AddListener(this);
    UpdateEditActions();
}

void EditCommands::BookChanged(const BookChange&) {
    UpdateEditActions();
}

Page* EditCommands::ShownPage() const {
    return book_ != nullptr ? form_.CurrentPage() : nullptr;
}

void EditCommands::WatchPage(Page* page) {
    // The same page keeps its connection; watchedPage_ is a QPointer, so a deleted page compares
    // as null.
    if (page == watchedPage_)
        return;
    disconnect(pageConnection_);
    watchedPage_ = page;
    if (page != nullptr)
        pageConnection_ =
            connect(page, &Page::commandsChanged, this, &EditCommands::UpdateEditActions);
}

bool EditCommands::HasKeyboard(const PageCommands& page) {
    const QWidget* control = page.CommandControl();
    if (control == nullptr)
        return false;
    // The window's own focus widget is asked, which stays set while one of its menus is open;
    // focus on a child pane of the control counts too.
    const QWidget* focused = control->window()->focusWidget();
    return focused != nullptr && (focused == control || control->isAncestorOf(focused));
}

void EditCommands::FocusControl(const PageCommands& page) {
    if (QWidget* control = page.CommandControl(); control != nullptr && control->isVisible())
        control->setFocus();
}

// ---------------------------------------------------------------- enabling

void EditCommands::UpdateEditActions() {
    Page* page = form_.CurrentPage();
    WatchPage(page);
    // Without a page or a book, every action takes the default-constructed state.
    const EditCommandState state =
        page != nullptr && book_ != nullptr ? page->EditState() : EditCommandState{};
    const std::pair<QAction*, bool> enabled[] = {
        {actions_.undo, state.undo},     {actions_.copy, state.copy},
        {actions_.paste, state.paste},   {actions_.edit, state.edit},
        {actions_.remove, state.remove}, {actions_.calcBalance, state.calcBalance},
        {actions_.moveUp, state.moveUp}, {actions_.moveDown, state.moveDown}};
    for (const auto& [action, on] : enabled)
        action->setEnabled(on);
    // The balance command is hidden, not only disabled, whenever it may not run.
    actions_.calcBalance->setVisible(state.calcBalance);
    // The daily-input action's visibility changes only when the page gives an answer; otherwise it
    // stays as it was.
    if (actions_.input != nullptr && state.dailyInput)
        actions_.input->setVisible(*state.dailyInput);
}

// ---------------------------------------------------------------- the commands

void EditCommands::Run(void (PageCommands::*command)(), bool needsKeyboard) {
    Page* page = ShownPage();
    if (page == nullptr || (needsKeyboard && !HasKeyboard(*page)))
        return;
    (page->*command)();
    // The command may change what is allowed, so the actions are refreshed at once.
    UpdateEditActions();
}

void EditCommands::ActionUndoExecute() {
    Run(&PageCommands::UndoCommand, true);
}

void EditCommands::ActionCopyExecute() {
    Run(&PageCommands::CopyCommand, true);
}

void EditCommands::ActionPasteExecute() {
    Run(&PageCommands::PasteCommand, true);
}

void EditCommands::ActionEditExecute() {
    // The page is taken before the command so that the keyboard goes back to that same page's
    // control afterwards.
    Page* page = ShownPage();
    if (page == nullptr)
        return;
    Run(&PageCommands::EditCommand, false);
    form_.UpdateWatchPanel();
    FocusControl(*page);
}

void EditCommands::ActionRemoveExecute() {
    Page* page = ShownPage();
    // The keyboard is checked here as well, so a remove that Run would ignore skips the watch
    // panel and focus steps too.
    if (page == nullptr || !HasKeyboard(*page))
        return;
    Run(&PageCommands::RemoveCommand, true);
    form_.UpdateWatchPanel();
    FocusControl(*page);
}

void EditCommands::ActionCalcBalanceExecute() {
    Run(&PageCommands::CalcBalanceCommand, false);
    form_.UpdateWatchPanel();
}

void EditCommands::ActionMoveUpExecute() {
    Run(&PageCommands::MoveUpCommand, false);
}

void EditCommands::ActionMoveDownExecute() {
    Run(&PageCommands::MoveDownCommand, false);
}

} // namespace zl
