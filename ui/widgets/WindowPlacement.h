#pragma once

#include <functional>

class QWidget;

namespace zl {

// Moves the window so that its frame (the title bar and borders the window
// manager draws, once known) stands in the middle of its screen's work area.
void CenterOnScreen(QWidget& window);

// Calls `place` now and again at each step of the window's first showing
// (drawn, placed, made active) until the window manager's frame is known:
// on a real display the room a window's frame takes is known only then.
void PlaceWhenShown(QWidget& window, std::function<void()> place);

// Centres the window now and again as it first shows, until the window
// manager's frame is known: on a real display its size and frame are known
// only then.
void CenterOnScreenWhenShown(QWidget& window);

} // namespace zl
