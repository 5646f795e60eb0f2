#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "tests/store/MasterTree.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ColorDistance.h"
#include "tests/ui/FindControl.h"
#include "ui/main/Appearance.h"
#include "ui/main/Startup.h"
#include "ui/pages/ChartPage.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Styling.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kExpenses = 40000002;    // 支出の部
constexpr std::int32_t kFoodGroup = 40001200;   // 食費
constexpr std::int32_t kFood = 40001201;        // 食料品
constexpr std::int32_t kEatingOut = 40001210;   // 外食
constexpr std::int32_t kSupplies = 40001301;    // 消耗品 (日用品)
constexpr std::int32_t kSalary = 40001101;      // 給与
constexpr std::int32_t kPower = 40001401;       // 電気代 (水道光熱費)
constexpr std::int32_t kRent = 40001501;        // 家賃 (住居費)
constexpr std::int32_t kMobilePhone = 40001601; // 携帯電話 (通信費)
constexpr std::int32_t kTrain = 40001701;       // 電車・バス (交通費)
constexpr std::int32_t kDoctor = 40001801;      // 診察代 (医療費)
constexpr std::int32_t kGifts = 40002201;       // 贈答品 (交際費)
constexpr std::int32_t kClothes = 40002101;     // 衣服 (衣服・美容)
constexpr std::int32_t kTaxes = 40002401;       // 税金 (税金・社会保険)

QColor Palette(int index) {
    return ColorFromTColor(ChartPalette()[static_cast<std::size_t>(index)]);
}

