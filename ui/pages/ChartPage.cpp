/*
 * Shows a node's sub-nodes either as twelve monthly horizontal bars over the fiscal year (percent,
 * stacked or side by side) or as a pie for the current accounting month. Every request ends in
 * DrawCurrentChart. It picks the chart node by id, runs the monthly totals pass, enables the level
 * buttons and hands the ChartFigures results to ShowYearFigures or ShowMonthFigures. A drawing
 * runs between BeginDrawing and EndDrawing. While it grows with animation it pumps events, and a
 * book change or close in that time sets drawingStale_, so EndStaleDrawing drops the drawing and
 * schedules another. Clicks remember a node id for the amount hint and for drilling down on a
 * double-click. The chart's level buttons float above the legend and are placed once the layout
 * settles.
 */
#include "ui/pages/ChartPage.h"

#include "ui/pages/PieLabels.h"

#include "lib/NumberFormat.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/Styling.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalPercentBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace zl {
namespace {

// The texts TopNode looks up: the expense chart starts at the first node, the income chart at the
// second.
constexpr std::u16string_view kExpenseTop = u"支出の部";
constexpr std::u16string_view kIncomeTop = u"収入";
// Nodes at this depth or above are the tree's sections: nothing to climb to.
constexpr int kTopDepth = 2;
// A pointer this far from the clicked point on either axis takes the hint away.
constexpr int kHintDistance = 33;
// In view pixels: between the two chart level buttons, and between them and the legend below.
constexpr int kLevelButtonGap = 4;
// Qt measures pie angles clockwise from twelve o'clock, so 90 starts the first slice at three
// o'clock, and an end of 90 + 360 closes the full circle.
constexpr qreal kPieStartAngle = 90;

// The amount axis over [low, high], at round ticks with `nice`, each tick
// read as amounts are everywhere ("1,000,000").
QCategoryAxis* AmountAxis(double low, double high, bool nice) {
    // This axis never joins a chart: it only rounds the range to nice numbers and picks the tick
    // count for the category axis built below.
    QValueAxis ticks;
    ticks.setRange(low, high);
    if (nice)
        ticks.applyNiceNumbers();
    auto* axis = new QCategoryAxis;
    // Each label sits on its tick value instead of between two ticks, as a value axis shows them.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(ticks.min(), ticks.max());
    axis->setStartValue(ticks.min());
    // At least two ticks keeps count - 1 above zero. With five ticks over 0 to 1000 the step is
    // 250, and the labels read 0, 250, 500, 750, 1,000.
    const int count = std::max(2, ticks.tickCount());
    const double step = (ticks.max() - ticks.min()) / (count - 1);
    for (int i = 0; i < count; ++i) {
        const double value = ticks.min() + step * i;
        axis->append(QText(FormatFloat(value, u"#,##0")), value);
    }
    return axis;
}

// A face that reads as lit from the left, as the bars and slices of a 3D chart.
QBrush ShadedBrush(const QColor& color) {
    QLinearGradient gradient(0, 0, 1, 1);
    // In bounding-box mode, (0, 0) to (1, 1) runs corner to corner over each bar's or slice's own
    // box, whatever its size.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, color.lighter(130));
    gradient.setColorAt(1, color.darker(135));
    return QBrush(gradient);
}

QToolButton* MakeLevelButton(QWidget* parent, const char* name, std::u16string_view text,
                             std::u16string_view hint) {
    QToolButton* button = MakeNavButton(parent, name, text);
    button->setToolTip(QText(hint));
    return button;
}

// "##0.0 %": every share in tenths, a whole number with its point too
// ("7.0 %" beside "5.2 %"), so that the shares read in one form.
std::u16string ShareText(double value, double total) {
    // A total of 0 or less gives "0.0 %" instead of dividing by it; 1 of 3 gives "33.3 %".
    return FormatFloat(total > 0 ? value * 100 / total : 0, u"##0.0") + u" %";
}

// A slice's label beside the pie where PlacePieLabels put it, with a line
// from its slice's rim to its near side. It takes no clicks: those reach
// the slices and the legend under it. The text is painted in the very font
// its box was measured in: every property of it is kept, where a painter
// would take those the font leaves open from the view's own font.
class SliceLabelItem : public QGraphicsItem {
public:
    SliceLabelItem(QString text, QFont font, const PieLabelPlace& place, QGraphicsItem* parent)
        : QGraphicsItem(parent), text_(std::move(text)), font_(std::move(font)), box_(place.box) {
        font_.setResolveMask(QFont::AllPropertiesResolved);
        line_.moveTo(place.rim);
        line_.lineTo(place.lineEnd);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override {
        // The label box and its line, one pixel wider all round for the pen.
        return box_.united(line_.boundingRect()).adjusted(-1, -1, 1, 1);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setPen(QPen(QColor(Qt::darkGray), 1));
        painter->drawPath(line_);
        painter->setPen(QPen(QColor(Qt::black)));
        painter->setFont(font_);
        painter->drawText(box_, Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QFont font_;
    QRectF box_;
    QPainterPath line_;
};

// The amounts the value axis spans: every bar with its stack, 0 included.
std::pair<double, double> AmountRange(const YearChartFigures& figures, int style) {
    // These must match the ids 0 and 2 that BuildSidePanel gives the percent and side-by-side
    // radios.
    constexpr int kPercent = 0;
    constexpr int kSideBySide = 2;
    if (style == kPercent)
        return {0, 100};
    double low = 0;
    double high = 0;
    for (std::size_t bar = 0; bar < 12; ++bar) {
        double below = 0;
        double above = 0;
        for (const BarSeriesFigures& series : figures.series) {
            const double value = series.values[bar];
            if (style == kSideBySide) {
                low = std::min(low, value);
                high = std::max(high, value);
            } else {
                (value < 0 ? below : above) += value;
            }
        }
        low = std::min(low, below);
        high = std::max(high, above);
    }
    // A year without figures still gets an axis whose ticks read as yen.
    constexpr double kEmptySpan = 1000;
    // A range of no width, such as every bar at 0, becomes low to low + 1000.
    return {low, high > low ? high : low + kEmptySpan};
}

} // namespace

ChartPage::ChartPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetChart"));
    // Both builders run before the layouts, which place the widgets they create.
    BuildSidePanel();
    BuildCharts();
    auto* row = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    auto* spans = new QHBoxLayout;
    spans->addWidget(yearButton_);
    spans->addWidget(monthButton_);
    spans->addStretch();
    auto* levels = new QHBoxLayout;
    levels->addWidget(upButton_);
    levels->addWidget(topButton_);
    levels->addStretch();
    side->addLayout(spans);
    side->addWidget(chartTypeBox_);
    side->addWidget(barStyleBox_);
    side->addWidget(check3D_);
    side->addWidget(animationCheck_);
    side->addLayout(levels);
    side->addWidget(explanation_);
    side->addStretch();
    row->addLayout(side);
    row->addWidget(yearChart_, 1);
    row->addWidget(monthChart_, 1);
    // Only one chart shows at a time; ToolBarGClick picks it from the span buttons once a book is
    // shown.
    monthChart_->hide();
}

ChartPage::~ChartPage() {
    if (Book() != nullptr)
        Book()->RemoveListener(this);
}

void ChartPage::BuildSidePanel() {
    yearButton_ = MakeSpeedButton(this, "BtnChYear", u"年間", true);
    monthButton_ = MakeSpeedButton(this, "BtnChMonth", u"月間", true);
    auto* spans = new QButtonGroup(this);
    spans->setExclusive(true);
    spans->addButton(yearButton_);
    spans->addButton(monthButton_);
    monthButton_->setChecked(true);
    connect(yearButton_, &QToolButton::clicked, this, [this] { BtnChYearClick(); });
    // Both buttons lead to the same handler, which reads which of them is checked.
    connect(monthButton_, &QToolButton::clicked, this, [this] { BtnChYearClick(); });

    chartTypeBox_ = Named(new QGroupBox(QText(u"グラフ種別"), this), "RadioChartType");
    expenseRadio_ = Named(new QRadioButton(QText(u"支出のグラフ"), chartTypeBox_), "RadioExpense");
    incomeRadio_ = Named(new QRadioButton(QText(u"収入のグラフ"), chartTypeBox_), "RadioIncome");
    expenseRadio_->setChecked(true);
    auto* types = new QVBoxLayout(chartTypeBox_);
    types->addWidget(expenseRadio_);
    types->addWidget(incomeRadio_);
    connect(expenseRadio_, &QRadioButton::clicked, this, [this] { RadioChartTypeClick(); });
    connect(incomeRadio_, &QRadioButton::clicked, this, [this] { RadioChartTypeClick(); });

    barStyleBox_ = Named(new QGroupBox(QText(u" グラフの種類 "), this), "ChartBarStyle");
    barStyleGroup_ = new QButtonGroup(barStyleBox_);
    auto* styles = new QVBoxLayout(barStyleBox_);
    const char16_t* styleNames[] = {u"比率(パーセント)", u"積み重ね(金額)", u"項目を並列"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QText(styleNames[i]), barStyleBox_);
        radio->setObjectName(QStringLiteral("ChartBarStyle%1").arg(i));
        // The ids 0 to 2 are the style ids that MakeBarSeries, StyleBarSet and AmountRange switch
        // on.
        barStyleGroup_->addButton(radio, i);
        styles->addWidget(radio);
    }
    barStyleGroup_->button(kStackedBars)->setChecked(true);
    connect(barStyleGroup_, &QButtonGroup::idClicked, this, [this] { ChartBarStyleClick(); });

