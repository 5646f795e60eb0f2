#include "platform/gui/Desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <utility>

namespace zl::platform {
namespace {
std::function<bool(const ShellRequest&)>& Hook() {
    static std::function<bool(const ShellRequest&)> hook;
    return hook;
}
QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// How long the desktop's opener is watched: an opener that ends later has
// run the program that took the address (its end is that program's).
constexpr int kOpenerWatchMs = 30000;

// Runs the opener on the address; `unanswered` is called when it cannot
// start, or ends in failure within the watch.
// The process deletes itself once it ends. It has no parent on purpose: an
// opener still running at the program's end runs the mail or web program the
// user is working in, and a QProcess destroyed then would kill it.
void RunOpener(const QString& opener, const QUrl& url, std::function<void()> unanswered) {
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto tell = std::make_shared<std::function<void()>>(std::move(unanswered));
    QTimer::singleShot(kOpenerWatchMs, process, [tell] { *tell = nullptr; });
    auto told = [tell] {
        if (*tell)
            std::exchange(*tell, nullptr)();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, told](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             told();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, told](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         told();
                         process->deleteLater();
                     });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}
} // namespace

void SetShellHook(std::function<bool(const ShellRequest&)> hook) {
    Hook() = std::move(hook);
}

void OpenUrlWatched(const std::u16string& url, std::function<void()> unanswered) {
    if (Hook()) {
        if (!Hook()({ShellRequest::Kind::OpenUrl, url, {}}) && unanswered)
            unanswered();
        return;
    }
    const QUrl address(Q(url), QUrl::StrictMode);
    // The desktop's own opener tells whether a program took the address,
    // which the window system's open does not.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !address.isValid()) {
        if (!QDesktopServices::openUrl(address) && unanswered)
            unanswered();
        return;
    }
    RunOpener(opener, address, std::move(unanswered));
}

bool StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments) {
    if (Hook())
        return Hook()({ShellRequest::Kind::StartProgram, program, arguments});
    QStringList args;
    for (const auto& a : arguments)
        args << Q(a);
    return QProcess::startDetached(Q(program), args);
}

void ImeOn(QWidget* field) {
    if (field == nullptr)
        return;
    field->setAttribute(Qt::WA_InputMethodEnabled, true);
    field->setInputMethodHints(field->inputMethodHints() &
                               ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin));
}

void ImeOff(QWidget* field) {
    if (field == nullptr)
        return;
    field->setInputMethodHints(field->inputMethodHints() | Qt::ImhLatinOnly | Qt::ImhPreferLatin);
}

void PumpMessagesFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace zl::platform