// A book on the master tree, its fiscal year from April, month ends closing
// the months, on 15 May 2024. Worked out by hand, fiscal year 2024:
//   食費 (a category)  its own entry 05/25 300
//     食料品            04/20 500, 05/03 1,200, 06/01 100
//     外食              05/12 2,000
//   日用品 / 消耗品     05/20 250, 2025-03-10 400
//   支出の部 itself     06/10 700
// and outside the chart: 給与 05/10 300,000 (income), 食料品 2024-03-31
// 9,999 (the year before).
// Bars from the bottom run 3月, 2月 .. 5月, 4月:
//   支出の部※ 6月 700; 食費 4月 500, 5月 3,500, 6月 100; 日用品 3月 400, 5月 250.
class ChartPageTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    dzCARGO* book = nullptr;
    std::unique_ptr<ChartPage> page;

    void SetUp() override {
        book = MakeCurrentBook();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(dir.File(u"book.dvb"))));
        ViewSettings& settings = book->GetViewSettings();
        settings.fiscalStartMonth = 4;
        settings.closingDay = 0;
        settings.chartSpan = 0;
        settings.chartAnimate = 0;
        settings.chart3D = 1;
        book->SetCurrentDate(PackDate(2024, 5, 15));
        Add(PackDate(2024, 4, 20), kFood, 500);
        Add(PackDate(2024, 5, 3), kFood, 1200);
        Add(PackDate(2024, 5, 12), kEatingOut, 2000);
        Add(PackDate(2024, 5, 25), kFoodGroup, 300);
        Add(PackDate(2024, 6, 1), kFood, 100);
        Add(PackDate(2024, 5, 20), kSupplies, 250);
        Add(PackDate(2025, 3, 10), kSupplies, 400);
        Add(PackDate(2024, 6, 10), kExpenses, 700);
        Add(PackDate(2024, 5, 10), kSalary, 300000);
        Add(PackDate(2024, 3, 31), kFood, 9999);
        MakePage();
    }
    // The page on the book, shown at its usual size.
    void MakePage() {
        page = std::make_unique<ChartPage>();
        page->resize(1000, 600);
        page->SetBook(book);
        page->show();
        page->Enter();
        Settle();
    }
    // The charts laid out as the event loop leaves them.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        page.reset();
        book->Close();
        DeleteCurrentBook();
    }

    void Add(PackedDate date, std::int32_t item, std::int32_t amount) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = book->Accounts().Accounts()[0]->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        ASSERT_NE(book->Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    }

    QChartView* YearView() { return test::Control<QChartView>(*page, "Chart1"); }
    QChartView* MonthView() { return test::Control<QChartView>(*page, "Chart2"); }
    QAbstractBarSeries* Bars() {
        const auto series = YearView()->chart()->series();
        return series.isEmpty() ? nullptr : qobject_cast<QAbstractBarSeries*>(series.first());
    }
    QPieSeries* Pie() {
        const auto series = MonthView()->chart()->series();
        return series.isEmpty() ? nullptr : qobject_cast<QPieSeries*>(series.first());
    }
    std::vector<QString> SeriesTitles() {
        std::vector<QString> titles;
        for (QBarSet* set : Bars()->barSets())
            titles.push_back(set->label());
        return titles;
    }
    std::vector<double> Values(int series) {
        std::vector<double> values;
        QBarSet* set = Bars()->barSets().at(series);
        for (int i = 0; i < set->count(); ++i)
            values.push_back(set->at(i));
        return values;
    }
    void Click(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(test::Control<QWidget>(*page, name), button);
        Settle();
    }
    void ClickBox(const char* name) {
        auto* box = test::Control<QAbstractButton>(*page, name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        Settle();
    }
    // Where a legend entry with the text sits in the view.
    static QPoint LegendEntry(QChartView& view, const QString& text) {
        const QList<QGraphicsItem*> top = view.chart()->legend()->childItems();
        std::vector<QGraphicsItem*> items(top.begin(), top.end());
        for (std::size_t i = 0; i < items.size(); ++i) {
            QGraphicsItem* item = items[i];
            for (QGraphicsItem* child : item->childItems())
                items.push_back(child);
            QString shown;
            if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item))
                shown = rich->toPlainText();
            else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                shown = simple->text();
            if (item->isVisible() && shown == text)
                return view.mapFromScene(item->sceneBoundingRect().center());
        }
        ADD_FAILURE() << "no legend entry " << text.toStdString();
        return {};
    }
    void ClickLegend(QChartView& view, const QString& text) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, LegendEntry(view, text));
        Settle();
    }
    // A double-click as the system gives it: a press and its release, then
    // the second press as the double-click.
    static void DoubleClick(QChartView& view, QPoint at) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        Settle();
    }
    // The middle of a stacked bar: the set's bar at the index.
    QPoint BarPoint(int set, int index) {
        double before = 0;
        for (int s = 0; s < set; ++s)
            before += Bars()->barSets().at(s)->at(index);
        const double value = before + Bars()->barSets().at(set)->at(index) / 2;
        const QPointF scene = YearView()->chart()->mapToPosition(QPointF(value, index), Bars());
        return YearView()->mapFromScene(scene);
    }
    QPoint SlicePoint(int index) {
        QPieSlice* slice = Pie()->slices().at(index);
        const QRectF area = MonthView()->chart()->plotArea();
        const double radius = std::min(area.width(), area.height()) * Pie()->pieSize() / 4;
        const double angle = (slice->startAngle() + slice->angleSpan() / 2) * M_PI / 180;
        const QPointF scene = MonthView()->chart()->mapToScene(
            area.center() + QPointF(radius * std::sin(angle), -radius * std::cos(angle)));
        return MonthView()->mapFromScene(scene);
    }
    bool LevelButtonsEnabled(bool expected) {
        bool same = true;
        for (const char* name : {"ChartSpBtnUp", "ChartSpBtnTop", "gBtnLevelUp", "gBtnLevelTop"})
            same = same && test::Control<QToolButton>(*page, name)->isEnabled() == expected;
        return same;
    }
};

