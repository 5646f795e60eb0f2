#pragma once

#include <functional>

namespace zl::platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop: the signal
// handler only writes the signal's number into a pipe, which the loop
// reads. The call gets the signal number. Installing again replaces the call.
// Needs a running Qt application object.
bool InstallShutdownSignals(std::function<void(int signal)> onSignal);
// Catches the three signals from now on, before there is an application
// object: each one waits in the pipe until InstallShutdownSignals gives the
// call that reads it. The program's first step.
bool CatchShutdownSignals();
// Restores the default handling of the three signals.
void RemoveShutdownSignals();

} // namespace zl::platform
