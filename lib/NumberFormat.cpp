/*
 * Formats a double through a small pattern language. A pattern has up to three ';'-separated
 * sections (positive, negative, zero) built from '0' and '#' digit places, ',' for grouping, '.'
 * for decimals, and quoted or plain literal text. FormatFloat splits the pattern and reads each
 * needed section into a Layout. It picks the section by whether the value rounds to zero, then
 * Digits renders the magnitude. The named helpers are fixed patterns passed to FormatFloat.
 */
#include "lib/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace zl {
namespace {

std::vector<std::u16string_view> SplitSections(std::u16string_view pattern) {
    std::vector<std::u16string_view> sections;
    std::size_t start = 0;
    char16_t quote = 0;
    // A quote of either kind hides ';' until the same quote closes, and an unclosed quote makes
    // the rest one section. At least one section always comes back, so sections[0] exists even for
    // an empty pattern.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.substr(start));
    return sections;
}

struct Layout {
    std::u16string before; // literal text before the first digit place
    std::u16string after;  // literal text after it
    int minIntegerDigits = 0;
    int forcedDecimals = 0;
    int optionalDecimals = 0;
    bool thousands = false;
    bool hasDigits = false;
};

Layout ParseSection(std::u16string_view section) {
    Layout layout;
    bool inDecimals = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char16_t c = section[i];
        // Literals go to `before` until the first digit place and to `after` from then on,
        // including any literals between digit places.
        std::u16string& text = layout.hasDigits ? layout.after : layout.before;
        if (c == u'\'' || c == u'"') {
            // Quoted text is copied without its quotes, and an unclosed quote takes the rest of
            // the section.
            const std::size_t end = section.find(c, i + 1);
            const std::size_t stop = end == std::u16string_view::npos ? section.size() : end;
            text.append(section.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'#' || c == u'0') {
            layout.hasDigits = true;
            if (!inDecimals) {
                // A '#' before any '0' adds no required digit, but from the first '0' on every
                // place counts: "#,##0" needs 1 integer digit and "0#0" needs 3.
                if (c == u'0' || layout.minIntegerDigits > 0)
                    ++layout.minIntegerDigits;
            } else if (c == u'0') {
                // A '0' after optional decimals makes them required too: ".#0" gives 2 forced
                // decimals, and "0.0##" gives 1 forced and 2 optional.
                layout.forcedDecimals += 1 + layout.optionalDecimals;
                layout.optionalDecimals = 0;
            } else {
                ++layout.optionalDecimals;
            }
        } else if (c == u',') {
            // A comma anywhere, even among the decimals, turns on grouping for the integer part.
            layout.thousands = true;
        } else if (c == u'.') {
            inDecimals = true;
        } else {
            text.push_back(c);
        }
    }
    return layout;
}

std::u16string Digits(double magnitude, const Layout& layout) {
    const int decimals = layout.forcedDecimals + layout.optionalDecimals;
    const double scale = std::pow(10.0, decimals);
    // Rounds half up on the scaled magnitude: 1.5 with no decimals becomes 2.
    const double scaled = std::floor(magnitude * scale + 0.5);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", scaled);
    std::string all(buffer);
    // Left-pads with zeros so that at least one integer digit remains: 5 with two decimals becomes
    // "005", split into "0" and "05".
    if (static_cast<int>(all.size()) <= decimals)
        all.insert(0, static_cast<std::size_t>(decimals + 1 - static_cast<int>(all.size())), '0');
    std::string integer = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
    std::string fraction = all.substr(all.size() - static_cast<std::size_t>(decimals));
    // Trailing zeros are trimmed only down to the forced decimals: 1.50 with "0.0#" shows "1.5".
    while (static_cast<int>(fraction.size()) > layout.forcedDecimals && !fraction.empty() &&
           fraction.back() == '0')
        fraction.pop_back();
    // A lone zero integer is dropped and comes back only through minIntegerDigits, so "#.##"
    // prints 0.25 as ".25" and "#,##0" prints 0 as "0".
    if (integer == "0")
        integer.clear();
    if (static_cast<int>(integer.size()) < layout.minIntegerDigits)
        integer.insert(0, static_cast<std::size_t>(layout.minIntegerDigits) - integer.size(), '0');
    std::u16string text;
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // becomes "1,234,567".
        if (layout.thousands && i > 0 && (integer.size() - i) % 3 == 0)
            text.push_back(u',');
        text.push_back(static_cast<char16_t>(integer[i]));
    }
    if (!fraction.empty()) {
        text.push_back(u'.');
        for (char d : fraction)
            text.push_back(static_cast<char16_t>(d));
    }
    return text;
}

} // namespace

std::u16string FormatFloat(double value, std::u16string_view pattern) {
    const std::vector<std::u16string_view> sections = SplitSections(pattern);
    const Layout positive = ParseSection(sections[0]);
    const int decimals = positive.forcedDecimals + positive.optionalDecimals;
    const double scale = std::pow(10.0, decimals);
    // The value counts as zero when it rounds to zero at the positive section's precision. So
    // -0.004 with "0.00" takes the zero section, or prints without a minus when there is none.
    const bool zero = std::floor(std::fabs(value) * scale + 0.5) == 0;
    Layout layout = positive;
    bool minus = false;
    // An empty negative section falls back to the positive layout with a leading '-'. A non-empty
    // one receives only the magnitude, so it must supply its own sign.
    if (zero && sections.size() >= 3 && !sections[2].empty())
        layout = ParseSection(sections[2]);
    else if (!zero && value < 0 && sections.size() >= 2 && !sections[1].empty())
        layout = ParseSection(sections[1]);
    else if (!zero && value < 0)
        minus = true;
    std::u16string text = minus ? u"-" : u"";
    text += layout.before;
    // A section without digit places prints only its literals, so FormatAmountBlank's zero section
    // "''" yields an empty string.
    if (layout.hasDigits)
        text += Digits(std::fabs(value), layout);
    text += layout.after;
    return text;
}

std::u16string GroupedDigits(double value) {
    // 1234.6 rounds to "1,235", and 0 prints "0".
    return FormatFloat(value, u"#,##0");
}

std::u16string FormatAmountBlank(double value) {
    // 1234 gives "1,234 " and -1234 gives "-1,234 "; anything that rounds to 0, such as 0.4, gives
    // "".
    return FormatFloat(value, u"#,### ;-#,### ;''");
}

std::u16string FormatSidedAmount(double value, bool moneyIn, std::u16string_view inMark) {
    // Only the magnitude is formatted, so the negative section never applies. The mark is added
    // only for money in with a non-empty result: 5000 with mark "+" gives "+5,000 ".
    const std::u16string digits = FormatAmountBlank(std::fabs(value));
    if (!moneyIn || digits.empty())
        return digits;
    return std::u16string(inMark) + digits;
}

std::u16string FormatBalance(double value, bool zeroShown) {
    // With zeroShown, the single-section pattern prints 0 as "0 " and -5 as "-5 " through the
    // minus fallback.
    return zeroShown ? FormatFloat(value, u"#,##0 ") : FormatAmountBlank(value);
}

} // namespace zl
