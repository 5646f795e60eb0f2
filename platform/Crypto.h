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

// A seed for a generator of filler bytes: from the system, or the
// repeatable one while it is set.
std::uint32_t RandomSeed();
// Makes RandomBytes and RandomSeed repeat the same bytes from this seed
// (nullopt: the system's generator again). Only for tools that must write
// the same file twice, such as the book generator comparing two builds: a
// book written so has a known key table and is no secret.
void SetRepeatableRandom(std::optional<std::uint32_t> seed);

} // namespace zl::platform
