/*
 * Builds and reads the fields of 64-byte event bodies, and turns rows of the built-in holiday
 * table into such bodies. HolidayRowBody encodes a row's rule into the date word, puts the same
 * rule with the last year into the second word and stores the solar-term time bytes.
 */
#include "store/format/EventBody.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"

#include <cstdlib>

namespace zl {
namespace {
constexpr int kShiftBackBase = 500;
constexpr int kLargestForwardShift = 400;

// The year occupies the twelve bits from bit 19 up; the rest of the word is kept as it is.
PackedDate WithYear(PackedDate word, int year) {
    return (word & ~(0xFFFu << 19)) | (static_cast<std::uint32_t>(year & 0xFFF) << 19);
}

// The rule word of a row: the month, the first year (44 for any year) and
// the day or the rule code.
PackedDate HolidayRowDate(const HolidayTableEntry& row) {
    const int year = row.firstYear == 0 ? kNoParticularYear : row.firstYear;
    const int magnitude = std::abs(row.dayRule);
    if (row.kind == kHolidayKindSolarTerm) {
        // A solar-term rule carries the day in its thousands and a time code below them; a
        // negative rule adds 500 to the code. For example -20003 gives day 20 and code 503, which
        // SolarTermShift turns into 3 days back.
        const int code = magnitude % 1000 + (row.dayRule < 0 ? kShiftBackBase : 0);
        return PackDate(year, row.month, magnitude / 1000) | static_cast<std::uint32_t>(code);
    }
    if (row.dayRule >= 0)
        return PackDate(year, row.month, row.dayRule);
    // Other negative rules keep day 0 and OR the rule's magnitude into the word as a code.
    return PackDate(year, row.month, 0) | static_cast<std::uint32_t>(magnitude);
}
} // namespace

RecordBody MakeEventBody(PackedDate date, std::int32_t kind, std::u16string_view name) {
    RecordBody body{};
    PutU32(body, EventBody::kDateAt, date);
    PutI32(body, EventBody::kKindAt, kind);
    SetEventName(body, name);
    return body;
}

std::u16string EventName(std::span<const std::uint8_t> body) {
    std::u16string name;
    for (std::size_t i = 0; i < EventBody::kNameUnits; ++i) {
        const char16_t unit = GetU16(body, EventBody::kNameAt + 2 * i);
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    return name;
}

void SetEventName(std::span<std::uint8_t> body, std::u16string_view name) {
    // All 42 bytes are cleared first and at most 20 units are written after, so the unit after the
    // name is always a 0 and nothing of a longer earlier name remains.
    std::fill_n(body.begin() + EventBody::kNameAt, EventBody::kNameBytes, std::uint8_t{0});
    const std::u16string_view kept = WideCopyLimited(name, EventBody::kNameUnits);
    for (std::size_t i = 0; i < kept.size(); ++i)
        PutU16(body, EventBody::kNameAt + 2 * i, kept[i]);
}

PackedDate EventDate(std::span<const std::uint8_t> body) {
    return GetU32(body, EventBody::kDateAt);
}

PackedDate EventSecondWord(std::span<const std::uint8_t> body) {
    return GetU32(body, EventBody::kSecondAt);
}

std::int32_t EventMemoId(std::span<const std::uint8_t> body) {
    return GetI32(body, EventBody::kMemoAt);
}

std::int32_t EventSeriesId(std::span<const std::uint8_t> body) {
    return GetI32(body, EventBody::kSeriesAt);
}

bool HasSecondDate(std::span<const std::uint8_t> body) {
    return DateKey(EventSecondWord(body)) != 0;
}

int SolarTermShift(int timeCode) {
    if (timeCode > kLargestForwardShift)
        return -(timeCode - kShiftBackBase);
    return timeCode;
}

SolarTermTime EventTermTime(std::span<const std::uint8_t> body) {
    // These bytes overlap the series id at 60, so they mean a time only in solar-term bodies; the
    // correction byte is read back as signed.
    return {body[EventBody::kTermHourAt], body[EventBody::kTermMinuteAt],
            static_cast<std::int8_t>(body[EventBody::kTermCorrectionAt])};
}

RecordBody HolidayRowBody(const HolidayTableEntry& row) {
    const PackedDate date = HolidayRowDate(row);
    RecordBody body = MakeEventBody(date, row.kind, row.name);
    // With no last year the second word stays 0, meaning the first year only.
    if (row.lastYear != 0)
        PutU32(body, EventBody::kSecondAt, WithYear(date, row.lastYear));
    const SolarTermTime time = DecodeTermTime(row.termTime);
    body[EventBody::kTermHourAt] = static_cast<std::uint8_t>(time.hour);
    body[EventBody::kTermMinuteAt] = static_cast<std::uint8_t>(time.minute);
    body[EventBody::kTermCorrectionAt] =
        static_cast<std::uint8_t>(static_cast<std::int8_t>(time.correction));
    return body;
}

} // namespace zl
