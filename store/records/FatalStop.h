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

// The stop when memory runs out. What memory holds may then be half-made,
// and writing it needs memory too: the run ends without writing the book
// (MemoryRanOut), so the book's last save stands.
[[noreturn]] void OutOfMemoryStop(Prompts& prompts, std::u16string_view message);

// What the user is told when memory runs out.
inline constexpr char16_t kOutOfMemoryMessage[] = u"メモリが不足しています。";

// OutOfMemoryStop through the program's own message box, for memory that
// runs out where no book is there to tell it (a record not yet in a book,
// an exception no one caught).
[[noreturn]] void StopForLackOfMemory(std::u16string_view message = kOutOfMemoryMessage);

// Whether the run is ending because memory ran out.
bool MemoryRanOut();

// A std::bad_alloc that no one catches ends the run through
// StopForLackOfMemory instead of an abort; any other uncaught exception goes
// to the terminate handler installed before, which tells what it was.
void InstallOutOfMemoryStop();

// nullptr: back to ending the process. Either way the run is not ending
// (MemoryRanOut is false again).
void SetFatalStopHandler(std::function<void()> handler);

} // namespace zl
