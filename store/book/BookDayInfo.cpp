// Day information: the holidays, anniversaries, plans, seasonal day and diary
// of one day, with the holidays the law derives from the others.
#include "store/book/BookCalendar.h"

#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <iterator>

namespace zl {
namespace {
// Substitute holidays from 1973-04-12; from 2007 on the next day that is not
// a national holiday; citizens' holidays from 1985-12-27, before 2007 never
// on a Sunday.
constexpr PackedDate kSubstituteLawStart = PackDate(1973, 4, 12);
// From this date a substitute holiday may follow a run of national holidays of any length that
// contains a Sunday. Before it, the Sunday holiday must be the day just before. From this date a
// Sunday can also be a citizens' holiday.
constexpr PackedDate kSubstituteLaw2007 = PackDate(2007, 1, 1);
constexpr PackedDate kCitizensHolidayStart = PackDate(1985, 12, 27);
// The DayOfWeek number of Sunday. Rule weekday codes above it, other than the equinox code, fall
// on no day.
constexpr int kSunday = 6;
// A rule time code whose last digit is 8 names the equinox day of the rule's month instead of a
// weekday.
constexpr int kEquinoxWeekday = 8;
// The longest run of national holidays a substitute holiday can follow.
constexpr int kLongestHolidayRun = 7;
// The lowest sort key of an event: year 1 with the top bit.
constexpr std::int32_t kFirstEventKey = AsSortKey(kSortTop | PackDate(1, 0, 0));

std::span<const std::uint8_t> BodyOf(M_TAG* node) {
    return ReadFullBody(node);
}

// Hidden records stay in the list, but they count toward no holiday and are left out of every
// day's information.
bool Usable(const M_TAG* node) {
    return (node->flags & (kTagFree | kTagHidden)) == 0;
}

// Whether a record can fall on days other than its own date.
bool IsRecurring(M_TAG* node) {
    const std::span<const std::uint8_t> body = BodyOf(node);
    if (body.empty())
        return false;
    switch (node->kind) {
    case RecordKind::NationalHoliday:
    case RecordKind::OtherHoliday:
    case RecordKind::Observance:
    case RecordKind::Anniversary: {
        const PackedDate date = EventDate(body);
        return DateYear(date) == kNoParticularYear || DateMonth(date) == 0 || DateDay(date) == 0 ||
               EventSecondWord(body) != 0;
    }
    case RecordKind::SolarTerm:
        return true;
    case RecordKind::PersonalHoliday:
    case RecordKind::Plan:
        return HasSecondDate(body);
    default:
        return false;
    }
}

// The first year of the rule up to its last year (no last year: the first only).
bool YearsCover(PackedDate rule, PackedDate second, int year) {
    // A zero second word limits the rule to its first year. Otherwise the range is inclusive:
    // first year 2020 and last year 2025 cover 2023 and 2025.
    if (DateKey(second) == 0)
        return DateYear(rule) == year;
    return DateYear(rule) <= year && year <= DateYear(second);
}

// A day of the month, the w-th weekday, the equinox day, or day 0 without a
// code: the last day of the month. Month 0 is every month.
bool RuleFallsOn(PackedDate rule, PackedDate day) {
    // A nonzero rule day must match exactly. With day 0 the time code chooses the day: code 0 is
    // the month's last day, code 8 the equinox, and code 31 the 3rd occurrence of weekday 1 (tens
    // digit is the count, last digit the weekday).
    const int month = DateMonth(rule);
    if (month != 0 && month != DateMonth(day))
        return false;
    if (DateDay(rule) != 0)
        return DateDay(rule) == DateDay(day);
    const int code = DateTimeCode(rule);
    if (code == 0)
        return DateDay(day) == DaysInMonthOf(day);
    const int weekday = code % 10;
    if (weekday == kEquinoxWeekday)
        return EquinoxDay(DateYear(day), DateMonth(day)) == DateDay(day);
    return weekday <= kSunday && IsNthWeekday(day, code / 10, weekday);
}

bool RecurringEventFallsOn(std::span<const std::uint8_t> body, PackedDate day) {
    const PackedDate rule = EventDate(body);
    return YearsCover(rule, EventSecondWord(body), DateYear(day)) && RuleFallsOn(rule, day);
}

bool PlanFallsOn(std::span<const std::uint8_t> body, PackedDate day) {
    // Without a second date a plan falls only on its start day. With one, it covers every day from
    // start to end, both ends included.
    const PackedDate start = EventDate(body);
    if (!HasSecondDate(body))
        return DateEqual(start, day);
    return !DateLess(day, start) && !DateGreater(day, EventSecondWord(body));
}

bool SolarTermFallsOn(std::span<const std::uint8_t> body, PackedDate day) {
    const PackedDate rule = EventDate(body);
    const int year = DateYear(day);
    if (!YearsCover(rule, EventSecondWord(body), year))
        return false;
    // With no shift the term can only fall in the rule's own month, so other months are rejected
    // before the day is worked out.
    const int shift = SolarTermShift(DateTimeCode(rule));
    if (shift == 0 && DateMonth(rule) != DateMonth(day))
        return false;
    const PackedDate termDay = SolarTermDay(DateYear(rule), DateMonth(rule), DateDay(rule),
                                            EventTermTime(body), shift, year);
    return DateEqual(termDay, day);
}

// A record with an empty body falls on no day.
bool HolidayFallsOn(M_TAG* node, PackedDate day) {
    const std::span<const std::uint8_t> body = BodyOf(node);
    return !body.empty() && RecurringEventFallsOn(body, day);
}

// DatePrevDay and DateNextDay change their argument in place, so these helpers step a copy.
PackedDate DayBefore(PackedDate d) {
    DatePrevDay(d);
    return d;
}

PackedDate DayAfter(PackedDate d) {
    DateNextDay(d);
    return d;
}
} // namespace

const BookCalendar::EventCache& BookCalendar::RecurringEvents() {
    // The lists are rebuilt only when the record list's revision has moved since the last build.
    if (eventCache_.revision == records_.Revision())
        return eventCache_;
    eventCache_.recurring.clear();
    eventCache_.recurringNational.clear();
    // Event sort keys carry the top bit and so are negative. The walk therefore starts at the
    // lowest event key and stops at the first dated record.
    for (M_TAG* node = records_.FirstAtOrAfter(kFirstEventKey);
         node != nullptr && node->sortKey < 0; node = node->next) {
        // Hidden records are kept in the cache; each caller filters them with Usable.
        if (node->IsFree() || !IsRecurring(node))
            continue;
        eventCache_.recurring.push_back(node);
        if (node->kind == RecordKind::NationalHoliday)
            eventCache_.recurringNational.push_back(node);
    }
    // Loading bodies changes nothing, so the revision read now still holds.
    eventCache_.revision = records_.Revision();
    return eventCache_;
}

std::vector<M_TAG*> BookCalendar::EventsDatedOn(PackedDate day) {
    // The key is built from year, month and day only, and `last` sets every time bit. Together
    // they span all time codes of that date.
    const std::int32_t first = EventKey(PackDate(DateYear(day), DateMonth(day), DateDay(day)), 0);
    const std::int32_t last = first | static_cast<std::int32_t>(kDateTimeMask);
    std::vector<M_TAG*> found;
    for (M_TAG* node = records_.FirstAtOrAfter(first); node != nullptr && node->sortKey <= last;
         node = node->next)
        if (!node->IsFree())
            found.push_back(node);
    return found;
}

// The day's possible events in list order: the recurring ones and those dated on it.
std::vector<M_TAG*> BookCalendar::CandidateEvents(PackedDate day) {
    // This reference stays valid only until the next RecurringEvents call rebuilds the cache.
    const std::vector<M_TAG*>& recurring = RecurringEvents().recurring;
    std::vector<M_TAG*> dated = EventsDatedOn(day);
    // Recurring records dated on the day are already in `recurring`, so they are removed here to
    // avoid listing them twice.
    std::erase_if(dated, [](M_TAG* node) { return IsRecurring(node); });
    std::vector<M_TAG*> all;
    all.reserve(recurring.size() + dated.size());
    // Both lists were built walking the list forward, so both are sorted by sort key. On equal
    // keys std::merge puts the recurring record first.
    std::merge(recurring.begin(), recurring.end(), dated.begin(), dated.end(),
               std::back_inserter(all),
               [](const M_TAG* a, const M_TAG* b) { return a->sortKey < b->sortKey; });
    return all;
}

bool BookCalendar::IsNationalHoliday(PackedDate day) {
    // Recurring national holidays come from the cache. The non-recurring ones can only fall on
    // their own date, so only records dated on the day are checked.
    for (M_TAG* node : RecurringEvents().recurringNational)
        if (Usable(node) && HolidayFallsOn(node, day))
            return true;
    for (M_TAG* node : EventsDatedOn(day))
        if (node->kind == RecordKind::NationalHoliday && Usable(node) && !IsRecurring(node) &&
            HolidayFallsOn(node, day))
            return true;
    return false;
}

bool BookCalendar::IsSubstituteHoliday(PackedDate day) {
    if (DateLess(day, kSubstituteLawStart) || IsNationalHoliday(day))
        return false;
    PackedDate before = day;
    // Walks back day by day through national holidays until the first Sunday. For example, with a
    // Sunday holiday then a Monday holiday, Tuesday is reached at step 1. It counts from 2007 on
    // but not before, when only step 0 qualifies.
    for (int step = 0; step < kLongestHolidayRun; ++step) {
        before = DayBefore(before);
        if (!IsNationalHoliday(before))
            return false;
        if (DayOfWeek(before) == kSunday) {
            if (!DateLess(before, kSubstituteLaw2007))
                return true;
            return step == 0 && !DateLess(before, kSubstituteLawStart);
        }
    }
    return false;
}

bool BookCalendar::IsCitizensHoliday(PackedDate day) {
    if (DateLess(day, kCitizensHolidayStart) || IsNationalHoliday(day))
        return false;
    if (DateLess(day, kSubstituteLaw2007) && DayOfWeek(day) == kSunday)
        return false;
    // For example, a non-holiday Tuesday between a Monday holiday and a Wednesday holiday is a
    // citizens' holiday.
    return IsNationalHoliday(DayBefore(day)) && IsNationalHoliday(DayAfter(day));
}

void BookCalendar::FillDayInfo(DayInfo& info, PackedDate day) {
    // The slot is reset, so a reused slot keeps nothing from the day it held before.
    info = DayInfo{};
    info.date = day;
    const auto weekday = static_cast<std::uint16_t>(DayOfWeek(day));
    // Both day fields start as the weekday number; a holiday replaces them with kDayTypeHoliday.
    info.dayType = info.weekdayOrHoliday = weekday;

    auto addItem = [&info](M_TAG* node) {
        // Items past kMaxItems are dropped without notice.
        if (info.itemCount < DayInfo::kMaxItems)
            info.items[info.itemCount++] = node;
    };
    auto addHoliday = [&](M_TAG* node) {
        // Holidays past kMaxHolidays are moved into the items, but they still mark the day as a
        // holiday.
        if (info.holidayCount < DayInfo::kMaxHolidays)
            info.holidays[info.holidayCount++] = node;
        else
            addItem(node);
        info.dayType = info.weekdayOrHoliday = kDayTypeHoliday;
    };
    auto addAnniversary = [&](M_TAG* node) {
        // Only the first anniversary in list order gets the dedicated field; the rest go to the
        // items.
        if (info.firstAnniversary == nullptr)
            info.firstAnniversary = node;
        else
            addItem(node);
    };

    // A day gets at most one derived holiday, and substitute is checked first. It takes the first
    // holiday slot, before the book's own holidays.
    if (IsSubstituteHoliday(day))
        addHoliday(SubstituteHoliday());
    else if (IsCitizensHoliday(day))
        addHoliday(CitizensHoliday());

    for (M_TAG* node : CandidateEvents(day)) {
        if (!Usable(node))
            continue;
        const std::span<const std::uint8_t> body = BodyOf(node);
        if (body.empty())
            continue;
        switch (node->kind) {
        case RecordKind::NationalHoliday:
        case RecordKind::OtherHoliday:
            if (RecurringEventFallsOn(body, day))
                addHoliday(node);
            break;
        case RecordKind::Observance:
        case RecordKind::Anniversary:
            if (RecurringEventFallsOn(body, day))
                addAnniversary(node);
            break;
        case RecordKind::Plan:
            if (PlanFallsOn(body, day))
                addItem(node);
            break;
        case RecordKind::PersonalHoliday:
            if (PlanFallsOn(body, day)) {
                addAnniversary(node);
                // dayType ends as whichever of holiday or personal holiday was added last in list
                // order, while weekdayOrHoliday keeps the holiday mark.
                info.dayType = kDayTypePersonalHoliday;
            }
            break;
        case RecordKind::SolarTerm:
            // The first solar term in list order wins; later ones are not even evaluated.
            if (info.seasonalDay == nullptr && SolarTermFallsOn(body, day))
                info.seasonalDay = node;
            break;
        case RecordKind::Diary:
            // A diary belongs only to its own date, with no repetition.
            if (info.diary == nullptr && DateEqual(EventDate(body), day))
                info.diary = node;
            break;
        default:
            break;
        }
    }
}

DayInfo* BookCalendar::BuildDayInfo(PackedDate date, int slot) {
    // An out-of-range slot returns null and leaves every slot untouched.
    if (slot < 0 || slot >= kDayInfoSlots)
        return nullptr;
    DayInfo& info = dayInfo_[static_cast<std::size_t>(slot)];
    FillDayInfo(info, date);
    return &info;
}

DayInfo BookCalendar::DayInfoOf(PackedDate date) {
    // Built on the stack, so the slot array is never written.
    DayInfo info;
    FillDayInfo(info, date);
    return info;
}

} // namespace zl
