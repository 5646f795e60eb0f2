#pragma once

#include "lib/PackedDate.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QTableView;

namespace zl {

class dzCARGO;
struct M_TAG;

// The plans marked for counting down, at most ten, with the days left or
// passed. A passed plan comes ticked: closing clears the count-down of every
// ticked plan.
class CountdownModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 10;
    static constexpr int kTickColumn = 0;

    struct Row {
        M_TAG* record = nullptr;
        std::int64_t days = 0; // until the plan's date; negative when passed
        bool ticked = false;
        QString date;
        QString subject;
        QString text;
    };

    CountdownModel(dzCARGO& book, QObject* parent = nullptr);

    const std::vector<Row>& Rows() const { return rows_; }
    bool AnyTicked() const;
    void Toggle(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> rows_;
};

// "カウントダウンToday".
class TShowEventForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowEventForm(dzCARGO& book, QWidget* parent = nullptr);

    const CountdownModel& Model() const { return model_; }

private:
    void GridMouseDown(const QModelIndex& index);
    void GridDblClick(const QModelIndex& index);
    void SpeedButton1Click();
    void ShowTickNote();

    dzCARGO& book_;
    CountdownModel model_;
    QTableView* grid_; // Grid
    QLabel* note_;     // Label1
};

} // namespace zl
