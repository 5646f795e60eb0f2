#pragma once

#include "lib/PackedDate.h"

#include <QWidget>

#include <functional>

class QCalendarWidget;
class QPushButton;

namespace zl {

class Grid;

// The pop-up date picker: a month grid, the month's calendar and a grid of
// nine years. Shown without waiting under the control that opened it; a
// confirmed date goes to the caller's callback, anything else closes it
// without a call. One picker serves the whole program.
class TMDateForm : public QWidget {
    Q_OBJECT
public:
    using DateChosen = std::function<void(PackedDate chosen)>;

    // The mode that opens the year grid at once and confirms a year's click.
    static constexpr int kYearMode = 12;
    static constexpr int kDefaultMode = 30;

    explicit TMDateForm(QWidget* parent = nullptr);

    // Places the picker under `control` (above it near the screen's
    // bottom), left-aligned with it when `immediate`, else centred; the
    // control's tag is the mode. With `immediate` a day's click confirms.
    void ShowDatePickerAt(QWidget* control, PackedDate date, bool immediate, DateChosen onChosen);

    PackedDate ChosenDate() const { return chosen_; }
    PackedDate DisplayedDate() const { return displayed_; }
    int Mode() const { return mode_; }

    void BtnSetClick();
    void BtnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Grid* monthGrid_ = nullptr;
    Grid* yearGrid_ = nullptr;
    QPushButton* lastYearButton_ = nullptr;
    QPushButton* nextYearButton_ = nullptr;
    QPushButton* selectYearButton_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QPushButton* setButton_ = nullptr;
    QPushButton* todayButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    void Refresh();
    void SetDisplayed(int year, int month, int day);
    void StepYears(int years);
    void ToggleYearGrid();
    void FillYearGrid();
    void YearChosen(int col, int row);
    void CalendarChanged();
    void SizeGrids();
    void MarkDays();

    PackedDate displayed_ = 0;
    PackedDate chosen_ = 0;
    int mode_ = kDefaultMode;
    bool immediate_ = false;
    bool syncing_ = false;
    DateChosen onChosen_;
};

// The one picker of the program, made on first use.
TMDateForm& MDateForm();

} // namespace zl
