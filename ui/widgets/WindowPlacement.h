#pragma once

#include <QMargins>
#include <QRect>

#include <functional>

class QWidget;

namespace zl {

// The borders the window manager draws around the window (its title bar
// among them): none before it has framed the window. Asked of the display
// (`WindowFrameOnDisplay`), not taken from the frame Qt last heard of, which
// can stay unknown for a window placed before its frame came.
QMargins FrameMargins(const QWidget& window);

// The window with its frame, where the display shows it.
QRect FrameGeometry(const QWidget& window);

// Places the window so that its frame covers `frame`: with the borders
// known, the window inside them; before, the window at the frame's size
// with the corner the window manager is to give its frame.
void PlaceFrame(QWidget& window, const QRect& frame);

// Moves the window so that its frame stands in the middle of its screen's
// work area.
void CenterOnScreen(QWidget& window);

// Calls `place` now and again at each step of the window's first showing
// (drawn, placed, made active) until the window manager's frame is known:
// on a real display a window's frame, and so the room it takes, is known
// only then. Where no window gets a frame (no display) the call now is the
// only one.
void PlaceWhenShown(QWidget& window, std::function<void()> place);

// Centres the window now and again as it first shows, until the window
// manager's frame is known.
void CenterOnScreenWhenShown(QWidget& window);

} // namespace zl
