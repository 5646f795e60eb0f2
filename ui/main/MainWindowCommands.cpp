// The main window's commands: each action joined to the unit that carries
// it out (ui/main/*Commands), and the commands the window carries itself.
#include "ui/main/MainWindow.h"

#include "store/book/dzCargo.h"
#include "ui/dialogs/BookSettingsDialog.h"
#include "ui/dialogs/PurchaseHistoryDialog.h"
#include "ui/main/AccountCommands.h"
#include "ui/main/Appearance.h"
#include "ui/main/BuiltActions.h"
#include "ui/main/DialogCommands.h"
#include "ui/main/EventCommands.h"
#include "ui/main/FileCommands.h"
#include "ui/main/ImportCommand.h"
#include "ui/main/NoticeCheck.h"
#include "ui/main/PrintCommands.h"
#include "ui/main/Startup.h"
#include "ui/main/SystemSettingsCommand.h"
#include "ui/main/TextTransferCommands.h"
#include "ui/main/ViewCommands.h"
#include "ui/pages/Page.h"

#include <QAction>
#include <QTabWidget>
#include <QToolButton>

namespace zl {

// Makes the print and statement-import units and joins their actions and buttons; the import unit
// learns the window's state only through the hooks set here.
void TWTallvaneForm::ConnectCommands() {
    // The page getter is asked each time a print command runs, so the commands act on the page
    // shown at that moment rather than on the one shown at set-up.
    printCommands_ = std::make_unique<PrintCommands>(*this, [this] { return CurrentPage(); });
    StatementImportCommand::Hooks importHooks;
    // Read through a lambda, so the import sees the path as it stands when it runs, such as one
    // just set by a hand-over.
    importHooks.handedOverPath = [this] { return handedOverPath_; };
    importHooks.afterImport = [this] {
        // The shown page is rebuilt only when it is one that shows imported entries; on any other
        // page the import leaves it alone.
        if (DailyOrSummaryShown())
            MainPageChange();
    };
    importHooks.afterGivenUp = [this](const std::u16string& notice) {
        // A FileCommands made for this call alone serves the notice; it is separate from
        // fileCommands_ and goes when the hook returns.
        FileCommands files(*this);
        TellOnceTheBookIsAsItsFile(files, notice);
    };
    importHooks.afterRun = [this] { UpdateWatchPanel(); };
    importHooks.focusPages = [this] { mainPages_->setFocus(); };
    importCommand_ = std::make_unique<StatementImportCommand>(*this, std::move(importHooks));

    // printAction_, printPreviewAction_ and printSettingsAction_ follow the
    // shown page (MainPageChange).
    for (QAction* action : {printAction_, printPreviewAction_, printSettingsAction_})
        SetBuilt(action);
    // Printing goes through the window's ActionPrintExecute, while preview and print settings go
    // straight to printCommands_.
    connect(printAction_, &QAction::triggered, this, &TWTallvaneForm::ActionPrintExecute);
    connect(printPreviewAction_, &QAction::triggered, this,
            [this] { printCommands_->ActionPrintPreViewExecute(); });
    connect(printSettingsAction_, &QAction::triggered, this,
            [this] { printCommands_->ActionPrintSettingsExecute(); });

    ConnectNoticeLine();
    connect(checkUpdateAction_, &QAction::triggered, notices_,
            &NoticeCheck::ActionCheckUpdateExecute);

    for (QAction* action : {helpAction_, versionAction_, goWebSiteAction_, checkUpdateAction_,
                            passwordAction_, exportCsvAction_}) {
        // These six are marked built and enabled here, whatever the book's state.
        SetBuilt(action);
        action->setEnabled(true);
    }
    connect(helpAction_, &QAction::triggered, this, &ActionHelpExecute);
    connect(goWebSiteAction_, &QAction::triggered, this, &ActionGoWebSiteExecute);
    connect(versionAction_, &QAction::triggered, this, [this] { ActionVersionExecute(*this); });
    connect(passwordAction_, &QAction::triggered, this, [this] {
        // The focus moves to the page control before the password dialog opens.
        mainPages_->setFocus();
        ActionPassWordExecute(*this);
    });
    connect(exportCsvAction_, &QAction::triggered, this, [this] {
        // Nothing happens unless a page is shown and reports that it exports; that page then runs
        // its own export.
        if (Page* page = CurrentPage(); page != nullptr && page->Exports())
            page->ExportCommand(*this);
    });
    ConnectSettingsPage();

    // The import dialog comes with its own unit; until it is registered its
    // commands stay disabled.
    if (StatementImportAvailable()) {
        SetBuilt(importNetBankAction_);
        importNetBankAction_->setEnabled(true);
        statementImportButton_->setEnabled(true);
        eMoneyButton_->setEnabled(true);
    }
    // The connections are made whether or not the import is available. Each one passes its own
    // sender, so ActionImportNetBankExecute can tell the two buttons' modes from the menu's.
    connect(importNetBankAction_, &QAction::triggered, this,
            [this] { ActionImportNetBankExecute(importNetBankAction_); });
    connect(statementImportButton_, &QToolButton::clicked, this,
            [this] { ActionImportNetBankExecute(statementImportButton_); });
    connect(eMoneyButton_, &QToolButton::clicked, this,
            [this] { ActionImportNetBankExecute(eMoneyButton_); });
}

void TWTallvaneForm::Carry(QAction* action, std::function<void()> command) {
    // Marks the action built, enables it and connects it with the window as context, so the
    // connection ends with the window.
    SetBuilt(action);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, std::move(command));
}

