#pragma once

#include "lib/PackedDate.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QPushButton;

namespace zl {

class TextBox;
class dzCARGO;
struct M_TAG;

// "日記・メモの編集": one day's diary text and weather (an event of kind 22).
// A weather alone makes a diary; an emptied text removes it.
class TDiaryForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStoredUnits = 1024;

    explicit TDiaryForm(dzCARGO& book, QWidget* parent = nullptr);

    // Shows the day and loads its diary: `diary`, or the day's own when null.
    void SetDay(PackedDate day, M_TAG* diary);
    M_TAG* Record() const { return diary_; }
    PackedDate Day() const { return day_; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadDay(PackedDate day, M_TAG* diary);
    // Stores the text and weather of the shown day; false, told, when the
    // book has no room for the text (nothing of it is stored).
    bool StoreDiary();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void RestoreCountHint();
    void BtnDateClick();
    void DayPicked(PackedDate picked);
    bool Modified() const;

    dzCARGO& book_;
    M_TAG* diary_ = nullptr;
    PackedDate day_;
    std::uint32_t weather_ = 0;

    QPushButton* dateButton_;  // BtnDate
    QComboBox* weatherBox_;    // ComboWeather
    TextBox* text_;            // Diary
    QPushButton* ok_;          // Button1
    QPushButton* remove_;      // Button2
    QPushButton* countButton_; // Button3
};

} // namespace zl
