/*
 * Keeps per-user settings in one lazily built QSettings store, converting between UTF-16 strings
 * and QString on each call. Every method reaches it through Store(), so after UseFileForTesting
 * swaps in an INI file, all later calls use that file. Sync flushes the store and reports whether
 * QSettings saw an error.
 */
#include "platform/Settings.h"

#include <QSettings>
#include <QString>
#include <memory>

namespace zl::platform {
namespace {
QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
std::u16string U(const QString& s) {
    return s.toStdU16String();
}

// Returns the pointer itself by reference, so UseFileForTesting can replace the store in place.
std::unique_ptr<QSettings>& Store() {
    static std::unique_ptr<QSettings> store;
    if (!store) {
        store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Tallvane"), QStringLiteral("Settings"));
    }
    return store;
}
} // namespace

std::optional<std::u16string> SettingsStore::ReadString(const std::u16string& name) {
    const QVariant v = Store()->value(Q(name));
    if (!v.isValid())
        return std::nullopt;
    return U(v.toString());
}

void SettingsStore::WriteString(const std::u16string& name, const std::u16string& value) {
    Store()->setValue(Q(name), Q(value));
}

// A value that exists but does not convert to an integer is treated like a missing one.
std::optional<long long> SettingsStore::ReadInt(const std::u16string& name) {
    const QVariant v = Store()->value(Q(name));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::u16string SettingsStore::FilePath() {
    return U(Store()->fileName());
}

void SettingsStore::WriteInt(const std::u16string& name, long long value) {
    Store()->setValue(Q(name), value);
}

void SettingsStore::Remove(const std::u16string& name) {
    Store()->remove(Q(name));
}

bool SettingsStore::Sync() {
    Store()->sync();
    // The status reflects the last access or sync, so a failed write to the file shows up here.
    return Store()->status() == QSettings::NoError;
}

void SettingsStore::UseFileForTesting(const std::u16string& iniPath) {
    Store() = std::make_unique<QSettings>(Q(iniPath), QSettings::IniFormat);
}

} // namespace zl::platform
