#include "ui/widgets/FittedText.h"
#include "ui/widgets/FittedTextDelegate.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace zl {
namespace {

struct FitCase {
    const char* name;
    int textWidth; // at the font's own size
    int insetWidth;
    int height;
    FittedLayout::Kind kind;
    int pixelSize;
    int lines = 1;
    int fontSize = 20;
};

// Widths scale with the pixel size, as a font's do.
int ScaledWidth(int widthAtSize, int size, int px) {
    return widthAtSize * px / size;
}

FittedLayout Fit(int textWidth, int fontSize, int insetWidth, int height) {
    return FitTextToCell(textWidth, fontSize, insetWidth, height,
                         [&](int px) { return ScaledWidth(textWidth, fontSize, px); });
}

class FitTextToCellTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTextToCellTest, ChoosesShrinkWrapOrCut) {
    const FitCase& c = GetParam();
    const FittedLayout layout = Fit(c.textWidth, c.fontSize, c.insetWidth, c.height);
    EXPECT_EQ(layout.kind, c.kind);
    if (c.kind != FittedLayout::Kind::AsIs) {
        EXPECT_EQ(layout.pixelSize, c.pixelSize);
        EXPECT_EQ(layout.lines, c.lines);
    }
}

// available = trunc(inset * 0.98): 98 for an inset of 100, 196 for 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitTextToCellTest,
    ::testing::Values(
        FitCase{"fits", 98, 100, 24, FittedLayout::Kind::AsIs, 0},
        FitCase{"tenPercentTooWide", 108, 100, 24, FittedLayout::Kind::Shrunk, 18},
        // ratio 98/196 = 0.5: wrap; 25/2 = 12 px lines carry 117/2 < 98.
        FitCase{"twiceTooWide", 196, 100, 24, FittedLayout::Kind::Wrapped, 12, 2},
        // A 12 px text shrunk by 0.59 would be 7 px: it wraps in two 12 px
        // lines instead (165 < 196).
        FitCase{"shrinkBelowReadableWraps", 330, 200, 24, FittedLayout::Kind::Wrapped, 12, 2, 12},
        // 400 wide: 12 px lines (240/2 = 120) fail, 8 px lines (160/3 = 53) carry.
        FitCase{"threeLines", 400, 100, 24, FittedLayout::Kind::Wrapped, 8, 3},
        // 800 wide: 8 px lines (320/3 = 106) fail, 6 px lines would be
        // unreadable: cut in three lines of 8.
        FitCase{"linesBelowReadableAreCut", 800, 100, 24, FittedLayout::Kind::Cut, 8, 3},
        FitCase{"tooLowForTwoLinesIsCutOnOne", 4000, 100, 5, FittedLayout::Kind::Cut, 8, 1},
        // A font smaller than the readable size may shrink to its own size
        // only, then wraps in lines of the cell's height (8 px: 200/3 = 66).
        FitCase{"smallFontWraps", 150, 100, 24, FittedLayout::Kind::Wrapped, 8, 3, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// However wide the text and small the cell, a fitted text is never drawn
// below the readable size of 8 pixels (nor below its own size when that is
// smaller). The size is written out, so that a lower floor fails here.
TEST(FitTextToCellFloor, NoTextIsFittedBelowTheReadableSize) {
    for (const int fontSize : {8, 12, 15, 16, 20})
        for (int textWidth = 20; textWidth <= 3000; textWidth += 37)
            for (const int inset : {30, 64, 100, 200})
                for (int height = 0; height <= 48; height += 3) {
                    const FittedLayout layout = Fit(textWidth, fontSize, inset, height);
                    if (layout.kind == FittedLayout::Kind::AsIs)
                        continue;
                    ASSERT_GE(layout.pixelSize, std::min(fontSize, 8))
                        << fontSize << " px, " << textWidth << " wide into " << inset << " x "
                        << height;
                    ASSERT_GE(layout.lines, 1);
                }
}

TEST(FitTextToCellFloor, OneLineFontsStopAtTheReadableSize) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    EXPECT_EQ(FontToFitWidth(font, 180, 100).pixelSize(), 8) << "half of 16";
    EXPECT_EQ(FontToFitWidth(font, 300, 100).pixelSize(), 8) << "cut, not 5";
    EXPECT_EQ(FontToFitWidth(font, 108, 100).pixelSize(), 14);
    EXPECT_EQ(FontToFitWidth(font, 90, 100), font);
}

// Draws into a white image with a white brush and black pen.
struct Canvas {
    QImage image{200, 60, QImage::Format_RGB32};
    QPainter painter;
    Canvas() {
        image.fill(Qt::red);
        painter.begin(&image);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::black);
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(16);
        painter.setFont(font);
    }
    int DarkPixels(const QRect& area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                dark += qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128 ? 1 : 0;
            }
        return dark;
    }
};

TEST(DrawFittedTextTest, LongTextStaysInsideANarrowCell) {
    Canvas canvas;
    const QRect cell(20, 10, 60, 24);
    const QFont before = canvas.painter.font();
    DrawFittedText(canvas.painter, u"とても長いお店の名前と品名です", cell,
                   kDtSingleLine | kDtVCenter, kFitToWidth);
    EXPECT_EQ(canvas.painter.font(), before);
    canvas.painter.end();
    EXPECT_GT(canvas.DarkPixels(cell), 20);
    const QRect right(cell.right() + 1, 0, 200 - cell.right() - 1, 60);
    EXPECT_EQ(canvas.DarkPixels(right), 0) << "text ran past the cell";
}

