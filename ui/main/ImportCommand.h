#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace zl {

// What the statement import command needs of the statement import dialog.
class StatementImportDialog {
public:
    virtual ~StatementImportDialog() = default;
    // Shows the dialog modally; true when it took rows into the book.
    virtual bool RunModal() = 0;
    // After RunModal: what to tell once the book has been opened again from
    // its file, when the dialog gave its posting up (its save failed);
    // empty otherwise.
    virtual std::u16string GivenUpNotice() const = 0;
    // A file handed over by a second instance while the dialog is open:
    // the dialog reads it in place of the file it shows.
    virtual void TakeHandedFile(const std::u16string& path) = 0;
    // The dialog's window.
    virtual QWidget* Window() = 0;
};

// The dialog's modes: an institution's statement (the tool button "明細取込"),
// a statement file (the menu, the start-up and a hand-over), an electronic
// money history (the tool button "電子マネー").
enum class StatementImportMode : int { Institution = 0, File = 1, EMoney = 2 };

// Makes the import dialog over the parent in a mode; `handedPath` is the
// file to read once it is up (empty: none). The dialog registers itself here.
using StatementImportFactory = std::function<std::unique_ptr<StatementImportDialog>(
    QWidget& parent, StatementImportMode mode, const std::u16string& handedPath)>;
void SetStatementImportFactory(StatementImportFactory factory);
// Whether an import dialog is registered (its commands are enabled).
bool StatementImportAvailable();

// The statement import command of the main window: the import dialog run
// modally, one at a time. It imports the handed-over file or the
// command-line statement file when the process's ImportOnStart says so,
// and consumes that flag.
class StatementImportCommand {
public:
    struct Hooks {
        // The handed-over path waiting to be imported.
        std::function<std::u16string()> handedOverPath;
        // After the dialog took rows into the book.
        std::function<void()> afterImport;
        // After the dialog gave its posting up: the book is opened again
        // from its file and the notice told.
        std::function<void(const std::u16string& notice)> afterGivenUp;
        // After every run (the watch panel).
        std::function<void()> afterRun;
        // Takes the focus away from the pages for the dialog.
        std::function<void()> focusPages;
    };

    StatementImportCommand(QWidget& form, Hooks hooks);

    void Execute(StatementImportMode mode);
    // The open dialog's window; null while none is open.
    QWidget* OpenDialogWindow() const;
    // Hands a file to the open dialog, once the current event is done.
    void HandToOpenDialog(const std::u16string& path);

private:
    QWidget& form_;
    Hooks hooks_;
    StatementImportDialog* open_ = nullptr;
};

} // namespace zl