TEST_F(ChartPageTest, TheYearChartHasASeriesPerCategoryMonthByMonthFromTheFiscalStart) {
    ASSERT_TRUE(YearView()->isVisible());
    EXPECT_FALSE(MonthView()->isVisible());
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別支出内訳グラフ(支出の部)"));
    ASSERT_NE(Bars(), nullptr);
    EXPECT_EQ(SeriesTitles(),
              (std::vector<QString>{QStringLiteral("支出の部※"), QStringLiteral("食費"),
                                    QStringLiteral("日用品")}));
    // bottom to top: 3月, 2月, 1月, 12月 .. 6月, 5月, 4月
    EXPECT_EQ(Values(1), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 3500, 500}));
    EXPECT_EQ(Values(0), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 700, 0, 0}));
    EXPECT_EQ(Values(2), (std::vector<double>{400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250, 0}));
    // A 3D chart outlines its bars in black and shades their faces.
    for (QBarSet* set : Bars()->barSets()) {
        EXPECT_EQ(set->pen().color(), QColor(Qt::black));
        EXPECT_NE(set->brush().gradient(), nullptr);
    }

    // The top bar is the fiscal start month, the bottom one the month before.
    auto* months = qobject_cast<QBarCategoryAxis*>(YearView()->chart()->axes(Qt::Vertical).first());
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(months->categories().first(), QStringLiteral("3月"));
    EXPECT_EQ(months->categories().last(), QStringLiteral("4月"));
    // The amounts read as everywhere else: 0 to 4,000 in round steps.
    auto* amounts = qobject_cast<QCategoryAxis*>(YearView()->chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(amounts, nullptr);
    EXPECT_EQ(amounts->categoriesLabels().first(), QStringLiteral("0"));
    EXPECT_EQ(amounts->categoriesLabels().last(), QStringLiteral("4,000"));
    EXPECT_LT(BarPoint(1, 11).y(), BarPoint(1, 0).y());
    EXPECT_TRUE(LevelButtonsEnabled(false));

    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/chart-year.png")));
}

TEST_F(ChartPageTest, LegendAndDoubleClicksDrillDownAndTheLevelButtonsClimbBack) {
    ClickLegend(*YearView(), QStringLiteral("食費"));
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別支出内訳グラフ(食費)"));
    EXPECT_EQ(SeriesTitles(),
              (std::vector<QString>{QStringLiteral("食費※"), QStringLiteral("食料品*"),
                                    QStringLiteral("外食*")}));
    EXPECT_EQ(Values(0), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300, 0}));
    EXPECT_EQ(Values(1), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 1200, 500}));
    EXPECT_TRUE(LevelButtonsEnabled(true));

    // An item without sub-nodes draws the same chart again.
    ClickLegend(*YearView(), QStringLiteral("食料品*"));
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別支出内訳グラフ(食費)"));

    Click("gBtnLevelUp");
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別支出内訳グラフ(支出の部)"));
    EXPECT_TRUE(LevelButtonsEnabled(false));

    // A double-click on a bar drills down; the right button climbs.
    DoubleClick(*YearView(), BarPoint(2, 0));
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別支出内訳グラフ(日用品)"));
    QTest::mouseClick(YearView()->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    Settle();
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別支出内訳グラフ(支出の部)"));

    ClickLegend(*YearView(), QStringLiteral("食費"));
    Click("ChartSpBtnTop");
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別支出内訳グラフ(支出の部)"));
    EXPECT_TRUE(LevelButtonsEnabled(false));
}

TEST_F(ChartPageTest, ABarClickHintsTheMonthAndTheAmount) {
    QTest::mouseClick(YearView()->viewport(), Qt::LeftButton, {}, BarPoint(1, 10));
    Settle();
    EXPECT_EQ(YearView()->toolTip(),
              QStringLiteral(" 5月 食費(3,500円)\n*ダブルクリックで内訳を表示します。"));
    // Moving away takes the hint away.
    QTest::mouseMove(YearView()->viewport(), BarPoint(1, 10) + QPoint(40, 0));
    Settle();
    EXPECT_TRUE(YearView()->toolTip().isEmpty());
}

