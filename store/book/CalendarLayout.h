#pragma once

#include "lib/PackedDate.h"
#include "store/book/DayInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
struct ViewSettings;

// Day types the calendars add to those of the day information.
constexpr std::uint16_t kDayTypeToday = 13;
constexpr std::uint16_t kDayTypeOtherMonth = 14;

// Which day sits in which cell of the calendar page's grid, and the texts
// the cells hold. Two views:
//  - the month view: 7 columns, 25 rows; row 0 the weekday names from the
//    book's first weekday, then six week blocks of four rows (a day row
//    and three item rows) from rows 1, 5, 9, 13, 17 and 21; the last block
//    holds days only in columns 0-2 (the month memo lies beside them);
//  - the six-month view: 18 columns, 32 rows; month m takes columns 3m
//    (day number), 3m + 1 (weekday) and 3m + 2 (holidays), row 0 the
//    months' titles, rows 1-31 the days.
// The layout keeps its own copy of every shown day's information, so
// nothing else that builds days can change what it shows.
class CalendarLayout {
public:
    enum View : int { kMonthView = 1, kSixMonthView = 6 };
    static constexpr int kMonthCols = 7;
    static constexpr int kMonthRows = 25;
    static constexpr int kSixMonthCols = 18;
    static constexpr int kSixMonthRows = 32;
    static constexpr int kBlockRows = 4;
    static constexpr int kLastBlockRow = 21;
    static constexpr int kLastBlockDays = 3;

    CalendarLayout() = default;

    // The month of `current` in weeks from the book's first weekday.
    static CalendarLayout Month(dzCARGO& book, PackedDate current);
    // The half year that holds `current`, counted from the six-month
    // calendar's first month (the accounting year's first month when 0).
    static CalendarLayout SixMonths(dzCARGO& book, PackedDate current);

    int ViewKind() const { return view_; }
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    bool Empty() const { return cols_ == 0; }

    std::u16string_view Text(int col, int row) const;
    // The day a cell belongs to; null for a header, a hidden or an empty cell.
    const DayInfo* DayAt(int col, int row) const;
    // The cell of the current date.
    int CurrentCol() const { return currentCol_; }
    int CurrentRow() const { return currentRow_; }
    // Month view: the row whose first cell holds the month's number (1, or
    // 21 when the month starts on the week start).
    int LabelRow() const { return labelRow_; }
    // Day 1 of the month shown (month view) or of the first of the six.
    PackedDate FirstMonth() const { return firstMonth_; }
    const std::vector<DayInfo>& Days() const { return days_; }

    // Month view: 0 on a day row, 1-3 on an item row; -1 in row 0.
    static int ItemRowOf(int row);
    // Six-month view: the day-text column of month m is 3m + 2.
    static bool IsTextColumn(int col) { return col % 3 == 2; }
    // Whether a click on the cell can add a plan there (an item row of the
    // month view, a text column of the six-month view, on a day).
    bool IsPlanPlace(int col, int row) const;
    // Whether the cell shows the day's label and holidays (a day row of the
    // month view, a text column of the six-month view, on a day).
    bool IsDayTextCell(int col, int row) const;

    // The plan or personal holiday a cell stands for (deleting, dragging):
    // month view: a day row its personal holiday, item row k the day's item
    // k; six-month view (text column): the personal holiday, else the first
    // plan or personal holiday among the items; null when none.
    M_TAG* SelectedPlanAt(int col, int row) const;
    // The plan whose subject a double-click edits in place: item row k's
    // item when it is a plan, in the six-month view the day's first plan.
    M_TAG* EditablePlanAt(int col, int row) const;

private:
    CalendarLayout(int view, int cols, int rows);
    std::size_t Index(int col, int row) const;
    bool Inside(int col, int row) const;
    void SetText(int col, int row, std::u16string text);
    void SetDay(int col, int row, int day);

    int view_ = 0;
    int cols_ = 0;
    int rows_ = 0;
    int labelRow_ = 0;
    int currentCol_ = 0;
    int currentRow_ = 0;
    PackedDate firstMonth_ = 0;
    std::vector<std::u16string> texts_;
    std::vector<int> dayOfCell_; // index into days_, -1 none
    std::vector<DayInfo> days_;
};

// The first weekday of every calendar of the book (0 Monday .. 6 Sunday;
// Sunday when the setting is out of range).
int WeekStartSetting(const ViewSettings& view);

// What the cells draw beside their own text.
// The holidays' names joined by "､".
std::u16string HolidayNamesText(const DayInfo& day);
// An anniversary, observance or plan as the calendar shows it on `day`: the
// name, and "(n)" years since its first year when it asks for that.
std::u16string EventTextOn(dzCARGO& book, const DayInfo& day, M_TAG* event);
// Item row k (1-3) of the month view: "9:30 " before a timed item's name;
// on row 3 of a day with more than three items "(予定あと%d件あり)" counting
// all but the first two.
std::u16string MonthItemRowText(dzCARGO& book, const DayInfo& day, int k);
// Whether item row 3 shows the count of further items.
bool ShowsMoreItems(const DayInfo& day, int k);
// The six-month view: the names of the day's items joined by "､".
std::u16string SixMonthItemsText(const DayInfo& day);
// The seasonal day's colour (0x00BBGGRR) by its month: spring pink, summer
// blue, autumn orange, winter grey.
std::uint32_t SeasonColor(M_TAG* solarTerm);
// The weather picture of a diary's weather code; 0 (none) for a code
// without a picture among `pictures`.
int WeatherPicture(int weatherCode, int pictures);

} // namespace zl
