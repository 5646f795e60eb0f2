#pragma once

#include "lib/PackedDate.h"

#include <array>
#include <cstdint>
#include <span>

namespace zl {

// The 64-byte body of a ledger entry (also of fixed charges and usual goods).
struct DvData {
    static constexpr std::size_t kSize = 64;

    // Field offsets, for code that reads or writes one field in place.
    static constexpr std::size_t kDateAt = 0;
    static constexpr std::size_t kItemAt = 4;
    static constexpr std::size_t kShopAt = 8;
    static constexpr std::size_t kAccountAt = 12;
    static constexpr std::size_t kFlagsAt = 16;
    static constexpr std::size_t kTagAt = 20;
    static constexpr std::size_t kStatementAt = 24;
    static constexpr std::size_t kReceiptSerialAt = 36; // balance settings: the target
    static constexpr std::size_t kIncludedTaxAt = 48;
    static constexpr std::size_t kMemoAt = 52;
    static constexpr std::size_t kQuantityAt = 56;
    static constexpr std::size_t kAmountAt = 60;

    // Entry flags.
    static constexpr std::int32_t kPlain = 0;
    static constexpr std::int32_t kByUser = 4;
    static constexpr std::int32_t kBySystem = 16;
    static constexpr std::int32_t kImported = 34;
    static constexpr std::int32_t kAmountLocked = 2;
    static constexpr std::int32_t kBudget = 129;
    static constexpr std::int32_t kUsualGoods = 321;
    static constexpr std::int32_t kFixedCharge = 513;
    static constexpr std::int32_t kReceiptLine = 545;

    PackedDate date = 0;
    std::int32_t itemId = 0;
    std::int32_t shopId = 0;
    std::int32_t accountId = 0;
    std::int32_t entryFlags = 0;
    std::int32_t tagId = 0;
    std::int32_t statementWord = 0; // imported: the statement word; fixed charges: the cycle date
    std::array<std::uint8_t, 8> reserved28{};
    std::int32_t receiptSerial = 0;        // balance settings: the target balance
    std::array<std::uint8_t, 8> extra40{}; // fixed charges use bytes 40..43
    std::int32_t includedTax = 0;
    std::int32_t memoId = 0;
    std::int32_t quantity = 0; // negative: an estimate
    std::int32_t amount = 0;

    std::array<std::uint8_t, kSize> ToBytes() const;
    static DvData FromBytes(std::span<const std::uint8_t, kSize> bytes);

    friend bool operator==(const DvData&, const DvData&) = default;
};

} // namespace zl
