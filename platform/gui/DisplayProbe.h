#pragma once

#include <string>

namespace zl::platform {

// Cheap looks, before the application object is made, at whether a window
// system would take the program's window: Qt ends the process when none of
// the platforms it tries can connect.

// Whether an X server takes a connection (its greeting and authorization
// included) on the display, named as DISPLAY names one; an empty name: no.
bool XDisplayAnswers(const std::string& display);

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
