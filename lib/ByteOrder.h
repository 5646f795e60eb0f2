#pragma once

#include <cstdint>
#include <string>

namespace zl {

// Little-endian integers in file images, read and written byte by byte.
inline std::uint32_t GetLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t GetLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void AppendLE32(std::string& out, std::uint32_t v) {
    std::uint8_t b[4];
    PutLE32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}
inline void AppendLE16(std::string& out, std::uint16_t v) {
    std::uint8_t b[2];
    PutLE16(b, v);
    out.append(reinterpret_cast<const char*>(b), 2);
}

} // namespace zl
