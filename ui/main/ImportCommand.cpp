#include "ui/main/ImportCommand.h"

#include "lib/AppUtils.h"
#include "ui/main/Startup.h"

#include <QApplication>
#include <QMetaObject>

namespace zl {
namespace {

StatementImportFactory& Factory() {
    static StatementImportFactory factory;
    return factory;
}

constexpr int kImportHandedOver = -1;
constexpr int kImportCommandLine = 1;

// The file the dialog is to read at once: the handed-over one, or the
// statement file of the command line at start-up.
std::u16string FileToImport(const StatementImportCommand::Hooks& hooks) {
    const ProcessState& state = Process();
    if (state.ImportOnStart == kImportHandedOver)
        return hooks.handedOverPath ? hooks.handedOverPath() : state.HandedOverPath;
    if (state.ImportOnStart == kImportCommandLine)
        return state.CommandLinePath;
    return {};
}

} // namespace

void SetStatementImportFactory(StatementImportFactory factory) {
    Factory() = std::move(factory);
}

bool StatementImportAvailable() {
    return static_cast<bool>(Factory());
}

StatementImportCommand::StatementImportCommand(QWidget& form, Hooks hooks)
    : form_(form), hooks_(std::move(hooks)) {}

void StatementImportCommand::Execute(StatementImportMode mode) {
    if (open_ != nullptr) {
        ShowMessageBox(u"インポート処理中のため、実行できません。", nullptr, kMessageInfo);
        return;
    }
    if (!StatementImportAvailable())
        return;
    const QPointer<QWidget> active = QApplication::focusWidget();
    if (hooks_.focusPages)
        hooks_.focusPages();
    std::unique_ptr<StatementImportDialog> dialog = Factory()(form_, mode, FileToImport(hooks_));
    bool imported = false;
    std::u16string givenUp;
    if (dialog) {
        open_ = dialog.get();
        imported = dialog->RunModal();
        givenUp = dialog->GivenUpNotice();
        open_ = nullptr;
        dialog.reset();
    }
    // The dialog is gone before its book is opened again.
    if (!givenUp.empty() && hooks_.afterGivenUp)
        hooks_.afterGivenUp(givenUp);
    else if (imported && hooks_.afterImport)
        hooks_.afterImport();
    if (hooks_.afterRun)
        hooks_.afterRun();
    Process().ImportOnStart = 0;
    if (active)
        active->setFocus();
}

QWidget* StatementImportCommand::OpenDialogWindow() const {
    return open_ != nullptr ? open_->Window() : nullptr;
}

void StatementImportCommand::HandToOpenDialog(const std::u16string& path) {
    QWidget* window = OpenDialogWindow();
    if (window == nullptr)
        return;
    // Queued, as the hand-over's answer must not wait for the read; the
    // dialog may be gone by then.
    QMetaObject::invokeMethod(
        window,
        [this, window, path] {
            if (open_ != nullptr && open_->Window() == window)
                open_->TakeHandedFile(path);
        },
        Qt::QueuedConnection);
}

} // namespace zl