TEST_F(ChartPageTest, TheMonthPieHasASliceForEachCategoryInThePaletteFromTheLast) {
    ClickBox("Check3DChart");
    EXPECT_EQ(book->GetViewSettings().chart3D, 0);
    Click("BtnChMonth");
    EXPECT_EQ(book->GetViewSettings().chartSpan, 1);
    ASSERT_TRUE(MonthView()->isVisible());
    EXPECT_FALSE(YearView()->isVisible());
    EXPECT_EQ(MonthView()->chart()->title(), QStringLiteral("5月の支出内訳グラフ(支出の部)"));
    ASSERT_NE(Pie(), nullptr);
    ASSERT_EQ(Pie()->count(), 2);
    // The colours follow the categories' places: 食費 (the first) 1, 日用品
    // (the second) 2. Its own entries lie in June.
    const QList<QPieSlice*> slices = Pie()->slices();
    EXPECT_EQ(slices[0]->value(), 250);
    EXPECT_EQ(slices[0]->brush().color(), Palette(2));
    EXPECT_EQ(slices[1]->value(), 3500);
    EXPECT_EQ(slices[1]->brush().color(), Palette(1));
    EXPECT_TRUE(slices[1]->label().startsWith(QStringLiteral("食費\n93.3 %")));

    QTest::mouseClick(MonthView()->viewport(), Qt::LeftButton, {}, SlicePoint(1));
    Settle();
    EXPECT_EQ(MonthView()->toolTip(), QStringLiteral("食費(3,500円)"));
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/chart-month.png")));

    DoubleClick(*MonthView(), SlicePoint(1));
    EXPECT_EQ(MonthView()->chart()->title(), QStringLiteral("5月の支出内訳グラフ(食費)"));
    std::vector<QString> labels;
    for (QPieSlice* slice : Pie()->slices())
        labels.push_back(slice->label().section(QLatin1Char('\n'), 0, 0));
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("外食*"), QStringLiteral("食料品*"),
                                            QStringLiteral("食費※")}));
    Click("ChartSpBtnUp");
    EXPECT_EQ(MonthView()->chart()->title(), QStringLiteral("5月の支出内訳グラフ(支出の部)"));
    EXPECT_TRUE(LevelButtonsEnabled(false));
    ClickLegend(*MonthView(), QStringLiteral("日用品 6.7 %"));
    EXPECT_EQ(MonthView()->chart()->title(), QStringLiteral("5月の支出内訳グラフ(日用品)"));
}

TEST_F(ChartPageTest, AnItemHasOneColourInTheBarsAndThePieAndNeighboursStandApart) {
    // 食費's chart: its own entries, 食料品 and 外食 in the bars and the pie.
    ClickLegend(*YearView(), QStringLiteral("食費"));
    for (bool shaded : {true, false}) {
        SCOPED_TRACE(shaded ? "3D" : "flat");
        if (test::Control<QCheckBox>(*page, "Check3DChart")->isChecked() != shaded)
            ClickBox("Check3DChart");
        Click("BtnChYear");
        std::map<QString, QBrush> bars;
        for (QBarSet* set : Bars()->barSets())
            bars[set->label()] = set->brush();
        Click("BtnChMonth");
        ASSERT_EQ(MonthView()->chart()->title(), QStringLiteral("5月の支出内訳グラフ(食費)"));
        const QList<QPieSlice*> slices = Pie()->slices();
        ASSERT_EQ(slices.size(), 3);
        for (QPieSlice* slice : slices) {
            const QString item = slice->label().section(QLatin1Char('\n'), 0, 0);
            ASSERT_TRUE(bars.count(item)) << item.toStdString();
            EXPECT_EQ(slice->brush(), bars[item]) << item.toStdString();
        }
        if (!shaded) {
            // Slices side by side, the last beside the first, read as other colours.
            for (qsizetype i = 0; i < slices.size(); ++i) {
                const QColor a = slices[i]->brush().color();
                const QColor b = slices[(i + 1) % slices.size()]->brush().color();
                EXPECT_GT(test::LabDistance(a, b), 40) << i;
            }
            ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/chart-pie-colours.png")));
        }
    }
}

