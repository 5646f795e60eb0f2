// The program's entry: the application object, then the life of the program.
#include "platform/ShutdownSignals.h"
#include "platform/gui/MessageBox.h"
#include "store/records/FatalStop.h"
#include "ui/dialogs/EntryPickers.h"
#include "ui/dialogs/LineInput.h"
#include "ui/main/AppMain.h"
#include "ui/main/CommandLine.h"
#include "ui/main/NetBankImport.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // A termination at any moment of the start ends the run as a normal end does.
    zl::platform::CatchShutdownSignals();
    // Memory that runs out where no one catches it ends the run with its
    // message, the book as last saved.
    zl::InstallOutOfMemoryStop();
    // Questions about the program are answered, and a start that has no
    // display is ended, before the application object needs one.
    const zl::CommandLineRequest request =
        zl::ReadCommandLine(std::vector<std::string>(argv, argv + argc));
    if (request.action != zl::CommandLineRequest::Action::Run)
        return zl::AnswerWithoutWindow(request);
    // Qt ends the process with an abort when no platform it tries can
    // connect: a stale DISPLAY, a Wayland session without Qt's plugin.
    zl::DisplayCheck display = zl::CheckDisplay(request);
    if (display.refusal) {
        std::fputs(display.refusal->c_str(), stderr);
        return 1;
    }
    // The application object sees Qt's own options only: a file name after
    // "--" is never taken for one of them.
    std::vector<std::string> qtArguments = request.qtArguments;
    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    QApplication app(qtArgc, qtArgv.data());
    // The application object has its own connection to the display now.
    display.x.reset();
    QApplication::setApplicationName(QStringLiteral("Zemlark"));
    zl::InstallJapanese();
    zl::platform::InstallWidgetMessageBox();
    zl::InstallLineInputDialog();
    zl::InstallNetBankImport();
    zl::InstallEntryPickers();
    return zl::RunZemlark(request.files);
}
