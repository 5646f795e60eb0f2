#pragma once

#include "ui/main/MainWindow.h"

#include <QTest>

namespace zl::test {

// The main window over the open book, shown at the size the page tests use
// and made active, so that typed keys reach it; false when it did not
// become active.
inline bool ShowActive(TWTallvaneForm& form) {
    form.ApplyOpenedBook();
    form.resize(1280, 800);
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

} // namespace zl::test
