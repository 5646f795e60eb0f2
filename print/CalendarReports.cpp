/*
 * Prints two calendar reports on an MCanvas: a month calendar and a six-month schedule.
 * FillMonthCalendarSheet gathers the current month into six weeks of day cells, each with a label,
 * a day type and its DayInfo. PrintMonthCalendar sizes a grid from the drawable height, and
 * MonthCalendarPainter then draws the titles, the weekday headings, each day's line and its plan
 * rows. The schedule draws six month columns of 31 day rows from SixMonthScheduleStart and colours
 * each day by ScheduleDayType. Every cell goes through DrawCell, which sets the brush, pen and
 * font for that one cell and restores the font after it.
 */
#include "print/CalendarReports.h"

#include "lib/DateText.h"
#include "print/MCanvas.h"
#include "store/book/CalendarLayout.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/records/BodyAccess.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <span>

namespace zl {

namespace {

using namespace CellFormat;

constexpr int kRulePen = 0x20;
constexpr int kRuledCell = kRulePen | CellStyle::kLeftEdge | CellStyle::kTopEdge; // 35
constexpr int kLargestCalendarPoints = 9;
constexpr int kMonthGridRows = 32; // the heading and six weeks of five rows
constexpr int kWeekRows = 5;
constexpr int kScheduleRows = 33; // the title, the headings and 31 days
// Four plan rows under each day's line make the five rows of a week.
constexpr int kMaxSeparatePlans = 4;
constexpr int kPlanTextFlags =
    BookCalendar::kEventStartTime | BookCalendar::kEventEndTime | BookCalendar::kEventMemo; // 11
constexpr std::u16string_view kSeparator = u"､";
const QColor kMonthBarColor(252, 204, 218);
const QColor kDayNumberShade(240, 240, 250);
const QColor kPlanRuleColor(128, 128, 128);
constexpr int kSingle = kSingleLine | kVCenter;

// The day type is clamped into the table, so -1 reads the first entry and any type past the end
// reads the last.
std::uint32_t SettingOf(const std::array<std::uint32_t, BookSettings::kDayTypes>& colors,
                        int dayType) {
    return colors[static_cast<std::size_t>(
        std::clamp(dayType, 0, static_cast<int>(BookSettings::kDayTypes) - 1))];
}

// How a cell is drawn: its fill, its text colour and font.
struct CellLook {
    QColor background = Qt::white;
    QColor text = Qt::black;
    int pixels = 0; // 0: the current font
    bool bold = false;
    bool italic = false;
};

// A cell in its look; the font is the report's again after it.
void DrawCell(MCanvas& canvas, std::u16string_view text, const GRect& cell, int format, int style,
              const CellLook& look) {
    // The font is restored at the end, but the brush and the pen stay as this cell left them.
    QPainter& painter = *canvas.Canvas();
    const QFont font = painter.font();
    if (look.pixels > 0)
        canvas.SetFontPixelHeight(look.pixels);
    // When either flag is set, both are applied, so a bold look also clears any italic the current
    // font had.
    if (look.bold || look.italic) {
        QFont styled = painter.font();
        styled.setBold(look.bold);
        styled.setItalic(look.italic);
        painter.setFont(styled);
    }
    painter.setBrush(QBrush(look.background, Qt::SolidPattern));
    painter.setPen(QPen(look.text));
    // DrawCellText takes a NUL-terminated string, which a string_view need not be, so the text is
    // copied.
    const std::u16string words(text);
    canvas.DrawCellText(words.c_str(), cell, format, style);
    painter.setFont(font);
}

// The points of a row height at the canvas resolution, at least 1.
int PointsForRow(const MCanvas& canvas, int rowHeight) {
    // For a row 42 pixels high at resolution 300: (42 − 2) × 0.7 × 72 / 300 = 6.72, which gives 6
    // points. The resolution is kept at 1 or more, so the division never divides by zero.
    const int resolution = std::max(1, canvas.Resolution());
    return std::max(1, static_cast<int>((rowHeight - 2) * 0.7 * 72 / resolution));
}

// Empty parts are skipped, so the separator only ever stands between two non-empty parts.
void Join(std::u16string& text, std::u16string_view part) {
    if (part.empty())
        return;
    if (!text.empty())
        text += kSeparator;
    text += part;
}

std::span<M_TAG* const> ItemsOf(const DayInfo& day) {
    // The count is capped at the array's size, so a larger itemCount cannot read past it.
    return std::span(day.items).first(std::min<std::size_t>(day.itemCount, DayInfo::kMaxItems));
}

std::u16string PlanText(dzCARGO& book, const DayInfo& day, M_TAG* plan) {
    const std::span<const std::uint8_t> body = ReadFullBody(plan);
    // A plan with an empty body prints as empty text.
    return body.empty() ? std::u16string()
                        : book.Calendar().FormatEventText(day.date, body, kPlanTextFlags);
}

std::u16string Number(int value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// " 5" for the 5th: two places wide.
std::u16string DayNumberLabel(int day) {
    std::u16string label = Number(day);
    if (label.size() < 2)
        label.insert(label.begin(), u' ');
    return label;
}

// ---------------------------------------------------------------- month calendar

// The geometry of the month calendar on the canvas.
struct MonthGeometry {
    int band = 0;   // the height above the weekday heading's row
    int row = 0;    // r
    int column = 0; // c
    int numberWidth = 0;

    // RowTop(0) is the weekday heading, one row below the band. Day rows run from 1 to 30, so the
    // grid ends at band + 32 rows, which is kMonthGridRows.
    int RowTop(int gridRow) const { return band + (gridRow + 1) * row; }
};

class MonthCalendarPainter {
public:
    MonthCalendarPainter(dzCARGO& book, MCanvas& canvas, const MonthCalendarSheet& sheet,
                         const MonthGeometry& geometry)
        : book_(book), canvas_(canvas), sheet_(sheet), g_(geometry),
          settings_(book.GetBookSettings()) {}

    void Paint() {
        PaintTitles();
        PaintWeekdays();
        // The first column of the sixth week that has no day; 7 means every column has one.
        int firstDayless = 7;
        for (int week = 0; week < MonthCalendarSheet::kWeeks; ++week)
            for (int col = 0; col < 7; ++col) {
                const auto& day =
                    sheet_.weeks[static_cast<std::size_t>(week)][static_cast<std::size_t>(col)];
                if (day)
                    PaintDay(*day, week, col);
                else if (week == MonthCalendarSheet::kWeeks - 1)
                    firstDayless = std::min(firstDayless, col);
            }
        // The dayless tail of the sixth week is drawn as one blank ruled block, from that column
        // to the right edge and over the week's five rows. Its top is RowTop(26).
        if (firstDayless < 7) {
            const int top = g_.RowTop(1 + (MonthCalendarSheet::kWeeks - 1) * kWeekRows);
            DrawCell(canvas_, u"",
                     GRect(firstDayless * g_.column, top, 7 * g_.column - 1,
                           top + kWeekRows * g_.row - 1),
                     kSingle, kRulePen | 0x0F, {});
        }
    }

private:
    void PaintTitles() {
        const ViewSettings& view = book_.GetViewSettings();
        const PackedDate month = sheet_.month;
        std::u16string year = FormatDate(month, u"YL");
        if (view.showEraName != 0)
            year += FormatEraYear(month, 2);
        QPainter& painter = *canvas_.Canvas();
        const QFont font = painter.font();
        canvas_.SetFontPixelHeight(g_.row - 2);
        painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
        painter.setPen(QPen(Qt::black));
        canvas_.DrawHeaderText(year.c_str(), 0);
        painter.setFont(font);

        const int c = g_.column, r = g_.row;
        // The month's number fills the two leftmost columns of the band above the month bar, in a
        // face 80% of that height.
        DrawCell(canvas_, Number(DateMonth(month)), GRect(0, 0, 2 * c - 1, g_.band - r - 1),
                 kSingleLine | kCenter | kBottom, 0,
                 {.pixels = static_cast<int>((g_.band - r) * 0.8)});
        const int nameStyle = view.calendarMonthNames;
        // The name is right-aligned, so the trailing full-width space keeps it off the bar's right
        // end.
        const std::u16string name = std::u16string(MonthName(month, nameStyle)) + u"　";
        DrawCell(canvas_, name, GRect(0, g_.band - r, 7 * c - 1, g_.band - 1), kSingle | kRight, 0,
                 {.background = kMonthBarColor,
                  .text = Qt::white,
                  .pixels = r,
                  .bold = true,
                  .italic = nameStyle >= 3});
    }

    void PaintWeekdays() {
        const int y = g_.band + g_.row;
        for (int col = 0; col < 7; ++col) {
            const int x = col * g_.column;
            DrawCell(
                canvas_, sheet_.weekdayNames[static_cast<std::size_t>(col)],
                GRect(x, y, x + g_.column - 1, y + g_.row - 1), kSingle | kCenter,
                kRuledCell | (col == 6 ? CellStyle::kRightEdge : 0),
                {.background = kMonthBarColor, .pixels = static_cast<int>((g_.row - 2) * 0.8)});
        }
    }

    // Every cell gets the rule pen, the last column the right edge, and only grid row 30, the last
    // row of the sixth week, the bottom edge.
    int Edges(int col, int gridRow) const {
        int style = kRulePen;
        if (col == 6)
            style |= CellStyle::kRightEdge;
        if (gridRow == kMonthGridRows - 2)
            style |= CellStyle::kBottomEdge;
        return style;
    }

    void PaintDay(const MonthCalendarSheet::Day& day, int week, int col) {
        const int firstRow = 1 + week * kWeekRows;
        const int x = col * g_.column;
        PaintDayLine(day, x, g_.RowTop(firstRow), Edges(col, firstRow));
        PaintPlans(day.info, x, firstRow, col);
    }

    void PaintDayLine(const MonthCalendarSheet::Day& day, int x, int y, int edges) {
        const int r = g_.row, n = g_.numberWidth;
        const QColor background = ColorOfSetting(SettingOf(settings_.background, day.dayType));
        // A day-number cell whose setting is white is shaded with kDayNumberShade instead.
        DrawCell(canvas_, day.label, GRect(x, y, x + n - 1, y + r - 1), kSingle | kCenter,
                 kRuledCell | (edges & CellStyle::kBottomEdge),
                 {.background = background == QColor(Qt::white) ? kDayNumberShade : background,
                  .text = ColorOfSetting(SettingOf(settings_.text, day.dayType)),
                  .pixels = r - 2,
                  .bold = true});

        const DayInfo& info = day.info;
        const std::u16string holidays = HolidayNamesText(info);
        M_TAG* personal = info.firstAnniversary;
        const std::u16string personalText =
            personal != nullptr ? EventTextOn(book_, info, personal) : std::u16string();
        // The rest of the column, right of the day number, holds the holiday names and the first
        // anniversary.
        const GRect rest(x + n, y, x + g_.column - 1, y + r - 1);
        const int restStyle = edges | CellStyle::kTopEdge;
        // Holiday names always take the holiday colour; the anniversary takes its own kind's
        // colour, or type 0 when there is none.
        const CellLook holidayLook{.text = ColorOfSetting(settings_.text[kDayTypeHoliday])};
        const CellLook personalLook{.text = ColorOfSetting(SettingOf(
                                        settings_.text, personal != nullptr ? personal->kind : 0))};
        // When both are present, they share the line: with r = 40 the holidays take the upper 20
        // pixels in a 19-pixel face (20 × 0.98), and the anniversary takes the lower 20.
        if (!holidays.empty() && !personalText.empty()) {
            const int half = r / 2;
            CellLook upper = holidayLook;
            upper.pixels = static_cast<int>(r / 2.0 * 0.98);
            DrawCell(canvas_, holidays, GRect(rest.left, y, rest.right, y + half - 1),
                     kSingle | kLeft, restStyle & ~CellStyle::kBottomEdge, upper);
            DrawCell(canvas_, personalText, GRect(rest.left, y + half, rest.right, rest.bottom),
                     kSingle | kLeft, edges, personalLook);
        } else if (!holidays.empty()) {
            DrawCell(canvas_, holidays, rest, kSingle | kLeft, restStyle, holidayLook);
        } else {
            DrawCell(canvas_, personalText, rest, kSingle | kLeft, restStyle, personalLook);
        }
    }

    void PaintPlans(const DayInfo& info, int x, int firstRow, int col) {
        const std::span<M_TAG* const> plans = ItemsOf(info);
        const int c = g_.column, r = g_.row;
        // More than four plans do not fit one per row, so all of them are joined into one
        // word-wrapped block over the four plan rows.
        if (plans.size() > kMaxSeparatePlans) {
            std::u16string all;
            for (M_TAG* plan : plans)
                Join(all, PlanText(book_, info, plan));
            const int top = g_.RowTop(firstRow + 1);
            DrawCell(canvas_, all, GRect(x, top, x + c - 1, top + kMaxSeparatePlans * r - 1),
                     kWordBreak | kVCenter | kLeft,
                     Edges(col, firstRow + kMaxSeparatePlans) | CellStyle::kLeftEdge |
                         CellStyle::kTopEdge,
                     {});
            return;
        }
        // The rules between plan rows stop 4% of the column short of each side: with a 100-pixel
        // column, from x + 4 to x + 95.
        const int inset = static_cast<int>(c * 0.04);
        for (int k = 1; k <= kMaxSeparatePlans; ++k) {
            const int gridRow = firstRow + k;
            const int y = g_.RowTop(gridRow);
            // Rows without a plan are still drawn empty, so their rules and edges appear.
            M_TAG* plan = k <= static_cast<int>(plans.size()) ? plans[k - 1] : nullptr;
            const std::u16string text = plan != nullptr ? PlanText(book_, info, plan) : u"";
            int style = Edges(col, gridRow) | CellStyle::kLeftEdge;
            if (k == 1)
                style |= CellStyle::kTopEdge;
            DrawCell(canvas_, text, GRect(x, y, x + c - 1, y + r - 1), kSingle | kLeft, style,
                     {.text = ColorOfSetting(
                          SettingOf(settings_.text, plan != nullptr ? plan->kind : 0))});
            if (k > 1) {
                canvas_.Canvas()->setPen(QPen(kPlanRuleColor));
                canvas_.MoveTo(x + inset, y);
                canvas_.LineTo(x + c - 1 - inset, y);
            }
        }
    }

    dzCARGO& book_;
    MCanvas& canvas_;
    const MonthCalendarSheet& sheet_;
    MonthGeometry g_;
    const BookSettings& settings_;
};

// ---------------------------------------------------------------- six-month schedule

int ScheduleDayType(const DayInfo& day) {
    // The weekday number is raised to the largest kind among the day's holidays, never lowered.
    int type = DayOfWeek(day.date);
    for (std::size_t h = 0; h < std::min<std::size_t>(day.holidayCount, DayInfo::kMaxHolidays); ++h)
        type = std::max(type, static_cast<int>(day.holidays[h]->kind));
    return type;
}

} // namespace

MonthCalendarSheet FillMonthCalendarSheet(dzCARGO& book) {
    const ViewSettings& view = book.GetViewSettings();
    // A stored first weekday above 6 is taken as 6.
    const int weekStart = std::min<int>(view.calendarFirstWeekday, 6);
    const PackedDate current = book.CurrentDate();
    MonthCalendarSheet sheet;
    sheet.month = PackDate(DateYear(current), DateMonth(current), 1);
    for (int col = 0; col < 7; ++col)
        sheet.weekdayNames[static_cast<std::size_t>(col)] =
            WeekdayNameByIndex((weekStart + col) % 7, 0);

    PackedDate day = sheet.month;
    const int daysBefore = MoveToWeekStart(day, weekStart, 0);
    // The sixth week holds days of the month only when five weeks do not.
    const bool sixthWeek = daysBefore + DaysInMonthOf(sheet.month) > 5 * 7;
    for (int week = 0; week < MonthCalendarSheet::kWeeks; ++week) {
        const bool last = week == MonthCalendarSheet::kWeeks - 1;
        // The sixth week holds kSixthWeekDays days when needed and none otherwise; its dayless
        // columns stay empty and are blanked by the painter.
        const int days = !last ? 7 : sixthWeek ? MonthCalendarSheet::kSixthWeekDays : 0;
        for (int col = 0; col < days; ++col, DateNextDay(day)) {
            MonthCalendarSheet::Day cell;
            cell.info = book.Calendar().DayInfoOf(day);
            const bool inMonth = DateMonth(day) == DateMonth(sheet.month);
            // Days of the month show a two-place number, and days outside it show "month/day".
            cell.label = inMonth ? DayNumberLabel(DateDay(day))
                                 : Number(DateMonth(day)) + u"/" + Number(DateDay(day));
            // The type is the largest of the weekday (or kDayTypeOtherMonth), the calendar's own
            // day type and each holiday's kind.
            int type = inMonth ? DayOfWeek(day) : kDayTypeOtherMonth;
            type = std::max<int>(type, cell.info.dayType);
            for (std::size_t h = 0;
                 h < std::min<std::size_t>(cell.info.holidayCount, DayInfo::kMaxHolidays); ++h)
                type = std::max(type, static_cast<int>(cell.info.holidays[h]->kind));
            cell.dayType = type;
            sheet.weeks[static_cast<std::size_t>(week)][static_cast<std::size_t>(col)] =
                std::move(cell);
        }
    }
    return sheet;
}

void PrintMonthCalendar(dzCARGO& book, MCanvas& canvas) {
    QPainter* painter = canvas.Canvas();
    if (painter == nullptr)
        return;
    MonthGeometry geometry;
    const int height = canvas.DrawableHeight();
    // The band takes 20% of the height, and the rest is split into 32 rows: a height of 1000 gives
    // a band of 200 and rows of 25. Both rows and columns are kept at 1 pixel or more.
    geometry.band = static_cast<int>(height * 0.2);
    geometry.row = std::max(1, (height - geometry.band) / kMonthGridRows);
    geometry.column = std::max(1, (canvas.DrawableWidth() - 2) / 7);
    // The points are those of a grid row, capped at kLargestCalendarPoints.
    canvas.GetLineHeight(std::min(PointsForRow(canvas, geometry.row), kLargestCalendarPoints));
    {
        const QFont font = painter->font();
        canvas.SetFontPixelHeight(geometry.row - 2);
        QFont bold = painter->font();
        bold.setBold(true);
        painter->setFont(bold);
        // Measured in the bold face and row height of the day-number cells, plus 2 pixels, and
        // restored before painting.
        geometry.numberWidth = canvas.TextWidthFor(u"8/8", 0) + 2;
        painter->setFont(font);
    }
    const MonthCalendarSheet sheet = FillMonthCalendarSheet(book);
    MonthCalendarPainter(book, canvas, sheet, geometry).Paint();
}

PackedDate SixMonthScheduleStart(dzCARGO& book, PackedDate date) {
    const ViewSettings& view = book.GetViewSettings();
    // A zero six-month start month falls back to the fiscal start month, and either is clamped to
    // 1–12.
    int firstMonth = view.sixMonthFirstMonth != 0 ? view.sixMonthFirstMonth : view.fiscalStartMonth;
    firstMonth = std::clamp(firstMonth, 1, 12);
    PackedDate start = PackDate(DateYear(date), DateMonth(date), 1);
    // Steps back from the date's first day by its FiscalMonthIndex counted from firstMonth, modulo
    // 6.
    DateSubMonths(start, FiscalMonthIndex(date, firstMonth, 0) % 6);
    return start;
}

std::u16string ScheduleDayText(const DayInfo& day) {
    std::u16string text = HolidayNamesText(day);
    if (day.firstAnniversary != nullptr)
        Join(text, EventName(ReadFullBody(day.firstAnniversary)));
    Join(text, SixMonthItemsText(day));
    return text;
}

void PrintSixMonthSchedule(dzCARGO& book, MCanvas& canvas) {
    QPainter* painter = canvas.Canvas();
    if (painter == nullptr)
        return;
    // 33 rows: row 0 takes the title, row 1 the month headings, and day d sits in row d + 1, so
    // day 31 is row 32. Each of the six columns is split into a number cell and a weekday cell of
    // width n and a memo cell that takes the rest.
    const int r = std::max(1, canvas.DrawableHeight() / kScheduleRows);
    const int points = PointsForRow(canvas, r);
    const int c = std::max(1, canvas.DrawableWidth() / 6);
    const int n = canvas.TextWidthFor(u" 18 ", points);
    const int memo = c - 2 * n;
    const BookSettings& settings = book.GetBookSettings();

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black));
    // The year and half named from the month the blocks start from.
    const bool fromYearStart = book.GetViewSettings().sixMonthFirstMonth == 0;
    const std::u16string title =
        u"－ " + book.Calendar().FormatFiscalYear(fromYearStart, true) + u"の予定表 －";
    canvas.DrawAlignedText(title.c_str(), 0, 1, points + 4);

