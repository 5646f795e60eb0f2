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

[[noreturn]] void StopOnUncaughtException() {
    try {
        if (const std::exception_ptr uncaught = std::current_exception())
            std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc&) {
        OutOfMemoryStop(MessageBoxPromptsInstance(), u"メモリが不足しています。");
    } catch (...) {
    }
    std::abort();
}
} // namespace

void FatalStop(Prompts& prompts, std::u16string_view message) {
    prompts.TellFatal(message);
    if (Handler())
        Handler()();
    std::exit(1);
}

void OutOfMemoryStop(Prompts& prompts, std::u16string_view message) {
    // Marked before the message: the box may itself run out of memory.
    OutOfMemory() = true;
    FatalStop(prompts, message);
}

bool MemoryRanOut() {
    return OutOfMemory();
}

void InstallOutOfMemoryStop() {
    std::set_terminate(StopOnUncaughtException);
}

void SetFatalStopHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
    OutOfMemory() = false;
}

} // namespace zl
