/*
 * Converts the body of a household-indicator record to and from its fields at fixed offsets. The
 * item id is at 4, which at 8, the four flag bytes at 10 to 13 and the amount as a double at 16,
 * so 24 bytes are used. ReadIndicatorBody fetches a record's body and parses it with FromBytes.
 */
#include "store/records/IndicatorBody.h"

#include "lib/ByteOrder.h"
#include "store/records/BodyAccess.h"
#include "store/records/Tag.h"

namespace zl {
namespace {
// clang-format off
constexpr std::size_t kItemAt = 4;
constexpr std::size_t kWhichAt = 8;
constexpr std::size_t kShownAt = 10;
constexpr std::size_t kUpToTodayAt = 11;
constexpr std::size_t kSubtreeAt = 12;
constexpr std::size_t kBalanceAt = 13;
constexpr std::size_t kAmountAt = 16;
constexpr std::size_t kUsedSize = 24;
// clang-format on
} // namespace

std::optional<IndicatorBody> IndicatorBody::FromBytes(std::span<const std::uint8_t> body) {
    // Bodies shorter than 24 bytes are refused, since the double at 16 ends at byte 24.
    if (body.size() < kUsedSize)
        return std::nullopt;
    IndicatorBody b;
    b.itemId = GetI32(body, kItemAt);
    b.which = GetU16(body, kWhichAt);
    // Any non-zero byte reads as true, and ToBytes writes back 1 or 0.
    b.shown = body[kShownAt] != 0;
    b.upToToday = body[kUpToTodayAt] != 0;
    b.withSubtree = body[kSubtreeAt] != 0;
    b.balance = body[kBalanceAt] != 0;
    b.amount = GetF64(body, kAmountAt);
    return b;
}

void IndicatorBody::ToBytes(std::span<std::uint8_t, 64> body) const {
    // Only the used offsets are written; the other bytes of the 64 keep what the caller's body
    // held.
    PutI32(body, kItemAt, itemId);
    // which is stored in 16 bits, so it is cut to its low 16 bits here.
    PutU16(body, kWhichAt, static_cast<std::uint16_t>(which));
    body[kShownAt] = shown ? 1 : 0;
    body[kUpToTodayAt] = upToToday ? 1 : 0;
    body[kSubtreeAt] = withSubtree ? 1 : 0;
    body[kBalanceAt] = balance ? 1 : 0;
    PutF64(body, kAmountAt, amount);
}

std::optional<IndicatorBody> ReadIndicatorBody(M_TAG* record) {
    if (record == nullptr)
        return std::nullopt;
    const std::span<std::uint8_t> body = ReadRecordBody(record);
    if (body.empty())
        return std::nullopt;
    return IndicatorBody::FromBytes(body);
}

} // namespace zl
