#pragma once

#include <cstdint>

namespace zl {

// The kind every record of a book carries. Ledger records carry their item
// id instead (kLedgerKindFirst and above).
namespace RecordKind {
constexpr std::int32_t EventMarker = 0;
constexpr std::int32_t Anchor = 4;
constexpr std::int32_t NationalHoliday = 7;
constexpr std::int32_t OtherHoliday = 8;
constexpr std::int32_t Observance = 9;
constexpr std::int32_t Anniversary = 10;
constexpr std::int32_t PersonalHoliday = 11;
constexpr std::int32_t Plan = 12;
constexpr std::int32_t SolarTerm = 16;
constexpr std::int32_t MonthMemo = 20;
constexpr std::int32_t Diary = 22;
constexpr std::int32_t FirstEventKind = 7;
constexpr std::int32_t LastEventKind = 22;
constexpr std::int32_t Settings = 30;
constexpr std::int32_t AccountOrder = 38;
constexpr std::int32_t CashAccount = 40;
constexpr std::int32_t ElectronicMoneyAccount = 41;
constexpr std::int32_t BankAccount = 42;
constexpr std::int32_t CreditCardAccount = 43;
constexpr std::int32_t SavingsAccount = 44;
constexpr std::int32_t InvestmentAccount = 45;
constexpr std::int32_t Institution = 47;
constexpr std::int32_t Indicator = 48;
constexpr std::int32_t PrivateItem = 50;
constexpr std::int32_t ItemStates = 51;
constexpr std::int32_t SearchWords = 54;
constexpr std::int32_t MailTitle = 60;
constexpr std::int32_t MailAddress = 61;
constexpr std::int32_t ShoppingLine = 63;
constexpr std::int32_t OutsideProgram = 64;
constexpr std::int32_t Shop = 70;
constexpr std::int32_t FixedCharge = 71;
constexpr std::int32_t UsualGoods = 72;
constexpr std::int32_t Tag = 73;
constexpr std::int32_t ConversionRule = 74;
constexpr std::int32_t StringMarker = 129;
constexpr std::int32_t String = 130;
constexpr std::int32_t StringContinuation = 1020;
constexpr std::int32_t TargetMarker = 1022;
constexpr std::int32_t ObjectContinuation = 1023;
constexpr std::int32_t LedgerFirst = 40'000'000;
// The sort key from which the dated records (fixed charges, entries,
// budgets) follow, after the target marker.
constexpr std::int32_t FirstDatedKey = TargetMarker + 1;

// Settings record values.
constexpr std::int32_t ViewSettingsValue = 132;
constexpr std::int32_t BookSettingsValue = 133;
} // namespace RecordKind

constexpr bool IsEventKind(std::int32_t kind) {
    return kind >= RecordKind::FirstEventKind && kind <= RecordKind::LastEventKind;
}
constexpr bool IsLedgerKind(std::int32_t kind) {
    return kind >= RecordKind::LedgerFirst;
}

// Sort keys. The list is ascending by the signed key.
constexpr std::uint32_t kSortTop = 0x80000000u;

constexpr std::int32_t AsSortKey(std::uint32_t word) {
    return static_cast<std::int32_t>(word);
}
// Free slots.
constexpr std::int32_t FreeSlotKey() {
    return AsSortKey(kSortTop);
}
// Undated system records (accounts, order records, settings objects, ...).
constexpr std::int32_t UndatedKey(std::int32_t kind) {
    return AsSortKey(kSortTop + (static_cast<std::uint32_t>(kind) & 0x3FF));
}
// Events: the date with the top bit; a date without time sorts its day's
// events by kind.
constexpr std::int32_t EventKey(std::uint32_t date, std::int32_t kind) {
    std::uint32_t key = date | kSortTop;
    if ((date & 0x3FF) == 0)
        key |= static_cast<std::uint32_t>(kind) & 0x3FF;
    return AsSortKey(key);
}

} // namespace zl