// The commands that live in units of their own.
void TWTallvaneForm::BuildCommandUnits() {
    // fileCommands_ owns the unit; the lambdas below keep a reference to it, which holds only
    // while fileCommands_ is not replaced.
    fileCommands_ = std::make_unique<FileCommands>(*this);
    FileCommands& files = *fileCommands_;
    const std::pair<QAction*, void (FileCommands::*)()> fileCommands[] = {
        {fileOpenAction_, &FileCommands::ActionFileOpenExecute},
        {fileSaveAsAction_, &FileCommands::ActionFileSaveAsExecute},
        {fileNewAction_, &FileCommands::ActionFileNewExecute},
        {backupRestoreAction_, &FileCommands::ActionBackupRestoreExecute},
        {goodsCreateAction_, &FileCommands::ActionGoodsCreateExecute},
        {goodsCreateMyDocumentAction_, &FileCommands::ActionGoodsCreateMyDocumentExecute},
        {goodsCreateAllDocumentAction_, &FileCommands::ActionGoodsCreateAllDocumentExecute},
        {goodsRenewAction_, &FileCommands::ActionGoodsReNewExecute},
    };
    // Each entry calls its member function on that one shared unit through (files.*command)().
    for (const auto& [action, command] : fileCommands)
        Carry(action, [&files, command] { (files.*command)(); });
    Carry(fixedInputAction_, [this] { zl::ActionFixedInputExecute(*this); });
    Carry(viewMonthAction_, [this] { zl::ActionViewMonthExecute(*this); });
    // Each of these units hands back action and command pairs; every command is moved into Carry.
    for (auto& [action, command] : EventCommands(*this))
        Carry(action, std::move(command));
    for (auto& [action, command] : TextTransferCommands::Commands(*this))
        Carry(action, std::move(command));
    for (auto& [action, command] : AccountCommands(*this))
        Carry(action, std::move(command));
    // The history of the shown page's item; the pages follow the book's notice.
    Carry(showHistoryAction_, [this] {
        const Page* page = CurrentPage();
        // With no page shown the dialog gets a null item; the watch panel is refreshed once
        // ShowHistoryDialog returns.
        TNode* item = page != nullptr ? page->HistoryItem() : nullptr;
        mainPages_->setFocus();
        ShowHistoryDialog(item, this);
        UpdateWatchPanel();
    });
    Carry(bookSettingsAction_, [this] {
        const Page* page = CurrentPage();
        // The shown page chooses the settings page to open; with no page shown the dialog opens on
        // General.
        ActionSetExecute(page != nullptr ? page->SettingsPageAsked() : BookSettingsPage::General);
    });
    Carry(searchAction_, [this] { ShowSearch(); });
    Carry(environmentSettingsAction_, [this] { zl::ActionSetEnvExecute(*this); });
    // The system-font button has no command of its own: a click triggers
    // environmentSettingsAction_ and opens the environment settings.
    systemFontButton_->setEnabled(true);
    connect(systemFontButton_, &QToolButton::clicked, environmentSettingsAction_,
            &QAction::trigger);
}

// The per-book settings on one of their pages; the window and the shown
// page follow whatever was changed.
void TWTallvaneForm::ActionSetExecute(BookSettingsPage page) {
    dzCARGO* book = CurrentBook();
    // With no book open the command does nothing.
    if (book == nullptr)
        return;
    ShowBookSettingsDialog(this, *book, page);
    // After the dialog the window's appearance is applied again from the book's colour scheme and
    // the shown page is rebuilt, whether or not anything changed.
    ApplyAppearance(*this, book->GetViewSettings().colorScheme);
    MainPageChange();
}

} // namespace zl