// The texts the items show, visible ones only, under `top` in the scene.
std::vector<QString> ShownTexts(const QList<QGraphicsItem*>& top) {
    std::vector<QGraphicsItem*> items(top.begin(), top.end());
    std::vector<QString> shown;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (QGraphicsItem* child : items[i]->childItems())
            items.push_back(child);
        if (!items[i]->isVisible())
            continue;
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(items[i]))
            shown.push_back(rich->toPlainText());
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(items[i]))
            shown.push_back(simple->text());
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

// Growing and shrinking the window, as maximising and restoring it does,
// with the animation on as the program runs after its first drawing: the
// charts keep their level buttons beside the legend, the pie's legend its
// shares, and every slice's mark stands whole.
TEST_F(ChartPageTest, EveryWindowSizeKeepsTheLevelButtonsTheSharesAndWholeMarks) {
    const std::vector<QString> shares{QStringLiteral("日用品 6.7 %"),
                                      QStringLiteral("食費 93.3 %")};
    for (const char* span : {"BtnChYear", "BtnChMonth", "BtnChYear", "BtnChMonth"}) {
        // Drawn still first; then grown, as after the first drawing.
        if (std::string(span) == "BtnChYear" && MonthView()->isVisible())
            ClickBox("ChartAnimeCheck");
        const bool animated = book->GetViewSettings().chartAnimate == 1;
        Click(span);
        QChartView* view = std::string(span) == "BtnChYear" ? YearView() : MonthView();
        for (const QSize size :
             {QSize(1000, 600), QSize(1600, 900), QSize(700, 700), QSize(1000, 600)}) {
            SCOPED_TRACE(std::string(span) + " " + std::to_string(size.width()) +
                         (animated ? " grown" : " still"));
            page->resize(size);
            Settle();
            const QRect legend =
                view->mapFromScene(view->chart()->legend()->sceneBoundingRect()).boundingRect();
            for (const char* name : {"gBtnLevelUp", "gBtnLevelTop"}) {
                auto* button = test::Control<QToolButton>(*page, name);
                EXPECT_EQ(button->parentWidget(), view) << name;
                EXPECT_TRUE(button->isVisible()) << name;
                EXPECT_TRUE(view->rect().contains(button->geometry()))
                    << name << " " << button->geometry().x() << "," << button->geometry().y()
                    << " view " << view->width() << "x" << view->height() << " legend "
                    << legend.left() << "," << legend.top() << " " << legend.width() << "x"
                    << legend.height();
                EXPECT_TRUE(button->geometry().right() >= legend.left() - button->width() &&
                            button->geometry().left() <= legend.right())
                    << name << " beside the legend";
            }
            if (view != MonthView())
                continue;
            EXPECT_EQ(ShownTexts(view->chart()->legend()->childItems()), shares);
            if (animated)
                continue; // the slices are still growing
            // Each slice's mark reads whole beside the pie, as its legend
            // entry does: the same text written twice.
            test::TextRecorder drawn(*view);
            view->QWidget::render(&drawn);
            const std::vector<test::DrawnText> runs = drawn.Runs();

            for (const QString& mark : shares)
                EXPECT_EQ(
                    std::count_if(runs.begin(), runs.end(),
                                  [&mark](const test::DrawnText& run) { return run.text == mark; }),
                    2)
                    << mark.toStdString();
        }
    }
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/chart-pie-sizes.png")));
}

