#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace zl::test {

// The environment of the real program run as a child in a home of its own:
// this process's environment with HOME and the XDG folders in `home`, whose
// Documents folder is made.
inline QProcessEnvironment EnvironmentInHome(const TempDir& home) {
    const auto q = [](const std::u16string& text) { return QString::fromStdU16String(text); };
    QDir().mkpath(q(home.File(u"Documents")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), q(home.Path()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), q(home.File(u".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), q(home.File(u".local/share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), q(home.Path()));
    return env;
}

} // namespace zl::test
