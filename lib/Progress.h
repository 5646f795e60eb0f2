#pragma once

#include <cstdint>
#include <functional>

namespace zl {

// How a long job in the core tells how far it has come: `done` units of
// `total` (the total may grow as the job learns it). The answer false asks
// the job to stop; a job stops only where it has written nothing, and once
// its writing has begun it goes on to the end whatever the answer. An empty
// callback is never called.
using ProgressCallback = std::function<bool(std::int64_t done, std::int64_t total)>;

// Calls the callback when there is one; true (go on) when there is none.
inline bool TellProgress(const ProgressCallback& progress, std::int64_t done, std::int64_t total) {
    return !progress || progress(done, total);
}

} // namespace zl
