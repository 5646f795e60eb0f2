// The program's entry: the application object, then the main window.
#include "platform/gui/MessageBox.h"
#include "ui/dialogs/LineInput.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zemlark"));
    zl::platform::InstallWidgetMessageBox();
    zl::InstallLineInputDialog();

    // The main window of the book comes with the window shell; until then
    // the program opens a plain window that says so.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zemlark"));
    auto* label = new QLabel(QStringLiteral("Zemlark: the main window is not built yet."));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 600);
    window.show();
    if (qEnvironmentVariableIsSet("ZEMLARK_QUIT_AFTER_START"))
        return 0;
    return QApplication::exec();
}
