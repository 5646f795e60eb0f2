/*
 * Converts account and account-order records between their 64-byte bodies and fields, and packs
 * card terms into one bit-field word. ToBytes and FromBytes both pass the name through
 * AccountNameOf, so a body that is read back holds the same name it would write.
 */
#include "store/format/AccountBody.h"

#include "lib/ByteOrder.h"
#include "lib/MString.h"
#include "store/format/RecordKind.h"

namespace zl {
namespace {
// Terms word layout: payment day in bits 0–4, payment month in 5–6, holiday shift in 7–8, closing
// day in 9–13, and the flag in bit 14.
constexpr int kPaymentDayShift = 0;
constexpr int kPaymentMonthShift = 5;
constexpr int kHolidayShiftShift = 7;
constexpr int kClosingDayShift = 9;
constexpr int kFlagShift = 14;

std::uint32_t Field(std::uint32_t word, int shift, std::uint32_t mask) {
    return (word >> shift) & mask;
}
} // namespace

std::uint32_t CardTerms::Pack() const {
    // Each value is masked before shifting so it cannot spill into its neighbour; paymentDay 33 is
    // stored as 1. The defaults (day 0, month 1, shift 1, closing 0) pack to 0x20 | 0x80 = 0xA0.
    return (static_cast<std::uint32_t>(paymentDay) & 0x1F) << kPaymentDayShift |
           (static_cast<std::uint32_t>(paymentMonth) & 0x3) << kPaymentMonthShift |
           (static_cast<std::uint32_t>(holidayShift) & 0x3) << kHolidayShiftShift |
           (static_cast<std::uint32_t>(closingDay) & 0x1F) << kClosingDayShift |
           (flag ? 1u : 0u) << kFlagShift;
}

CardTerms CardTerms::Unpack(std::uint32_t word) {
    CardTerms t;
    t.paymentDay = static_cast<int>(Field(word, kPaymentDayShift, 0x1F));
    t.paymentMonth = static_cast<int>(Field(word, kPaymentMonthShift, 0x3));
    t.holidayShift = static_cast<int>(Field(word, kHolidayShiftShift, 0x3));
    t.closingDay = static_cast<int>(Field(word, kClosingDayShift, 0x1F));
    t.flag = Field(word, kFlagShift, 0x1) != 0;
    return t;
}

std::u16string AccountNameOf(std::u16string_view name) {
    return std::u16string(WideCopyLimited(name, AccountBody::kNameUnits));
}

std::array<std::uint8_t, AccountBody::kSize> AccountBody::ToBytes() const {
    std::array<std::uint8_t, kSize> bytes{};
    PutI32(bytes, 0, kind);
    PutI32(bytes, 4, itemId);
    PutI32(bytes, 8, link);
    // The name is cut to 20 units and stored from byte 12. Twenty units end at byte 52, before
    // kTermsAt, and the zeroed array leaves a zero unit after any name.
    const std::u16string stored = AccountNameOf(name);
    for (std::size_t i = 0; i < stored.size(); ++i)
        PutU16(bytes, kNameAt + 2 * i, static_cast<std::uint16_t>(stored[i]));
    PutU32(bytes, kTermsAt, cardTerms);
    PutI32(bytes, kInitialBalanceAt, initialBalance);
    return bytes;
}

AccountBody AccountBody::FromBytes(std::span<const std::uint8_t> bytes) {
    AccountBody body;
    // A body shorter than 64 bytes yields the default body rather than a read out of range.
    if (bytes.size() < kSize)
        return body;
    body.kind = GetI32(bytes, 0);
    body.itemId = GetI32(bytes, 4);
    body.link = GetI32(bytes, 8);
    // Reads up to 21 units, stopping at the first zero; unit 20 sits at byte 52, inside the
    // record. AccountNameOf then trims to 20 without splitting a pair.
    for (std::size_t i = 0; i <= kNameUnits; ++i) {
        const char16_t unit = static_cast<char16_t>(GetU16(bytes, kNameAt + 2 * i));
        if (unit == 0)
            break;
        body.name.push_back(unit);
    }
    body.name = AccountNameOf(body.name);
    body.cardTerms = GetU32(bytes, kTermsAt);
    body.initialBalance = GetI32(bytes, kInitialBalanceAt);
    return body;
}

namespace AccountOrder {
std::array<std::uint8_t, 64> Body(std::int32_t accountId) {
    std::array<std::uint8_t, 64> bytes{};
    PutI32(bytes, 0, RecordKind::AccountOrder);
    PutI32(bytes, kAccountIdAt, accountId);
    return bytes;
}

std::int32_t AccountId(std::span<const std::uint8_t> body) {
    // A body too short to hold the id gives 0.
    return body.size() >= kAccountIdAt + 4 ? GetI32(body, kAccountIdAt) : 0;
}
} // namespace AccountOrder

std::u16string_view AccountKindCaption(std::int32_t kind) {
    static constexpr std::u16string_view kCaptions[] = {
        u"現金", u"電子マネー", u"預貯金", u"クレジット", u"貯蓄", u"投資",
    };
    // The caption is chosen by the kind's distance from RecordKind::CashAccount; other kinds give
    // an empty view.
    return IsAccountKind(kind) ? kCaptions[kind - RecordKind::CashAccount] : std::u16string_view{};
}

} // namespace zl
