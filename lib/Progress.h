#pragma once

#include <algorithm>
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

// A walk over `total` items that tells its progress a few hundred times,
// whatever its length, so that whoever waits keeps up with it: the items
// walked so far against the total.
class ProgressWalk {
public:
    ProgressWalk(const ProgressCallback& progress, std::int64_t total)
        : progress_(progress), total_(total),
          stride_(std::max<std::int64_t>(1, total / kTellings)) {}
    // One more item walked.
    void Step() {
        if (progress_ && ++walked_ % stride_ == 0)
            progress_(walked_, total_);
    }

private:
    static constexpr std::int64_t kTellings = 256;
    const ProgressCallback& progress_;
    std::int64_t total_;
    std::int64_t stride_;
    std::int64_t walked_ = 0;
};

// The share [from, to) of a job's `total` steps, for one part of the job to
// tell: the part's own done and total fall within it (an empty progress
// gives an empty part).
inline ProgressCallback ProgressPart(const ProgressCallback& progress, std::int64_t from,
                                     std::int64_t to, std::int64_t total) {
    if (!progress)
        return {};
    return [progress, from, to, total](std::int64_t done, std::int64_t partTotal) {
        const std::int64_t share = to - from;
        const std::int64_t scale = 1'000'000;
        const std::int64_t part =
            partTotal > 0 ? std::clamp<std::int64_t>(done, 0, partTotal) * scale / partTotal : 0;
        return progress(from * scale + share * part, total * scale);
    };
}

} // namespace zl
