#pragma once

#include "lib/PackedDate.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zl {

// The maker's notice: a 144-byte record enciphered with Blowfish in
// electronic-codebook mode, kept as "Vellumit.dat" until the user clicks it.
// Deciphered: a date word (bits 10-30 the notice date below, bits 0-9 the
// notice number), 80 bytes of UTF-16LE text and 60 bytes of UTF-16LE link,
// each zero-terminated within its field.
inline constexpr std::size_t kNoticeRecordSize = 144;
inline constexpr char16_t kNoticeFileName[] = u"Vellumit.dat";

// The date every genuine notice carries, and the divisor of its key. The
// program that writes notice files uses the same two values.
inline constexpr PackedDate kNoticeDate = PackDate(2011, 11, 11);
inline constexpr std::uint32_t kNoticeKeyDivisor = 1009;

struct NoticeRecord {
    int number = 0;      // bits 0-9 of the date word
    std::u16string text; // at most 40 units
    std::u16string link; // at most 30 units
};

// The key: the notice date's word divided by the divisor, then the date's
// Julian day (cut to a whole number), printed back to back in decimal.
std::string NoticeKey();

// Deciphers the first 144 bytes; nullopt when there are fewer or the date
// word is not the notice date's.
std::optional<NoticeRecord> ReadNoticeRecord(std::span<const std::uint8_t> bytes);

// The record enciphered as the notice producer writes it.
std::array<std::uint8_t, kNoticeRecordSize> WriteNoticeRecord(const NoticeRecord& record);

// Whether a notice with this number is shown. Numbers 0 and 205 to 400 are
// always shown, 1 to 204 never; a number above 400 once: when it is above
// the number kept in the low 10 bits of `stamp`, which then becomes it.
bool NoticeNumberShown(int number, PackedDate& stamp);

// Whether a download is due: never checked, or at least `intervalDays`
// since the last check.
bool NoticeCheckDue(std::optional<PackedDate> lastCheck, PackedDate today, int intervalDays);

} // namespace zl