    PackedDate month = SixMonthScheduleStart(book, book.CurrentDate());
    for (int m = 0; m < 6; ++m, DateNextMonth(month)) {
        const int x = m * c;
        DrawCell(canvas, FormatDate(month, u"ML"), GRect(x, r, x + c - 1, 2 * r - 1),
                 kSingle | kCenter, kRuledCell, {});
        const int length = DaysInMonthOf(month);
        for (int d = 1; d <= 31; ++d) {
            const int y = (d + 1) * r;
            // Days past the month's length are drawn as blank ruled cells, so every column is 31
            // rows long.
            if (d > length) {
                DrawCell(canvas, u"", GRect(x, y, x + c - 1, y + r - 1), kSingle, kRuledCell, {});
                continue;
            }
            const PackedDate date = PackDate(DateYear(month), DateMonth(month), d);
            const DayInfo info = book.Calendar().DayInfoOf(date);
            const CellLook look{.background = ColorOfSetting(
                                    SettingOf(settings.background, ScheduleDayType(info)))};
            DrawCell(canvas, Number(d), GRect(x, y, x + n - 1, y + r - 1), kSingle | kCenter,
                     kRuledCell, look);
            DrawCell(canvas, WeekdayName(date, 0), GRect(x + n, y, x + 2 * n - 1, y + r - 1),
                     kSingle | kCenter, kRuledCell, look);
            DrawCell(canvas, ScheduleDayText(info),
                     GRect(x + 2 * n, y, x + 2 * n + memo - 1, y + r - 1), kSingle | kLeft,
                     kRuledCell, look);
        }
    }
    // Each cell rules only its left and top edges, so a heavier line closes the bottom of the grid
    // and its right side.
    painter->setPen(QPen(Qt::black, 2));
    canvas.MoveTo(0, kScheduleRows * r - 1);
    canvas.LineTo(6 * c, kScheduleRows * r - 1);
    canvas.LineTo(6 * c, r - 1);
}

} // namespace zl
