#pragma once

#include "store/RecordBodies.h"
#include "store/Tag.h"

#include <span>

namespace zl {

// The whole 64-byte body of a record (read from the book first); empty when
// the record has none.
inline std::span<std::uint8_t> FullBody(M_TAG* node) {
    std::uint8_t* body = node != nullptr ? node->GetBody() : nullptr;
    if (body == nullptr || node->BodySize() < std::tuple_size_v<RecordBody>)
        return {};
    return {body, node->BodySize()};
}

} // namespace zl