    check3D_ = Named(new QCheckBox(QText(u"３Ｄで表示する"), this), "Check3DChart");
    check3D_->setChecked(true);
    connect(check3D_, &QCheckBox::clicked, this, [this] { Check3DChartClick(); });
    animationCheck_ = Named(new QCheckBox(QText(u"アニメーション"), this), "ChartAnimeCheck");
    animationCheck_->setChecked(true);
    connect(animationCheck_, &QCheckBox::clicked, this, [this] { ChartAnimeCheckClick(); });

    upButton_ = MakeLevelButton(this, "ChartSpBtnUp", u"▲", u"上の階層へ戻る");
    topButton_ = MakeLevelButton(this, "ChartSpBtnTop", u"■", u"費目を表示する");
    connect(upButton_, &QToolButton::clicked, this, [this] { ChartSpBtnUpClick(); });
    connect(topButton_, &QToolButton::clicked, this, [this] { ChartSpBtnTopClick(); });

    explanation_ = Named(new QLabel(this), "LblChExplain");
    explanation_->setText(
        QText(u"※操作説明\n　[凡例をクリック]\n・内訳グラフを表示します。\n　[グラフをクリック]"
              u"\n・金額を表示します。\n　[グラフをダブルクリック]\n・内訳グラフを表示します。"));
}

QChartView* ChartPage::MakeChartView(const char* name) {
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);
    auto* view = Named(new QChartView(chart, this), name);
    view->setRenderHint(QPainter::Antialiasing);
    // A new title of another length, a legend that grows or a slice that
    // moves leave no trace of what stood there before.
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Tracking lets moves without a pressed button reach eventFilter, which takes the hint away
    // after a long enough move.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    // The viewport's filter sees presses, double-clicks and moves; the view's own filter sees its
    // Resize events.
    view->installEventFilter(this);
    // The chart lays itself out after the window has grown or shrunk, and
    // the view maps it to its own pixels after that: the level buttons
    // follow once both have settled.
    connect(chart, &QChart::plotAreaChanged, this, [this] { PlaceLevelButtonsSoon(); });
    connect(chart->legend(), &QGraphicsWidget::geometryChanged, this,
            [this] { PlaceLevelButtonsSoon(); });
    return view;
}

