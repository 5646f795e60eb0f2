#pragma once

#include <functional>
#include <utility>
#include <vector>

class QAction;

namespace zl {

class TWTallvaneForm;

// The main window's commands on the book's days: a new plan, the diary,
// the event lists and the countdown, each opening its dialog on the open
// book, and the pages' plan requests. The actions, each with its
// command.
std::vector<std::pair<QAction*, std::function<void()>>> EventCommands(TWTallvaneForm& form);

} // namespace zl
