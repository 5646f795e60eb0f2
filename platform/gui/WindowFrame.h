#pragma once

#include <QMargins>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <optional>

namespace zl::platform {

// A native window as the X server shows it now: its frame (the window the
// window manager put it in, the window itself before the manager framed it)
// and the window inside, both on the screen.
struct WindowOnDisplay {
    QRect frame;
    QRect inside;

    // The borders the manager drew around the window: none before it did.
    QMargins Borders() const;
};

// Asked of the server each time, where Qt keeps its first answer about a
// frame, which may come before the frame does. Nothing off an X display.
std::optional<WindowOnDisplay> WindowFrameOnDisplay(WId window);

} // namespace zl::platform