TEST(DrawFittedTextTest, WithoutFittingTheTextIsClippedNotShrunk) {
    Canvas canvas;
    const QRect cell(20, 10, 60, 24);
    DrawFittedText(canvas.painter, u"とても長いお店の名前と品名です", cell,
                   kDtSingleLine | kDtVCenter, 0);
    canvas.painter.end();
    EXPECT_EQ(canvas.DarkPixels(QRect(cell.right() + 1, 0, 100, 60)), 0);
}

TEST(DrawFittedTextTest, KeepBackgroundLeavesTheCellUnfilled) {
    for (const unsigned options : {0u, unsigned(kKeepBackground)}) {
        Canvas canvas;
        DrawFittedText(canvas.painter, u"A&B", QRect(10, 10, 100, 24), kDtSingleLine, options);
        canvas.painter.end();
        const QColor corner = canvas.image.pixelColor(11, 11);
        EXPECT_EQ(corner, options ? QColor(Qt::red) : QColor(Qt::white)) << options;
    }
}

// Whether the image holds a solid dark square of that side, as "■" draws.
bool HasDarkSquare(const QImage& image, int side) {
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 96; };
    for (int y = 0; y + side <= image.height(); ++y)
        for (int x = 0; x + side <= image.width(); ++x) {
            bool solid = true;
            for (int dy = 0; dy < side && solid; ++dy)
                for (int dx = 0; dx < side && solid; ++dx)
                    solid = dark(x + dx, y + dy);
            if (solid)
                return true;
        }
    return false;
}

// The reported case: a refused row's text far wider than its column, at the
// small font. It wraps in readable lines where it used to shrink to glyphs
// of 5 pixels; its "■" stays a square of 8 pixels or more, inside the cell.
TEST(DrawFittedTextTest, AFarTooWideTextStaysReadable) {
    Canvas canvas;
    QFont font = canvas.painter.font();
    font.setPixelSize(12);
    canvas.painter.setFont(font);
    const QRect cell(10, 10, 180, 24);
    DrawFittedText(canvas.painter, u"■(このデータは取込みません) 3行目: 日付が不正です", cell,
                   kDtSingleLine | kDtVCenter, kFitToWidth);
    canvas.painter.end();
    EXPECT_TRUE(HasDarkSquare(canvas.image.copy(cell), 8));
    EXPECT_EQ(canvas.DarkPixels(QRect(0, cell.bottom() + 1, 200, 60 - cell.bottom() - 1)), 0)
        << "text ran below the cell";
}

// A list cell too narrow for its text shows the text's end, fitted, where
// the plain delegate cuts it with "…".
TEST(FittedTextDelegateTest, AListCellShowsTheEndOfATextWiderThanItself) {
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("(このデータは取込みません) 4件目■")));
    for (const bool fitted : {false, true}) {
        QTableView view;
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(16);
        view.setFont(font);
        view.setModel(&model);
        if (fitted)
            view.setItemDelegateForColumn(0, new FittedTextDelegate(&view));
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.setColumnWidth(0, 200);
        view.setRowHeight(0, 28);
        view.resize(240, 60);
        view.show();
        QApplication::processEvents();
        const QImage cell = view.viewport()->grab(view.visualRect(model.index(0, 0))).toImage();
        EXPECT_EQ(HasDarkSquare(cell, 4), fitted) << (fitted ? "fitted" : "plain");
    }
}

// A row made as tall as WrappedRowHeight asks shows a text too wide for its
// cell in lines of the view's own font, not shrunk: its "■" stays as large
// as on one line, and the row is no taller than its lines.
TEST(FittedTextDelegateTest, ATallEnoughRowShowsTheTextWrappedAtItsOwnSize) {
    const QString text = QStringLiteral("(このデータは取込みません) 4行目: 金額が大きすぎます■");
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(text));
    QTableView view;
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    view.setFont(font);
    view.setModel(&model);
    view.setItemDelegateForColumn(0, new FittedTextDelegate(&view));
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.setColumnWidth(0, 240);
    const QFontMetrics metrics(font);
    const int usual = metrics.height() + 8;
    EXPECT_EQ(FittedTextDelegate::WrappedRowHeight(view, model.index(0, 0), 600), usual)
        << "fits on one";
    const int height = FittedTextDelegate::WrappedRowHeight(view, model.index(0, 0), 240);
    EXPECT_GT(height, usual);
    EXPECT_LE(height, usual + metrics.lineSpacing() + 4) << "two lines";
    view.setRowHeight(0, height);
    view.resize(280, height + 20);
    view.show();
    QApplication::processEvents();
    const QImage cell = view.viewport()->grab(view.visualRect(model.index(0, 0))).toImage();
    EXPECT_TRUE(HasDarkSquare(cell, 12)) << "drawn at 16 px, not shrunk";
}

TEST(QtTextFlagsTest, MapsTheFormatFlags) {
    EXPECT_EQ(QtTextFlags(kDtCenter | kDtVCenter | kDtSingleLine),
              Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine);
    EXPECT_EQ(QtTextFlags(kDtRight | kDtSingleLine | kDtVCenter),
              Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine);
    EXPECT_EQ(QtTextFlags(kDtWordBreak | kDtNoPrefix),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

} // namespace
} // namespace zl
