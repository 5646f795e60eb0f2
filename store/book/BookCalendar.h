#pragma once

#include "lib/PackedDate.h"
#include "store/book/DayInfo.h"
#include "store/records/Tag.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class TagList;

// The events of the open book (holidays, anniversaries, plans, memos,
// diaries), the day information the calendars paint from, the holiday table
// import and the fiscal-year label. The book's own methods of the same names
// call here.
class BookCalendar {
public:
    static constexpr int kDayInfoSlots = 186;

    explicit BookCalendar(dzCARGO& book);

    M_TAG* GetEventMarker();
    M_TAG* FindEvent(PackedDate date, std::int32_t kind, M_TAG* after);
    M_TAG* CreateEvent(PackedDate date, std::u16string_view name, std::int32_t kind,
                       const std::u16string* memo);
    void SetEventDate(M_TAG* event, PackedDate date, const std::u16string* name);
    void SetEventText(M_TAG* event, const std::u16string* name, const std::u16string* memo);
    bool EditEventSeries(M_TAG* event, const std::u16string* name, const std::u16string* memo);
    bool DeleteEvent(M_TAG* event, bool confirm);
    std::u16string FormatEventText(PackedDate day, std::span<const std::uint8_t> body, int flags);
    DayInfo* BuildDayInfo(PackedDate date, int slot);
    DayInfo DayInfoOf(PackedDate date);
    DayInfo& DayInfoSlot(int slot) { return dayInfo_.at(static_cast<std::size_t>(slot)); }
    void ImportHolidayTable();
    std::u16string FormatFiscalYear(bool fromYearStart, bool withHalf) const;

private:
    struct EventCache {
        std::uint64_t revision = ~std::uint64_t{0};
        std::vector<M_TAG*> recurring; // events that may fall on other days than their date
        std::vector<M_TAG*> recurringNational;
    };
    const EventCache& RecurringEvents();
    std::vector<M_TAG*> EventsDatedOn(PackedDate day);
    std::vector<M_TAG*> CandidateEvents(PackedDate day);
    bool IsNationalHoliday(PackedDate day);
    bool IsSubstituteHoliday(PackedDate day);
    bool IsCitizensHoliday(PackedDate day);
    void FillDayInfo(DayInfo& info, PackedDate day);
    // The days of the event's periodic plan or personal holiday series; none
    // when it belongs to none.
    std::vector<M_TAG*> SeriesOf(M_TAG* event);

    dzCARGO& book_;
    TagList& records_;
    TagRef eventMarker_;
    EventCache eventCache_;
    std::array<DayInfo, kDayInfoSlots> dayInfo_{};
};

} // namespace zl
