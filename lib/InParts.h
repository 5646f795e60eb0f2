#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace zl {

// How many parts a job of `size` is worth cut into: one for each
// `sizeWorthAPart`, at least one, at most `mostParts` and the machine's threads.
inline std::size_t PartsWorth(std::size_t size, std::size_t sizeWorthAPart, std::size_t mostParts) {
    const std::size_t threads = std::max(std::thread::hardware_concurrency(), 1u);
    const std::size_t bySize =
        std::max<std::size_t>(size / std::max<std::size_t>(sizeWorthAPart, 1), 1);
    return std::min({threads, bySize, std::max<std::size_t>(mostParts, 1)});
}

// Runs `work(part)` for each part below `parts`: the first on this thread,
// the others on threads of their own beside it. Returns once every part has
// ended; what a part threw is then thrown here (the first part's first).
template <class Work> void RunInParts(std::size_t parts, Work&& work) {
    parts = std::max<std::size_t>(parts, 1);
    std::vector<std::exception_ptr> thrown(parts);
    auto guarded = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            thrown[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        others.reserve(parts - 1);
        for (std::size_t part = 1; part < parts; ++part)
            others.emplace_back(guarded, part);
        guarded(0);
    }
    for (const std::exception_ptr& error : thrown)
        if (error)
            std::rethrow_exception(error);
}

} // namespace zl
