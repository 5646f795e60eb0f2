#include "store/format/BookSettings.h"
#include "store/format/ViewSettings.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

TEST(ViewSettings, DefaultBytes) {
    const auto b = ViewSettings{}.ToBytes();
    std::array<std::uint8_t, 52> expected{};
    // A new book: hints on, April fiscal year, six-month calendar from the
    // fiscal start, Sunday first, old month names, era shown, memo printed,
    // half-year names 前期/後期, calculator shown, charts animated in 3D,
    // colour scheme 5, menu bar on top.
    for (auto [at, v] : std::initializer_list<std::pair<int, int>>{{10, 1},
                                                                   {12, 4},
                                                                   {13, 1},
                                                                   {14, 6},
                                                                   {15, 1},
                                                                   {16, 1},
                                                                   {17, 1},
                                                                   {18, 4},
                                                                   {19, 1},
                                                                   {20, 1},
                                                                   {21, 1},
                                                                   {22, 0x10},
                                                                   {25, 1},
                                                                   {26, 1},
                                                                   {29, 5},
                                                                   {34, 1}})
        expected[at] = static_cast<std::uint8_t>(v);
    EXPECT_EQ(b, expected);
}

TEST(ViewSettings, RoundTripKeepsEveryField) {
    ViewSettings s;
    s.windowTop = -8;
    s.windowLeft = 300;
    s.windowHeight = 768;
    s.windowWidth = 1024;
    s.windowState = 2;
    s.closingDay = 25;
    s.startPage = 41;
    s.monthView = 1;
    s.receiptFlags = 3;
    s.receiptSerial = 123456;
    const auto b = s.ToBytes();
    EXPECT_EQ(b[0], 0xF8);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[11], 25);
    EXPECT_EQ(b[48], 0x40);
    EXPECT_EQ(ViewSettings::FromBytes(b), s);
}

TEST(BookSettings, DefaultsAndLayout) {
    const BookSettings s = BookSettings::Defaults();
    const auto b = s.ToBytes();
    // Saturday (type 5) background at 4 + 20, text at 84 + 20.
    EXPECT_EQ(b[24], 0xE0);
    EXPECT_EQ(b[25], 0xE0);
    EXPECT_EQ(b[26], 0xFF);
    EXPECT_EQ(b[104], 0x00);
    EXPECT_EQ(b[106], 0xFF);
    // Custom colour G at 164 + 24; H..P zero.
    EXPECT_EQ(s.customColors[6], 0xFFFFDCu);
    EXPECT_EQ(s.customColors[7], 0u);
    EXPECT_EQ(BookSettings::FromBytes(b), s);
}

} // namespace
} // namespace zl