void ChartPage::BuildCharts() {
    yearChart_ = MakeChartView("Chart1");
    monthChart_ = MakeChartView("Chart2");
    // MonthFigures lists the children last to first and the own entries after them. Reversed, the
    // legend reads the own entries first, then the sub-nodes in tree order.
    monthChart_->chart()->legend()->setReverseMarkers(true);
    // A borderless holder over the month chart for the SliceLabelItems. PlaceSliceLabels empties
    // it by deleting its children.
    sliceLabels_ = new QGraphicsRectItem(monthChart_->chart());
    sliceLabels_->setPen(Qt::NoPen);
    sliceLabels_->setAcceptedMouseButtons(Qt::NoButton);
    // Over the pie and its slices.
    constexpr qreal kOverTheSeries = 100;
    sliceLabels_->setZValue(kOverTheSeries);
    connect(monthChart_->chart(), &QChart::plotAreaChanged, this, [this] { PlaceSliceLabels(); });
    // These start as children of the year chart; ToolBarGClick moves them to whichever view is
    // shown.
    chartUpButton_ = MakeLevelButton(yearChart_, "gBtnLevelUp", u"▲", u"一つ上の階層へ戻る");
    chartTopButton_ = MakeLevelButton(yearChart_, "gBtnLevelTop", u"■", u"費目を表示する");
    connect(chartUpButton_, &QToolButton::clicked, this, [this] { ChartSpBtnUpClick(); });
    connect(chartTopButton_, &QToolButton::clicked, this, [this] { ChartSpBtnTopClick(); });
}

// ---------------------------------------------------------------- the book

void ChartPage::SetBook(dzCARGO* book) {
    if (Book() != nullptr)
        Book()->RemoveListener(this);
    // A drawing still growing is flagged stale so Grow stops and EndStaleDrawing clears it.
    // Otherwise both charts are emptied here at once.
    drawingStale_ = drawing_;
    if (!drawing_) {
        yearChart_->chart()->removeAllSeries();
        monthChart_->chart()->removeAllSeries();
        PlaceSliceLabels();
    }
    yearFigures_ = {};
    monthFigures_ = {};
    // The ids belong to the old book's tree and would find nothing, or the wrong node, in the next
    // one.
    chartNodeId_ = lastYearNodeId_ = lastMonthNodeId_ = shownNodeId_ = 0;
    ClearHint();
    Page::SetBook(book);
    if (book != nullptr)
        book->AddListener(this);
}

void ChartPage::BookGone() {
    // Only the stale flag and the book are reset; the listener and the charts are left as they
    // stand.
    drawingStale_ = drawing_;
    Page::SetBook(nullptr);
}

void ChartPage::BookChanged(const BookChange&) {
    // Mid-drawing, the change only marks the drawing stale; EndStaleDrawing redraws once it
    // unwinds.
    if (drawing_) {
        drawingStale_ = true;
        return;
    }
    // shownNodeId_ is set once a chart has been drawn, so a page never drawn is not drawn here.
    if (Book() != nullptr && isVisible() && shownNodeId_ != 0)
        DrawCurrentChart();
}

