#pragma once

#include <optional>
#include <string>

namespace zl::platform {

// The per-user settings store (in place of the registry key
// HKEY_CURRENT_USER\software\Tallvane\Settings). Value names are kept as the
// program has always named them.
class SettingsStore {
public:
    static std::optional<std::u16string> ReadString(const std::u16string& name);
    static void WriteString(const std::u16string& name, const std::u16string& value);
    static std::optional<long long> ReadInt(const std::u16string& name);
    static void WriteInt(const std::u16string& name, long long value);
    static void Remove(const std::u16string& name);
    static bool Sync();
    // The file the settings are kept in, to tell the user where a setting
    // that no dialog edits is written.
    static std::u16string FilePath();

    // Tests keep their settings in a file of their own.
    static void UseFileForTesting(const std::u16string& iniPath);
};

} // namespace zl::platform
