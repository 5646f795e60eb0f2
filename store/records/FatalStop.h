#pragma once

#include <functional>
#include <string_view>

namespace zl {

// Shows the message and ends the process with exit code 1: the book cannot
// go on (a body that cannot be read, no memory for a record). Tests replace
// the ending by a handler that throws.
[[noreturn]] void FatalStop(std::u16string_view message);

// nullptr: back to ending the process.
void SetFatalStopHandler(std::function<void()> handler);

} // namespace zl
