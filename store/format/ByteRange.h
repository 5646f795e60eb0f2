#pragma once

#include <cstdint>

namespace zl {

// A stretch of a file.
struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

} // namespace zl
