#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zl {

// The card terms word of a card account (bit field, low bits first).
struct CardTerms {
    static constexpr int kMonthEnd = 0;
    // Payment month: the closing month, the next, the one after, or a loan.
    static constexpr int kLoan = 3;

    int paymentDay = kMonthEnd; // 0 month end, 1..28
    int paymentMonth = 1;       // 0..3
    int holidayShift = 1;       // 0 none, 1 next business day, 2 previous
    int closingDay = kMonthEnd; // 0 month end, 1..28
    bool flag = false;          // carried through the text export unchanged

    std::uint32_t Pack() const;
    static CardTerms Unpack(std::uint32_t word);
    friend bool operator==(const CardTerms&, const CardTerms&) = default;
};

// The 64-byte body of an account record (kinds 40 to 45).
struct AccountBody {
    static constexpr std::size_t kSize = 64;
    static constexpr std::size_t kNameUnits = 20;
    static constexpr std::size_t kNameAt = 12;
    static constexpr std::size_t kTermsAt = 56;
    static constexpr std::size_t kInitialBalanceAt = 60;

    std::int32_t kind = 0;
    std::int32_t itemId = 0;
    // Cards: the record id of the account that pays the card (0 none);
    // other kinds: the item parent's id at creation.
    std::int32_t link = 0;
    std::u16string name;         // at most 20 units, never half a surrogate pair
    std::uint32_t cardTerms = 0; // cards only
    std::int32_t initialBalance = 0;

    std::array<std::uint8_t, kSize> ToBytes() const;
    static AccountBody FromBytes(std::span<const std::uint8_t> bytes);
    friend bool operator==(const AccountBody&, const AccountBody&) = default;
};

// The name an account can hold: cut to 20 units without splitting a pair.
std::u16string AccountNameOf(std::u16string_view name);

// The order record (kind 38): one per account, their list order is the
// account order.
namespace AccountOrder {
constexpr std::size_t kAccountIdAt = 4;
constexpr std::size_t kImportModeAt = 16;
constexpr std::size_t kInstitutionAt = 20;
std::array<std::uint8_t, 64> Body(std::int32_t accountId);
std::int32_t AccountId(std::span<const std::uint8_t> body);
} // namespace AccountOrder

// The captions of the account kinds 40..45; empty for another kind.
std::u16string_view AccountKindCaption(std::int32_t kind);
constexpr bool IsAccountKind(std::int32_t kind) {
    return kind >= 40 && kind <= 45;
}

} // namespace zl
