#include "print/CalendarReports.h"
#include "print/MCanvas.h"
#include "print/PrintJob.h"
#include "store/book/CalendarLayout.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "tests/print/PdfSupport.h"
#include "tests/support/DrawnTexts.h"

#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <utility>

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::PageText;
using test::PdfInfo;

constexpr int kMonday = 0;
constexpr int kSunday = 6;

class CalendarReportsTest : public test::PdfCashBookTest {
protected:
    PrintOutcome Print(const Report& report) {
        test::UsePdf(printer, pdf, QPageSize::A4, QPageLayout::Landscape);
        return PrintReport(printer, layout, report);
    }
    MonthCalendarSheet Sheet(PackedDate current, int weekStart) {
        book.SetCurrentDate(current);
        book.GetViewSettings().calendarFirstWeekday = static_cast<std::uint8_t>(weekStart);
        return FillMonthCalendarSheet(book);
    }
    static const MonthCalendarSheet::Day* DayAt(const MonthCalendarSheet& sheet, int week,
                                                int col) {
        const auto& day =
            sheet.weeks[static_cast<std::size_t>(week)][static_cast<std::size_t>(col)];
        return day ? &*day : nullptr;
    }
    // The labels of the sixth week's cells that hold a day.
    static std::u16string SixthWeek(const MonthCalendarSheet& sheet) {
        std::u16string labels;
        for (int col = 0; col < 7; ++col)
            if (const auto* day = DayAt(sheet, 5, col))
                labels += day->label + u";";
        return labels;
    }
};

TEST_F(CalendarReportsTest, MayOf2019HasItsHolidaysInTheirCells) {
    const MonthCalendarSheet sheet = Sheet(PackDate(2019, 5, 10), kSunday);
    EXPECT_EQ(sheet.weekdayNames[0], u"日");
    EXPECT_EQ(sheet.weekdayNames[6], u"土");
    // 1 May 2019 is a Wednesday: the first week starts on 28 April.
    EXPECT_EQ(DayAt(sheet, 0, 0)->label, u"4/28");
    EXPECT_EQ(DayAt(sheet, 0, 0)->dayType, kDayTypeOtherMonth);
    struct Case {
        int week, col;
        std::u16string_view label, holiday;
    };
    // clang-format off
    for (const Case c : {Case{0, 1, u"4/29", u"昭和の日"},
                         Case{0, 3, u" 1", u"休日(天皇の即位の日)"},
                         Case{0, 4, u" 2", u"国民の休日"},
                         Case{0, 5, u" 3", u"憲法記念日"},
                         Case{0, 6, u" 4", u"みどりの日"},
                         Case{1, 0, u" 5", u"こどもの日"},
                         Case{1, 1, u" 6", u"振替休日"},
                         Case{1, 2, u" 7", u""}}) {
        // clang-format on
        const auto* day = DayAt(sheet, c.week, c.col);
        ASSERT_NE(day, nullptr);
        EXPECT_EQ(day->label, c.label);
        EXPECT_EQ(HolidayNamesText(day->info), c.holiday) << c.week << "," << c.col;
        if (!c.holiday.empty() && c.label.find(u'/') == std::u16string_view::npos) {
            EXPECT_GE(day->dayType, kDayTypeHoliday);
        }
    }
    EXPECT_EQ(DayAt(sheet, 4, 5)->label, u"31");
    EXPECT_EQ(SixthWeek(sheet), u"");

    book.SetCurrentDate(PackDate(2019, 5, 10));
    ASSERT_EQ(Print(MonthCalendarReport(book)), PrintOutcome::Printed);
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString page = PageText(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("2019年"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("令和元年")));
    EXPECT_TRUE(page.contains(QStringLiteral("皐月")));
    for (const char* holiday :
         {"天皇の即位の日", "国民の休日", "憲法記念日", "みどりの日", "こどもの日", "振替休日"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(holiday))) << holiday;
    EXPECT_FALSE(page.contains(QStringLiteral("ページ"))); // one page, no counter
}

