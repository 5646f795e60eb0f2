/*
 * Formats packed dates as text in fixed styles, including Japanese era years, and parses typed
 * dates and times back into packed dates. All formatting goes through a small printf-like Format
 * that takes numbers or texts and cuts its result to kDateTextLimit. Parsing runs a DateReader
 * cursor over the text in order: a year field that may carry an era, then the month, then a day or
 * weekday rule. The year may come first or last, and the month and day are checked last.
 */
#include "lib/DateText.h"

#include "lib/MString.h"

#include <initializer_list>

namespace zl {

namespace {

// A new era is one more row at the top.
constexpr EraRow kEras[] = {
    {PackDate(2019, 5, 1), 2018, u"令和", u'R', true},
    {PackDate(1989, 1, 8), 1988, u"平成", u'H', true},
    {PackDate(1926, 12, 25), 1925, u"昭和", u'S', false},
    {PackDate(1912, 7, 30), 1911, u"大正", u'T', false},
    {PackDate(1873, 1, 1), 1867, u"明治", u'M', false},
};

// FormatEraYear gives empty text for a year more than this far into the era that matches.
constexpr int kLongestEraYears = 100;

// One argument of Format: a number or a text.
struct Arg {
    // The implicit constructors let a braced list mix ints and texts. A text Arg holds only a
    // view, so a temporary such as the result of FormatEraYear in the list must live until Format
    // returns, which a full expression guarantees.
    Arg(int n) : number(n) {}
    Arg(std::u16string_view t) : text(t), isText(true) {}
    Arg(const std::u16string& t) : text(t), isText(true) {}
    int number = 0;
    std::u16string_view text;
    bool isText = false;
};

// Digits are built least significant first, by prepending. The magnitude is computed in unsigned
// arithmetic so the most negative int negates without overflow. With zero padding, 7 at width 2
// gives "07".
void AppendNumber(std::u16string& out, int value, int width, bool zeroPad) {
    std::u16string digits;
    const bool negative = value < 0;
    unsigned magnitude =
        negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits.insert(digits.begin(), u'-');
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        out.push_back(zeroPad ? u'0' : u' ');
    out += digits;
}

// printf-style patterns with %u, %d (optionally %0Nu) and %s, cut to the
// date text limit.
std::u16string Format(std::u16string_view pattern, std::initializer_list<Arg> args) {
    // Each % takes the next argument whatever its conversion letter is: only the optional 0 and
    // the width digits are parsed, and the loop's ++i skips the letter. A % at the very end is
    // copied as text. Once the arguments run out, the rest of the pattern is dropped.
    std::u16string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
            out.push_back(pattern[i]);
            continue;
        }
        ++i;
        bool zeroPad = false;
        int width = 0;
        if (pattern[i] == u'0') {
            zeroPad = true;
            ++i;
        }
        while (i < pattern.size() && pattern[i] >= u'0' && pattern[i] <= u'9')
            width = width * 10 + (pattern[i++] - u'0');
        if (next == args.end())
            break;
        const Arg& arg = *next++;
        if (arg.isText)
            out += arg.text;
        else
            AppendNumber(out, arg.number, width, zeroPad);
    }
    return std::u16string(WideCopyLimited(out, kDateTextLimit));
}

std::u16string FormatTime(PackedDate d) {
    // Time codes below 100 print as "0". Otherwise an hhmm of 930 prints as 09:30.
    if (DateTimeCode(d) < 100)
        return u"0";
    const int hhmm = TimeToHhmm(d);
    return Format(u"%02u:%02u", {hhmm / 100, hhmm % 100});
}

} // namespace

std::span<const EraRow> EraTable() {
    return kEras;
}

