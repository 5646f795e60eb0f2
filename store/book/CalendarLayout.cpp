// The calendar page's cells: which day each shows and the texts it holds.
#include "store/book/CalendarLayout.h"

#include "lib/DateText.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <span>
#include <string>

namespace zl {
namespace {
// DateTimeCode values below this mark an item with no time of day, so MonthItemRowText prints a
// clock time only from this value up.
constexpr int kFirstTimeCode = 100;
// Goes between names in JoinNames only, never after the last: three names give "A､B､C".
constexpr std::u16string_view kListSeparator = u"､";

// Widens each char to one UTF-16 unit, which is correct only for ASCII input such as the digits
// and minus sign of std::to_string.
std::u16string Ascii(const std::string& text) {
    return {text.begin(), text.end()};
}

// Decimal digits with no padding; callers that need a fixed width pad the result themselves.
std::u16string Number(int value) {
    return Ascii(std::to_string(value));
}

// " 5" for the 5th: the day label of the shown month, two places wide.
std::u16string DayLabel(PackedDate day) {
    std::u16string text = Number(DateDay(day));
    // A one-digit day gets a leading space so every day label is two units wide: 5 gives " 5", 12
    // stays "12".
    if (text.size() < 2)
        text.insert(text.begin(), u' ');
    return text;
}

// Used in the month view for days of the neighbouring months, with neither part padded: the 3rd of
// June gives "6/3".
std::u16string MonthDayLabel(PackedDate day) {
    return Number(DateMonth(day)) + u"/" + Number(DateDay(day));
}

// The title of the month view: "皐月 / 令和元年" or "2019".
std::u16string MonthTitle(PackedDate month, const ViewSettings& view) {
    std::u16string title;
    // The month name appears only when calendarMonthNames is nonzero, and that value is also
    // passed to MonthName as its naming style.
    if (view.calendarMonthNames != 0)
        title = std::u16string(MonthName(month, view.calendarMonthNames)) + u" / ";
    // When era names are off, or FormatEraYear gives an empty text, the plain year digits are
    // used.
    const std::u16string era = view.showEraName != 0 ? FormatEraYear(month, 0) : u"";
    return title + (era.empty() ? Number(DateYear(month)) : era);
}

// Plans and personal holidays are the two kinds SelectedPlanAt may return; a null node is false.
bool IsPlanKind(const M_TAG* node) {
    return node != nullptr &&
           (node->kind == RecordKind::Plan || node->kind == RecordKind::PersonalHoliday);
}

bool IsPersonalHoliday(const M_TAG* node) {
    return node != nullptr && node->kind == RecordKind::PersonalHoliday;
}

// Bounds are checked against the day's itemCount rather than the array size, so any negative index
// gives null. EditablePlanAt relies on this, since a day row passes -1.
M_TAG* ItemOf(const DayInfo& day, int index) {
    if (index < 0 || index >= day.itemCount)
        return nullptr;
    return day.items[static_cast<std::size_t>(index)];
}

// Tests the day's items in order and returns the first that passes, or null.
template <typename Test> M_TAG* FirstItemWhere(const DayInfo& day, Test test) {
    for (int i = 0; i < day.itemCount; ++i)
        if (test(ItemOf(day, i)))
            return ItemOf(day, i);
    return nullptr;
}

// Unlike IsPlanKind, this leaves out personal holidays, so EditablePlanAt never offers one for
// in-place editing.
bool IsPlan(const M_TAG* node) {
    return node != nullptr && node->kind == RecordKind::Plan;
}

// Each record's name comes from EventName of its full body; an empty span gives an empty string.
std::u16string JoinNames(std::span<M_TAG* const> events) {
    std::u16string text;
    for (M_TAG* event : events) {
        if (!text.empty())
            text += kListSeparator;
        text += EventName(ReadFullBody(event));
    }
    return text;
}

// A setting of 0 falls back to the accounting year's first month. The clamp keeps any stored value
// within a real month: 0 with a fiscal start of 4 gives 4, and 15 gives 12.
int SixMonthFirstMonth(const ViewSettings& view) {
    const int month =
        view.sixMonthFirstMonth != 0 ? view.sixMonthFirstMonth : view.fiscalStartMonth;
    return std::clamp(month, 1, 12);
}
} // namespace

// Any value above 6 is read as 6.
int WeekStartSetting(const ViewSettings& view) {
    return view.calendarFirstWeekday <= 6 ? view.calendarFirstWeekday : 6;
}

// Every cell starts with an empty text and day index -1, meaning no day. The month view's 7 × 25
// grid holds 175 cells.
CalendarLayout::CalendarLayout(int view, int cols, int rows)
    : view_(view), cols_(cols), rows_(rows), texts_(static_cast<std::size_t>(cols * rows)),
      dayOfCell_(static_cast<std::size_t>(cols * rows), -1) {}

// Row-major with no bounds check: with 7 columns, column 2 of row 3 is index 23. Text and DayAt
// check Inside first; SetText and SetDay are given only cells inside the grid.
std::size_t CalendarLayout::Index(int col, int row) const {
    return static_cast<std::size_t>(row * cols_ + col);
}

bool CalendarLayout::Inside(int col, int row) const {
    return col >= 0 && row >= 0 && col < cols_ && row < rows_;
}

void CalendarLayout::SetText(int col, int row, std::u16string text) {
    texts_[Index(col, row)] = std::move(text);
}

void CalendarLayout::SetDay(int col, int row, int day) {
    dayOfCell_[Index(col, row)] = day;
}

std::u16string_view CalendarLayout::Text(int col, int row) const {
    if (!Inside(col, row))
        return {};
    return texts_[Index(col, row)];
}

// The pointer refers to the layout's own copy in days_, which is not added to once a builder
// returns.
const DayInfo* CalendarLayout::DayAt(int col, int row) const {
    if (!Inside(col, row))
        return nullptr;
    const int day = dayOfCell_[Index(col, row)];
    return day < 0 ? nullptr : &days_[static_cast<std::size_t>(day)];
}

CalendarLayout CalendarLayout::Month(dzCARGO& book, PackedDate current) {
    const ViewSettings& view = book.GetViewSettings();
    const int weekStart = WeekStartSetting(view);
    CalendarLayout layout(kMonthView, kMonthCols, kMonthRows);
    // The weekday names wrap around from the week start: a start of 6 puts weekday 6 in column 0,
    // then weekdays 0 to 5.
    for (int c = 0; c < kMonthCols; ++c)
        layout.SetText(c, 0, std::u16string(WeekdayNameByIndex((weekStart + c) % 7, 0)));

    const PackedDate month = PackDate(DateYear(current), DateMonth(current), 1);
    layout.firstMonth_ = month;
    PackedDate day = month;
    // A return of 0 means day 1 already falls on the week start. Row 1's first cell then holds day
    // 1 itself, so the month label moves to row 21. Otherwise the label covers row 1's first cell,
    // which is a day of the previous month.
    layout.labelRow_ = MoveToWeekStart(day, weekStart, 0) == 0 ? kLastBlockRow : 1;
    const PackedDate today = Today();
    // The loops push exactly 38 days: five full weeks of 7, plus 3 in the last block.
    layout.days_.reserve(5 * kMonthCols + kLastBlockDays);

    for (int r = 1; r <= kLastBlockRow; r += kBlockRows) {
        const int lastCol = r == kLastBlockRow ? kLastBlockDays : kMonthCols;
        // The day advances on every cell, including the label cell, which the continue skips but
        // the loop increment still runs.
        for (int c = 0; c < lastCol; ++c, DateNextDay(day)) {
            DayInfo info = book.Calendar().DayInfoOf(day);
            // The other-month marking below overrides this, so a today outside the shown month is
            // painted as another month's day.
            if (DateEqual(day, today))
                info.dayType = kDayTypeToday;
            const bool inMonth = DateMonth(day) == DateMonth(month);
            if (!inMonth)
                info.dayType = info.weekdayOrHoliday = kDayTypeOtherMonth;
            const int index = static_cast<int>(layout.days_.size());
            layout.days_.push_back(info);
            // The label cell's day is still pushed into days_, but no cell maps to it, so DayAt
            // gives null there and it can never become the current cell.
            if (c == 0 && r == layout.labelRow_) {
                // The month's number covers this day.
                layout.SetText(c, r, Number(DateMonth(month)) + u"月");
                continue;
            }
            layout.SetText(c, r, inMonth ? DayLabel(day) : MonthDayLabel(day));
            // All four rows of the block point at the same day, so DayAt on an item row finds the
            // day.
            for (int k = 0; k < kBlockRows; ++k)
                layout.SetDay(c, r + k, index);
            if (DateEqual(day, current)) {
                layout.currentCol_ = c;
                layout.currentRow_ = r;
            }
        }
    }
    // The title goes in column 0 three rows below the label, in the label block's last item row:
    // row 4 when labelRow_ is 1, row 24 when it is 21. That cell also has no day.
    layout.SetText(0, layout.labelRow_ + 3, MonthTitle(month, view));
    return layout;
}

CalendarLayout CalendarLayout::SixMonths(dzCARGO& book, PackedDate current) {
    const ViewSettings& view = book.GetViewSettings();
    CalendarLayout layout(kSixMonthView, kSixMonthCols, kSixMonthRows);
    PackedDate month = PackDate(DateYear(current), DateMonth(current), 1);
    // Stepping back by the month's index modulo 6 lands on the first month of its half year: an
    // index of 7 steps back one month.
    DateSubMonths(month, FiscalMonthIndex(current, SixMonthFirstMonth(view), 0) % 6);
    layout.firstMonth_ = month;
    const PackedDate today = Today();
    // An upper bound of six months of 31 days each.
    layout.days_.reserve(6 * 31);

    for (int m = 0; m < 6; ++m, DateNextMonth(month)) {
        const int textCol = 3 * m + 2;
        // The month's title sits over its text column in row 0.
        layout.SetText(textCol, 0, FormatDate(month, u"ML"));
        const int length = DaysInMonthOf(month);
        for (int d = 1; d <= length; ++d) {
            const PackedDate day = PackDate(DateYear(month), DateMonth(month), d);
            DayInfo info = book.Calendar().DayInfoOf(day);
            // std::max keeps a higher day type already set by the day information. A holiday (7)
            // on a weekday stays 7, while today's 13 outranks every type below it.
            const std::uint16_t weekday =
                DateEqual(day, today) ? kDayTypeToday : static_cast<std::uint16_t>(DayOfWeek(day));
            info.dayType = std::max(info.dayType, weekday);
            // Each holiday's record kind number is itself used as a day type, and the highest one
            // wins.
            for (std::size_t h = 0; h < info.holidayCount; ++h)
                info.dayType = std::max<std::uint16_t>(
                    info.dayType, static_cast<std::uint16_t>(info.holidays[h]->kind));
            const int index = static_cast<int>(layout.days_.size());
            layout.days_.push_back(info);
            layout.SetText(3 * m, d, Number(d));
            layout.SetText(3 * m + 1, d, std::u16string(WeekdayName(day, 0)));
            layout.SetText(textCol, d, HolidayNamesText(info));
            // The day-number, weekday and text columns all map to the day. Rows past the month's
            // length keep -1: rows 29 to 31 of a 28-day February have no day.
            for (int c = 3 * m; c <= textCol; ++c)
                layout.SetDay(c, d, index);
            if (DateEqual(day, current)) {
                // The current cell is the month's text column, not its day-number column.
                layout.currentCol_ = textCol;
                layout.currentRow_ = d;
            }
        }
    }
    return layout;
}

int CalendarLayout::ItemRowOf(int row) {
    // Rows 1 to 4 give 0 to 3, and row 5 starts the next block at 0 again.
    return row < 1 ? -1 : (row - 1) % kBlockRows;
}

bool CalendarLayout::IsPlanPlace(int col, int row) const {
    if (DayAt(col, row) == nullptr)
        return false;
    // In the six-month view, every text-column cell that has a day qualifies; rows past the
    // month's end fail DayAt.
    return view_ == kSixMonthView ? IsTextColumn(col) : ItemRowOf(row) > 0;
}

bool CalendarLayout::IsDayTextCell(int col, int row) const {
    if (DayAt(col, row) == nullptr)
        return false;
    return view_ == kSixMonthView ? IsTextColumn(col) : ItemRowOf(row) == 0;
}

M_TAG* CalendarLayout::SelectedPlanAt(int col, int row) const {
    const DayInfo* day = DayAt(col, row);
    if (day == nullptr)
        return nullptr;
    if (view_ == kSixMonthView) {
        if (!IsTextColumn(col))
            return nullptr;
        // A personal holiday stored as the day's first anniversary takes precedence over the plans
        // among the items.
        if (IsPersonalHoliday(day->firstAnniversary))
            return day->firstAnniversary;
        return FirstItemWhere(*day, IsPlanKind);
    }
    const int k = ItemRowOf(row);
    // A day row offers only the personal holiday. Row 0 never reaches here, because header cells
    // have no day.
    if (k == 0)
        return IsPersonalHoliday(day->firstAnniversary) ? day->firstAnniversary : nullptr;
    // Item row k stands for items[k - 1], and items of any other kind give null.
    M_TAG* item = ItemOf(*day, k - 1);
    return IsPlanKind(item) ? item : nullptr;
}

M_TAG* CalendarLayout::EditablePlanAt(int col, int row) const {
    const DayInfo* day = DayAt(col, row);
    if (day == nullptr)
        return nullptr;
    if (view_ == kSixMonthView) {
        return IsTextColumn(col) ? FirstItemWhere(*day, IsPlan) : nullptr;
    }
    // A day row gives index -1, and so null through ItemOf.
    M_TAG* item = ItemOf(*day, ItemRowOf(row) - 1);
    return IsPlan(item) ? item : nullptr;
}

std::u16string HolidayNamesText(const DayInfo& day) {
    // Relies on holidayCount being at most kMaxHolidays; likewise itemCount and kMaxItems below.
    return JoinNames(std::span(day.holidays).first(day.holidayCount));
}

std::u16string SixMonthItemsText(const DayInfo& day) {
    return JoinNames(std::span(day.items).first(day.itemCount));
}

std::u16string EventTextOn(dzCARGO& book, const DayInfo& day, M_TAG* event) {
    const std::span<const std::uint8_t> body = ReadFullBody(event);
    // A record with no body gives an empty text without calling the formatter.
    if (body.empty())
        return {};
    return book.Calendar().FormatEventText(day.date, body, BookCalendar::kEventElapsedYears);
}

bool ShowsMoreItems(const DayInfo& day, int k) {
    // Five items make row 3 show "(予定あと3件あり)", a count of 5 - 2, covering items 3 to 5.
    return k == 3 && day.itemCount > 3;
}

std::u16string MonthItemRowText(dzCARGO& book, const DayInfo& day, int k) {
    if (ShowsMoreItems(day, k))
        return u"(予定あと" + Number(day.itemCount - 2) + u"件あり)";
    M_TAG* item = ItemOf(day, k - 1);
    if (item == nullptr)
        return {};
    const PackedDate date = EventDate(ReadFullBody(item));
    std::u16string text;
    // The hours are not padded but the minutes are: 930 gives "9:30 ", and 905 gives minutes "5",
    // padded to "9:05 ".
    if (DateTimeCode(date) >= kFirstTimeCode) {
        const int hhmm = TimeToHhmm(date);
        const std::u16string minutes = Number(hhmm % 100);
        text = Number(hhmm / 100) + u":" + (minutes.size() < 2 ? u"0" : u"") + minutes + u" ";
    }
    return text + EventTextOn(book, day, item);
}

std::uint32_t SeasonColor(M_TAG* solarTerm) {
    const std::span<const std::uint8_t> body = ReadFullBody(solarTerm);
    // A record with no body counts as month 1 and so gets the last colour, shared with months 11
    // and 12.
    const int month = body.empty() ? 1 : DateMonth(EventDate(body));
    if (month >= 2 && month <= 4)
        return 0xAC5CF5;
    if (month >= 5 && month <= 7)
        return 0xFF3030;
    if (month >= 8 && month <= 10)
        return 0x0078EB;
    return 0x6E6E6E;
}

int WeatherPicture(int weatherCode, int pictures) {
    int picture = 0;
    // Codes not listed here give picture 0.
    switch (weatherCode) {
    case 1:
        picture = 1;
        break;
    case 2:
        picture = 2;
        break;
    case 4:
        picture = 3;
        break;
    case 7:
        picture = 6;
        break;
    case 10:
        picture = 4;
        break;
    case 11:
        picture = 7;
        break;
    case 12:
        picture = 5;
        break;
    default:
        break;
    }
    // A mapped picture that is not below `pictures` also becomes 0: code 11 maps to 7, which with
    // 7 pictures gives 0.
    return picture < pictures ? picture : 0;
}

} // namespace zl
