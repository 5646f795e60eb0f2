#pragma once

#include <memory>
#include <string>

struct xcb_connection_t;

namespace zl::platform {

// Cheap looks, before the application object is made, at whether a window
// system would take the program's window: Qt ends the process when none of
// the platforms it tries can connect.

struct XConnectionCloser {
    void operator()(xcb_connection_t* connection) const;
};
// A connection to an X server, closed as it goes.
using XConnection = std::unique_ptr<xcb_connection_t, XConnectionCloser>;

// The connection an X server takes (its greeting and authorization
// included) on the display, named as DISPLAY names one; empty when none
// takes it or the name is empty. An X server that has no client left
// resets, and closes a connection it took in that moment: kept until the
// application object has its own, this one leaves it no such moment.
XConnection ConnectToXDisplay(const std::string& display);

// Whether a Wayland compositor listens where the program would connect:
// WAYLAND_SOCKET's handed-over socket, else the socket WAYLAND_DISPLAY names
// ("wayland-0" when it is not set; a name that is not a path lies in
// XDG_RUNTIME_DIR).
bool WaylandCompositorAnswers();

// Whether Qt has a platform plugin that takes the name (its metadata's
// keys): in `pluginFolder` when one is given, and in the "platforms" folder
// of each of Qt's plugin paths.
bool QtPlatformPluginInstalled(const std::string& name, const std::string& pluginFolder);

} // namespace zl::platform
