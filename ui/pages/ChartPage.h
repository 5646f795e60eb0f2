#pragma once

#include "store/records/BookChanges.h"
#include "ui/pages/ChartFigures.h"
#include "ui/pages/Page.h"

#include <QFont>
#include <QList>

#include <cstdint>
#include <vector>

class QAbstractBarSeries;
class QAbstractSeries;
class QBarSet;
class QButtonGroup;
class QChart;
class QChartView;
class QCheckBox;
class QGraphicsRectItem;
class QGroupBox;
class QLabel;
class QPieSlice;
class QRadioButton;
class QToolButton;

namespace zl {

class TNode;

// The chart page: where the money went, as a bar chart of the fiscal year
// month by month (one series per sub-node of the charted node) or a pie of
// one accounting month (one slice per sub-node), for the expense section or
// the income. A legend click or a double-click on a bar or slice drills down
// into that sub-node; the right button and the level buttons climb back.
// The figures come from the book's monthly pass (its month sums), run again
// for every drawing.
class ChartPage : public Page, public BookListener {
    Q_OBJECT
public:
    explicit ChartPage(QWidget* parent = nullptr);
    ~ChartPage() override;

    void SetBook(dzCARGO* book) override;
    int CaptionMode() const override;
    void Enter() override;
    void CurrentDateChanged() override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

    void BookChanged(const BookChange& change) override;
    void BookGone() override;

    // The month chart's date mode: the accounting month, a month a step.
    static constexpr int kMonthCaptionMode = -1;

signals:
    // The span changed while shown: the window shows the date in this mode.
    void dateCaptionRequested(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum BarStyle { kPercentBars = 0, kStackedBars = 1, kSideBySideBars = 2 };

    void BuildSidePanel();
    void BuildCharts();
    QChartView* MakeChartView(const char* name);

    // RefreshChartPage: the controls from the view settings, then the chart.
    void RefreshChartPage();
    // ToolBarGClick: the span's chart shown and drawn.
    void ToolBarGClick();
    void BtnChYearClick();
    // The current chart drawn again from a fresh pass.
    void DrawCurrentChart();
    void DrawMonthlyChart();
    void DrawBreakdownChart();
    void RunMonthlyPass();

    void ShowYearFigures(YearChartFigures figures);
    void ShowMonthFigures(MonthChartFigures figures);
    QAbstractBarSeries* MakeBarSeries() const;
    void StyleBarSet(QBarSet& set, int colorIndex) const;
    void StyleSlice(QPieSlice& slice, int colorIndex) const;
    // The pie sized and its slices' labels set beside it (PlacePieLabels):
    // each whole in the plot area and touching no other and not the pie;
    // those with no room are read in the legend.
    void PlaceSliceLabels();
    void ConnectBarSet(QBarSet& set, std::size_t figure);
    // Lets the chart grow series by series while the animation is on.
    void PumpWhileAnimating();
    void BeginDrawing(QChart& chart);
    // Hands the items to the chart one by one, pumping after each, until
    // the drawing goes stale.
    template <class Item, class Append> void Grow(const QList<Item*>& items, Append append);
    // After a drawing that pumped events: true (and the chart emptied) when
    // the book went or changed meanwhile.
    bool EndStaleDrawing(QChart& chart);
    // The legend entries, in the order of `entryNodes`, drill into those nodes.
    void EndDrawing(QChart& chart, QAbstractSeries& series, std::vector<std::int32_t> entryNodes);

    // The node the chart shows: the one asked for, else the one shown last,
    // else the top of the chart type.
    TNode* ChartNode();
    TNode* TopNode() const;
    bool IncomeChart() const;
    bool YearSpan() const;
    void DrillDown(std::int32_t nodeId);
    void ChartSpBtnUpClick();
    void ChartSpBtnTopClick();
    void RadioChartTypeClick();
    void Check3DChartClick();
    void ChartBarStyleClick();
    void ChartAnimeCheckClick();
    void UpdateLevelButtons(const TNode& node);
    void PlaceLevelButtons();
    // PlaceLevelButtons once the events of a resize or a new layout are done.
    void PlaceLevelButtonsSoon();
    void ShowHint(QChartView* view, const std::u16string& hint);
    void ClearHint();
    void BarClicked(std::size_t figure, int barIndex);
    void SliceClicked(std::size_t figure);
    void MarkViewSettingsChanged();
    // The titles, legends, axis labels and slice labels in the form's font.
    void ApplyChartFonts();
    QFont SliceLabelFont() const;

    QChartView* yearChart_;
    QChartView* monthChart_;
    QLabel* explanation_;
    QGroupBox* barStyleBox_;
    QButtonGroup* barStyleGroup_;
    QCheckBox* check3D_;
    QCheckBox* animationCheck_;
    QGroupBox* chartTypeBox_;
    QRadioButton* expenseRadio_;
    QRadioButton* incomeRadio_;
    QToolButton* yearButton_;
    QToolButton* monthButton_;
    QToolButton* upButton_;
    QToolButton* topButton_;
    QToolButton* chartUpButton_;
    QToolButton* chartTopButton_;

    // The slices' labels, over the pie.
    QGraphicsRectItem* sliceLabels_;

    QFont formFont_;
    YearChartFigures yearFigures_;
    MonthChartFigures monthFigures_;
    std::int32_t chartNodeId_ = 0;
    std::int32_t lastYearNodeId_ = 0;
    std::int32_t lastMonthNodeId_ = 0;
    std::int32_t shownNodeId_ = 0;
    bool drawing_ = false;
    bool placingSoon_ = false;
    // Set while a drawing pumps events and the book went away or changed.
    bool drawingStale_ = false;
    QPoint clickPoint_;
    bool clickRemembered_ = false;
    // The node of the bar or slice the last press found; 0 for none.
    std::int32_t clickedNodeId_ = 0;
};

} // namespace zl
