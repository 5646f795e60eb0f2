/*
 * Checks that applying an appearance carries settings from the process, the book and the screen
 * onto the main window's named controls, and checks the pure rules for derived sizes, season
 * colours and the chart palette. Each fixture test gets fresh user settings and a window of its
 * own. The tests that need a book create one in a temporary folder and apply it to the window.
 * TearDown closes any current book and puts the settings and colour scheme 0 back, because both
 * are process-wide and would carry into the next test.
 */
#include "ui/main/Appearance.h"

#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ColorDistance.h"
#include "tests/ui/FindControl.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/ImageCollection.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <set>

namespace zl {
namespace {

// The colour a widget fills its background with, taken from the Window role of its palette.
QColor WindowColor(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

class AppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { Process().settings = DefaultUserSettings(); }
    void TearDown() override {
        // Closes the book that any test opened, so the next test starts with none.
        if (dzCARGO* book = CurrentBook()) {
            book->Close();
            DeleteCurrentBook();
        }
        Process().settings = DefaultUserSettings();
        // Applying a scheme sets the current scheme process-wide, so scheme 0 is put back.
        ChooseColorScheme(0);
    }
    dzCARGO& OpenBook() {
        dzCARGO* book = MakeCurrentBook();
        // The book is created in the temporary folder and then applied to the window.
        EXPECT_TRUE(book->CreateBook(MString(dir.File(u"b.dvb"))));
        form.ApplyOpenedBook();
        return *book;
    }

    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

TEST_F(AppearanceTest, SchemeColoursReachTheNamedControls) {
    for (int scheme : {0, 2, 5, 7, -1}) {
        ApplyAppearance(form, scheme);
        const ColorScheme& c = FixedColorScheme(scheme); // outside 0..5: scheme 0
        EXPECT_EQ(CurrentColorScheme(), c);
        // Scheme slots 10, 1, 12, 13 and 2 each go to a named panel or grid; slot 10 serves both
        // the input and budget panels.
        EXPECT_EQ(WindowColor(test::Control<QWidget>(form, "InputPanel")), ColorFromTColor(c[10]))
            << scheme;
        EXPECT_EQ(WindowColor(test::Control<QWidget>(form, "BudgetPanel")), ColorFromTColor(c[10]));
        EXPECT_EQ(WindowColor(test::Control<QWidget>(form, "PnlrBtm")), ColorFromTColor(c[1]));
        EXPECT_EQ(WindowColor(test::Control<QWidget>(form, "PnlSetSum")), ColorFromTColor(c[12]));
        EXPECT_EQ(WindowColor(test::Control<Grid>(form, "ItmGrid")), ColorFromTColor(c[13]));
        EXPECT_EQ(WindowColor(test::Control<QWidget>(form, "ListSelBox")), ColorFromTColor(c[2]));
        // The view grid's fixed cells use slot 1, the same slot as the bottom panel.
        EXPECT_EQ(test::Control<Grid>(form, "ViewGrid")->Colors().fixed, ColorFromTColor(c[1]));
    }
    // 0x00BBGGRR: the notice line's 0xFF0000 is blue.
    EXPECT_EQ(test::Control<QLabel>(form, "LblMes0")->palette().color(QPalette::WindowText),
              QColor(0, 0, 255));
    EXPECT_TRUE(test::Control<QLabel>(form, "LblMes0")->font().underline());
}

TEST_F(AppearanceTest, BookSchemePaintsTheGrids) {
    dzCARGO& book = OpenBook();
    // The scheme is stored in the book's view settings and passed on from there.
    book.GetViewSettings().colorScheme = 1;
    ApplyAppearance(form, book.GetViewSettings().colorScheme);
    form.resize(1280, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage image = test::Control<Grid>(form, "sInputGrid")->grab().toImage();
    const QRect header = test::Control<Grid>(form, "sInputGrid")->CellRect(3, 0);
    // The sampled pixel sits inside column 3 of header row 0. In 0x00BBGGRR, 0xE6C8AA is red 0xAA,
    // green 0xC8 and blue 0xE6.
    EXPECT_EQ(image.pixelColor(header.left() + 3, header.top() + 2), ColorFromTColor(0xE6C8AA));
}

TEST_F(AppearanceTest, ViewSettingsPlaceMenuBarAndWatchPanel) {
    dzCARGO& book = OpenBook();
    form.show();
    auto* layout = qobject_cast<QVBoxLayout*>(form.centralWidget()->layout());
    // By default the menu bar is first in the central layout and the watch panel is hidden.
    EXPECT_EQ(layout->indexOf(test::Control<QWidget>(form, "PnlMenuBar")), 0);
    EXPECT_FALSE(test::Control<QFrame>(form, "PnlWatch")->isVisible());
    book.GetViewSettings().menuBarPosition = 2;
    book.GetViewSettings().showIndicator = 1;
    ApplyAppearance(form, 0);
    // Menu bar position 2 moves the bar to the end of the layout.
    EXPECT_EQ(layout->indexOf(test::Control<QWidget>(form, "PnlMenuBar")), layout->count() - 1);
    EXPECT_TRUE(test::Control<QFrame>(form, "PnlWatch")->isVisible());
    // Integer division, so a 41-pixel watch panel gives a 20-pixel bar.
    EXPECT_EQ(test::Control<QFrame>(form, "PnlwBar0")->height(),
              (test::Control<QFrame>(form, "PnlWatch")->height() - 1) / 2);
}

TEST_F(AppearanceTest, FontSizeButtons) {
    struct Case {
        int size;
        const char* marked;
    };
    // Sizes 8 and 12 both mark SpBtnFon3, and sizes 10 and 11 both mark SpBtnFon2.
    const Case cases[] = {{8, "SpBtnFon3"},
                          {9, "SpBtnFon1"},
                          {10, "SpBtnFon2"},
                          {11, "SpBtnFon2"},
                          {12, "SpBtnFon3"}};
    for (const Case& c : cases) {
        // The family is the window's own, so only the size differs between cases.
        Process().settings.FontName = form.font().family().toStdU16String();
        Process().settings.FontSize = c.size;
        ApplyAppearance(form, 0);
        EXPECT_EQ(form.MarkedSizeButton(), test::Control<QToolButton>(form, c.marked)) << c.size;
        EXPECT_TRUE(form.MarkedSizeButton()->font().bold());
        EXPECT_EQ(form.MarkedSizeButton()->palette().color(QPalette::ButtonText),
                  QColor(0, 0, 255));
    }
    form.show();
    QTest::mouseClick(test::Control<QToolButton>(form, "SpBtnFon2"), Qt::LeftButton);
    // Clicking SpBtnFon2 applies size 11 to the window and stores it in the settings as well.
    EXPECT_EQ(form.font().pointSize(), 11);
    EXPECT_EQ(Process().settings.FontSize, 11);
    EXPECT_EQ(form.MarkedSizeButton(), test::Control<QToolButton>(form, "SpBtnFon2"));
    EXPECT_FALSE(test::Control<QToolButton>(form, "SpBtnFon3")->font().bold());
    EXPECT_EQ(test::Control<QLabel>(form, "PnlListTitle")->font().pointSize(), 15);
    EXPECT_EQ(test::Control<QPushButton>(form, "BtnSum")->font().pointSize(), 10);
}

TEST_F(AppearanceTest, ButtonGlyphsFollowTheScreensLayoutUnits) {
    struct Case {
        double ratio;
        QSize lamp;
        int smallImages;
    };
    // Ratio 1.5 scales the 48×24 lamp to 72×36 and the 16-pixel images to 24.
    for (const Case c : {Case{1.0, {48, 24}, 16}, Case{1.5, {72, 36}, 24}}) {
        SCOPED_TRACE(c.ratio);
        ApplyLayoutUnits(form, LayoutUnitsForPixelRatio(c.ratio));
        EXPECT_EQ(test::Control<QToolButton>(form, "BtnGoToday")->iconSize(), c.lamp);
        EXPECT_EQ(test::Control<QToolBar>(form, "ToolBarMain")->iconSize(),
                  QSize(c.smallImages, c.smallImages));
        EXPECT_EQ(TImageForm::Instance().List(ImageListId::MainImgListMain16).Pixmap(10).width(),
                  c.smallImages);
    }
    // The image collection is one shared instance, so ratio 1.0 is restored for later tests.
    ApplyLayoutUnits(form, LayoutUnitsForPixelRatio(1.0));
}

TEST(AppearanceRules, DerivedSizesAndTables) {
    QFont nine;
    nine.setPixelSize(12);
    // A font of pixel size 12 gives selection items 29 pixels high.
    EXPECT_EQ(SelectionItemHeight(nine), 29);
    EXPECT_EQ(BreakdownLegendPointSize(10), 9);
    EXPECT_EQ(BreakdownLegendPointSize(12), 10);
    const std::pair<double, LayoutUnits> units[] = {
        {1.0, {16, 8}}, {1.25, {20, 10}}, {1.5, {24, 12}}, {2.0, {32, 15}}};
    for (const auto& [ratio, expected] : units) {
        const LayoutUnits got = LayoutUnitsForPixelRatio(ratio);
        EXPECT_EQ(got.glyphSize, expected.glyphSize) << ratio;
        EXPECT_EQ(got.rowPadding, expected.rowPadding) << ratio;
    }
    const std::pair<int, TColor> seasons[] = {{1, 0x6E6E6E},  {2, 0xAC5CF5}, {4, 0xAC5CF5},
                                              {5, 0xFF3030},  {8, 0x0078EB}, {10, 0x0078EB},
                                              {11, 0x6E6E6E}, {12, 0x6E6E6E}};
    for (const auto& [month, color] : seasons)
        EXPECT_EQ(SeasonColorOfMonth(month), color) << month;
    // The figures shown together on a chart never share a colour, and the
    // palette's colours are told apart at a glance.
    std::set<QRgb> colours;
    // All 48 indices must give distinct colours, as insert reports any repeat.
    for (int index = 0; index < 48; ++index)
        EXPECT_TRUE(colours.insert(ChartColor(index).rgb()).second) << index;
    const auto apart = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    // The first 16 colours differ pairwise by at least 50 in summed red, green and blue distance.
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
            EXPECT_GE(apart(ChartColor(i), ChartColor(j)), 50) << i << " " << j;
    // Neighbouring figures, and those one apart (an item between them
    // without figures), are far apart, into the darker round (an item with
    // up to 31 sub-nodes).
    for (int i = 0; i + 2 < 32; ++i) {
        EXPECT_GT(test::LabDistance(ChartColor(i), ChartColor(i + 1)), 50) << i;
        EXPECT_GT(test::LabDistance(ChartColor(i), ChartColor(i + 2)), 40) << i;
    }
    EXPECT_FALSE(StartupFontFamily().isEmpty());
}

} // namespace
} // namespace zl
