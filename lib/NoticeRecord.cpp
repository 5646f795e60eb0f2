/*
 * Reads and writes the 144-byte enciphered notice record, and decides which notices to show and
 * when to check for a new one. Each read or write builds a fresh Blowfish cipher from NoticeKey.
 * Reading deciphers the whole buffer, checks the date part of its first word, then pulls two
 * zero-terminated UTF-16 fields. Writing lays the fields into a zeroed array and enciphers it
 * block by block.
 */
#include "lib/NoticeRecord.h"

#include "lib/BlowFish.h"
#include "lib/ByteOrder.h"

#include <algorithm>
#include <cmath>

namespace zl {
namespace {

// Layout: the word at bytes 0-3, the text at 4-83 and the link at 84-143; 4 + 80 + 60 = 144, which
// is 18 eight-byte blocks.
constexpr std::size_t kTextOffset = 4;
constexpr std::size_t kTextBytes = 80;
constexpr std::size_t kLinkOffset = 84;
constexpr std::size_t kLinkBytes = 60;
constexpr int kFirstHiddenNumber = 1;
constexpr int kLastHiddenNumber = 204;
constexpr int kLastAlwaysShownNumber = 400;

CBlowFish NoticeCipher() {
    const std::string key = NoticeKey();
    CBlowFish cipher;
    cipher.SetKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    return cipher;
}

// The text of a field up to its first zero unit, never past the field.
std::u16string ReadField(std::span<const std::uint8_t> record, std::size_t offset,
                         std::size_t bytes) {
    std::u16string text;
    // The test at + 1 < end keeps both bytes of each unit inside the field, so an 80-byte field
    // yields at most 40 units even when it holds no zero.
    for (std::size_t at = offset; at + 1 < offset + bytes; at += 2) {
        const char16_t unit = GetU16(record, at);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// The text cut to the field, leaving room for the terminating zero.
void WriteField(std::span<std::uint8_t> record, std::size_t offset, std::size_t bytes,
                const std::u16string& text) {
    // The cap bytes / 2 - 1 allows 39 units in the 80-byte text field and 29 in the 60-byte link
    // field, so the last unit keeps the array's zero as its terminator; longer text is cut.
    const std::size_t units = std::min(text.size(), bytes / 2 - 1);
    for (std::size_t n = 0; n < units; ++n)
        PutU16(record, offset + 2 * n, text[n]);
}

} // namespace

std::string NoticeKey() {
    // The Julian day is cut toward zero before printing, so the key holds no decimal point.
    const auto julianDay = static_cast<long long>(std::trunc(DateToJulianDay(kNoticeDate)));
    return std::to_string(kNoticeDate / kNoticeKeyDivisor) + std::to_string(julianDay);
}

std::optional<NoticeRecord> ReadNoticeRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kNoticeRecordSize)
        return std::nullopt;
    std::array<std::uint8_t, kNoticeRecordSize> plain{};
    // Shorter buffers were rejected above; bytes past 144 are ignored.
    NoticeCipher().DecodeBuffer(bytes.data(), plain.data(), plain.size());
    const PackedDate word = GetU32(plain, 0);
    // Only the date part of the word, as DateKey extracts it, is compared; the low bits carry the
    // notice number.
    if (DateKey(word) != DateKey(kNoticeDate))
        return std::nullopt;
    NoticeRecord record;
    record.number = DateTimeCode(word);
    record.text = ReadField(plain, kTextOffset, kTextBytes);
    record.link = ReadField(plain, kLinkOffset, kLinkBytes);
    return record;
}

std::array<std::uint8_t, kNoticeRecordSize> WriteNoticeRecord(const NoticeRecord& record) {
    std::array<std::uint8_t, kNoticeRecordSize> bytes{};
    // The mask keeps the number in the low bits, so it cannot alter the date part that
    // ReadNoticeRecord checks.
    PutU32(bytes, 0, kNoticeDate | (static_cast<std::uint32_t>(record.number) & kDateTimeMask));
    WriteField(bytes, kTextOffset, kTextBytes, record.text);
    WriteField(bytes, kLinkOffset, kLinkBytes, record.link);
    const CBlowFish cipher = NoticeCipher();
    // Each 8-byte block is enciphered on its own, with no chaining, as two 32-bit words read and
    // written through GetU32 and PutU32.
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        std::uint32_t left = GetU32(bytes, at);
        std::uint32_t right = GetU32(bytes, at + 4);
        cipher.EncipherBlock(left, right);
        PutU32(bytes, at, left);
        PutU32(bytes, at + 4, right);
    }
    return bytes;
}

bool NoticeNumberShown(int number, PackedDate& stamp) {
    if (number >= kFirstHiddenNumber && number <= kLastHiddenNumber)
        return false;
    if (number <= kLastAlwaysShownNumber)
        return true;
    // Trace with 450 in the stamp's low bits: number 500 is shown and the stamp takes 500; a
    // second 500, or a 480, is then hidden. Negative numbers pass the 400 test and are shown.
    if (number <= DateTimeCode(stamp))
        return false;
    stamp = (stamp & ~kDateTimeMask) | static_cast<std::uint32_t>(number);
    return true;
}

bool NoticeCheckDue(std::optional<PackedDate> lastCheck, PackedDate today, int intervalDays) {
    // With intervalDays 7, a last check that DateDiffDays puts 7 days back is due, and one 6 days
    // back is not.
    return !lastCheck || DateDiffDays(today, *lastCheck) >= intervalDays;
}

} // namespace zl