TEST_F(CalendarReportsTest, JulyOf2020HasTheMovedSportsHolidays) {
    const MonthCalendarSheet sheet = Sheet(PackDate(2020, 7, 1), kMonday);
    EXPECT_EQ(sheet.weekdayNames[0], u"月");
    // 1 July 2020 is a Wednesday; 23 and 24 July a Thursday and a Friday.
    EXPECT_EQ(DayAt(sheet, 0, 0)->label, u"6/29");
    EXPECT_EQ(DayAt(sheet, 0, 2)->label, u" 1");
    EXPECT_EQ(DayAt(sheet, 3, 3)->label, u"23");
    EXPECT_EQ(HolidayNamesText(DayAt(sheet, 3, 3)->info), u"海の日");
    EXPECT_EQ(DayAt(sheet, 3, 4)->label, u"24");
    EXPECT_EQ(HolidayNamesText(DayAt(sheet, 3, 4)->info), u"スポーツの日");
    EXPECT_EQ(HolidayNamesText(DayAt(sheet, 2, 0)->info), u""); // 13 July, no longer 海の日
    EXPECT_EQ(DayAt(sheet, 4, 4)->label, u"31");
    EXPECT_EQ(DayAt(sheet, 4, 6)->label, u"8/2");

    book.SetCurrentDate(PackDate(2020, 7, 1));
    ASSERT_EQ(Print(MonthCalendarReport(book)), PrintOutcome::Printed);
    const QString page = PageText(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("海の日"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("スポーツの日")));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("23 +海の日 +24 +スポーツの日"))));
}

TEST_F(CalendarReportsTest, TheSixthWeekShowsTheDaysFiveWeeksCannotHold) {
    struct Case {
        PackedDate month;
        int weekStart;
        std::u16string_view sixthWeek;
    };
    // clang-format off
    for (const Case c : {
             Case{PackDate(2026, 8, 1), kMonday, u"31;9/1;"},  // a Saturday start, 31 days
             Case{PackDate(2025, 3, 1), kSunday, u"30;31;"},   // after a February of 28 days
             Case{PackDate(2019, 3, 1), kSunday, u"31;4/1;"},
             Case{PackDate(2025, 3, 1), kMonday, u"31;4/1;"},
             Case{PackDate(2026, 3, 1), kSunday, u""},         // a Sunday start
             Case{PackDate(2026, 2, 1), kSunday, u""},
         }) {
        // clang-format on
        EXPECT_EQ(SixthWeek(Sheet(c.month, c.weekStart)), c.sixthWeek)
            << DateYear(c.month) << "/" << DateMonth(c.month) << " from " << c.weekStart;
    }
}