// Narrow slices side by side, at the small and the large display font:
// with arms of one length their labels would stand on one another. Every
// label drawn reads whole inside the plot area, touches no other text and
// not the pie, and every share reads with its tenths.
TEST_F(ChartPageTest, TheLabelsOfNeighbouringNarrowSlicesTouchNoneAndNotThePie) {
    Add(PackDate(2024, 5, 5), kPower, 40);
    Add(PackDate(2024, 5, 6), kRent, 50);
    Add(PackDate(2024, 5, 7), kMobilePhone, 25);
    Add(PackDate(2024, 5, 8), kTrain, 28);
    Add(PackDate(2024, 5, 9), kDoctor, 22);
    Add(PackDate(2024, 5, 11), kGifts, 15);
    Click("BtnChMonth");
    for (const int formPoints : {9, 12}) {
        SCOPED_TRACE(formPoints == 9 ? "小" : "大");
        QFont font = page->font();
        font.setPointSize(formPoints);
        page->ApplyAppearance(CurrentColorScheme(), font);
        page->resize(1100, 560);
        Settle();
        QChartView* view = MonthView();
        QChart* chart = view->chart();
        const QRectF plot = view->mapFromScene(chart->mapToScene(chart->plotArea())).boundingRect();
        const QPointF centre = plot.center();
        const double radius = std::min(plot.width(), plot.height()) / 2 * Pie()->pieSize();
        const QRect legend =
            view->mapFromScene(chart->legend()->sceneBoundingRect()).boundingRect();
        test::TextRecorder drawn(*view);
        view->QWidget::render(&drawn);
        std::vector<QRectF> texts;
        std::size_t labels = 0;
        for (const test::DrawnText& run : drawn.Runs()) {
            if (!run.text.endsWith(QStringLiteral(" %")))
                continue;
            EXPECT_TRUE(run.text.contains(QRegularExpression(QStringLiteral("\\d\\.\\d %$"))))
                << run.text.toStdString();
            const QFontMetricsF metrics(run.font);
            const QRectF box(run.left, run.baseline - metrics.ascent(), run.width,
                             metrics.height());
            for (const QRectF& other : texts)
                EXPECT_FALSE(box.intersects(other)) << run.text.toStdString();
            texts.push_back(box);
            if (legend.contains(box.center().toPoint()))
                continue;
            ++labels;
            EXPECT_TRUE(plot.contains(box)) << run.text.toStdString();
            const double x = std::clamp(centre.x(), box.left(), box.right());
            const double y = std::clamp(centre.y(), box.top(), box.bottom());
            EXPECT_GT(std::hypot(x - centre.x(), y - centre.y()), radius)
                << run.text.toStdString() << " over the pie";
        }
        EXPECT_EQ(labels, 8u) << "every slice's label, as there is room for all";
        ASSERT_TRUE(
            page->grab().save(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/chart-pie-narrow-slices-%1.png").arg(formPoints)));
    }
}

// Where the page's slice labels may paint, in the view: each label's
// item bounds, over which the view paints again when it is exposed.
std::vector<QRectF> SliceLabelBounds(QChartView& view) {
    std::vector<QRectF> bounds;
    for (QGraphicsItem* child : view.chart()->childItems()) {
        auto* group = dynamic_cast<QGraphicsRectItem*>(child);
        if (group == nullptr || group->pen().style() != Qt::NoPen)
            continue;
        for (QGraphicsItem* label : group->childItems())
            bounds.push_back(view.mapFromScene(label->sceneBoundingRect()).boundingRect());
    }
    return bounds;
}

// The program starts in one display font and shows its pages in the one
// the user chose (at start, the first Japanese font of another list), which
// the chart's own theme, made at the start, never sees: every label is
// painted in the chosen font, and the text, as wide as that font sets it,
// stands inside its label's bounds, so that none is cut when the view
// paints the label again. Names with 「・」 set wider in a fixed-pitch font
// than in a proportional one.
TEST_F(ChartPageTest, EveryPieLabelIsPaintedInTheDisplayFontInsideItsOwnBounds) {
    for (const auto& [item, amount] :
         {std::pair{kPower, 40}, {kMobilePhone, 25}, {kClothes, 28}, {kTaxes, 22}, {kGifts, 15}})
        Add(PackDate(2024, 5, 5), item, amount);
    book->GetViewSettings().chartAnimate = 1;
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([before] { QApplication::setFont(before); });
    QApplication::setFont(QFont(ChooseDisplayFont(), 9));
    MakePage();
    const QString family = StartupFontFamily();
    for (const int formPoints : {9, 12}) {
        SCOPED_TRACE(formPoints == 9 ? "小" : "大");
        // As the window sets its font and the pages'.
        const QFont display(family, formPoints);
        QApplication::setFont(display);
        page->setFont(display);
        page->ApplyAppearance(CurrentColorScheme(), display);
        Click("BtnChYear");
        Click("BtnChMonth");
        QChartView* view = MonthView();
        const std::vector<QRectF> bounds = SliceLabelBounds(*view);
        ASSERT_EQ(bounds.size(), 7u);
        test::TextRecorder drawn(*view);
        view->QWidget::render(&drawn);
        std::size_t labels = 0;
        for (const test::DrawnText& run : drawn.Runs()) {
            if (!run.text.endsWith(QStringLiteral(" %")))
                continue;
            const auto near = [&run](const QRectF& b) { return b.contains(run.box.center()); };
            if (std::none_of(bounds.begin(), bounds.end(), near))
                continue; // the legend's
            ++labels;
            EXPECT_EQ(QFontInfo(run.font).family(), QFontInfo(display).family())
                << run.text.toStdString();
            EXPECT_TRUE(std::any_of(bounds.begin(), bounds.end(),
                                    [&run](const QRectF& b) { return b.contains(run.box); }))
                << run.text.toStdString() << " from " << run.box.left() << " to " << run.box.right()
                << " in no label's bounds";
        }
        EXPECT_EQ(labels, bounds.size());
    }
    ASSERT_TRUE(page->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/chart-pie-display-font.png")));
}

TEST_F(ChartPageTest, TheIncomeChartAndTheBarStylesFollowTheirControls) {
    Click("RadioIncome");
    EXPECT_EQ(YearView()->chart()->title(), QStringLiteral("月別収入内訳グラフ(収入)"));
    EXPECT_EQ(SeriesTitles(), (std::vector<QString>{QStringLiteral("給与*")}));
    EXPECT_TRUE(LevelButtonsEnabled(false));
    Click("RadioExpense");
    ClickBox("ChartBarStyle2");
    EXPECT_EQ(Bars()->type(), QAbstractSeries::SeriesTypeHorizontalBar);
    EXPECT_DOUBLE_EQ(Bars()->barWidth(), 0.98);
    ClickBox("ChartBarStyle0");
    EXPECT_EQ(Bars()->type(), QAbstractSeries::SeriesTypeHorizontalPercentBar);
    EXPECT_EQ(SeriesTitles().size(), 3u);
}

TEST_F(ChartPageTest, TheFirstDrawingIsNeverAnimatedAndTheBoxesKeepTheirSettings) {
    book->GetViewSettings().chartAnimate = 1;
    book->GetViewSettings().changed = 0;
    page->Enter();
    Settle();
    EXPECT_EQ(YearView()->chart()->animationOptions(), QChart::NoAnimation);
    auto* animation = test::Control<QCheckBox>(*page, "ChartAnimeCheck");
    EXPECT_TRUE(animation->isChecked());
    EXPECT_EQ(book->GetViewSettings().changed, 0) << "showing the page changes nothing";

    ClickBox("ChartAnimeCheck");
    EXPECT_EQ(book->GetViewSettings().chartAnimate, 0);
    ClickBox("ChartAnimeCheck");
    EXPECT_EQ(book->GetViewSettings().chartAnimate, 1);
    EXPECT_EQ(YearView()->chart()->animationOptions(), QChart::SeriesAnimations);
    EXPECT_EQ(SeriesTitles().size(), 3u);
    EXPECT_EQ(book->GetViewSettings().changed, 1);
}

TEST_F(ChartPageTest, TheChartFollowsTheBookChanges) {
    Add(PackDate(2024, 7, 1), kEatingOut, 800);
    EXPECT_EQ(Values(1), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 800, 100, 3500, 500}));
}

} // namespace
} // namespace zl
