#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zl {

class MFILE;

// Overwrites the bytes with zeros in a way the compiler keeps.
void WipeBytes(std::span<char> bytes);
void WipeBytes(std::span<std::uint8_t> bytes);
void WipeBytes(std::span<char16_t> units);

// The 412-byte password block after the header: 20 check bytes, the table
// T of 384 bytes from which the body key stream is built, the flags word
// (0: no password; else the day it was set, whose low 10 bits are 13 when T
// is masked with the SHA-1 digest of the password, 0 when masked with the
// password's own bytes) and a stamp written once.
class PasswordBlock {
public:
    static constexpr std::size_t kSize = 412;
    static constexpr std::int64_t kFileOffset = 396;
    static constexpr std::size_t kCheckSize = 20;
    static constexpr std::size_t kTableOffset = 20;
    static constexpr std::size_t kTableSize = 384;
    static constexpr std::size_t kFlagsOffset = 404;
    static constexpr std::size_t kStampOffset = 408;
    static constexpr std::uint32_t kDigestMode = 13;
    static constexpr std::uint32_t kModeMask = 0x3FF;
    static constexpr std::uint32_t kStampMix = 0x5A3C96E1u;

    PasswordBlock() = default;
    ~PasswordBlock() { WipeAll(); }
    PasswordBlock(const PasswordBlock&) = delete;
    PasswordBlock& operator=(const PasswordBlock&) = delete;

    bool Read(MFILE& file);
    bool Write(MFILE& file) const;
    // Zeros everything but the flags word.
    void Wipe();
    void WipeAll();

    std::uint32_t Flags() const;
    std::span<const std::uint8_t> Table() const {
        return {bytes_.data() + kTableOffset, kTableSize};
    }
    std::span<const std::uint8_t, kSize> Bytes() const { return bytes_; }

    // A fresh random table without password; false when the random source fails.
    bool InitNew();
    // Masks the (unmasked) table with the password's digest; today's date and
    // the digest mode become the flags. False for an empty password.
    bool Protect(std::span<const std::uint8_t> password);
    // Unmasks the table by the mode of the flags; true when the check bytes
    // then agree. On a mismatch the image is wiped.
    bool Unmask(std::span<const std::uint8_t> password);
    // Stores the (unmasked) table without password.
    void Unprotect();

private:
    void MaskWith(std::span<const std::uint8_t> mask);
    bool ChecksAgree() const;
    std::uint8_t T(std::size_t i) const { return bytes_[kTableOffset + i]; }

    std::array<std::uint8_t, kSize> bytes_{};
};

} // namespace zl
