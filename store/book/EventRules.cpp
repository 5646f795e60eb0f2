/*
 * Converts event rules to and from a pair of packed date words, expands plan-series rules into the
 * days they fall on, and maps hour, minute, week and weather rows to their codes. PackEventRule
 * stores the month and either the day or a week-and-weekday code in both words, each with its own
 * year, and UnpackEventRule reads them back; a second word of 0 means the start year only. The
 * event setters write into the event's full body and mark the event dirty only when a value
 * changes.
 */
#include "store/book/EventRules.h"

#include "lib/ByteOrder.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <iterator>

namespace zl {
namespace {
constexpr int kWeeksInMonth = 5;
constexpr int kHoursInDay = 24;
constexpr int kMinuteStep = 5;
constexpr int kFirstTimeCode = 100;
constexpr int kStepsPerHour = 12;

// The year field is cleared with the mask PackDate makes for year 0xFFF and the new year ORed in,
// leaving month, day and other bits as they are.
PackedDate WithYear(PackedDate word, int year) {
    return (word & ~PackDate(0xFFF, 0, 0)) | PackDate(year, 0, 0);
}

// The time code of the n-th weekday: (week + 1) × 10 + weekday.
int WeekdayCode(int week, int weekday) {
    return (week + 1) * 10 + weekday;
}
} // namespace

EventRuleWords PackEventRule(const EventRule& rule) {
    // A missing start is 0 and a missing end kLastYear; the end is capped at kLastYear and
    // reversed years are swapped, so 2030 to 2020 packs as 2020 to 2030.
    int start = rule.startYear.value_or(0);
    int end = std::min(rule.endYear.value_or(kLastYear), kLastYear);
    if (end < start)
        std::swap(start, end);
    // Starts below 100, a missing start included, become kNoParticularYear.
    if (start < 100)
        start = kNoParticularYear;

    // A weekday rule keeps day 0 and ORs in its code, e.g. week 1, weekday 3 adds 23;
    // UnpackEventRule tells the two kinds apart by that day 0.
    PackedDate word = PackDate(0, rule.month, rule.byWeekday ? 0 : rule.day);
    if (rule.byWeekday)
        word |= static_cast<PackedDate>(WeekdayCode(rule.week, rule.weekday));

    EventRuleWords words{WithYear(word, start), WithYear(word, end)};
    // Equal words collapse to a start-year-only rule.
    if (rule.startYearOnly || DateEqual(words.first, words.second))
        words.second = 0;
    return words;
}

EventRule UnpackEventRule(EventRuleWords words) {
    EventRule rule;
    rule.month = DateMonth(words.first);
    rule.byWeekday = DateDay(words.first) == 0;
    if (rule.byWeekday) {
        const int code = DateTimeCode(words.first);
        // Code 23 gives week (2 - 1) % 4 = 1 and weekday 3; the added 4 keeps week within 0 to 3
        // even for codes below 10, e.g. 5 gives week 3.
        rule.week = ((code / 10 - 1) % 4 + 4) % 4;
        rule.weekday = (code % 10) % 7;
    } else {
        rule.day = DateDay(words.first);
    }
    const int start = DateYear(words.first);
    if (start > 100)
        rule.startYear = start;
    rule.startYearOnly = words.second == 0;
    const int end = DateYear(words.second);
    // An end year is kept only for a rule spanning years that ends before kLastYear, so an
    // open-ended rule unpacks with no endYear.
    if (!rule.startYearOnly && end != 0 && end < kLastYear)
        rule.endYear = end;
    return rule;
}

// Bit 0 is the first week of the month; rows outside 1 to 6 give all five bits, 31.
unsigned SeriesWeekMask(int weekRow) {
    switch (weekRow) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        return 8;
    case 5:
        return 21; // first, third and fifth
    case 6:
        return 10; // second and fourth
    default:
        return (1u << kWeeksInMonth) - 1;
    }
}

int SeriesWeekRowOf(PackedDate day) {
    constexpr int kFirstThirdFifthRow = 5;
    const int week = WeekOfMonth(day);
    return week < kWeeksInMonth ? week : kFirstThirdFifthRow;
}

