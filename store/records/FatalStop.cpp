#include "store/records/FatalStop.h"

#include <cstdlib>

namespace zl {
namespace {
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void FatalStop(Prompts& prompts, std::u16string_view message) {
    prompts.TellFatal(message);
    if (Handler())
        Handler()();
    std::exit(1);
}

void SetFatalStopHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}

} // namespace zl
