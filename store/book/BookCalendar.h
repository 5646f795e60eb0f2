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
// import and the fiscal-year label.
// Reached as book.Calendar(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the edit buffers (an event's undo step).
class BookCalendar {
public:
    static constexpr int kDayInfoSlots = 186;
    // Display flags of FormatEventText.
    enum EventTextFlags : int {
        kEventStartTime = 1,
        kEventEndTime = 2,
        kEventPeriod = 4,
        kEventMemo = 8,
        kEventElapsedYears = 16,
    };

    explicit BookCalendar(dzCARGO& book);

    // The kind-0 marker that precedes every event, made when missing; the
    // head of the records when it cannot be made.
    M_TAG* GetEventMarker();
    // The next event of the kind on the date's calendar day after `after`
    // (null: from the first), or null.
    M_TAG* FindEvent(PackedDate date, std::int32_t kind, M_TAG* after = nullptr);
    // A new event; its name is cut to 20 units and a memo string is made
    // for a memo that is not empty. Null for an empty name or a full book.
    M_TAG* CreateEvent(PackedDate date, std::u16string_view name, std::int32_t kind,
                       const std::u16string* memo = nullptr);
    // Moves the event to the date (re-sorting it) and renames it when a name is given.
    void SetEventDate(M_TAG* event, PackedDate date, const std::u16string* name = nullptr);
    // Renames the event and replaces its memo (an empty memo deletes it),
    // each only when given. False, with the event as it was, when the book
    // has no room for the memo's text.
    bool SetEventText(M_TAG* event, const std::u16string* name, const std::u16string* memo);
    // Whether the book has room to store the memo as the event's.
    bool HasRoomForEventMemo(M_TAG* event, std::u16string_view memo);
    // For a day of a periodic plan or personal holiday asks whether to change
    // this day (Yes) or the whole series (No); false when nothing changed
    // (also when the book has no room for the memo: told, nothing changes).
    bool EditEventSeries(M_TAG* event, const std::u16string* name, const std::u16string* memo);
    // Deletes the event with its memo after the question of its kind.
    // Without `confirm` nothing is asked, and a day of a periodic plan goes
    // with its whole series. True when done.
    bool DeleteEvent(M_TAG* event, bool confirm);
    // The text of an event as shown on `day`.
    std::u16string FormatEventText(PackedDate day, std::span<const std::uint8_t> body, int flags);
    // Fills the slot (0..185) with the day's information and returns it; a
    // negative slot ends a run and returns null. Days may be built in any order.
    DayInfo* BuildDayInfo(PackedDate date, int slot);
    // The same into a DayInfo of the caller's, leaving the slots alone.
    DayInfo DayInfoOf(PackedDate date);
    DayInfo& DayInfoSlot(int slot) { return dayInfo_.at(static_cast<std::size_t>(slot)); }
    // Event records of every row of the built-in holiday table.
    void ImportHolidayTable();
    // The accounting year of the current date: "2024年度" (or "年" for a
    // year from January), with the half-year name when `withHalf`. `fromYearStart`
    // takes the year-start month and closing day, else the six-month
    // calendar's first month.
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