std::vector<PackedDate> PlanSeriesDays(const PlanSeriesRule& rule, PackedDate first,
                                       PackedDate last) {
    std::vector<PackedDate> days;
    if (DateGreater(first, last))
        std::swap(first, last);
    PackedDate day = PackDate(DateYear(first), DateMonth(first), DateDay(first));
    const PackedDate end = PackDate(DateYear(last), DateMonth(last), DateDay(last));
    while (true) {
        const bool monthMatches = rule.month == 0 || rule.month == DateMonth(day);
        bool falls = false;
        // Weekday rules need the weekday and the bit of the day's week in weekMask; day rules need
        // the day, where day 0 means the month's last day, e.g. 30 in a 30-day month.
        if (monthMatches && rule.byWeekday)
            falls = DayOfWeek(day) == rule.weekday &&
                    (rule.weekMask & (1u << (WeekOfMonth(day) - 1))) != 0;
        else if (monthMatches)
            falls = DateDay(day) == (rule.day == 0 ? DaysInMonthOf(day) : rule.day);
        if (falls)
            days.push_back(day);
        // The end day is tested before stepping, so it is included; the loop also stops if
        // DateNextDay leaves the day unchanged.
        if (!DateLess(day, end))
            break;
        const PackedDate before = day;
        DateNextDay(day);
        if (day == before)
            break;
    }
    return days;
}

int PlanTimeCode(int hourRow, int minuteRow) {
    if (hourRow <= 0)
        return 0;
    // Row 1 gives hour 6 and row 19 hour 0; minute rows are clamped to 0 to 11, so hourRow 1,
    // minuteRow 6 gives 100 + 72 + 6 = 178.
    const int hour = (hourRow + 5) % kHoursInDay;
    return kFirstTimeCode + hour * kStepsPerHour + std::clamp(minuteRow, 0, kStepsPerHour - 1);
}

int PlanHourRow(int hour) {
    const int row = hour - 5;
    // Inverse of PlanTimeCode's hour mapping: hour 6 gives row 1, hours 0 to 5 give rows 19 to 24.
    return row < 1 ? row + kHoursInDay : row;
}

int PlanMinuteRow(int minute) {
    // Five-minute steps: minute 37 gives row 7.
    return minute / kMinuteStep;
}

namespace {
struct Weather {
    int code;
    std::u16string_view text;
};
// In the order of the diary's list; the last two have no row.
constexpr Weather kWeathers[] = {{1, u"快晴"}, {2, u"晴れ"},     {4, u"曇り"},   {10, u"雨"},
                                 {12, u"雪"},  {7, u"地ふぶき"}, {11, u"みぞれ"}};
} // namespace

// Rows are 1-based positions in kWeathers; a row out of range gives 0.
int WeatherCodeOfRow(int row) {
    if (row < 1 || row > static_cast<int>(std::size(kWeathers)))
        return 0;
    return kWeathers[row - 1].code;
}

int WeatherRowOfCode(int code) {
    for (int row = 1; row <= kWeatherRows; ++row)
        if (kWeathers[row - 1].code == code)
            return row;
    return 0;
}

std::u16string_view WeatherText(int code) {
    for (const Weather& weather : kWeathers)
        if (weather.code == code)
            return weather.text;
    // An unknown code gives an empty view.
    return {};
}

void SetEventWord(M_TAG* event, std::size_t offset, std::uint32_t value) {
    std::span<std::uint8_t> body = ReadFullBody(event);
    // Nothing is written when the body is too short or already holds the value, so only a real
    // change marks the event dirty.
    if (body.size() < offset + 4 || GetU32(body, offset) == value)
        return;
    PutU32(body, offset, value);
    event->MarkDirty();
}

void SetEventByte(M_TAG* event, std::size_t offset, std::uint8_t value) {
    std::span<std::uint8_t> body = ReadFullBody(event);
    if (body.size() <= offset || body[offset] == value)
        return;
    body[offset] = value;
    event->MarkDirty();
}

void SetEventKind(M_TAG* event, std::int32_t kind) {
    // The tag's kind and the kind stored in the body are both brought to the new value.
    if (event->kind != kind)
        event->SetKind(kind);
    SetEventWord(event, EventBody::kKindAt, static_cast<std::uint32_t>(kind));
}

std::u16string EventMemoText(dzCARGO& book, M_TAG* event) {
    const std::int32_t id = EventMemoId(ReadFullBody(event));
    if (id == 0)
        return {};
    // A memo id with no string record is cleared from the body before the empty text is returned.
    if (book.FindStringRecord(id) == nullptr) {
        SetEventWord(event, EventBody::kMemoAt, 0);
        return {};
    }
    return book.GetString(id);
}

} // namespace zl
