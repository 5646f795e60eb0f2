#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zl {

// The book's view block: window placement, accounting period, calendar and
// entry options, start page, colour scheme, receipt serial. 52 bytes in the
// book; the defaults are those of a new book.
struct ViewSettings {
    static constexpr std::size_t kSize = 52;

    std::int16_t windowTop = 0;
    std::int16_t windowLeft = 0;
    std::int16_t windowHeight = 0;
    std::int16_t windowWidth = 0;
    std::uint8_t windowState = 0; // 0 normal, 2 maximised
    std::uint8_t askBeforeClose = 0;
    std::uint8_t showHints = 1;
    std::uint8_t closingDay = 0;       // 0 month end, 1..27
    std::uint8_t fiscalStartMonth = 4; // 1..12
    std::uint8_t sixMonthFromFiscalStart = 1;
    std::uint8_t calendarFirstWeekday = 6; // 6 Sunday, 0 Monday
    std::uint8_t calendarMonthNames = 1;   // 0 none .. 4 English abbreviated
    std::uint8_t showEraName = 1;
    std::uint8_t printMonthMemo = 1;
    std::uint8_t sixMonthFirstMonth = 4;
    std::uint8_t halfYearNames = 1; // 0 上期/下期, 1 前期/後期, 2 前半/後半
    std::uint8_t unused20 = 1;
    std::uint8_t unused21 = 1;
    std::uint8_t inputStyle = 0x10; // bits 0-3 the style, bit 4 the calculator
    std::uint8_t shoppingExtraction = 0;
    std::uint8_t chartSpan = 0; // 0 year, 1 month
    std::uint8_t chartAnimate = 1;
    std::uint8_t chart3D = 1;
    std::uint8_t startPage = 0;   // 11, 12, 41, 42; 0 daily entry
    std::uint8_t tablesSpan = 0;  // 0 fiscal year, 1 accounting month
    std::uint8_t colorScheme = 5; // 0..5
    std::uint8_t enterPostsAfterAmount = 0;
    std::uint8_t hideDiaryIcon = 0;
    std::uint8_t menuBarPosition = 1; // 1 (or 0) top, 2 bottom
    std::uint8_t showIndicator = 0;
    std::uint8_t clickOpensNodes = 0;
    std::uint8_t showLastUnitPrice = 0;
    std::uint8_t monthView = 0;
    std::uint8_t changed = 0;
    std::uint8_t receiptFlags = 0; // bit 0 receipt page state, bit 1 tax classes set
    std::uint8_t purchasePeriod = 0;
    std::int32_t receiptSerial = 0;

    // The start pages the view settings can name; any other value is the
    // daily entry page.
    static constexpr std::uint8_t kStartPageDaily = 11;
    static constexpr std::uint8_t kStartPageReceipt = 12;
    static constexpr std::uint8_t kStartPageCalendarMonth = 41;
    static constexpr std::uint8_t kStartPageCalendarSixMonths = 42;

    std::array<std::uint8_t, kSize> ToBytes() const;
    static ViewSettings FromBytes(std::span<const std::uint8_t, kSize> bytes);

    friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

} // namespace zl