bool ChartPage::YearSpan() const {
    // Span 0 is the year, 1 the month; with no book the page counts as showing the year.
    return Book() == nullptr || Book()->GetViewSettings().chartSpan == 0;
}

int ChartPage::CaptionMode() const {
    return YearSpan() ? kDateModeYear : kMonthCaptionMode;
}

void ChartPage::Enter() {
    RefreshChartPage();
}

void ChartPage::CurrentDateChanged() {
    DrawCurrentChart();
}

void ChartPage::MarkViewSettingsChanged() {
    if (Book() != nullptr)
        Book()->GetViewSettings().changed = 1;
}

// ---------------------------------------------------------------- refreshing

void ChartPage::RefreshChartPage() {
    dzCARGO* book = Book();
    if (book == nullptr)
        return;
    const ViewSettings& settings = book->GetViewSettings();
    // Each entry to the page starts again from the top node of the chosen chart type.
    chartNodeId_ = TopNode() != nullptr ? TopNode()->id : 0;
    check3D_->setChecked(settings.chart3D == 1);
    // The first drawing after the page is shown is never animated.
    animationCheck_->setChecked(false);
    (settings.chartSpan == 1 ? monthButton_ : yearButton_)->setChecked(true);
    ToolBarGClick();
    // setChecked emits no clicked signal, so restoring the stored choice neither stores it again
    // nor redraws.
    animationCheck_->setChecked(settings.chartAnimate == 1);
}

void ChartPage::ToolBarGClick() {
    dzCARGO* book = Book();
    if (book == nullptr)
        return;
    const bool year = yearButton_->isChecked();
    std::uint8_t& span = book->GetViewSettings().chartSpan;
    // The span is written back, and the settings marked changed, only when it differs.
    if (span != (year ? 0 : 1)) {
        span = year ? 0 : 1;
        MarkViewSettingsChanged();
    }
    yearChart_->setVisible(year);
    monthChart_->setVisible(!year);
    barStyleBox_->setEnabled(year);
    QChartView* shown = year ? yearChart_ : monthChart_;
    chartUpButton_->setParent(shown);
    // Qt hides a widget when it changes parent, so both buttons are shown again below.
    chartTopButton_->setParent(shown);
    chartUpButton_->show();
    chartTopButton_->show();
    emit dateCaptionRequested(CaptionMode());
    // Stores the 3D choice if it changed and draws the chart for the new span.
    Check3DChartClick();
}

void ChartPage::BtnChYearClick() {
    ToolBarGClick();
}

void ChartPage::RunMonthlyPass() {
    dzCARGO& book = *Book();
    const ViewSettings& settings = book.GetViewSettings();
    PackedDate last = book.CurrentDate();
    // From the first day of the fiscal year, or of the accounting month, that holds the current
    // date, up to the current date itself. RollUp later reads the totals this pass leaves.
    const PackedDate first =
        YearSpan() ? GetFiscalYearRange(last, settings.fiscalStartMonth, settings.closingDay)
                   : GetAccountingMonthRange(last, settings.closingDay);
    book.Totals().SumMonthlyTotals(first, last, false);
}

void ChartPage::DrawCurrentChart() {
    if (Book() == nullptr || drawing_)
        return;
    ClearHint();
    // Any hint belongs to figures about to be replaced.
    YearSpan() ? DrawMonthlyChart() : DrawBreakdownChart();
}

TNode* ChartPage::TopNode() const {
    if (Book() == nullptr)
        return nullptr;
    return Book()->ItemTree().FindByText(IncomeChart() ? kIncomeTop : kExpenseTop);
}

bool ChartPage::IncomeChart() const {
    return incomeRadio_->isChecked();
}

TNode* ChartPage::ChartNode() {
    Tree& tree = Book()->ItemTree();
    // Tries the node asked for, then the last node this span drew, then the top node. The ids are
    // looked up again, so a node removed from the tree falls through to the next one.
    for (std::int32_t id : {chartNodeId_, YearSpan() ? lastYearNodeId_ : lastMonthNodeId_}) {
        if (TNode* node = id != 0 ? tree.FindById(id) : nullptr; node != nullptr)
            return node;
    }
    return TopNode();
}

void ChartPage::DrawMonthlyChart() {
    TNode* node = ChartNode();
    // A node with no sub-nodes has nothing to chart, and the chart shown stays as it is.
    if (node == nullptr || !node->HasChildren())
        return;
    lastYearNodeId_ = node->id;
    RunMonthlyPass();
    UpdateLevelButtons(*node);
    ShowYearFigures(
        YearFigures(*Book(), *node, IncomeChart(), Book()->GetViewSettings().fiscalStartMonth));
}

void ChartPage::DrawBreakdownChart() {
    TNode* node = ChartNode();
    if (node == nullptr || !node->HasChildren())
        return;
    lastMonthNodeId_ = node->id;
    RunMonthlyPass();
    UpdateLevelButtons(*node);
    const int month =
        AccountingMonthOf(Book()->CurrentDate(), Book()->GetViewSettings().closingDay);
    ShowMonthFigures(MonthFigures(*Book(), *node, IncomeChart(), month));
}