TEST_F(CalendarReportsTest, PlansAndPersonalHolidaysReachTheirDay) {
    book.Calendar().CreateEvent(PackDate(2024, 5, 3), u"帰省", RecordKind::PersonalHoliday);
    for (const char16_t* plan : {u"一", u"二", u"三", u"四", u"五"})
        book.Calendar().CreateEvent(PackDate(2024, 5, 20), plan, RecordKind::Plan);
    book.Calendar().CreateEvent(PackDate(2024, 5, 21), u"歯医者", RecordKind::Plan);
    book.SetCurrentDate(PackDate(2024, 5, 1));
    ASSERT_EQ(Print(MonthCalendarReport(book)), PrintOutcome::Printed);
    const QString page = PageText(pdf, 1);
    // The 3rd: its holiday above, the personal holiday below.
    EXPECT_TRUE(page.contains(QStringLiteral("憲法記念日"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("帰省")));
    EXPECT_TRUE(page.contains(QStringLiteral("歯医者")));
    // Five plans share one wrapped cell.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("一､ *二､ *三､ *四､ *五"))))
        << page.toStdString();

    const DayInfo third = book.Calendar().DayInfoOf(PackDate(2024, 5, 3));
    EXPECT_EQ(ScheduleDayText(third), u"憲法記念日､帰省");
    const DayInfo twentieth = book.Calendar().DayInfoOf(PackDate(2024, 5, 20));
    EXPECT_EQ(ScheduleDayText(twentieth), u"一､二､三､四､五");
}

TEST_F(CalendarReportsTest, SixMonthScheduleRunsOverTheYearEnd) {
    book.SetCurrentDate(PackDate(2024, 11, 3));
    book.GetViewSettings().sixMonthFirstMonth = 0; // from the accounting year's April
    book.GetViewSettings().halfYearNames = 0;
    EXPECT_EQ(SixMonthScheduleStart(book, book.CurrentDate()), PackDate(2024, 10, 1));
    book.Calendar().CreateEvent(PackDate(2025, 1, 1), u"初詣", RecordKind::Plan);
    ASSERT_EQ(Print(SixMonthScheduleReport(book)), PrintOutcome::Printed);
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString page = PageText(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("2024年度下期の予定表"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QRegularExpression(
        QStringLiteral("2024年10月 +2024年11月 +2024年12月 +2025年01月 +2025年02月 +2025年03月"))));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("1 +水 +元日､初詣"))));
    EXPECT_TRUE(page.contains(QStringLiteral("文化の日")));
    EXPECT_TRUE(page.contains(QStringLiteral("成人の日")));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("31 +月 +大晦日|31 +火"))));
    EXPECT_FALSE(page.contains(QStringLiteral("2025年04月")));

    struct Case {
        int firstMonth;
        PackedDate current, start;
    };
    for (const Case c : {Case{1, PackDate(2024, 11, 3), PackDate(2024, 7, 1)},
                         Case{1, PackDate(2024, 6, 30), PackDate(2024, 1, 1)},
                         Case{10, PackDate(2024, 9, 30), PackDate(2024, 4, 1)},
                         Case{10, PackDate(2025, 1, 15), PackDate(2024, 10, 1)}}) {
        book.GetViewSettings().sixMonthFirstMonth = static_cast<std::uint8_t>(c.firstMonth);
        EXPECT_EQ(SixMonthScheduleStart(book, c.current), c.start) << c.firstMonth;
    }
}

// What a calendar sheet wrote, cell by cell: the texts written over one
// cell's background joined in the order they were written.
struct WrittenCell {
    QRectF cell;
    QString text;
};

// Paints the report on a page of the printer's size and resolution that
// keeps what the painter writes, and gives the texts by the cell they were
// written in. Every text must stand inside its cell, its ink clear of the
// cell's rules.
std::vector<WrittenCell> CellsWritten(QPrinter& printer, PrintLayout& layout,
                                      const Report& report) {
    EXPECT_TRUE(ReadPrinterLayout(layout, CapsOf(printer)));
    const int dpi = printer.logicalDpiY();
    test::TextRecorder page(QSize(layout.physicalWidth, layout.physicalHeight), dpi);
    QPainter painter(&page);
    {
        PrinterPageCanvas canvas(ReportCanvas(), painter, layout, dpi);
        report.paint(ReportCanvas());
    }
    painter.end();
    std::vector<WrittenCell> cells;
    for (const test::DrawnText& piece : page.Pieces()) {
        if (piece.lastFill.isEmpty())
            continue; // the title, over no cell
        // Half a dot for the rounding of a scaled font's ascent.
        constexpr double kRounding = 0.5;
        EXPECT_TRUE(piece.lastFill.adjusted(-kRounding, -kRounding, kRounding, kRounding)
                        .contains(piece.box))
            << piece.text.toStdString() << " at " << piece.box.x() << "," << piece.box.y() << " "
            << piece.box.width() << "x" << piece.box.height() << " in its cell "
            << piece.lastFill.x() << "," << piece.lastFill.y() << " " << piece.lastFill.width()
            << "x" << piece.lastFill.height();
        if (cells.empty() || cells.back().cell != piece.lastFill)
            cells.push_back({piece.lastFill, {}});
        cells.back().text += piece.text;
        // A heading over a background of its own line's height has no rules.
        if (piece.lastFill.height() <= piece.box.height() + kRounding)
            continue;
        // In a ruled cell its glyphs stand clear of the rules on either
        // side, which stand on the cell's edges: a gap of a sixteenth of the
        // line's height, two dots at least, between the edge and the ink.
        const double gap = std::max(2.0, piece.box.height() / 16);
        EXPECT_TRUE(piece.lastFill.adjusted(gap, -kRounding, -gap, kRounding).contains(piece.ink))
            << piece.text.toStdString() << "'s ink from " << piece.ink.left() << " to "
            << piece.ink.right() << " in its cell from " << piece.lastFill.left() << " to "
            << piece.lastFill.right() << ", a gap of " << gap << " wanted";
    }
    return cells;
}

