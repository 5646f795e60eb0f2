#pragma once

#include <cstdint>
#include <string>

namespace zl {

// The whole number with thousands separators ("#,##0"): -1,234. With
// `zeroAsEmpty` a zero gives an empty text ("#,###").
std::u16string FormatGrouped(std::int64_t value, bool zeroAsEmpty = false);

} // namespace zl
