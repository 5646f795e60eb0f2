/*
 * Calendar arithmetic on the packed date word. Fields are read and replaced through masks. Day
 * steps and day counts go through the Julian day, and the converted year is clamped to 1753..4000.
 * Month and year steps change the fields directly and then fit the day to the new month.
 * Accounting months and fiscal years are built from these steps: a closing day moves the days
 * after it into the next month. Names come from fixed tables, and search folding maps text unit by
 * unit, using a kana table built at compile time.
 */
#include "lib/PackedDate.h"

#include "platform/Clock.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace zl {

namespace {

// Index = month; index 0 (every month) counts 31 days.
constexpr int kMonthLength[2][13] = {
    {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// The bounds that Julian-day results are clamped to, as date-only words with no time and no flag.
constexpr PackedDate kEarliestDate = PackDate(kFirstYear, 1, 1);
constexpr PackedDate kLatestDate = PackDate(kLastYear, 12, 31);
// Bits 10-30 hold year, month and day together; the time code and the flag lie outside it.
constexpr std::uint32_t kDateFieldsMask = 0x7FFFFC00u;

// Replaces year, month and day, keeping the time code and the flag.
void SetFields(PackedDate& d, int year, int month, int day) {
    d = (d & ~kDateFieldsMask) | PackDate(year, month, day);
}

// Only lowers a day that is past the month's length, so 31 January moved to February becomes 28 or
// 29.
void ClampDay(PackedDate& d) {
    const int length = DaysInMonthOf(d);
    if (DateDay(d) > length)
        SetFields(d, DateYear(d), DateMonth(d), length);
}

// The result is converted into an empty word, so it has neither time nor flag. A year outside
// 1753..4000 gives the whole bounding date.
PackedDate FromJulianDayClamped(double julianDay) {
    PackedDate d = 0;
    JulianDayToDate(d, julianDay);
    if (DateYear(d) > kLastYear)
        return kLatestDate;
    if (DateYear(d) < kFirstYear)
        return kEarliestDate;
    return d;
}

} // namespace

bool DateIsToday(PackedDate d) {
    return DateEqual(d, Today());
}

void SetDate(PackedDate& d, int year, int month, int day) {
    // A zero field stays zero, which keeps month 0 or day 0 free for their recurrence meanings.
    d = 0;
    if (year != 0)
        d |= PackDate(year, 0, 0);
    if (month != 0)
        d |= PackDate(0, month, 0);
    if (day != 0)
        d |= PackDate(0, 0, day);
}

void CopyDatePart(PackedDate& target, PackedDate source) {
    target = (target & ~kDateFieldsMask) | (source & kDateFieldsMask);
}

void AssignDateOnly(PackedDate& target, PackedDate source) {
    target = source & kDateFieldsMask;
}

void DateSetDay(PackedDate& d, int day) {
    const int length = DaysInMonthOf(d);
    // For February 2023, both 0 and 30 give 28. Month 0 counts 31 days, so day 0 there gives 31.
    if (day == 0 || day > length)
        day = length;
    else if (day < 0)
        day = 1;
    SetFields(d, DateYear(d), DateMonth(d), day);
}

void SetTimeOfDay(PackedDate& d, int hour, int minute) {
    // 13:47 gives 100 + 156 + 9 = 265. Minutes drop to the multiple of 5 below, and 23:59 gives
    // 387, which fits in the 10 bits of the mask.
    d = (d & ~kDateTimeMask) | static_cast<std::uint32_t>(100 + hour * 12 + minute / 5);
}

int TimeToHhmm(PackedDate d) {
    const int code = DateTimeCode(d);
    // Codes under 100 mean either no time or a recurrence weekday code; both read as 0.
    if (code < 100)
        return 0;
    // Reverses the code: 265 gives 165 / 12 = 13 hours and 165 % 12 = 9 fives, so 1345.
    return (code - 100) / 12 * 100 + (code - 100) % 12 * 5;
}

DateFields UnpackDate(PackedDate d) {
    DateFields f;
    f.year = static_cast<std::uint16_t>(DateYear(d));
    f.month = static_cast<std::uint16_t>(DateMonth(d));
    f.day = static_cast<std::uint16_t>(DateDay(d));
    const int hhmm = TimeToHhmm(d);
    f.hour = static_cast<std::uint16_t>(hhmm / 100);
    f.minute = static_cast<std::uint16_t>(hhmm % 100);
    return f;
}

PackedDate GetNow(bool withTime) {
    const platform::LocalTime now = platform::Now();
    PackedDate d = PackDate(now.year, now.month, now.day);
    if (withTime)
        SetTimeOfDay(d, now.hour, now.minute);
    return d;
}

PackedDate GetNowFields(DateFields* fields) {
    // One clock reading serves both the result and the fields, so the two agree.
    const PackedDate now = GetNow(true);
    if (fields)
        *fields = UnpackDate(now);
    return now;
}

PackedDate Today() {
    return GetNow(false);
}

double DateToJulianDay(PackedDate d) {
    long long y = DateYear(d);
    long long m = DateMonth(d);
    // January and February count as months 13 and 14 of the year before, so the leap day falls at
    // the end of the counted year.
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    // This sum is the Modified Julian Day. For 2000-01-01 (y 1999, m 13): 730134 + 4 - 19 + 336 +
    // 1 - 678912 = 51544, giving 2451544.5.
    const long long mjd = static_cast<long long>(std::trunc(365.25 * static_cast<double>(y))) +
                          y / 400 - y / 100 +
                          static_cast<long long>(std::trunc(30.59 * static_cast<double>(m - 2))) +
                          DateDay(d) - 678912;
    // Every date maps to a whole number plus one half, so the difference of two dates is a whole
    // number of days.
    return static_cast<double>(mjd) + 2400000.5;
}

void JulianDayToDate(PackedDate& d, double julianDay) {
    // The half-day shift lines the day up with the .5 values that DateToJulianDay writes. The
    // fraction carries any part of a day and is truncated away in day.
    const double z = std::trunc(julianDay + 0.5);
    const double fraction = julianDay + 0.5 - z;
    // Gregorian century correction. For 2451544.5, z is 2451545, alpha 15, b 2453082, c 6715, dd
    // 2452653 and e 14, giving day 1, month 1, year 2000.
    const double alpha = std::trunc((z - 1867216.25) / 36524.25);
    const double b = z + alpha - std::trunc(alpha / 4) + 1525;
    const double c = std::trunc((b - 122.1) / 365.25);
    const double dd = std::trunc(365.25 * c);
    const double e = std::trunc((b - dd) / 30.6001);
    const int day = static_cast<int>(std::trunc(b - dd - std::trunc(30.6001 * e) + fraction));
    // An e of 14 or 15 is January or February, which belong to the year after the other months of
    // c.
    const int month = static_cast<int>(e < 14 ? e - 1 : e - 13);
    const int year = static_cast<int>(month > 2 ? c - 4716 : c - 4715);
    d = (d & kDateFlagBit) | PackDate(year, month, day);
}

void DateNextDay(PackedDate& d) {
    const int day = DateDay(d);
    // The time is dropped first, so the in-place step gives the same kind of word as the Julian
    // path.
    d &= ~kDateTimeMask;
    // The quick test uses non-leap lengths. So 28 February of a leap year takes the Julian path
    // and still reaches 29 February, and a month's last day always rolls over that way.
    if (day < kMonthLength[0][DateMonth(d)]) {
        SetFields(d, DateYear(d), DateMonth(d), day + 1);
        return;
    }
    // FromJulianDayClamped loses the flag, so it is saved here and put back.
    const std::uint32_t flag = d & kDateFlagBit;
    d = FromJulianDayClamped(DateToJulianDay(d) + 1) | flag;
}

void DatePrevDay(PackedDate& d) {
    const int day = DateDay(d);
    d &= ~kDateTimeMask;
    // Days 2 and up step back in place. Day 1 needs the previous month's length, which is found
    // through the Julian day.
    if (day >= 2) {
        SetFields(d, DateYear(d), DateMonth(d), day - 1);
        return;
    }
    const std::uint32_t flag = d & kDateFlagBit;
    d = FromJulianDayClamped(DateToJulianDay(d) - 1) | flag;
}

PackedDate DateAddDays(PackedDate d, double n) {
    // Time and flag are dropped. For a positive n, part of a day is truncated away in the
    // conversion.
    return FromJulianDayClamped(DateToJulianDay(d) + n);
}

PackedDate DateSubDays(PackedDate d, double n) {
    return FromJulianDayClamped(DateToJulianDay(d) - n);
}

std::int64_t DateDiffDays(PackedDate a, PackedDate b) {
    // Both Julian days end in .5, so the cast loses nothing. An earlier a gives a negative count.
    return static_cast<std::int64_t>(DateToJulianDay(a) - DateToJulianDay(b));
}

std::int64_t DayCountInclusive(PackedDate a, PackedDate b) {
    // The same day counts 1 and neighbouring days count 2, in either order.
    return std::llabs(DateDiffDays(a, b)) + 1;
}

int DayOfWeek(PackedDate d) {
    // trunc drops the .5. For 2000-01-01, 2451544 + 1 = 2451545 leaves remainder 5, a Saturday.
    return static_cast<int>((static_cast<std::int64_t>(std::trunc(DateToJulianDay(d))) + 1) % 7);
}

int WeekOfMonth(PackedDate d) {
    // Days 1-7 are week 1 and 8-14 week 2, so week 5 holds days 29-31.
    return (DateDay(d) + 6) / 7;
}

int MoveToWeekStart(PackedDate& d, int firstWeekday, int day) {
    if (day != 0)
        DateSetDay(d, day);
    // The double remainder keeps the result in 0..6 when DayOfWeek is below firstWeekday. Monday
    // with firstWeekday 6 gives ((0 - 6) % 7 + 7) % 7 = 1, one day back to Sunday.
    const int moved = ((DayOfWeek(d) - firstWeekday) % 7 + 7) % 7;
    // DateSubDays clears the flag, so the flag is read from d before the assignment and put back;
    // the time of day is lost.
    if (moved != 0)
        d = DateSubDays(d, moved) | (d & kDateFlagBit);
    return moved;
}

bool IsNthWeekday(PackedDate d, int week, int weekday) {
    return DayOfWeek(d) == weekday && WeekOfMonth(d) == week;
}

bool IsLeapYear(int year) {
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    // Month 0 reads table column 0, the 31 days of every month. A month outside 0..12 gives 0.
    if (month < 0 || month > 12)
        return 0;
    return kMonthLength[IsLeapYear(year) ? 1 : 0][month];
}

int DaysInMonthOf(PackedDate d) {
    return DaysInMonth(DateYear(d), DateMonth(d));
}

int EquinoxDay(int year, int month) {
    constexpr double kTropicalYear = 365.24219879;
    // The moment is the base year's equinox moved by whole tropical years plus a fixed part of a
    // day; only its date is kept.
    double moment = 0;
    if (month == 3)
        moment = DateToJulianDay(PackDate(1949, 3, 21)) + (year - 1949) * kTropicalYear + 0.335;
    else if (month == 9)
        moment = DateToJulianDay(PackDate(1948, 9, 23)) + (year - 1948) * kTropicalYear + 0.493;
    else
        return 0;
    // Converts into a fresh word and reads only the day, since the caller already knows the month.
    PackedDate d = 0;
    JulianDayToDate(d, moment);
    return DateDay(d);
}

int AutumnEquinoxDay(int year) {
    return EquinoxDay(year, 9);
}

void DateNextMonth(PackedDate& d) {
    DateAddMonths(d, 1);
}

void DatePrevMonth(PackedDate& d) {
    DateSubMonths(d, 1);
}

void DateAddMonths(PackedDate& d, int n) {
    // A negative n is handed to the opposite step, which then receives a positive n, so there is
    // at most one hand-over.
    if (n < 0) {
        DateSubMonths(d, -n);
        return;
    }
    // Whole years come first, then the remaining months with at most one carry: month 11 plus 14
    // gives year + 1 and month 13, then year + 2 and month 1.
    int year = DateYear(d) + n / 12;
    int month = DateMonth(d) + n % 12;
    if (month > 12) {
        month -= 12;
        ++year;
    }
    // Past 4000 the date stops in December 4000 with its day, which ClampDay then fits.
    if (year > kLastYear) {
        year = kLastYear;
        month = 12;
    }
    SetFields(d, year, month, DateDay(d));
    ClampDay(d);
}

void DateSubMonths(PackedDate& d, int n) {
    if (n < 0) {
        DateAddMonths(d, -n);
        return;
    }
    int year = DateYear(d);
    // An n of 12 or more takes whole years first, so the subtraction below needs at most one
    // borrow.
    if (n > 11) {
        year -= n / 12;
        n %= 12;
    }
    int month = DateMonth(d) - n;
    if (month < 1) {
        month += 12;
        --year;
    }
    // Below 1753 the result is exactly 1 January 1753; SetFields keeps the time and the flag.
    if (year < kFirstYear) {
        SetFields(d, kFirstYear, 1, 1);
        return;
    }
    SetFields(d, year, month, DateDay(d));
    ClampDay(d);
}

void DateAddYears(PackedDate& d, int n) {
    // Only the upper bound is checked. 29 February plus one year becomes 28 February through
    // ClampDay.
    int year = DateYear(d) + n;
    if (year > kLastYear)
        year = kLastYear;
    SetFields(d, year, DateMonth(d), DateDay(d));
    ClampDay(d);
}

void DateSubYears(PackedDate& d, int n) {
    int year = DateYear(d) - n;
    if (year < kFirstYear)
        year = kFirstYear;
    SetFields(d, year, DateMonth(d), DateDay(d));
    ClampDay(d);
}

int AccountingMonthOf(PackedDate d, int closingDay) {
    const int month = DateMonth(d);
    // Days up to and including the closing day stay in their month, and later ones count for the
    // next. With 20, 20 March is 3, 25 March is 4, and 25 December wraps to 1.
    if (closingDay == 0 || closingDay >= DateDay(d))
        return month;
    return month == 12 ? 1 : month + 1;
}

int FiscalYearOf(PackedDate d, int startMonth, int closingDay) {
    const int a = AccountingMonthOf(d, closingDay);
    // A year is added when the accounting month wrapped past December, and one is taken away when
    // it comes before the start month. Start 4, closing 20: 25 December 2024 has accounting month
    // 1, so 2024 + 1 - 1 = 2024.
    return DateYear(d) + (a < DateMonth(d) ? 1 : 0) - (a < startMonth ? 1 : 0);
}

int FiscalMonthIndex(PackedDate d, int startMonth, int closingDay) {
    const int a = AccountingMonthOf(d, closingDay);
    // Start 4 with accounting month 2 gives 2 - 4 + 12 = 10; accounting month 4 gives 0.
    return a - startMonth + (startMonth > a ? 12 : 0);
}

PackedDate GetAccountingMonthRange(PackedDate& d, int closingDay) {
    if (closingDay == 0) {
        // Day 0 makes d the last day of its month.
        DateSetDay(d, 0);
        return PackDate(DateYear(d), DateMonth(d), 1);
    }
    // A day past the closing day belongs to the next period. With closing day 20, 25 March moves d
    // to 20 April, and the first day becomes 21 March.
    if (DateDay(d) > closingDay)
        DateNextMonth(d);
    DateSetDay(d, closingDay);
    // A date-only copy is moved one month back, set to the closing day and moved one day on. With
    // closing day 31 and d in April: 30 April, then 31 March, then 1 April.
    PackedDate first = d & kDateFieldsMask;
    DatePrevMonth(first);
    DateSetDay(first, closingDay);
    DateNextDay(first);
    return first;
}

PackedDate GetFiscalYearRange(PackedDate& d, int startMonth, int closingDay) {
    // Start 4, closing 20: fiscal year 2024 starts here at 1 April 2024, which becomes 21 March
    // 2024 below.
    PackedDate first = PackDate(FiscalYearOf(d, startMonth, closingDay), startMonth, 1);
    if (closingDay != 0) {
        // Back to the previous month before its closing day is clamped, so a
        // closing day beyond the start month's length still starts the year
        // on the 1st of the start month.
        DatePrevMonth(first);
        DateSetDay(first, closingDay);
        DateNextDay(first);
    }
    // Twelve months on, less a day, gives the end: 21 March 2025 back to 20 March 2025. With
    // closing day 0, 1 April 2025 goes back to 31 March 2025.
    PackedDate last = first;
    DateAddMonths(last, 12);
    DatePrevDay(last);
    // d takes the last day whole, so its own time and flag are replaced.
    d = last;
    return first;
}

PackedDate AccountingMonthLabel(PackedDate d, int closingDay) {
    PackedDate label = PackDate(DateYear(d), DateMonth(d), 1);
    // Agrees with AccountingMonthOf but carries the year, so 25 December 2024 with closing day 20
    // is labelled 1 January 2025.
    if (closingDay != 0 && DateDay(d) > closingDay)
        DateNextMonth(label);
    return label;
}

PackedDate AccountingMonthStart(PackedDate d, int closingDay) {
    PackedDate start = d & kDateFieldsMask;
    if (closingDay == 0) {
        SetFields(start, DateYear(d), DateMonth(d), 1);
        return start;
    }
    // A day up to the closing day lies in the period that began after the previous month's
    // closing. With 20, 10 March gives 21 February and 25 March gives 21 March.
    if (closingDay >= DateDay(d))
        DatePrevMonth(start);
    DateSetDay(start, closingDay);
    DateNextDay(start);
    return start;
}

bool IsInCurrentFiscalYear(PackedDate d, int startMonth, int closingDay) {
    // Reads the clock on every call and compares fiscal year numbers only.
    return FiscalYearOf(d, startMonth, closingDay) == FiscalYearOf(Today(), startMonth, closingDay);
}

std::u16string_view HalfYearName(int monthIndex, int style) {
    static constexpr std::u16string_view kNames[3][2] = {
        {u"上期", u"下期"}, {u"前期", u"後期"}, {u"前半", u"後半"}};
    if (style < 0 || style > 2)
        style = 0;
    // Every index below 6, negative ones included, names the first half.
    return kNames[style][monthIndex < 6 ? 0 : 1];
}

std::u16string_view WeekdayNameByIndex(int index, int style) {
    static constexpr std::u16string_view kNames[4][7] = {
        {u"月", u"火", u"水", u"木", u"金", u"土", u"日"},
        {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"},
        {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"},
        {u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT", u"SUN"},
    };
    // Checked before indexing, so an index or style out of range gives the empty view.
    if (index < 0 || index > 6 || style < 0 || style > 3)
        return {};
    return kNames[style][index];
}

std::u16string_view WeekdayName(PackedDate d, int style) {
    if (style < 0 || style > 2)
        style = 0;
    return WeekdayNameByIndex(DayOfWeek(d), style);
}

std::u16string_view MonthName(PackedDate d, int style) {
    static constexpr std::u16string_view kNames[4][12] = {
        {u"睦月", u"如月", u"弥生", u"卯月", u"皐月", u"水無月", u"文月", u"葉月", u"長月",
         u"神無月", u"霜月", u"師走"},
        {u"むつき", u"きさらぎ", u"やよい", u"うづき", u"さつき", u"みなづき", u"ふみづき",
         u"はづき", u"ながつき", u"かんなづき", u"しもつき", u"しはす"},
        {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August",
         u"September", u"October", u"November", u"December"},
        {u"Jan.", u"Feb.", u"Mar.", u"Apr.", u"May", u"Jun.", u"Jul.", u"Aug.", u"Sep.", u"Oct.",
         u"Nov.", u"Dec."},
    };
    if (style < 1)
        return {};
    if (style > 4)
        style = 1;
    const int month = DateMonth(d);
    // Month 0, every month in a recurrence rule, has no name.
    if (month < 1 || month > 12)
        return {};
    // Styles count from 1, one above the table row.
    return kNames[style - 1][month - 1];
}

// ---- Search folding

namespace {

// The hiragana and katakana blocks; each unit in this range folds through kKanaFold.
constexpr char16_t kFirstKana = 0x3041;
constexpr char16_t kLastKana = 0x30FF;

// Katakana of U+30A1..U+30F6 without small forms and voiced marks.
constexpr char16_t FoldKatakana(char16_t u) {
    switch (u) {
    case 0x30A1:
    case 0x30A3:
    case 0x30A5:
    case 0x30A7:
    case 0x30A9: // ァィゥェォ
    case 0x30E3:
    case 0x30E5:
    case 0x30E7: // ャュョ
        return static_cast<char16_t>(u + 1);
    case 0x30C3:
        return 0x30C4; // ッ ツ
    case 0x30EE:
        return 0x30EF; // ヮ ワ
    case 0x30F5:
        return 0x30AB; // ヵ カ
    case 0x30F6:
        return 0x30B1; // ヶ ケ
    case 0x30F4:
        return 0x30A6; // ヴ ウ, as ｳﾞ folds
    case 0x30C5:
    case 0x30C7:
    case 0x30C9: // ヅデド
        return static_cast<char16_t>(u - 1);
    default:
        break;
    }
    // The voiced kana of カ..チ sit one after their plain form, at odd offsets from カ: ガ 0x30AC
    // gives カ 0x30AB.
    if (u >= 0x30AC && u <= 0x30C2 && (u - 0x30AB) % 2 == 1) // ガ .. ヂ
        return static_cast<char16_t>(u - 1);
    // ハ..ホ come in threes (plain, voiced, semi-voiced): パ 0x30D1 is offset 2 and goes back to ハ
    // 0x30CF.
    if (u >= 0x30CF && u <= 0x30DD) // ハバパ .. ホボポ
        return static_cast<char16_t>(u - (u - 0x30CF) % 3);
    return u;
}

// Hiragana is moved 0x60 up onto its katakana so both kinds fold alike. U+3097 and U+3098 become
// U+3000, and the long vowel mark becomes an ASCII hyphen.
constexpr char16_t FoldKanaUnit(char16_t u) {
    if (u == 0x3097 || u == 0x3098)
        return 0x3000;
    if (u >= 0x3041 && u <= 0x3096) // hiragana to katakana
        u = static_cast<char16_t>(u + 0x60);
    if (u == 0x30FC) // ー
        return u'-';
    if (u >= 0x30A1 && u <= 0x30F6)
        return FoldKatakana(u);
    return u;
}

// Built at compile time, so each kana unit is folded with a single lookup.
constexpr auto kKanaFold = [] {
    std::array<char16_t, kLastKana - kFirstKana + 1> table{};
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
        table[i] = FoldKanaUnit(static_cast<char16_t>(kFirstKana + i));
    return table;
}();

// U+FF61..U+FF9D: half-width signs and katakana in their full-width forms.
constexpr char16_t kHalfWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2,                 // ｡｢｣､･ｦ
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, // ｧｨｩｪｫｬｭｮ
    0x30C3, 0x30FC,                                                 // ｯｰ
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA,                         // ｱ..ｵ
    0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,                         // ｶ..ｺ
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,                         // ｻ..ｿ
    0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,                         // ﾀ..ﾄ
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE,                         // ﾅ..ﾉ
    0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB,                         // ﾊ..ﾎ
    0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2,                         // ﾏ..ﾓ
    0x30E4, 0x30E6, 0x30E8,                                         // ﾔﾕﾖ
    0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED,                         // ﾗ..ﾛ
    0x30EF, 0x30F3,                                                 // ﾜﾝ
};
// There is one entry per unit of the half-width range, so the index u - 0xFF61 below stays in
// bounds.
static_assert(std::size(kHalfWidthKana) == 0xFF9D - 0xFF61 + 1);

constexpr char16_t FoldAscii(char16_t u) {
    return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u - u'A' + u'a') : u;
}

} // namespace

std::u16string NormalizeForSearch(std::u16string_view text) {
    std::u16string out;
    // Each input unit gives at most one output unit, so the input length is enough.
    out.reserve(text.size());
    for (char16_t u : text) {
        if (u < 0x80) {
            out.push_back(FoldAscii(u));
        } else if (u == 0x3000 || u == 0xFF00) {
            out.push_back(u' ');
        } else if (u >= kFirstKana && u <= kLastKana) {
            out.push_back(kKanaFold[u - kFirstKana]);
        } else if (u >= 0xFF01 && u <= 0xFF5E) {
            // Full-width ASCII lies 0xFEE0 above ASCII and is then lowered: Ａ gives a.
            out.push_back(FoldAscii(static_cast<char16_t>(u - 0xFEE0)));
        } else if (u >= 0xFF61 && u <= 0xFF9D) {
            // Folded on as the full-width form is, so ｷｯﾌﾟ and きっぷ meet.
            const char16_t full = kHalfWidthKana[u - 0xFF61];
            out.push_back(full >= kFirstKana && full <= kLastKana ? kKanaFold[full - kFirstKana]
                                                                  : full);
        } else if (u == 0xFF9E || u == 0xFF9F) {
            // half-width voiced marks are dropped
        } else if (u == 0xFFE5) {
            // U+FFE5, the full-width yen sign, becomes a backslash.
            out.push_back(u'\\');
        } else {
            out.push_back(u);
        }
    }
    return out;
}

} // namespace zl