void ChartPage::PumpWhileAnimating() {
    if (!animationCheck_->isChecked())
        return;
    // No clicks or keys meanwhile: nothing can close the book or start
    // another drawing while this one holds its figures.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ChartPage::BeginDrawing(QChart& chart) {
    // Pumped events may set drawingStale_ from here until the drawing ends.
    drawing_ = true;
    drawingStale_ = false;
    chart.setAnimationOptions(animationCheck_->isChecked() ? QChart::SeriesAnimations
                                                           : QChart::NoAnimation);
    chart.removeAllSeries();
    // With the pie gone, this only clears the old slice labels.
    PlaceSliceLabels();
}

template <class Item, class Append> void ChartPage::Grow(const QList<Item*>& items, Append append) {
    for (Item* item : items) {
        // Items after the first stale check are never appended; EndStaleDrawing then clears the
        // chart.
        if (drawingStale_)
            return;
        append(item);
        PumpWhileAnimating();
    }
}

void ChartPage::EndDrawing(QChart& chart, QAbstractSeries& series,
                           std::vector<std::int32_t> entryNodes) {
    // A legend entry drills into the node of its series or slice.
    const QList<QLegendMarker*> markers = chart.legend()->markers(&series);
    // Markers and entryNodes share one order, one per bar set or per slice; the shorter of the two
    // bounds the loop.
    for (std::size_t i = 0; i < entryNodes.size() && i < std::size_t(markers.size()); ++i) {
        const std::int32_t node = entryNodes[i];
        connect(markers[static_cast<qsizetype>(i)], &QLegendMarker::clicked, this,
                [this, node] { DrillDown(node); });
    }
    drawing_ = false;
    // The legend has just been filled, so the buttons above it move at once.
    PlaceLevelButtons();
}

bool ChartPage::EndStaleDrawing(QChart& chart) {
    if (!drawingStale_)
        return false;
    // The book went or changed while the chart grew: what it shows is gone;
    // a book still open is drawn again once this drawing has unwound.
    chart.removeAllSeries();
    PlaceSliceLabels();
    drawing_ = false;
    if (Book() != nullptr)
        QTimer::singleShot(0, this, [this] { DrawCurrentChart(); });
    return true;
}

// ---------------------------------------------------------------- the bars

QAbstractBarSeries* ChartPage::MakeBarSeries() const {
    // Stacked is the default, and it also covers the case where no style radio reads as checked.
    switch (barStyleGroup_->checkedId()) {
    case kPercentBars:
        return new QHorizontalPercentBarSeries;
    case kSideBySideBars:
        return new QHorizontalBarSeries;
    default:
        return new QHorizontalStackedBarSeries;
    }
}

void ChartPage::StyleBarSet(QBarSet& set, int colorIndex) const {
    const QColor color = ChartColor(colorIndex);
    const bool sideBySide = barStyleGroup_->checkedId() == kSideBySideBars;
    if (check3D_->isChecked()) {
        set.setBrush(ShadedBrush(color));
        // The 3D faces get a black outline, except side by side, where each bar keeps an outline
        // of its own colour.
        set.setPen(QPen(sideBySide ? color : QColor(Qt::black), 1));
    } else {
        set.setBrush(color);
        set.setPen(QPen(color, 1));
    }
}

void ChartPage::ConnectBarSet(QBarSet& set, std::size_t figure) {
    connect(&set, &QBarSet::clicked, this,
            [this, figure](int index) { BarClicked(figure, index); });
}

void ChartPage::ShowYearFigures(YearChartFigures figures) {
    QChart* chart = yearChart_->chart();
    BeginDrawing(*chart);
    for (QAbstractAxis* axis : chart->axes()) {
        // removeAxis hands ownership back to the caller, so each old axis is deleted here.
        chart->removeAxis(axis);
        delete axis;
    }
    // Kept in the member because BarClicked looks up a clicked set by its index.
    yearFigures_ = std::move(figures);
    chart->setTitle(QText(yearFigures_.title));
    QAbstractBarSeries* series = MakeBarSeries();
    const bool sideBySide = barStyleGroup_->checkedId() == kSideBySideBars;
    series->setBarWidth(sideBySide ? 0.98 : check3D_->isChecked() ? 0.80 : 0.84);
    QList<QBarSet*> sets;
    for (std::size_t i = 0; i < yearFigures_.series.size(); ++i) {
        const BarSeriesFigures& figure = yearFigures_.series[i];
        auto* set = new QBarSet(QText(figure.title), series);
        for (double value : figure.values)
            set->append(value);
        StyleBarSet(*set, figure.colorIndex);
        ConnectBarSet(*set, i);
        sets.append(set);
    }
    // Growing, the chart takes the series one by one; else all at once.
    const bool growing = animationCheck_->isChecked();
    // Unanimated, every set goes into the series before the chart takes it, so the bars appear at
    // once.
    if (!growing)
        series->append(sets);
    chart->addSeries(series);
    auto* months = new QBarCategoryAxis;
    for (int month : BarMonths(Book()->GetViewSettings().fiscalStartMonth))
        months->append(QString::number(month) + QText(u"月"));
    const auto [low, high] = AmountRange(yearFigures_, barStyleGroup_->checkedId());
    // No nice rounding on the percent axis, so it stays at 0 to 100.
    QCategoryAxis* amounts = AmountAxis(low, high, barStyleGroup_->checkedId() != kPercentBars);
    chart->addAxis(months, Qt::AlignLeft);
    chart->addAxis(amounts, Qt::AlignBottom);
    series->attachAxis(months);
    series->attachAxis(amounts);
    ApplyChartFonts();
    // Animated, the sets are added one per event-loop turn after the axes are attached, so each
    // grows in place.
    if (growing)
        Grow(sets, [series](QBarSet* set) { series->append(set); });
    if (EndStaleDrawing(*chart))
        return;
    // In the order of the sets, so each legend marker drills into the node of its own series.
    std::vector<std::int32_t> nodes;
    for (const BarSeriesFigures& figure : yearFigures_.series)
        nodes.push_back(figure.nodeId);
    EndDrawing(*chart, *series, std::move(nodes));
}

