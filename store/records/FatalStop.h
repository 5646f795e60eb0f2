#pragma once

#include "lib/Prompts.h"

#include <functional>
#include <string_view>

namespace zl {

// Tells the prompts the message (as the last notice of the run, which even
// quiet prompts pass on) and ends the process with exit code 1: the book
// cannot go on (a body that cannot be read, no memory for a record). Tests
// replace the ending by a handler that throws.
[[noreturn]] void FatalStop(Prompts& prompts, std::u16string_view message);

// nullptr: back to ending the process.
void SetFatalStopHandler(std::function<void()> handler);

} // namespace zl