std::u16string FormatEraYear(PackedDate d, int style) {
    // Eras are scanned newest first, and the first one that does not start after the date is used,
    // so the table's order matters. For 2020, 2020 − 2018 = 2, and the styles give 令和2年 (0), (令和2)
    // (1) or (令和2年) (other values). A date before every row gives empty text.
    for (const EraRow& era : kEras) {
        if (DateLess(d, era.from))
            continue;
        const int eraYear = DateYear(d) - era.yearBefore;
        if (eraYear > kLongestEraYears)
            return {};
        if (eraYear == 1) {
            const char16_t* pattern = style == 0 ? u"%s元年" : style == 1 ? u"(%s元)" : u"(%s元年)";
            return Format(pattern, {era.name});
        }
        const char16_t* pattern = style == 0 ? u"%s%d年" : style == 1 ? u"(%s%d)" : u"(%s%d年)";
        return Format(pattern, {era.name, eraYear});
    }
    return {};
}

std::u16string FormatDate(PackedDate date, std::u16string_view code, PackedDate closingWord) {
    if (date == 0)
        return u"0";
    const char16_t first = code.size() > 0 ? code[0] : u'\0';
    const char16_t second = code.size() > 1 ? code[1] : u'\0';
    const int Y = DateYear(date);
    const int y = Y % 100;
    const int M = DateMonth(date);
    const int D = DateDay(date);
    // When closingWord is above 12, A is the accounting month from the day of closingWord;
    // otherwise it is the calendar month. Only the WW and MW styles print A.
    const int A = closingWord > 12 ? AccountingMonthOf(date, DateDay(closingWord)) : M;

    switch (first) {
    case u'/':
        if (second == u'L')
            return Format(u"%04u/%02u/%02u", {Y, M, D});
        if (second == u'D')
            return Format(u"%02u/%02u", {M, D});
        if (second == u'd')
            return Format(u"%u/%u", {M, D});
        break;
    case u'0':
        if (second == u'L')
            return Format(u"%04u%02u%02u", {Y, M, D});
        if (second == u'D')
            return Format(u"%02u%02u", {M, D});
        break;
    case u'-':
        if (second == u'L')
            return Format(u"%04u-%02u-%02u", {Y, M, D});
        // Any second character other than L gives the two-digit year; 2024-03-05 becomes 24-03-05.
        return Format(u"%02u-%02u-%02u", {y, M, D});
    case u'Y':
        if (second == u'L')
            return Format(u"%04u年", {Y});
        return Format(u"'%02u年", {y});
    case u'W':
        if (second == u'L')
            return Format(u"%04u年%02u月%02u日", {Y, M, D});
        if (second == u'W')
            return Format(u"%04u%s年%02u月%02u日", {Y, FormatEraYear(date, 1), A, D});
        return Format(u"%02u年%02u月%02u日", {y, M, D});
    case u'M':
        if (second == u'D')
            return Format(u"%02u月%02u日", {M, D});
        if (second == u'L')
            return Format(u"%04u年%02u月", {Y, M});
        if (second == u'W')
            return Format(u"%04u%s年%02u月", {Y, FormatEraYear(date, 1), A});
        if (second == u'/')
            return Format(u"%04u/%02u", {Y, M});
        if (second == u'-')
            return Format(u"%04u-%02u", {Y, M});
        return Format(u"'%02u年%02u月", {y, M});
    case u'D':
        return Format(u"%u/%u(%s)", {M, D, WeekdayName(date, second == u'e' ? 1 : 0)});
    case u'T':
        return FormatTime(date);
    default:
        break;
    }
    // Any code not matched above, including an empty one, falls back to yy/mm/dd.
    return Format(u"%02u/%02u/%02u", {y, M, D});
}

