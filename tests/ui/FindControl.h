#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace zl::test {

// The control under its form name below `root`; a test failure when there is none.
template <typename T = QWidget> T* Control(const QObject& root, const char* name) {
    T* control = root.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The window's action under its form name ("ActionUndo", "ActionFH1", ...).
inline QAction* Action(const QObject& window, const char* name) {
    return Control<QAction>(window, name);
}

} // namespace zl::test
