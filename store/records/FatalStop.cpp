/*
 * Ends the run on fatal errors. FatalStop tells the prompts, calls the installed handler when
 * there is one, and otherwise exits with code 1. The handler and the out-of-memory flag live in
 * function-local statics that every stop shares. InstallOutOfMemoryStop sets a terminate handler
 * that sends an uncaught std::bad_alloc to StopForLackOfMemory and hands anything else to the
 * handler it replaced.
 */
#include "store/records/FatalStop.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace zl {
namespace {
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}

bool& OutOfMemory() {
    static bool ranOut = false;
    return ranOut;
}

// The terminate handler before InstallOutOfMemoryStop: the run time's own,
// which names the exception and its what().
std::terminate_handler& EarlierTerminate() {
    static std::terminate_handler earlier = nullptr;
    return earlier;
}

bool UncaughtIsBadAlloc() {
    try {
        // When terminate runs with no exception in flight, current_exception is null and the
        // result is false.
        if (const std::exception_ptr uncaught = std::current_exception())
            std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

[[noreturn]] void StopOnUncaughtException() {
    if (UncaughtIsBadAlloc())
        StopForLackOfMemory();
    if (const std::terminate_handler earlier = EarlierTerminate())
        earlier();
    std::abort();
}
} // namespace

void FatalStop(Prompts& prompts, std::u16string_view message) {
    prompts.TellFatal(message);
    // A handler that returns still reaches exit(1).
    if (Handler())
        Handler()();
    std::exit(1);
}

void OutOfMemoryStop(Prompts& prompts, std::u16string_view message) {
    // Marked before the message: the box may itself run out of memory.
    OutOfMemory() = true;
    FatalStop(prompts, message);
}

void StopForLackOfMemory(std::u16string_view message) {
    OutOfMemoryStop(MessageBoxPromptsInstance(), message);
}

bool MemoryRanOut() {
    return OutOfMemory();
}

void InstallOutOfMemoryStop() {
    const std::terminate_handler earlier = std::set_terminate(StopOnUncaughtException);
    // Installing twice would make this handler its own predecessor and loop; the check keeps the
    // first earlier handler.
    if (earlier != StopOnUncaughtException)
        EarlierTerminate() = earlier;
}

void SetFatalStopHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
    // Setting a handler starts a fresh run, so the flag from an earlier stop is cleared.
    OutOfMemory() = false;
}

} // namespace zl
