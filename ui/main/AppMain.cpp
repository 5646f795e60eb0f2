#include "ui/main/AppMain.h"

#include "lib/AppUtils.h"
#include "lib/FilePaths.h"
#include "platform/MessageHook.h"
#include "platform/ShutdownSignals.h"
#include "platform/gui/SingleInstance.h"
#include "store/book/dzCargo.h"
#include "ui/main/BookSearch.h"
#include "ui/main/MainWindow.h"
#include "ui/main/NoticeCheck.h"
#include "ui/main/Startup.h"
#include "ui/widgets/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

#include <cstdlib>
#include <memory>

namespace zl {
namespace {

constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 600;
constexpr int kDisplayFontSize = 9;

// The main window, which asks before the book is closed with it.
class ProgramWindow : public TWTallvaneForm {
protected:
    void closeEvent(QCloseEvent* event) override {
        if (!CloseBook(this)) {
            event->ignore();
            return;
        }
        event->accept();
    }
};

void ApplyDisplayFont() {
    const QString family = ChooseDisplayFont();
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSize(kDisplayFontSize);
    QApplication::setFont(font);
}

// The installed desktop entry and icon are named after the program's id, so
// the desktop links the window to its entry and shows its icon.
void NameTheProgramForTheDesktop() {
    const QString id = QStringLiteral("org.zemlark.Zemlark");
    QGuiApplication::setDesktopFileName(id);
    QApplication::setWindowIcon(QIcon::fromTheme(id));
}

bool QuitAfterStart() {
    return qEnvironmentVariableIsSet("ZEMLARK_QUIT_AFTER_START");
}

} // namespace

bool AcceptHandedOverPath(const std::u16string& path) {
    if (!QFileInfo(QString::fromStdU16String(path)).isFile())
        return false;
    // A book opened from the desktop: the window opens it in place of its own.
    if (IsBookFilePath(path))
        return true;
    if (CurrentBook() == nullptr)
        return false;
    const std::u16string ext = PathExtUpper(path).value_or(u"");
    if (ext != u"OFX" && ext != u"CSV" && ext != u"TXT")
        return false;
    Process().HandedOverPath = path;
    Process().ImportOnStart = -1;
    return true;
}

bool HandOverToWindow(TWTallvaneForm& window, const std::u16string& path) {
    if (!AcceptHandedOverPath(path))
        return false;
    QMetaObject::invokeMethod(
        &window, [&window, path] { window.WMCopyData(path); }, Qt::QueuedConnection);
    return true;
}

void CloseBookUnattended() {
    platform::SetUnattended(true);
    CloseBookAtExit();
}

bool InstallJapanese() {
    // Dates, day and month names and the file types of the file dialog follow
    // the default locale; whatever LANG says, the program is Japanese.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(qApp);
    return QCoreApplication::installTranslator(translator.release());
}

void EndRun(TWTallvaneForm& window) {
    window.StorePageEdits();
    window.StoreTablesSpanPreference();
    window.StoreSearchWords();
    if (CurrentBook() != nullptr && window.isVisible())
        StoreWindowPlacement(window, *CurrentBook());
    CloseBookAtExit();
}

int RunZemlark(const std::vector<std::u16string>& parameters) {
    // A signal never closes the book from inside the handler: an operation
    // or a question of the start-up may still be using it. It ends every
    // loop and answers every question from now on; the run then closes the
    // book on its way out. Installed first, so a signal at any moment of the
    // start-up takes this way.
    platform::InstallShutdownSignals([](int) {
        platform::SetUnattended(true);
        QCoreApplication::exit(0);
    });
    MessageCaption(u"Zemlark");
    NameTheProgramForTheDesktop();
    ProcessState& state = Process();
    state.runningInstance = platform::InstanceRunning();
    ApplyDisplayFont();
    ProgramWindow window;
    platform::InstanceServer server(
        [&window](const QString& path) { return HandOverToWindow(window, path.toStdU16String()); });
    if (!state.runningInstance)
        server.Listen();

    // Whatever ends the run closes the book as the window's end does, with
    // what the shown page still holds.
    auto endRun = [&window] { EndRun(window); };
    const StartupOutcome outcome = RunStartup(&window, parameters);
    // Registered once the start-up has made what closing a book needs, so
    // that at exit it runs before any of that is destroyed.
    [[maybe_unused]] static const bool finishesOnExit = std::atexit(FinishBookOnExit) == 0;
    if (outcome == StartupOutcome::HandedOver || outcome == StartupOutcome::Quit) {
        platform::RemoveShutdownSignals();
        return 0;
    }
    // A signal that came during the start-up ends the run here.
    if (platform::Unattended()) {
        endRun();
        platform::RemoveShutdownSignals();
        return 0;
    }
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window.ApplicationHooks(),
                     [endRun](QSessionManager&) { endRun(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window.ApplicationHooks(), endRun);

    window.setMinimumSize(kMinimumWidth, kMinimumHeight);
    if (CurrentBook() != nullptr) {
        window.ApplyOpenedBook();
    } else {
        window.ShowNoFileState();
        CenterOnScreen(window);
    }
    window.show();
    // The maker's notice, at most once a week; the download runs in the loop.
    window.Notices().CheckAtStartup();
    // A statement file of the command line is imported once the window is up.
    if (CurrentBook() != nullptr && state.ImportOnStart != 0)
        QMetaObject::invokeMethod(
            &window, [&window] { window.ActionImportNetBankExecute(&window); },
            Qt::QueuedConnection);

    int code = 0;
    if (!QuitAfterStart() && !platform::Unattended())
        code = QApplication::exec();
    endRun();
    platform::RemoveShutdownSignals();
    return code;
}

} // namespace zl
