// The program's entry: the application object, then the life of the program.
#include "platform/ShutdownSignals.h"
#include "platform/gui/MessageBox.h"
#include "ui/dialogs/EntryPickers.h"
#include "ui/dialogs/LineInput.h"
#include "ui/main/AppMain.h"
#include "ui/main/NetBankImport.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    // A termination at any moment of the start ends the run as a normal end does.
    zl::platform::CatchShutdownSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zemlark"));
    zl::InstallJapanese();
    zl::platform::InstallWidgetMessageBox();
    zl::InstallLineInputDialog();
    zl::InstallNetBankImport();
    zl::InstallEntryPickers();

    std::vector<std::u16string> parameters;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        parameters.push_back(arguments[i].toStdU16String());
    return zl::RunZemlark(parameters);
}
