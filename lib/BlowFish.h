#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zl {

// The Blowfish block cipher (64-bit blocks, 16 rounds, keys of 1 to 56 bytes),
// used to decipher the downloaded notice record.
class CBlowFish {
public:
    CBlowFish();

    // The standard key schedule: the initial tables, the key bytes taken
    // cyclically into P in big-endian groups of four, then repeated
    // encipherment of a zero block. False (nothing changed) for an empty key.
    bool SetKey(const std::uint8_t* key, std::size_t length);

    void EncipherBlock(std::uint32_t& left, std::uint32_t& right) const;
    void DecipherBlock(std::uint32_t& left, std::uint32_t& right) const;

    // Deciphers whole 8-byte blocks in electronic-codebook mode; each block's
    // halves are read and written as little-endian words, left first. Output
    // may be the input itself. Bytes after the last whole block are copied
    // unchanged.
    void DecodeBuffer(const std::uint8_t* input, std::uint8_t* output, std::size_t count) const;

private:
    std::uint32_t Round(std::uint32_t x) const;

    std::array<std::uint32_t, 18> p_{};
    std::array<std::uint32_t, 4 * 256> s_{};
};

} // namespace zl
