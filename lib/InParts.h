#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace zl {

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
