/*
 * Converts between the 52-byte view block and ViewSettings. ForEachByteField names each
 * single-byte field with its offset exactly once. It drives both directions: writing uses a
 * visitor that takes a value, and reading uses one that takes a reference. The four window words
 * sit at offsets 0..7 and the receipt serial at 48; these are handled separately from the byte
 * fields.
 */
#include "store/format/ViewSettings.h"

#include "lib/ByteOrder.h"

namespace zl {
namespace {
// Byte fields at their offsets; the unlisted bytes (31, 33, 40..44, 47) are 0.
template <typename Settings, typename Visit> void ForEachByteField(Settings& s, Visit visit) {
    // Settings is deduced as const in ToBytes and non-const in FromBytes, so one list serves both
    // directions.
    visit(8, s.windowState);
    visit(9, s.askBeforeClose);
    visit(10, s.showHints);
    visit(11, s.closingDay);
    visit(12, s.fiscalStartMonth);
    visit(13, s.sixMonthFromFiscalStart);
    visit(14, s.calendarFirstWeekday);
    visit(15, s.calendarMonthNames);
    visit(16, s.showEraName);
    visit(17, s.printMonthMemo);
    visit(18, s.sixMonthFirstMonth);
    visit(19, s.halfYearNames);
    visit(20, s.unused20);
    visit(21, s.unused21);
    visit(22, s.inputStyle);
    visit(23, s.shoppingExtraction);
    visit(24, s.chartSpan);
    visit(25, s.chartAnimate);
    visit(26, s.chart3D);
    visit(27, s.startPage);
    visit(28, s.tablesSpan);
    visit(29, s.colorScheme);
    visit(30, s.enterPostsAfterAmount);
    visit(32, s.hideDiaryIcon);
    visit(34, s.menuBarPosition);
    visit(35, s.showIndicator);
    visit(36, s.clickOpensNodes);
    visit(37, s.showLastUnitPrice);
    visit(38, s.monthView);
    visit(39, s.changed);
    visit(45, s.receiptFlags);
    visit(46, s.purchasePeriod);
}
} // namespace

std::array<std::uint8_t, ViewSettings::kSize> ViewSettings::ToBytes() const {
    // Zero initialisation is what keeps the unlisted bytes 0.
    std::array<std::uint8_t, kSize> b{};
    PutI16(b, 0, windowTop);
    PutI16(b, 2, windowLeft);
    PutI16(b, 4, windowHeight);
    PutI16(b, 6, windowWidth);
    ForEachByteField(*this, [&](std::size_t at, std::uint8_t v) { b[at] = v; });
    PutI32(b, 48, receiptSerial);
    return b;
}

ViewSettings ViewSettings::FromBytes(std::span<const std::uint8_t, kSize> b) {
    ViewSettings s;
    s.windowTop = GetI16(b, 0);
    s.windowLeft = GetI16(b, 2);
    s.windowHeight = GetI16(b, 4);
    s.windowWidth = GetI16(b, 6);
    // Bytes are copied as they are, with no range checks. A value outside a field's noted range
    // passes through unchanged.
    ForEachByteField(s, [&](std::size_t at, std::uint8_t& v) { v = b[at]; });
    s.receiptSerial = GetI32(b, 48);
    return s;
}

} // namespace zl
