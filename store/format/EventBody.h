#pragma once

#include "lib/HolidayTable.h"
#include "lib/PackedDate.h"
#include "store/format/RecordBodies.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zl {

// The 64-byte body of an event record (holidays, observances, anniversaries,
// personal holidays, plans, solar terms, month memos, the diary).
//  0 date or rule; 4 kind; 8 second word (recurring: the same rule with the
//  last year, 0 = the first year only; plans: end date and time, the top bit
//  marking a secret plan; diary: the weather); 12 name, 20 units and a 0;
//  54 elapsed-years or countdown byte; 55 option byte; 56 memo string id;
//  60 series id of a periodic plan, or for solar terms hour, minute and a
//  signed correction in minutes.
namespace EventBody {
constexpr std::size_t kDateAt = 0;
constexpr std::size_t kKindAt = 4;
constexpr std::size_t kSecondAt = 8;
constexpr std::size_t kNameAt = 12;
constexpr std::size_t kNameUnits = 20;
constexpr std::size_t kNameBytes = 42;
constexpr std::size_t kCountFlagAt = 54;
constexpr std::size_t kOptionAt = 55;
constexpr std::size_t kMemoAt = 56;
constexpr std::size_t kSeriesAt = 60;
constexpr std::size_t kTermHourAt = 60;
constexpr std::size_t kTermMinuteAt = 61;
constexpr std::size_t kTermCorrectionAt = 62;
constexpr std::uint32_t kSecretPlanBit = 0x80000000u;
} // namespace EventBody

// A zeroed event body with the date, kind and name (cut to 20 units).
RecordBody MakeEventBody(PackedDate date, std::int32_t kind, std::u16string_view name);
std::u16string EventName(std::span<const std::uint8_t> body);
void SetEventName(std::span<std::uint8_t> body, std::u16string_view name);

PackedDate EventDate(std::span<const std::uint8_t> body);
PackedDate EventSecondWord(std::span<const std::uint8_t> body);
std::int32_t EventMemoId(std::span<const std::uint8_t> body);
std::int32_t EventSeriesId(std::span<const std::uint8_t> body);
// Whether the second word holds a date (its calendar part), not only a time
// or the secret bit.
bool HasSecondDate(std::span<const std::uint8_t> body);

// The day shift of a solar term from its rule's time code: 0 none, up to 400
// that many days on, above 400 (stored + 500) that many less 500 days back.
int SolarTermShift(int timeCode);
SolarTermTime EventTermTime(std::span<const std::uint8_t> body);

// The body a row of the built-in holiday table becomes.
RecordBody HolidayRowBody(const HolidayTableEntry& row);

} // namespace zl