// ---------------------------------------------------------------- the pie

void ChartPage::StyleSlice(QPieSlice& slice, int colorIndex) const {
    const QColor color = ChartColor(colorIndex);
    slice.setBrush(check3D_->isChecked() ? ShadedBrush(color) : QBrush(color));
    slice.setPen(QPen(check3D_->isChecked() ? QColor(Qt::black) : color, 1));
}

void ChartPage::PlaceSliceLabels() {
    // Each call builds the labels again, so the old ones go first.
    qDeleteAll(sliceLabels_->childItems());
    QChart* chart = monthChart_->chart();
    const QRectF area = chart->plotArea();
    QPieSeries* pie = nullptr;
    for (QAbstractSeries* series : chart->series())
        pie = pie != nullptr ? pie : qobject_cast<QPieSeries*>(series);
    // No pie, no slices or no plot area: the holder stays empty.
    if (pie == nullptr || pie->slices().isEmpty() || area.isEmpty())
        return;
    // The legend's font, the display font a step smaller. Not the slices'
    // label font: the chart's theme may set that back to its own, the font
    // the program started in.
    const QFont font = SliceLabelFont();
    std::vector<PieLabelSlice> slices;
    QStringList texts;
    for (const QPieSlice* slice : pie->slices()) {
        // One line, as the legend names the slice.
        texts.append(QString(slice->label()).replace(u'\n', u' '));
        slices.push_back({slice->startAngle() + slice->angleSpan() / 2, slice->value(),
                          PieLabelSize(texts.back(), font)});
    }
    const PieLabelLayout layout = PlacePieLabels(slices, area);
    // The pie's size is a fraction of half the plot area's smaller side. A radius of 100 in a 400
    // × 300 area gives 100 / 150, about 0.67.
    pie->setPieSize(layout.radius / (std::min(area.width(), area.height()) / 2));
    for (std::size_t i = 0; i < layout.labels.size(); ++i)
        if (layout.labels[i].shown)
            new SliceLabelItem(texts[static_cast<qsizetype>(i)], font, layout.labels[i],
                               sliceLabels_);
}

void ChartPage::ShowMonthFigures(MonthChartFigures figures) {
    QChart* chart = monthChart_->chart();
    BeginDrawing(*chart);
    monthFigures_ = std::move(figures);
    chart->setTitle(QText(monthFigures_.title));
    auto* pie = Named(new QPieSeries, "Series1");
    pie->setPieStartAngle(kPieStartAngle);
    pie->setPieEndAngle(kPieStartAngle + 360);
    // A first size only; PlaceSliceLabels sets the size the labels leave room for.
    pie->setPieSize(0.75);
    double total = 0;
    for (const SliceFigures& figure : monthFigures_.slices)
        total += figure.value;
    QList<QPieSlice*> slices;
    QStringList legendTexts;
    for (std::size_t i = 0; i < monthFigures_.slices.size(); ++i) {
        const SliceFigures& figure = monthFigures_.slices[i];
        const std::u16string share = ShareText(figure.value, total);
        auto* slice = new QPieSlice(QText(figure.label + u"\n" + share), figure.value, pie);
        legendTexts.append(QText(figure.label + u" " + share));
        StyleSlice(*slice, figure.colorIndex);
        // The page sets the labels beside the pie itself (PlaceSliceLabels):
        // Qt would set them where narrow neighbours' labels meet.
        slice->setLabelVisible(false);
        slice->setLabelFont(SliceLabelFont());
        // i indexes monthFigures_.slices, which the member keeps past this call.
        connect(slice, &QPieSlice::clicked, this, [this, i] { SliceClicked(i); });
        slices.append(slice);
    }
    const bool growing = animationCheck_->isChecked();
    if (!growing)
        pie->append(slices);
    chart->addSeries(pie);
    if (growing)
        Grow(slices, [pie](QPieSlice* slice) { pie->append(slice); });
    if (EndStaleDrawing(*chart))
        return;
    // The legend names each slice with its share on one line, as its mark
    // reads on the chart.
    const QList<QLegendMarker*> markers = chart->legend()->markers(pie);
    std::vector<std::int32_t> nodes;
    for (std::size_t i = 0; i < monthFigures_.slices.size(); ++i) {
        nodes.push_back(monthFigures_.slices[i].nodeId);
        if (i < static_cast<std::size_t>(markers.size()))
            markers[static_cast<qsizetype>(i)]->setLabel(legendTexts[static_cast<qsizetype>(i)]);
    }
    // Placed once all slices are in, so the labels' angles cover the whole pie.
    PlaceSliceLabels();
    EndDrawing(*chart, *pie, std::move(nodes));
}

