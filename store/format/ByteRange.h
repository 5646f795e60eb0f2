#pragma once

#include <cstdint>
#include <vector>

namespace zl {

// A stretch of a file.
struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

// Adds a range to a list in file order, joining it to the last one when they
// touch, so that neighbouring writes are copied as one.
inline void AddByteRange(std::vector<ByteRange>& ranges, ByteRange range) {
    if (!ranges.empty() && ranges.back().offset + ranges.back().length == range.offset)
        ranges.back().length += range.length;
    else
        ranges.push_back(range);
}

} // namespace zl
