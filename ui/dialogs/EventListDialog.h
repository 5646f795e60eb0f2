#pragma once

#include "lib/PackedDate.h"
#include "ui/dialogs/EventListModel.h"

#include <QDialog>

class QLabel;
class QTableView;
class QToolButton;

namespace zl {

class dzCARGO;

// "予定・行事一覧": a month's or a year's plans and personal holidays, every
// anniversary and observance, or a month's or a year's diaries; opens the
// plan, event and diary dialogs on a row.
class TEventListForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNewestYear = 4000;

    explicit TEventListForm(dzCARGO& book, QWidget* parent = nullptr);

    const EventListModel& Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QToolButton* ListButton(const char* name, std::u16string_view text, EventListModel::List list);
    QToolButton* ToolButton(const char* name, std::u16string_view text);
    void SelectEventBtnClick(EventListModel::List list);
    void ShowMonth(int step);
    void ShowThisYear();
    void StepYear(int step);
    void Refill();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BtnRemoveClick();
    void GridClick();
    void GridMouseDown(const QModelIndex& index);
    void FitColumns();
    // The period word of the labels: "予定" or "日記".
    std::u16string PeriodNoun() const;
    int CurrentRow() const;

    dzCARGO& book_;
    EventListModel model_;
    PackedDate shownDate_;
    int shownMonth_;

    QTableView* grid_;    // Grid
    QLabel* termLabel_;   // TermLabel
    QToolButton* remove_; // BtnRemove
};

} // namespace zl
