#include "platform/gui/Desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace zl::platform {
namespace {
std::function<bool(const ShellRequest&)>& Hook() {
    static std::function<bool(const ShellRequest&)> hook;
    return hook;
}
QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

void SetShellHook(std::function<bool(const ShellRequest&)> hook) {
    Hook() = std::move(hook);
}

bool OpenUrl(const std::u16string& url) {
    if (Hook())
        return Hook()({ShellRequest::Kind::OpenUrl, url, {}});
    return QDesktopServices::openUrl(QUrl(Q(url), QUrl::StrictMode));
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
