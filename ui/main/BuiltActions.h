#pragma once

#include <QAction>

namespace zl {

// Marks an action whose command is built, so that the file-action switch
// may enable it; every other action stays disabled until its command exists.
inline constexpr const char* kBuiltProperty = "built";

inline void SetBuilt(QAction* action) {
    action->setProperty(kBuiltProperty, true);
}
inline bool IsBuilt(const QAction* action) {
    return action->property(kBuiltProperty).toBool();
}

} // namespace zl