// ---------------------------------------------------------------- moving about

void ChartPage::DrillDown(std::int32_t nodeId) {
    if (Book() == nullptr || drawing_)
        return;
    ClearHint();
    // An item without sub-nodes, or the node's own entries: the same chart again.
    const TNode* node = Book()->ItemTree().FindById(nodeId);
    if (node != nullptr && node->HasChildren())
        chartNodeId_ = nodeId;
    // Drawn again even when the chart node stays the same.
    DrawCurrentChart();
}

void ChartPage::ChartSpBtnUpClick() {
    if (Book() == nullptr)
        return;
    const TNode* shown = Book()->ItemTree().FindById(shownNodeId_);
    // With no chart drawn, or at the chart type's top, there is nothing to climb to.
    if (shown == nullptr || shown == TopNode())
        return;
    // At a section depth the chart node stays as it is, and the same chart is drawn again.
    if (shown->depth > kTopDepth && shown->Parent() != nullptr)
        chartNodeId_ = shown->Parent()->id;
    DrawCurrentChart();
}

void ChartPage::ChartSpBtnTopClick() {
    const TNode* top = TopNode();
    chartNodeId_ = top != nullptr ? top->id : 0;
    DrawCurrentChart();
}

void ChartPage::RadioChartTypeClick() {
    // Income and expense have separate trees, so the other type starts at its own top.
    ChartSpBtnTopClick();
}

void ChartPage::UpdateLevelButtons(const TNode& node) {
    // Up climbs from this node, and BookChanged checks it before redrawing.
    shownNodeId_ = node.id;
    // At a section, or at the top of the chart type, there is nothing above.
    const bool canClimb = node.depth > kTopDepth && &node != TopNode();
    // Both the side panel pair and the pair on the chart follow the same rule.
    for (QToolButton* button : {upButton_, topButton_, chartUpButton_, chartTopButton_})
        button->setEnabled(canClimb);
}

void ChartPage::PlaceLevelButtonsSoon() {
    // Several layout signals in one turn lead to a single placement once the turn is over.
    if (placingSoon_)
        return;
    placingSoon_ = true;
    QTimer::singleShot(0, this, [this] {
        placingSoon_ = false;
        PlaceLevelButtons();
    });
}

void ChartPage::PlaceLevelButtons() {
    QChartView* view = YearSpan() ? yearChart_ : monthChart_;
    const QLegend* legend = view->chart()->legend();
    // The legend's scene box mapped to the view's pixels, where the buttons live.
    const QRect rect = view->mapFromScene(legend->sceneBoundingRect()).boundingRect();
    const int width = chartUpButton_->sizeHint().width();
    const int height = chartUpButton_->sizeHint().height();
    const int top = std::max(0, rect.top() - kLevelButtonGap - height);
    // The year chart right-aligns the pair to the legend: with its right edge at 600, a width of
    // 24 and a gap of 4, the buttons start at 548 and 576, ending at 600. The month chart aligns
    // them to its left edge.
    int left = YearSpan() ? rect.right() - 2 * width - kLevelButtonGap : rect.left();
    // An empty legend stands at the chart's edge: the pair stays in view.
    left = std::clamp(left, 0, std::max(0, view->width() - 2 * width - 2 * kLevelButtonGap));
    chartUpButton_->move(left, top);
    chartTopButton_->move(left + width + kLevelButtonGap, top);
    chartUpButton_->raise();
    // Raised above the view's viewport, their sibling, which would otherwise cover them.
    chartTopButton_->raise();
}

// ---------------------------------------------------------------- settings

void ChartPage::Check3DChartClick() {
    if (Book() != nullptr) {
        std::uint8_t& stored = Book()->GetViewSettings().chart3D;
        const std::uint8_t shown = check3D_->isChecked() ? 1 : 0;
        if (stored != shown) {
            stored = shown;
            MarkViewSettingsChanged();
        }
    }
    DrawCurrentChart();
}

void ChartPage::ChartBarStyleClick() {
    DrawCurrentChart();
}

