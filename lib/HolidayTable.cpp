/*
 * Holds the built-in table of holiday, observance and solar-term rows and decides which rows name
 * a given day. HolidayRowsOn tries every row through HolidayRowFallsOn. That function first checks
 * the row's years, then either computes the solar term's day with SolarTermDay or matches a fixed
 * day, an n-th weekday or the equinox day within the row's month. Solar-term rows keep their base
 * time packed into termTime, unpacked by DecodeTermTime. The terminating row (month 0) never
 * matches, so a walk over the whole span needs no stop before it.
 */
#include "lib/HolidayTable.h"

#include <cstdlib>

namespace zl {

namespace {

// month, day rule, term time, first year, last year, kind, name
constexpr HolidayTableEntry kHolidayTable[] = {
    {1, 1, 0, 1949, 4000, 7, u"元日"},
    {1, 15, 0, 1949, 1999, 7, u"成人の日"},
    {1, -20, 0, 2000, 4000, 7, u"成人の日"},
    {2, 11, 0, 1967, 4000, 7, u"建国記念の日"},
    {2, 23, 0, 2020, 4000, 7, u"天皇誕生日"},
    {3, -38, 0, 1949, 4000, 7, u"春分の日"},
    {4, 29, 0, 1949, 1988, 7, u"天皇誕生日"},
    {4, 29, 0, 1989, 2006, 7, u"みどりの日"},
    {4, 29, 0, 2007, 4000, 7, u"昭和の日"},
    {5, 3, 0, 1949, 4000, 7, u"憲法記念日"},
    {5, 4, 0, 2007, 4000, 7, u"みどりの日"},
    {5, 5, 0, 1949, 4000, 7, u"こどもの日"},
    {7, 20, 0, 1996, 2002, 7, u"海の日"},
    {7, -30, 0, 2003, 2019, 7, u"海の日"},
    {7, 23, 0, 2020, 2020, 7, u"海の日"},
    {7, 22, 0, 2021, 2021, 7, u"海の日"},
    {7, -30, 0, 2022, 4000, 7, u"海の日"},
    {7, 24, 0, 2020, 2020, 7, u"スポーツの日"},
    {7, 23, 0, 2021, 2021, 7, u"スポーツの日"},
    {8, 11, 0, 2016, 2019, 7, u"山の日"},
    {8, 10, 0, 2020, 2020, 7, u"山の日"},
    {8, 8, 0, 2021, 2021, 7, u"山の日"},
    {8, 11, 0, 2022, 4000, 7, u"山の日"},
    {9, 15, 0, 1966, 2002, 7, u"敬老の日"},
    {9, -30, 0, 2003, 4000, 7, u"敬老の日"},
    {9, -48, 0, 1948, 4000, 7, u"秋分の日"},
    {10, 10, 0, 1966, 1999, 7, u"体育の日"},
    {10, -20, 0, 2000, 2019, 7, u"体育の日"},
    {10, -20, 0, 2022, 4000, 7, u"スポーツの日"},
    {11, 3, 0, 1948, 4000, 7, u"文化の日"},
    {11, 23, 0, 1948, 4000, 7, u"勤労感謝の日"},
    {12, 23, 0, 1989, 2018, 7, u"天皇誕生日"},
    {4, 10, 0, 1959, 0, 8, u"休日(皇太子明仁親王の結婚の儀)"},
    {2, 24, 0, 1989, 0, 8, u"休日(昭和天皇の大喪の礼)"},
    {11, 12, 0, 1990, 0, 8, u"休日(即位礼正殿の儀)"},
    {6, 9, 0, 1993, 0, 8, u"休日(皇太子徳仁親王の結婚の儀)"},
    {4, 30, 0, 2019, 0, 8, u"国民の休日"},
    {5, 1, 0, 2019, 0, 8, u"休日(天皇の即位の日)"},
    {5, 2, 0, 2019, 0, 8, u"国民の休日"},
    {10, 22, 0, 2019, 0, 8, u"休日(即位礼正殿の儀の行われる日)"},
    {1, 2, 0, 1900, 4000, 8, u"年末年始"},
    {1, 3, 0, 1900, 4000, 8, u"年末年始"},
    {12, 31, 0, 1900, 4000, 8, u"年末年始"},
    {1, 7, 0, 0, 4000, 9, u"七草粥"},
    {1, 11, 0, 0, 4000, 9, u"鏡開き"},
    {2, 14, 0, 0, 4000, 9, u"バレンタインデー"},
    {3, 3, 0, 0, 4000, 9, u"ひな祭り"},
    {3, 14, 0, 1980, 4000, 9, u"ホワイトデー"},
    {4, 1, 0, 0, 4000, 9, u"エイプリル・フール"},
    {5, -26, 0, 1914, 4000, 9, u"母の日"},
    {6, 1, 0, 0, 4000, 9, u"衣替え"},
    {6, 5, 0, 1994, 4000, 9, u"環境の日"},
    {6, -36, 0, 1916, 4000, 9, u"父の日"},
    {7, 7, 0, 0, 4000, 9, u"七夕"},
    {7, 15, 0, 1873, 4000, 9, u"お盆"},
    {8, 15, 0, 1873, 4000, 9, u"旧盆"},
    {9, 15, 0, 2003, 4000, 9, u"老人の日"},
    {10, 1, 0, 0, 4000, 9, u"衣替え"},
    {10, 31, 0, 0, 4000, 9, u"ハロウィン"},
    {11, 15, 0, 0, 4000, 9, u"七五三"},
    {12, 25, 0, 0, 4000, 9, u"クリスマス"},
    {12, 31, 0, 0, 4000, 9, u"大晦日"},
    {1, 5000, 174638, 1989, 4000, 16, u"小寒"},
    {1, 20000, 110700, 1989, 4000, 16, u"大寒"},
    {2, -4001, 52700, 1989, 4000, 16, u"節分"},
    {2, 4000, 52700, 1989, 4000, 16, u"立春"},
    {2, 19000, 12100, 1989, 4000, 16, u"雨水"},
    {3, 5000, 233400, 1989, 4000, 16, u"啓蟄"},
    {4, 5000, 43000, 1989, 4000, 16, u"清明"},
    {4, 20000, 113900, 1989, 4000, 16, u"穀雨"},
    {5, 5000, 215400, 1989, 4000, 16, u"立夏"},
    {5, 21000, 105400, 1989, 4000, 16, u"小満"},
    {6, 6000, 20500, 1989, 4000, 16, u"芒種"},
    {6, 21000, 185360, 1989, 4000, 16, u"夏至"},
    {7, 7000, 121900, 1989, 4000, 16, u"小暑"},
    {7, 23000, 54500, 1989, 4000, 16, u"大暑"},
    {8, 7000, 220400, 1989, 4000, 16, u"立秋"},
    {8, 23000, 124620, 1989, 4000, 16, u"処暑"},
    {9, 8000, 2816, 1989, 4000, 16, u"白露"},
    {10, 8000, 162700, 1989, 4000, 16, u"寒露"},
    {10, 23000, 193500, 1989, 4000, 16, u"霜降"},
    {11, 7000, 193400, 1989, 4000, 16, u"立冬"},
    {11, 22000, 170500, 1989, 4000, 16, u"小雪"},
    {12, 7000, 122115, 1989, 4000, 16, u"大雪"},
    {12, 22000, -62224, 1989, 4000, 16, u"冬至"},
    {0, 0, 0, 0, 0, 0, u"終端フラグ"},
};

// The thousands of dayRule give the usual day, and the remainder, signed like dayRule, gives the
// shift. 節分's -4001 gives day 4 and shift -1, so with the same time (52700) as 立春 (4000) it falls
// the day before. The day is computed afresh for each year from the row's first year.
bool SolarTermFallsOn(const HolidayTableEntry& row, PackedDate day) {
    const int magnitude = std::abs(row.dayRule);
    const int shift = row.dayRule < 0 ? -(magnitude % 1000) : magnitude % 1000;
    return DateEqual(SolarTermDay(row.firstYear, row.month, magnitude / 1000,
                                  DecodeTermTime(row.termTime), shift, DateYear(day)),
                     day);
}

} // namespace

// The span includes the terminating row.
std::span<const HolidayTableEntry> HolidayTable() {
    return kHolidayTable;
}

PackedDate SolarTermDay(int firstYear, int month, int usualDay, const SolarTermTime& time,
                        int shiftDays, int year) {
    // Mean tropical year in days; the term's moment advances by this much for each year after
    // firstYear, so its day can move from year to year.
    constexpr double kTropicalYear = 365.24219879;
    // The time part is a fraction of a day. 冬至's -62224 decodes to 6:22 with correction -24, so
    // 382 + 24 = 406 minutes, or 0.2819 of a day.
    const double moment = DateToJulianDay(PackDate(firstYear, month, usualDay)) +
                          (year - firstYear) * kTropicalYear +
                          (time.hour * 60 + time.minute - time.correction) / 1440.0;
    PackedDate termDay = 0;
    JulianDayToDate(termDay, moment);
    return shiftDays != 0 ? DateAddDays(termDay, shiftDays) : termDay;
}

// For example, 174638 gives hour 17, minute 46 and correction 38; the sign of termTime goes to the
// correction only.
SolarTermTime DecodeTermTime(std::int32_t termTime) {
    const int magnitude = std::abs(termTime);
    const int correction = magnitude % 100;
    return {magnitude / 10000, magnitude / 100 % 100, termTime < 0 ? -correction : correction};
}

bool HolidayRowCoversYear(const HolidayTableEntry& row, int year) {
    // lastYear 0 marks a one-off row: a row with firstYear 2019 and lastYear 0 covers 2019 alone.
    if (row.lastYear == 0)
        return year == row.firstYear;
    return year >= row.firstYear && year <= row.lastYear;
}

bool HolidayRowFallsOn(const HolidayTableEntry& row, PackedDate day) {
    if (IsHolidayTableEnd(row) || !HolidayRowCoversYear(row, DateYear(day)))
        return false;
    // Solar-term rows compare whole dates, so they skip the month check below.
    if (row.kind == kHolidayKindSolarTerm)
        return SolarTermFallsOn(row, day);
    if (row.month != DateMonth(day))
        return false;
    if (row.dayRule > 0)
        return row.dayRule == DateDay(day);
    // 成人の日's -20 gives week 2 and weekday 0, the second Monday of January. 春分の日's -38 gives
    // weekday 8, so its day comes from EquinoxDay instead.
    const int week = -row.dayRule / 10;
    const int weekday = -row.dayRule % 10;
    if (weekday == 8)
        return EquinoxDay(DateYear(day), row.month) == DateDay(day);
    return IsNthWeekday(day, week, weekday);
}

std::vector<const HolidayTableEntry*> HolidayRowsOn(PackedDate day) {
    std::vector<const HolidayTableEntry*> rows;
    // Every row is tried, so one day can yield several rows; 12/31 yields both 年末年始 and 大晦日. The
    // pointers point into the static table and stay valid for the program's lifetime.
    for (const HolidayTableEntry& row : kHolidayTable)
        if (HolidayRowFallsOn(row, day))
            rows.push_back(&row);
    return rows;
}

} // namespace zl
