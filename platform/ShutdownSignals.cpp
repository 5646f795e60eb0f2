/*
 * Routes three termination signals into the Qt event loop through a self-pipe. The handler writes
 * each signal number as one byte into a non-blocking pipe, and a socket notifier on the read end
 * drains every waiting byte and hands each one to the stored callback. CatchShutdownSignals can
 * run before the application object exists, so signals wait in the pipe until
 * InstallShutdownSignals supplies the callback and the notifier.
 */
#include "platform/ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace zl::platform {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};

struct Listener {
    std::function<void(int)> onSignal;
    std::unique_ptr<QSocketNotifier> notifier;
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

// Only write is called here, which may run inside a signal handler; errno is restored for the
// interrupted code. Because the pipe is non-blocking, a full pipe drops the byte rather than
// hanging the handler.
extern "C" void WriteSignalToPipe(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void ReadSignals() {
    unsigned char byte = 0;
    // Reads until the non-blocking read returns nothing, so one activation handles every queued
    // signal; bytes read while there is no callback are dropped.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        if (TheListener().onSignal)
            TheListener().onSignal(byte);
    }
}

// The pipe is opened once, and later calls reuse it.
bool OpenPipe() {
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    return true;
}

} // namespace

bool CatchShutdownSignals() {
    if (!OpenPipe())
        return false;
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the handler resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    return true;
}

bool InstallShutdownSignals(std::function<void(int signal)> onSignal) {
    if (!CatchShutdownSignals())
        return false;
    Listener& listener = TheListener();
    listener.onSignal = std::move(onSignal);
    // The notifier is made only once; installing again replaces only the callback.
    if (!listener.notifier) {
        listener.notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(listener.notifier.get(), &QSocketNotifier::activated,
                         [] { ReadSignals(); });
        // The notifier must go before the application object does.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                         [] { TheListener().notifier.reset(); });
    }
    return true;
}

// The pipe and the notifier stay, and with no callback, bytes the loop reads afterward are
// dropped.
void RemoveShutdownSignals() {
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    TheListener().onSignal = nullptr;
}

} // namespace zl::platform