std::u16string FormatDateRule(PackedDate rule) {
    if (DateKey(rule) == 0)
        return u"0";
    // A year below 100 prints as 0000 and kLastYear as 9999. Month 0 prints as 毎月. Next comes a
    // fixed day, or else a time code n*10+weekday printed as 第n…曜, or else 末日. Code 23 with no day
    // prints 第2 with weekday index 3.
    int year = DateYear(rule);
    if (year < 100)
        year = 0;
    else if (year == kLastYear)
        year = 9999;
    std::u16string text = DateMonth(rule) != 0 ? Format(u"%04d/%02u", {year, DateMonth(rule)})
                                               : Format(u"%04d/毎月", {year});
    const int code = DateTimeCode(rule);
    if (DateDay(rule) != 0)
        return Format(u"%s/%02u", {text, DateDay(rule)});
    if (code != 0)
        return Format(u"%s/第%d%s曜", {text, code / 10, WeekdayNameByIndex(code % 10, 0)});
    return Format(u"%s/末日", {text});
}

// ---- Parsing

namespace {

bool IsDigit(char16_t u) {
    return u >= u'0' && u <= u'9';
}

const EraRow* TypedEra(char16_t u) {
    for (const EraRow& era : kEras) {
        if (!era.typedInDates)
            continue;
        // The full-width letter lies 0xFEE0 above its ASCII letter, so R (U+0052) maps to Ｒ
        // (U+FF32).
        const char16_t fullWidthLetter = static_cast<char16_t>(era.letter + 0xFEE0);
        if (u == era.name[0] || u == era.letter || u == fullWidthLetter)
            return &era;
    }
    return nullptr;
}

// A forward cursor over the text, shared by the parse steps in order; pos_ never moves back.
class DateReader {
public:
    explicit DateReader(std::u16string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    bool StartsWith(std::u16string_view s) const { return text_.substr(pos_).starts_with(s); }
    void Skip(std::size_t n) { pos_ += n; }

    void SkipOneOf(std::u16string_view separators) {
        if (!AtEnd() && separators.find(text_[pos_]) != std::u16string_view::npos)
            ++pos_;
    }

    // Up to `width` digits; `count` tells how many were read.
    int Digits(int width, int& count) {
        int value = 0;
        count = 0;
        while (!AtEnd() && count < width && IsDigit(text_[pos_])) {
            value = value * 10 + (text_[pos_++] - u'0');
            ++count;
        }
        return value;
    }

    // The year field: digits, or an era name or letter with its year or 元.
    int YearField(int width, int& count) {
        // An era mark sets the base year and may be followed by the second character of the era's
        // name, as in 令和 or R. Digits are then added to the base, so R5 gives 2018 + 5 = 2023, and
        // 元 returns base + 1 at once. Digits stop at the width, and count reports digits only, so
        // H元 leaves it 0.
        int base = 0;
        int value = 0;
        count = 0;
        while (!AtEnd()) {
            const char16_t u = text_[pos_];
            if (IsDigit(u)) {
                if (count == width)
                    break;
                value = value * 10 + (u - u'0');
                ++count;
                ++pos_;
            } else if (const EraRow* era = TypedEra(u)) {
                base = era->yearBefore;
                ++pos_;
                if (!AtEnd() && text_[pos_] == era->name[1])
                    ++pos_;
            } else if (u == u'元') {
                ++pos_;
                return base + 1;
            } else {
                break;
            }
        }
        return value + base;
    }

    // 第n...曜: the time code n * 10 + weekday, or nullopt.
    std::optional<int> WeekdayRule() {
        // The week must be 1 to 8. The weekday is the character before the first 曜 after the
        // digits, mapped 月=0 through 日=6, so 第2火曜 gives 21. pos_ stays at the digits' end even
        // when nullopt is returned.
        if (!StartsWith(u"第"))
            return std::nullopt;
        Skip(1);
        int count = 0;
        const int week = Digits(9, count);
        if (week < 1 || week > 8)
            return std::nullopt;
        const std::size_t mark = text_.find(u'曜', pos_);
        if (mark == std::u16string_view::npos || mark == 0)
            return std::nullopt;
        constexpr std::u16string_view kWeekdays = u"月火水木金土日";
        const std::size_t weekday = kWeekdays.find(text_[mark - 1]);
        if (weekday == std::u16string_view::npos)
            return std::nullopt;
        return week * 10 + static_cast<int>(weekday);
    }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

int YearFromField(int value, bool twoDigitYear) {
    // A value of 0 means no particular year, unless the year was typed as two digits, in which
    // case 00 gives 2000. Values 1–19 map into the 2000s and 20–99 into the 1900s, so 19 gives
    // 2019 and 20 gives 1920. Larger values are capped at kLastYear.
    if (value == 0)
        return twoDigitYear ? 2000 : kNoParticularYear;
    if (value < 20)
        return 2000 + value;
    if (value < 100)
        return 1900 + value;
    return value > kLastYear ? kLastYear : value;
}

} // namespace

std::optional<PackedDate> ParseDateText(std::u16string_view text, bool monthDayYear) {
    if (text.size() < 6)
        return std::nullopt;
    DateReader reader(text);

    int firstDigits = 0;
    // A six-unit text reads a two-digit first field; a longer one reads up to four digits.
    const int firstField = reader.YearField(text.size() == 6 ? 2 : 4, firstDigits);
    reader.SkipOneOf(u"/-. 年");
    const bool twoDigitYear = firstDigits == 2;

    int count = 0;
    const int secondField = reader.Digits(2, count);
    if (reader.StartsWith(u"毎月"))
        reader.Skip(2);
    reader.SkipOneOf(u"/-. 月");

    int dayDigits = 0;
    // The day may take four digits when the year might come last, that is, under monthDayYear or
    // after a two-digit first field.
    const int thirdField = reader.Digits(monthDayYear || twoDigitYear ? 4 : 2, dayDigits);
    int timeCode = 0;
    // A weekday rule or 末日 takes the place of the day, which then stays 0.
    if (const std::optional<int> rule = reader.WeekdayRule())
        timeCode = *rule;
    else if (dayDigits == 0 && !reader.StartsWith(u"末日"))
        return std::nullopt; // no day: a partial date, not a rule

    // "03/05/2024" reads 03 (two digits, so twoDigitYear), 05, then 2024. Since 2024 > 100, the
    // year is 2024, the month 3 and the day 5.
    const bool yearLast = thirdField > 100;
    const int year = YearFromField(yearLast ? thirdField : firstField, twoDigitYear);
    const int month = yearLast ? firstField : secondField;
    const int day = yearLast ? secondField : thirdField;
    if (month < 0 || month > 12 || day < 0 || day > DaysInMonth(year, month))
        return std::nullopt;
    const PackedDate date = PackDate(year, month, day) | static_cast<PackedDate>(timeCode);
    // The result is refused when every packed part comes out zero.
    if (date == 0)
        return std::nullopt;
    return date;
}

bool ParseTimeText(PackedDate& d, std::u16string_view text) {
    // Only the first colon is used, with one or two digits on each side: "at 9:05" gives 09:05,
    // while "123:45" and ":30" are refused. d is changed only when the parse succeeds.
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos)
        return false;
    // The digits that end at the colon and those that follow it.
    std::size_t hourStart = colon;
    while (hourStart > 0 && IsDigit(text[hourStart - 1]))
        --hourStart;
    std::size_t minuteEnd = colon + 1;
    while (minuteEnd < text.size() && IsDigit(text[minuteEnd]))
        ++minuteEnd;
    if (hourStart == colon || minuteEnd == colon + 1 || colon - hourStart > 2 ||
        minuteEnd - colon - 1 > 2)
        return false;
    auto number = [&](std::size_t from, std::size_t to) {
        int value = 0;
        for (std::size_t i = from; i < to; ++i)
            value = value * 10 + (text[i] - u'0');
        return value;
    };
    const int hour = number(hourStart, colon);
    const int minute = number(colon + 1, minuteEnd);
    if (hour > 23 || minute > 59)
        return false;
    SetTimeOfDay(d, hour, minute);
    return true;
}

} // namespace zl
