// The program's entry: the application object, then the main window.
#include "platform/gui/MessageBox.h"
#include "ui/dialogs/LineInput.h"
#include "ui/main/dzMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zemlark"));
    zl::platform::InstallWidgetMessageBox();
    zl::InstallLineInputDialog();

    zl::TWTallvaneForm window;
    window.ShowNoFileState();
    window.show();
    if (qEnvironmentVariableIsSet("ZEMLARK_QUIT_AFTER_START"))
        return 0;
    return QApplication::exec();
}