void ChartPage::ChartAnimeCheckClick() {
    if (Book() == nullptr)
        return;
    Book()->GetViewSettings().chartAnimate = animationCheck_->isChecked() ? 1 : 0;
    MarkViewSettingsChanged();
    // Turning animation on draws again so the growth shows; turning it off leaves the chart as it
    // is.
    if (animationCheck_->isChecked())
        DrawCurrentChart();
}

// ---------------------------------------------------------------- hints

void ChartPage::ShowHint(QChartView* view, const std::u16string& hint) {
    // Set as the view's tooltip too, so it returns when the pointer rests there, shown at the
    // press point.
    view->setToolTip(QText(hint));
    QToolTip::showText(view->mapToGlobal(clickPoint_), QText(hint), view);
}

void ChartPage::ClearHint() {
    for (QChartView* view : {yearChart_, monthChart_})
        view->setToolTip(QString());
    QToolTip::hideText();
    // With nothing remembered, moves no longer test the distance, and a double-click drills
    // nowhere.
    clickRemembered_ = false;
    clickedNodeId_ = 0;
}

void ChartPage::BarClicked(std::size_t figure, int barIndex) {
    if (Book() == nullptr || figure >= yearFigures_.series.size() || barIndex < 0 || barIndex >= 12)
        return;
    TNode* node = Book()->ItemTree().FindById(yearFigures_.series[figure].nodeId);
    if (node == nullptr)
        return;
    clickedNodeId_ = node->id;
    // The bar index counts from the bottom in BarMonths order, so index 0 with a fiscal start of 4
    // is month 3.
    const int month =
        BarMonths(Book()->GetViewSettings().fiscalStartMonth)[static_cast<std::size_t>(barIndex)];
    // The amount is read again from the node's roll-up of the last pass, not from the charted
    // figure.
    ShowHint(yearChart_, BarHint(month, node->Text().Str(), NodeMonthAmount(*Book(), *node, month),
                                 node->HasChildren()));
}

void ChartPage::SliceClicked(std::size_t figure) {
    if (figure >= monthFigures_.slices.size())
        return;
    const SliceFigures& slice = monthFigures_.slices[figure];
    clickedNodeId_ = slice.nodeId;
    // The slice's own charted value, already cut to its integer part.
    ShowHint(monthChart_, SliceHint(slice.label, slice.value));
}

bool ChartPage::eventFilter(QObject* watched, QEvent* event) {
    const bool viewport = watched == yearChart_->viewport() || watched == monthChart_->viewport();
    if (viewport && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // A right press climbs a level and goes no further.
            ChartSpBtnUpClick();
            return true;
        }
        clickPoint_ = mouse->position().toPoint();
        clickRemembered_ = true;
        clickedNodeId_ = 0; // the bar or slice under the press sets it
    } else if (viewport && event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The bar or slice the first press of the double-click found.
        if (clickedNodeId_ != 0)
            DrillDown(clickedNodeId_);
        // Double-clicks are consumed, whether or not they drill down.
        return true;
    } else if (viewport && event->type() == QEvent::MouseMove && clickRemembered_) {
        const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - clickPoint_;
        // A move of 33 pixels or more on either axis from the press, such as 40 across, takes the
        // hint away.
        if (std::abs(moved.x()) >= kHintDistance || std::abs(moved.y()) >= kHintDistance)
            ClearHint();
    } else if (!viewport && event->type() == QEvent::Resize) {
        // Only the views themselves are filtered besides the viewports, so this is a view being
        // resized.
        PlaceLevelButtonsSoon();
    }
    return Page::eventFilter(watched, event);
}

// ---------------------------------------------------------------- appearance

void ChartPage::ApplyAppearance(const ColorScheme&, const QFont& f) {
    formFont_ = f;
    // The help text uses the size ChartHelpPointSize derives from the display font.
    explanation_->setFont(WithSize(f, ChartHelpPointSize(f.pointSize())));
    ApplyChartFonts();
}

QFont ChartPage::SliceLabelFont() const {
    // Shared by the pie's legend, its slices and the SliceLabelItems, so every label is measured
    // and painted alike.
    return WithSize(formFont_, BreakdownLegendPointSize(formFont_.pointSize()));
}

void ChartPage::ApplyChartFonts() {
    // The charts draw on a scene of their own: nothing of the widget tree's
    // font reaches their titles, legends and axes unless it is set here.
    QChart* year = yearChart_->chart();
    // The year title stands two points above the display font.
    year->setTitleFont(WithSize(formFont_, formFont_.pointSize() + 2));
    year->legend()->setFont(formFont_);
    for (QAbstractAxis* axis : year->axes())
        axis->setLabelsFont(formFont_);
    QChart* month = monthChart_->chart();
    month->setTitleFont(formFont_);
    month->legend()->setFont(SliceLabelFont());
    for (QAbstractSeries* series : month->series())
        if (auto* pie = qobject_cast<QPieSeries*>(series))
            for (QPieSlice* slice : pie->slices())
                slice->setLabelFont(SliceLabelFont());
    // The labels are measured again in the new font.
    PlaceSliceLabels();
}

} // namespace zl
