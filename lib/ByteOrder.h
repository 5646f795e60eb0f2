/*
 * Reads and writes little-endian 16-, 32- and 64-bit values one byte at a time, so the results
 * never depend on the host's byte order or on alignment. The pointer forms touch exactly the bytes
 * at p. The span forms reach the same bytes through subspan(at, n). The double forms are built on
 * the 32-bit span forms, low word first.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace zl {

// Little-endian integers in file images: every integer of a file goes through
// these, never through a struct laid over the bytes.

inline std::uint16_t GetU16(const std::uint8_t* p) {
    // The bytes are promoted to int before the shift, so no bits are lost; bytes 34 12 give
    // 0x1234.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const std::uint8_t* p) {
    // Each byte is widened to 32 bits before its shift, because shifting a promoted int by 24
    // could reach its sign bit. Bytes 01 00 00 80 give 0x80000001.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int16_t GetI16(const std::uint8_t* p) {
    // The signed forms reinterpret the unsigned pattern: bytes FF FF read as 0xFFFF and become -1.
    return static_cast<std::int16_t>(GetU16(p));
}
inline std::int32_t GetI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(GetU32(p));
}

inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    // The cast keeps only the low 8 bits of each shifted value.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutI16(std::uint8_t* p, std::int16_t v) {
    PutU16(p, static_cast<std::uint16_t>(v));
}
inline void PutI32(std::uint8_t* p, std::int32_t v) {
    PutU32(p, static_cast<std::uint32_t>(v));
}

// The same at an offset into a buffer.
inline std::uint16_t GetU16(std::span<const std::uint8_t> b, std::size_t at) {
    // at + 2 must not pass the end of b, because subspan does not check its arguments.
    return GetU16(b.subspan(at, 2).data());
}
inline std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
    return GetU32(b.subspan(at, 4).data());
}
inline std::int16_t GetI16(std::span<const std::uint8_t> b, std::size_t at) {
    return GetI16(b.subspan(at, 2).data());
}
inline std::int32_t GetI32(std::span<const std::uint8_t> b, std::size_t at) {
    return GetI32(b.subspan(at, 4).data());
}
inline void PutU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    PutU16(b.subspan(at, 2).data(), v);
}
inline void PutU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    PutU32(b.subspan(at, 4).data(), v);
}
inline void PutI16(std::span<std::uint8_t> b, std::size_t at, std::int16_t v) {
    PutI16(b.subspan(at, 2).data(), v);
}
inline void PutI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t v) {
    PutI32(b.subspan(at, 4).data(), v);
}

// An IEEE double, stored as its little-endian 64-bit pattern.
inline double GetF64(std::span<const std::uint8_t> b, std::size_t at) {
    // Both halves are widened to 64 bits before the high one is shifted into place. The pattern is
    // then reinterpreted rather than converted, so 1.0 reads from 0x3FF0000000000000.
    const std::uint64_t low = GetU32(b, at);
    const std::uint64_t high = GetU32(b, at + 4);
    return std::bit_cast<double>(low | (high << 32));
}
inline void PutF64(std::span<std::uint8_t> b, std::size_t at, double v) {
    // This mirrors GetF64: the low word goes at `at` and the high word at at + 4.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    PutU32(b, at, static_cast<std::uint32_t>(bits));
    PutU32(b, at + 4, static_cast<std::uint32_t>(bits >> 32));
}

} // namespace zl
