#pragma once

class QWidget;

namespace zl {

// Moves the window so that its frame (the title bar and borders the window
// manager draws, once known) stands in the middle of its screen's work area.
void CenterOnScreen(QWidget& window);

// Centres the window now and again as it first shows, until the window
// manager's frame is known: on a real display its size and frame are known
// only then.
void CenterOnScreenWhenShown(QWidget& window);

} // namespace zl
