#include "ui/pages/ChartPage.h"

#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/Styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>

namespace zl {

ChartPage::ChartPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetChart"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    yearButton_ = MakeSpeedButton(this, "BtnChYear", u"年");
    monthButton_ = MakeSpeedButton(this, "BtnChMonth", u"月");
    chartTypeRadio_ = Named(new QRadioButton(QText(u"支出"), this), "RadioChartType");
    chartTypeRadio_->setEnabled(false);
    explanation_ = Named(new QLabel(this), "LblChExplain");
    explanation_->setText(
        QText(u"※操作説明\n　[凡例をクリック]\n・内訳グラフを表示します。\n　[グラフをクリック]"
              u"\n・金額を表示します。\n　[グラフをダブルクリック]\n・内訳グラフを表示します。"));
    left->addWidget(yearButton_);
    left->addWidget(monthButton_);
    left->addWidget(chartTypeRadio_);
    left->addWidget(explanation_);
    left->addStretch();
    row->addLayout(left);
    mainChart_ = Named(new QChartView(this), "Chart1");
    breakdownChart_ = Named(new QChartView(this), "Chart2");
    row->addWidget(mainChart_, 3);
    row->addWidget(breakdownChart_, 2);
}

int ChartPage::CaptionMode() const {
    return kDateModeYear;
}

void ChartPage::ApplyAppearance(const ColorScheme&, const QFont& f) {
    if (QChart* chart = mainChart_->chart()) {
        chart->setTitleFont(WithSize(f, f.pointSize() + 2));
        QFont legend = chart->legend()->font();
        legend.setFamily(f.family());
        chart->legend()->setFont(legend);
    }
    if (QChart* chart = breakdownChart_->chart()) {
        chart->setTitleFont(f);
        QFont legend = chart->legend()->font();
        legend.setFamily(f.family());
        legend.setPointSize(BreakdownLegendPointSize(f.pointSize()));
        chart->legend()->setFont(legend);
    }
}

} // namespace zl
