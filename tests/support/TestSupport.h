#pragma once

#include "lib/LineInput.h"
#include "platform/MessageHook.h"

#include <string>

namespace zl::test {

// A temporary folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, ending with '/'.
    const std::u16string& Path() const { return path_; }
    std::u16string File(std::u16string_view name) const { return path_ + std::u16string(name); }

private:
    std::u16string path_;
};

// A scripted responder that reports its faults as test failures.
class Responder : public platform::ScriptedResponder {
public:
    Responder();
};

// A scripted line input that reports its faults as test failures.
class LineInputResponder : public ScriptedLineInput {
public:
    LineInputResponder();
};

// Raw bytes of a file (empty when it cannot be read).
std::string ReadFileBytes(const std::u16string& path);
bool WriteFileBytes(const std::u16string& path, std::string_view bytes);

std::string Utf8(std::u16string_view text);
// A test case name from any text: letters and digits kept, anything else "_".
std::string CaseName(std::string_view text);
std::u16string U16(std::string_view utf8);

} // namespace zl::test
