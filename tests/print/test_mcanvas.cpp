/*
 * Checks how MCanvas turns points into pixels, which font it sets on the painter it is attached
 * to, and when measuring or drawing changes that font. It also checks which cell edges a style
 * value rules, how a text slightly too wide for its cell is narrowed, and where header text ends.
 * The fixture draws on a white image through a QPainter, and tests read the image's pixels to see
 * what was drawn. Painting is ended before pixels are read and begun again afterwards.
 */
#include "print/MCanvas.h"

#include "print/PrinterSetup.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zl {
namespace {

// A canvas bound to a white 400 x 300 image at 96 dots per inch, without
// margins: report coordinates are the image's.
class CanvasTest : public ::testing::Test {
protected:
    QImage image{400, 300, QImage::Format_RGB32};
    QPainter painter;
    MCanvas canvas;

    // The painter must be active on the image before AttachCanvas, because attaching sets the
    // painter's font.
    void SetUp() override {
        image.fill(Qt::white);
        painter.begin(&image);
        canvas.AttachCanvas(&painter);
        canvas.SetResolution(96);
        // SetDeviceSize takes the height before the width, matching this 400 x 300 mapping.
        canvas.SetMapping(0, 0, 400, 300);
        canvas.SetDeviceSize(300, 400);
        canvas.SetFontPixelHeight(12);
    }
    // A pixel whose gray level is below 128 counts as ink.
    bool Dark(int x, int y) { return qGray(image.pixel(x, y)) < 128; }
    // A 2-dot rule on a line lies within a dot of it.
    bool RuledAt(int x, int y, bool vertical) {
        return vertical ? Dark(x - 1, y) || Dark(x, y) || Dark(x + 1, y)
                        : Dark(x, y - 1) || Dark(x, y) || Dark(x, y + 1);
    }
    // The pixel size of the painter's current font, which is what the canvas changes.
    int Pixels() const { return painter.font().pixelSize(); }
};

TEST(CanvasPoints, PointsBecomePixelsAtTheResolutionAndNeverZero) {
    struct Case {
        int points, resolution, pixels;
    };
    // Pixels are points × resolution / 72, truncated but at least 1. 10 × 600 / 72 is 83.3, giving
    // 83. 1 × 1200 / 72 is 16.7, giving 16 rather than 17. 2 × 30 / 72 is 0.83, which is raised to
    // 1.
    for (const Case c : {Case{10, 600, 83}, Case{9, 96, 12}, Case{2, 30, 1}, Case{1, 1200, 16}}) {
        MCanvas canvas;
        canvas.SetResolution(c.resolution);
        EXPECT_EQ(canvas.PointsToPixels(c.points), c.pixels) << c.points << "pt " << c.resolution;
    }
}

TEST(CanvasFont, ReportsAreSetInOneJapaneseFontUnlessTheSettingsNameAnother) {
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    MCanvas canvas;
    canvas.SetResolution(96);
    canvas.AttachCanvas(&painter);
    canvas.SetFontPixelHeight(20);
    // Attaching replaces the painter's DejaVu Sans with the default report font.
    EXPECT_EQ(QFontInfo(painter.font()).family(), QStringLiteral("IPAGothic"));
    // Letters, kana and kanji come from the one font: a full-width character
    // is two half-width ones, so cells of either fit alike.
    const QFontMetrics metrics = painter.fontMetrics();
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("かな")),
              metrics.horizontalAdvance(QStringLiteral("abcd")));
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("漢")),
              metrics.horizontalAdvance(QStringLiteral("12")));

    CurrentReportFontName() = u"IPAPGothic";
    canvas.AttachCanvas(&painter);
    EXPECT_EQ(QFontInfo(painter.font()).family(), QStringLiteral("IPAPGothic"));
    // Reattaching changes the family but keeps the pixel height set before.
    EXPECT_EQ(painter.font().pixelSize(), 20);
    CurrentReportFontName() = kDefaultReportFont;
}

