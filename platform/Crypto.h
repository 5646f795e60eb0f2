#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zl::platform {

using Sha1Value = std::array<std::uint8_t, 20>;

// SHA-1 digest of the bytes.
Sha1Value Sha1(std::span<const std::uint8_t> bytes);

// Fills the buffer from the system's cryptographic generator; false when it fails.
bool RandomBytes(std::span<std::uint8_t> out);

} // namespace zl::platform
