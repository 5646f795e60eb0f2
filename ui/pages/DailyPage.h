#pragma once

#include "ui/widgets/ColorSchemes.h"

#include <QWidget>

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

class Grid;
class dzCARGO;

// The daily sub-page of the entry page: the categories with their month
// totals, the month's totals and the entries of the day.
class DailyPage : public QWidget {
    Q_OBJECT
public:
    explicit DailyPage(QWidget* parent = nullptr);

    void SetBook(dzCARGO* book) { book_ = book; }
    Grid* DayGrid() const { return dayGrid_; }
    // The page has been shown.
    void Enter();
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font);

private:
    dzCARGO* book_ = nullptr;
    Grid* categoryGrid_;
    Grid* categoryTotalsGrid_;
    Grid* accountGrid_;
    Grid* dayGrid_;
    Grid* totalsGrid_;
    QPushButton* sumButton_;
    QLabel* speedPanel_;
    QLineEdit* cellEditor_;
};

} // namespace zl
