#pragma once

#include <functional>

namespace zl::platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop: the signal
// handler only writes the signal's number into a pipe, which the loop
// reads. The call gets the signal number. Installing again replaces the call.
// Needs a running Qt application object.
bool InstallShutdownSignals(std::function<void(int signal)> onSignal);
// Restores the default handling of the three signals.
void RemoveShutdownSignals();

} // namespace zl::platform