// 18 points at 96 dpi is 24 pixels. GetLineHeight leaves the font at that size and TextWidthFor
// does not. The later draws at 9, 6 and 12 points all return the painter to 24 pixels.
TEST_F(CanvasTest, MeasuringLeavesTheFontWritingRestoresIt) {
    canvas.TextWidthFor(u"家計簿", 9);
    EXPECT_EQ(Pixels(), 12);
    canvas.GetLineHeight(18);
    EXPECT_EQ(Pixels(), 24);
    EXPECT_EQ(canvas.GetLineHeight(0), 24);
    canvas.TextOutAtSize(0, 0, u"家計簿", 9);
    canvas.DrawHeaderText(u"1/1ページ", 6);
    canvas.DrawAlignedText(u"中央", 50, 1, 12);
    EXPECT_EQ(Pixels(), 24);
}

TEST_F(CanvasTest, StyleByteRulesTheEdgesItNames) {
    struct Case {
        int style;
        bool left, top, right, bottom;
    };
    // clang-format off
    for (const Case c : {Case{0x23, true, true, false, false},
                         Case{0x2F, true, true, true, true},
                         Case{0x2C, false, false, true, true},
                         Case{0x0F, false, false, false, false}}) {
        // clang-format on
        painter.end();
        // Each case starts from a white image, so ink from the previous case cannot satisfy a
        // probe.
        image.fill(Qt::white);
        painter.begin(&image);
        // Without a brush the rectangle is not filled, so only rules leave ink.
        painter.setBrush(Qt::NoBrush);
        canvas.DrawCellText(u"", GRect(40, 40, 139, 79), CellFormat::kSingleLine, c.style);
        painter.end();
        // GRect's right and bottom are inclusive, so the probes sit on x = 139 and y = 79.
        EXPECT_EQ(RuledAt(40, 60, true), c.left) << c.style;
        EXPECT_EQ(RuledAt(90, 40, false), c.top) << c.style;
        EXPECT_EQ(RuledAt(139, 60, true), c.right) << c.style;
        EXPECT_EQ(RuledAt(90, 79, false), c.bottom) << c.style;
        painter.begin(&image);
    }
}

// The ink of the image: its left, top, right and bottom; an empty rectangle
// when nothing is dark.
QRect InkOf(const QImage& image) {
    // Uniting an empty rectangle with a pixel yields that pixel, so the first dark pixel starts
    // the box.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

// A category a little too wide for its fixed column keeps the height of its
// neighbours and stands in the cell: narrowed, never lowered.
TEST_F(CanvasTest, AnAlmostFittingTextKeepsItsHeightInsideItsCell) {
    const char16_t* text = u"税金・社会保険";
    const auto drawn = [&](int cellWidth) {
        painter.end();
        image.fill(Qt::white);
        painter.begin(&image);
        painter.setBrush(Qt::NoBrush);
        canvas.DrawCellText(text, GRect(40, 40, 40 + cellWidth - 1, 79),
                            CellFormat::kSingleLine | CellFormat::kVCenter | CellFormat::kCenter,
                            0);
        painter.end();
        const QRect ink = InkOf(image);
        painter.begin(&image);
        return ink;
    };
    // Measured in the fixture's 12-pixel font. A cell twice this width holds the text at full
    // size; two thirds of it forces narrowing.
    const int needed = painter.fontMetrics().horizontalAdvance(QString::fromUtf16(text));
    const QRect whole = drawn(needed * 2);
    const QRect narrowed = drawn(needed * 2 / 3);
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_FALSE(narrowed.isEmpty());
    // Narrowing may cost at most one pixel of height.
    EXPECT_GE(narrowed.height(), whole.height() - 1);
    EXPECT_GE(narrowed.left(), 40);
    EXPECT_LE(narrowed.right(), 40 + needed * 2 / 3 - 1);
    EXPECT_LT(narrowed.width(), whole.width());
}

TEST_F(CanvasTest, HeaderTextEndsAtTheRightOfTheDrawableArea) {
    // No margins are mapped, so the drawable area ends at x = 399 and the right-aligned text
    // should end just left of it.
    canvas.DrawHeaderText(u"■■", 0);
    int rightmost = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < 20; ++y)
            if (Dark(x, y))
                rightmost = x;
    EXPECT_GT(rightmost, 380);
    EXPECT_LT(rightmost, 400);
}

} // namespace
} // namespace zl
