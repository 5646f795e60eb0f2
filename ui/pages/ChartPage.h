#pragma once

#include "ui/pages/Page.h"

class QChartView;
class QLabel;
class QRadioButton;
class QToolButton;

namespace zl {

// The chart page: the yearly or monthly chart and its breakdown. Shown
// disabled until the charts are built.
class ChartPage : public Page {
    Q_OBJECT
public:
    explicit ChartPage(QWidget* parent = nullptr);

    int CaptionMode() const override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

private:
    QChartView* mainChart_;
    QChartView* breakdownChart_;
    QLabel* explanation_;
    QRadioButton* chartTypeRadio_;
    QToolButton* yearButton_;
    QToolButton* monthButton_;
};

} // namespace zl
