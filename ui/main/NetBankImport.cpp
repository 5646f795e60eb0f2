// The statement import command opens the statement import dialog.
#include "ui/main/NetBankImport.h"

#include "store/book/dzCargo.h"
#include "ui/dialogs/StatementImportDialog.h"
#include "ui/main/ImportCommand.h"
#include "ui/widgets/Controls.h"

namespace zl {
namespace {

// Adapts a TNetBankForm it owns as a member to the StatementImportDialog interface. The form is
// parented to the given window and takes that window's font, the mode and the handed path before
// it runs.
class NetBankImportDialog : public StatementImportDialog {
public:
    NetBankImportDialog(QWidget& parent, dzCARGO& book, StatementImportMode mode,
                        const std::u16string& handedPath)
        : form_(book, &parent) {
        form_.setFont(parent.font());
        form_.SetMode(static_cast<int>(mode));
        form_.SetHandedPath(handedPath);
    }
    bool RunModal() override {
        form_.exec();
        // Blocks in exec, then reports success only when Imported() is 1.
        return form_.Imported() == 1;
    }
    std::u16string GivenUpNotice() const override { return form_.GivenUpNotice(); }
    void TakeHandedFile(const std::u16string& path) override { form_.WMImportFile(QText(path)); }
    QWidget* Window() override { return &form_; }

private:
    TNetBankForm form_;
};

} // namespace

// The factory makes a new dialog for each request and returns null while no book is open.
void InstallNetBankImport() {
    SetStatementImportFactory(
        [](QWidget& parent, StatementImportMode mode,
           const std::u16string& handedPath) -> std::unique_ptr<StatementImportDialog> {
            dzCARGO* book = CurrentBook();
            if (book == nullptr)
                return nullptr;
            return std::make_unique<NetBankImportDialog>(parent, *book, mode, handedPath);
        });
}

} // namespace zl
