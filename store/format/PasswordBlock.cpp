/*
 * Holds the 412-byte password block image and moves it between memory and the file at offset 396.
 * InitNew fills the table with random bytes. Protect masks the table and Unmask removes the mask.
 * Masking is an XOR, so applying the same mask twice restores the table. The check bytes are
 * derived from the unmasked table, so Unmask can tell whether it recovered it. Every path that
 * fails or drops the block zeroes the bytes through a volatile pointer.
 */
#include "store/format/PasswordBlock.h"

#include "lib/ByteOrder.h"
#include "lib/MFile.h"
#include "lib/PackedDate.h"
#include "platform/Crypto.h"

namespace zl {

namespace {
void WipeMemory(void* data, std::size_t size) {
    // Stores through a volatile pointer count as observable, so the zeroing is not removed even
    // when the memory is never read again.
    volatile unsigned char* p = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}
} // namespace

void WipeBytes(std::span<char> bytes) {
    WipeMemory(bytes.data(), bytes.size_bytes());
}
void WipeBytes(std::span<std::uint8_t> bytes) {
    WipeMemory(bytes.data(), bytes.size_bytes());
}
void WipeBytes(std::span<char16_t> units) {
    WipeMemory(units.data(), units.size_bytes());
}

bool PasswordBlock::Read(MFILE& file) {
    // Seek returns the position reached, so any other value than 396 means the seek failed and
    // nothing is read.
    return file.Seek(kFileOffset) == kFileOffset && file.ReadExact(bytes_.data(), kSize);
}

bool PasswordBlock::Write(MFILE& file) const {
    return file.Seek(kFileOffset) == kFileOffset && file.WriteAll(bytes_.data(), kSize);
}

void PasswordBlock::Wipe() {
    // The flags word is saved before the full wipe and put back afterwards.
    const std::uint32_t flags = Flags();
    WipeAll();
    PutU32(bytes_.data() + kFlagsOffset, flags);
}

void PasswordBlock::WipeAll() {
    WipeBytes(bytes_);
}

std::uint32_t PasswordBlock::Flags() const {
    return GetU32(bytes_.data() + kFlagsOffset);
}

bool PasswordBlock::InitNew() {
    // The time is taken before the wipe, so the stamp does not depend on the block's old contents.
    const PackedDate now = GetNow(true);
    WipeAll();
    if (!platform::RandomBytes(std::span(bytes_.data() + kTableOffset, kTableSize))) {
        // Clears whatever part of the table the failed random source may have written.
        WipeAll();
        return false;
    }
    for (std::size_t i = 0; i < kCheckSize; ++i)
        bytes_[i] = T(i);
    PutU32(bytes_.data() + kFlagsOffset, 0);
    PutU32(bytes_.data() + kStampOffset, now ^ kStampMix);
    return true;
}

void PasswordBlock::MaskWith(std::span<const std::uint8_t> mask) {
    // The mask repeats over the table. A 20-byte digest covers the 384 bytes 19.2 times. The mask
    // must not be empty, which Protect and Unmask ensure by rejecting an empty password.
    for (std::size_t i = 0; i < kTableSize; ++i)
        bytes_[kTableOffset + i] ^= mask[i % mask.size()];
}

bool PasswordBlock::ChecksAgree() const {
    for (std::size_t i = 0; i < kCheckSize; ++i) {
        // Check byte i must equal T(i*i) ^ T(10*i) of the unmasked table. Index 10*19 is 190 and
        // 19*19 is 361, so both stay inside the 384 bytes.
        if ((bytes_[i] ^ T(10 * i)) != T(i * i))
            return false;
    }
    return true;
}

bool PasswordBlock::Protect(std::span<const std::uint8_t> password) {
    if (password.empty())
        return false;
    // The check bytes are computed before masking, from the plain table that Unmask must later
    // recover.
    for (std::size_t i = 0; i < kCheckSize; ++i)
        bytes_[i] = static_cast<std::uint8_t>(T(i * i) ^ T(10 * i));
    platform::Sha1Value digest = platform::Sha1(password);
    MaskWith(digest);
    WipeBytes(digest);
    // The flags keep today's date above the low 10 bits and put 13 in them.
    PutU32(bytes_.data() + kFlagsOffset, (GetNow(false) & ~kModeMask) | kDigestMode);
    return true;
}

bool PasswordBlock::Unmask(std::span<const std::uint8_t> password) {
    if (password.empty())
        return false;
    // Any nonzero mode bits select the digest. A mode of 0 means the table was masked with the raw
    // password bytes.
    if ((Flags() & kModeMask) != 0) {
        platform::Sha1Value digest = platform::Sha1(password);
        MaskWith(digest);
        WipeBytes(digest);
    } else {
        MaskWith(password);
    }
    if (ChecksAgree())
        return true;
    // On a wrong password the table is left garbled and then zeroed. The flags survive, so Flags()
    // still reports the mode.
    Wipe();
    return false;
}

void PasswordBlock::Unprotect() {
    PutU32(bytes_.data() + kFlagsOffset, 0);
    for (std::size_t i = 0; i < kCheckSize; ++i)
        bytes_[i] = T(i);
}

} // namespace zl
