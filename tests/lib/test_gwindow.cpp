/*
 * Checks how a GWindow page turns millimetres into dots and how resolution, mapping, device size
 * and margins combine into margins and a drawable area. Each test builds a TestPage and calls the
 * setters in a chosen order, because the order matters. The drawable width stays 0 until a device
 * size arrives, and later setters recompute it.
 */
#include "lib/GWindow.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

// Returns a text width of 0 so a GWindow can be made here; these tests never measure text.
class TestPage : public GWindow {
public:
    int TextWidthFor(const char16_t*, int) override { return 0; }
};

TEST(GWindow, MillimetresToDotsUse25Point399ToTheInch) {
    struct Case {
        double millimetres;
        int resolution;
        int dots;
    };
    // Dots are millimetres ÷ 25.399 × resolution, rounded to the nearest whole dot. For example,
    // 15 mm at 600 dpi is 354.34 dots, which rounds to 354, and 45 mm at 300 dpi is 531.52 dots,
    // which rounds to 532. A resolution of 0 gives 0.
    const Case cases[] = {
        {49, 600, 1158}, // 1157.53 (25.4 would give 1157)
        {57, 600, 1347}, {15, 600, 354}, {45, 300, 532}, {0, 600, 0}, {10, 0, 0},
    };
    for (const Case& c : cases) {
        TestPage page;
        page.SetResolution(c.resolution);
        EXPECT_EQ(page.MmToDots(c.millimetres), c.dots) << c.millimetres << " at " << c.resolution;
    }
    EXPECT_DOUBLE_EQ(MmToInch(25.399), 1.0);
    EXPECT_DOUBLE_EQ(InchToMm(2.0), 50.798);
}

TEST(GWindow, PreviewSetUpGivesTheDrawableAreaInsideTheMargins) {
    TestPage page;
    page.SetMapping(0, 0, 210, 297);
    // The first argument becomes the height and the second the width, as the drawable sizes show.
    page.SetDeviceSize(7016, 4960);
    page.SetResolution(600);
    page.SetMargins(15, 15, 15, 15);
    EXPECT_EQ(page.LeftMargin(), 354);
    EXPECT_EQ(page.BottomMargin(), 354);
    // 15 mm on each side is 354 dots, so 708 comes off each dimension.
    EXPECT_EQ(page.DrawableWidth(), 4960 - 708);
    EXPECT_EQ(page.DrawableHeight(), 7016 - 708);
    EXPECT_EQ(page.ToDevice(0, 0), (DevicePoint{354, 354}));
    // A point is offset by the left and bottom margins, and the point is kept as the last one
    // converted.
    EXPECT_EQ(page.ToDevice(10, 20), (DevicePoint{364, 374}));
    EXPECT_EQ(page.LastPoint(), (DevicePoint{364, 374}));
    EXPECT_EQ(page.Layout(), nullptr);
}

TEST(GWindow, MarginsSetBeforeTheDeviceSizeCountOnceItArrives) {
    TestPage page;
    page.SetResolution(600);
    page.SetMargins(15, 15, 15, 15);
    // The margins are stored, but nothing is drawable until a device size arrives.
    EXPECT_EQ(page.DrawableWidth(), 0);
    page.SetMapping(0, 0, 100, 100);
    page.SetDeviceSize(2000, 1000);
    EXPECT_EQ(page.DrawableWidth(), 1000 - 708);
    EXPECT_EQ(page.DrawableHeight(), 2000 - 708);
}

TEST(GWindow, DeviceSizeRedoesTheSetUpWhenChangedOrMapped) {
    TestPage page;
    page.SetResolution(600);
    page.SetDeviceSize(0, 0); // same size as before, no mapping yet
    EXPECT_TRUE(page.DeviceSizeKnown());
    EXPECT_FALSE(page.MappingSet());

    page.SetDeviceSize(800, 600); // another size: set up from the recorded extent
    EXPECT_TRUE(page.MappingSet());
    EXPECT_EQ(page.DrawableWidth(), 600);
    EXPECT_EQ(page.DrawableHeight(), 800);

    page.SetMargins(10, 0, 0, 0); // both flags set: recomputed at once
    // 10 mm is 236.23 dots, so 236 comes off the width at once.
    EXPECT_EQ(page.DrawableWidth(), 600 - 236);
    page.SetDeviceSize(800, 600); // same size, mapped: recomputed, unchanged
    EXPECT_EQ(page.DrawableWidth(), 600 - 236);
}

TEST(GWindow, PrinterMarginsAreMeasuredFromThePaperEdge) {
    PrintLayout layout;
    layout.leftMargin = 15;
    layout.rightMargin = 15;
    layout.topMargin = 20;
    layout.bottomMargin = 15;
    layout.horizontalOffset = 100;
    layout.verticalOffset = 120;

    TestPage page;
    page.SetMapping(0, 0, 4760, 6776);
    page.SetDeviceSize(7016, 4960);
    page.SetResolution(600);
    page.SetPrinterMargins(layout);
    page.SetPrintLayout(&layout);
    // Printer margins count from the paper edge. The printer offset comes off the left and top
    // margins and is added to the right and bottom. The 20 mm top margin is 472 dots.
    EXPECT_EQ(page.LeftMargin(), 354 - 100);
    EXPECT_EQ(page.RightMargin(), 354 + 100);
    EXPECT_EQ(page.TopMargin(), 472 - 120);
    EXPECT_EQ(page.BottomMargin(), 354 + 120);
    EXPECT_EQ(page.DrawableWidth(), 4960 - 708);
    // The drawable area uses the margins before offsets: 472 + 354 = 826.
    EXPECT_EQ(page.DrawableHeight(), 7016 - 826);
    EXPECT_EQ(page.Layout(), &layout);
}

TEST(GWindow, MarginInsideTheUnprintableStripIsZero) {
    PrintLayout layout;
    layout.leftMargin = 4; // 94 dots, offset 100
    layout.topMargin = 0;
    layout.horizontalOffset = 100;
    layout.verticalOffset = 60;
    TestPage page;
    page.SetResolution(600);
    page.SetMapping(0, 0, 10, 10);
    page.SetDeviceSize(1000, 1000);
    page.SetPrinterMargins(layout);
    // 94 dots less the 100-dot offset would be negative, so the margin is held at 0. The top
    // margin, 0 − 60, is also held at 0.
    EXPECT_EQ(page.LeftMargin(), 0);
    EXPECT_EQ(page.TopMargin(), 0);
    // The right and bottom margins are 0 in the layout, so these values are the offsets alone.
    EXPECT_EQ(page.RightMargin(), 100);
    EXPECT_EQ(page.BottomMargin(), 60);
    EXPECT_EQ(page.ToDevice(0, 0), (DevicePoint{0, 0}));

    page.SetMargins(-5, 0, 0, 0);
    // A negative margin set directly is also held at 0.
    EXPECT_EQ(page.LeftMargin(), 0);
    page.ClearMargins();
    EXPECT_EQ(page.RightMargin(), 0);
}

} // namespace
} // namespace zl
