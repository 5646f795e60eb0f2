#pragma once

#include <functional>
#include <utility>
#include <vector>

class QAction;

namespace zl {

class TWTallvaneForm;

// The window's commands over the fixed charges and the accounts: the fixed
// charges list ("固定費の編集") and the balance pop-up ("現在の口座残高"),
// each with what it runs; the settings page's account button ("口座の管理")
// is connected here too, followed by the watch panel.
std::vector<std::pair<QAction*, std::function<void()>>> AccountCommands(TWTallvaneForm& form);

} // namespace zl