// Without the spaces a plan's time leaves before its name.
QString Unspaced(QString text) {
    return text.remove(u' ');
}

// A text reads whole in a cell of its own, or, where `mayBeCut`, the cell
// reads its start and shows with "…" that it goes on.
::testing::AssertionResult ReadsWholeOrVisiblyCut(const std::vector<WrittenCell>& cells,
                                                  const std::u16string& text, bool mayBeCut) {
    const QString whole = Unspaced(QString::fromStdU16String(text));
    for (const WrittenCell& written : cells) {
        const QString read = Unspaced(written.text);
        if (read == whole)
            return ::testing::AssertionSuccess();
        if (mayBeCut && read.endsWith(u'…') && read.size() >= 4 &&
            whole.startsWith(read.chopped(1)))
            return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure();
    failure << QString::fromStdU16String(text).toStdString()
            << " is in no cell of its own; the cells read:";
    for (const WrittenCell& written : cells)
        failure << " [" << written.text.toStdString() << "]";
    return failure;
}

// Long plans beside short ones, on paper either way up: every day's text
// stays in its cell and reads whole, or ends with "…" where even wrapped
// in a smaller font it has no room. The calendar names 10/1 衣替え and
// 12/25 クリスマス itself.
TEST_F(CalendarReportsTest, EveryDayTextStaysInItsOwnCellWholeOrVisiblyCut) {
    const PackedDate crowded = PackDate(2024, 12, 7);
    std::u16string crowdedPlans;
    for (const char16_t* plan :
         {u"町内会の大掃除と資源ごみの回収当番、集会", u"集会所の鍵を受け取って返しに行く日です",
          u"子ども会のクリスマス会の準備と買い出し", u"年末調整の書類を会社の総務へ提出する日",
          u"車のタイヤ交換とオイル交換の予約をする"}) {
        book.Calendar().CreateEvent(crowded, plan, RecordKind::Plan);
        if (!crowdedPlans.empty())
            crowdedPlans += u'､';
        crowdedPlans += plan;
    }
    book.Calendar().CreateEvent(PackDate(2024, 12, 24), u"ケーキ受け取り", RecordKind::Plan);
    book.GetViewSettings().sixMonthFirstMonth = 0;
    book.SetCurrentDate(PackDate(2024, 12, 10));
    const std::u16string crowdedDay = ScheduleDayText(book.Calendar().DayInfoOf(crowded));
    ASSERT_EQ(crowdedDay, crowdedPlans);
    for (const QPageLayout::Orientation orientation :
         {QPageLayout::Landscape, QPageLayout::Portrait}) {
        const std::string paper = orientation == QPageLayout::Landscape ? "landscape" : "portrait";
        test::UsePdf(printer, pdf, QPageSize::A4, orientation);
        {
            SCOPED_TRACE("six months " + paper);
            const std::vector<WrittenCell> cells =
                CellsWritten(printer, layout, SixMonthScheduleReport(book));
            for (const char16_t* day : {u"ケーキ受け取り", u"クリスマス", u"衣替え"})
                EXPECT_TRUE(ReadsWholeOrVisiblyCut(cells, day, false));
            EXPECT_TRUE(ReadsWholeOrVisiblyCut(cells, crowdedDay, true));
        }
        {
            SCOPED_TRACE("month " + paper);
            const std::vector<WrittenCell> cells =
                CellsWritten(printer, layout, MonthCalendarReport(book));
            for (const char16_t* day : {u"ケーキ受け取り", u"クリスマス"})
                EXPECT_TRUE(ReadsWholeOrVisiblyCut(cells, day, false));
            EXPECT_TRUE(ReadsWholeOrVisiblyCut(cells, crowdedPlans, true));
        }
    }
}

} // namespace
} // namespace zl
