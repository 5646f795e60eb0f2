/*
 * Runs the system settings dialog over the process-wide user settings and, on OK, copies the five
 * chosen values back, stores them together with the current book's path, and reapplies the
 * window's appearance, shown page and recent-file entries. The dialog reaches the window and the
 * master item file only through the callbacks put into `services` here.
 */
#include "ui/main/SystemSettingsCommand.h"

#include "lib/FilePaths.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/SystemSettingsDialog.h"
#include "ui/main/Appearance.h"
#include "ui/main/FileCommands.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"

namespace zl {

void ActionSetEnvExecute(TWTallvaneForm& form) {
    UserSettings& settings = Process().settings;
    const dzCARGO* book = CurrentBook();
    // With no book open the path is empty, and so is `services.bookFolder` below.
    const std::u16string bookPath = book != nullptr ? book->BookPath().Str() : std::u16string();

    SystemSettingsServices services;
    services.font = form.font();
    services.bookFolder = bookPath.empty() ? std::u16string() : PathDirPart(bookPath);
    // Captures the form and the settings by reference; the dialog that holds this callback is a
    // local of this function, so both outlive it.
    services.clearHistory = [&form, &settings] {
        ClearFileHistory(settings);
        form.UpdateFileHistory();
    };
    services.copyItemFile = [](int mode, const std::u16string& folder) {
        return CopyMasterItemFile(mode, folder);
    };
    const SystemSettingsValues current{settings.StartingFile, settings.FavoriteFile,
                                       settings.FileHistory, settings.FontName, settings.FontSize};
    TSysSettingsForm dialog(current, std::move(services), &form);
    // A cancel leaves the settings as they were and writes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;

    const SystemSettingsValues& chosen = dialog.Values();
    settings.StartingFile = chosen.StartingFile;
    settings.FavoriteFile = chosen.FavoriteFile;
    settings.FileHistory = chosen.FileHistory;
    settings.FontName = chosen.FontName;
    settings.FontSize = chosen.FontSize;
    SaveRegistrySettings(settings, bookPath);
    // The current book is looked up again after the dialog rather than reusing the pointer taken
    // before it; with no book the appearance takes colour scheme 0.
    book = CurrentBook();
    ApplyAppearance(form, book != nullptr ? book->GetViewSettings().colorScheme : 0);
    form.MainPageChange();
    form.UpdateFileHistory();
}

} // namespace zl
