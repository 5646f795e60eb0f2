/*
 * Implements the program's pop-up date picker: a year bar, a six-by-two month grid, and a calendar
 * page that shares its place with a three-by-three year grid. displayed_ is the date being browsed
 * and chosen_ the confirmed one. Every change goes through Refresh(), which pushes displayed_ into
 * all the widgets with syncing_ set so that their change signals don't feed back.
 * ShowDatePickerAt() stores the callback, mode and position before show(), and showEvent() resets
 * displayed_ to chosen_. BtnSetClick() confirms and calls the callback once, while cancel, Escape
 * or any other close drops the callback in closeEvent().
 */
#include "ui/dialogs/DatePicker.h"

#include "lib/DateText.h"
#include "store/book/CalendarLayout.h"
#include "store/book/dzCargo.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Styling.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace zl {
namespace {
constexpr int kYearsShown = 9;
constexpr int kYearsStep = 6;
// Pixels kept free above the bottom of the screen's available area before the picker is moved
// above its control.
constexpr int kBottomMargin = 32;
constexpr int kYearCellInset = 10;

// Builds the QString from the string's own length rather than from a terminator.
QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Keeps the day inside the month: 31 February 2023 becomes the 28th, and 29 February stepped by
// one year lands on the 28th.
PackedDate ClampedDate(int year, int month, int day) {
    return PackDate(year, month, std::min(day, DaysInMonth(year, month)));
}

// Picker cells: the selected one in the highlight colours, the others plain.
void PaintPickerCell(const Grid& grid, QPainter& painter, const GridCell& cell, int inset) {
    const QPalette palette = grid.palette();
    painter.setBrush(cell.selected ? palette.color(QPalette::Highlight)
                                   : palette.color(QPalette::Base));
    painter.setPen(cell.selected ? palette.color(QPalette::HighlightedText)
                                 : palette.color(QPalette::Text));
    painter.fillRect(cell.rect, painter.brush());
    // With no inset the text is one line, centred both ways. With an inset, as in the year grid,
    // it is centred across within a rect shrunk top and bottom by the inset, which leaves room for
    // two lines.
    DrawFittedText(painter, cell.text.toStdU16String(), cell.rect.adjusted(0, inset, 0, -inset),
                   kDtCenter | (inset ? 0 : (kDtVCenter | kDtSingleLine)),
                   kFitToWidth | kKeepBackground);
}

Grid* MakePickerGrid(QWidget* parent, int cols, int rows, int inset) {
    auto* grid = new Grid(parent);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->setShowGrid(true);
    // Without scroll bars the viewport is the whole area that SizeGrids() divides among the cells.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each grid paints its cells through this hook with the inset it was built with.
    grid->SetDrawCellHook([grid, inset](QPainter& p, const GridCell& cell) {
        PaintPickerCell(*grid, p, cell, inset);
    });
    return grid;
}
} // namespace

TMDateForm::TMDateForm(QWidget* parent) : QWidget(parent, Qt::Popup) {
    setObjectName(QStringLiteral("TMDateForm"));
    lastYearButton_ = new QPushButton(QStringLiteral("<"), this);
    lastYearButton_->setObjectName(QStringLiteral("BtnLastYear"));
    nextYearButton_ = new QPushButton(QStringLiteral(">"), this);
    nextYearButton_->setObjectName(QStringLiteral("BtnNextYear"));
    selectYearButton_ = new QPushButton(this);
    selectYearButton_->setObjectName(QStringLiteral("BtnSelectYear"));
    monthGrid_ = MakePickerGrid(this, 6, 2, 0);
    monthGrid_->setObjectName(QStringLiteral("MonthGrid"));
    // Months fill two rows of six: month m+1 sits at column m%6, row m/6, so September is column
    // 2, row 1.
    for (int m = 0; m < 12; ++m)
        monthGrid_->SetText(m % 6, m / 6, QStringLiteral("%1月").arg(m + 1));
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("CCalendar"));
    calendar_->setNavigationBarVisible(false);
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    yearGrid_ = MakePickerGrid(this, 3, 3, kYearCellInset);
    yearGrid_->setObjectName(QStringLiteral("YearGrid"));
    yearGrid_->setToolTip(QStringLiteral("[↑][↓]キーで前後の年代を表示します。"));
    yearGrid_->hide();
    setButton_ = new QPushButton(QStringLiteral("OK"), this);
    setButton_->setObjectName(QStringLiteral("BtnSet"));
    todayButton_ = new QPushButton(QStringLiteral("今日へ"), this);
    todayButton_->setObjectName(QStringLiteral("BtnToday"));
    cancelButton_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancelButton_->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* b : {lastYearButton_, nextYearButton_, selectYearButton_, setButton_,
                           todayButton_, cancelButton_})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(lastYearButton_);
    top->addWidget(selectYearButton_, 1);
    top->addWidget(nextYearButton_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(todayButton_);
    bottom->addStretch(1);
    bottom->addWidget(setButton_);
    bottom->addWidget(cancelButton_);
    auto* body = new QGridLayout;
    body->addWidget(calendar_, 0, 0);
    // The calendar and the year grid share one cell of the layout; ToggleYearGrid() keeps only one
    // of them visible.
    body->addWidget(yearGrid_, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(monthGrid_);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    monthGrid_->setFixedHeight(2 * 26 + 2);

    // The arrow buttons step one year on the calendar page and kYearsStep years while the year
    // grid shows.
    connect(lastYearButton_, &QPushButton::clicked, this,
            [this] { StepYears(yearGrid_->isVisible() ? -kYearsStep : -1); });
    connect(nextYearButton_, &QPushButton::clicked, this,
            [this] { StepYears(yearGrid_->isVisible() ? kYearsStep : 1); });
    connect(selectYearButton_, &QPushButton::clicked, this, &TMDateForm::ToggleYearGrid);
    connect(setButton_, &QPushButton::clicked, this, &TMDateForm::BtnSetClick);
    connect(cancelButton_, &QPushButton::clicked, this, &TMDateForm::BtnCancelClick);
    connect(todayButton_, &QPushButton::clicked, this, [this] {
        const PackedDate today = GetNow(false);
        SetDisplayed(DateYear(today), DateMonth(today), DateDay(today));
    });
    // A cell's column and row give the month as row*6+col+1, and the day is clamped to the new
    // month. Changes that Refresh() makes itself are ignored through syncing_.
    connect(monthGrid_, &Grid::currentCellChanged, this, [this](int col, int row) {
        if (!syncing_ && col >= 0 && row >= 0)
            SetDisplayed(DateYear(displayed_), row * 6 + col + 1, DateDay(displayed_));
    });
    connect(monthGrid_, &Grid::cellDoubleClicked, this, [this] { BtnSetClick(); });
    connect(calendar_, &QCalendarWidget::selectionChanged, this, &TMDateForm::CalendarChanged);
    // Activating a day, by double-click or Enter, confirms like OK.
    connect(calendar_, &QCalendarWidget::activated, this, [this] { BtnSetClick(); });
    connect(yearGrid_, &Grid::cellClicked, this, &TMDateForm::YearChosen);
    // The year grid's keys are filtered for paging and Enter; see eventFilter().
    yearGrid_->installEventFilter(this);
    // The cells follow the grids' final size, which the layout gives them
    // only after the picker is shown.
    monthGrid_->viewport()->installEventFilter(this);
    yearGrid_->viewport()->installEventFilter(this);
}

void TMDateForm::ShowDatePickerAt(QWidget* control, PackedDate date, bool immediate,
                                  DateChosen onChosen) {
    chosen_ = displayed_ = date;
    // A control with no tag, or no control at all, gets the default mode.
    mode_ = control && TagOf(control) != 0 ? TagOf(control) : kDefaultMode;
    immediate_ = immediate;
    onChosen_ = std::move(onChosen);
    // The size is settled first, so the width and height used for placing are the final ones.
    adjustSize();
    if (control != nullptr) {
        const QPoint below = control->mapToGlobal(QPoint(0, control->height()));
        // Centring adds half the size difference: a 100-pixel control under a 300-pixel picker
        // puts the picker 100 pixels left of the control.
        int x = immediate ? below.x() : below.x() + (control->width() - width()) / 2;
        int y = below.y();
        if (const QScreen* screen = control->screen()) {
            // When the picker would reach the last kBottomMargin pixels of the screen's available
            // area, it goes above the control, with its bottom at the control's top.
            if (y + height() > screen->availableGeometry().bottom() - kBottomMargin)
                y = control->mapToGlobal(QPoint(0, 0)).y() - height();
        }
        move(x, y);
    }
    // show() returns at once; the result arrives later through the callback.
    show();
}

void TMDateForm::showEvent(QShowEvent* event) {
    // Fonts are set on every show: the picker's is capped at the small form size, and the year and
    // today buttons get fixed point sizes.
    setFont(AtMostPoints(font(), kSmallFormPoints));
    QFont yearFont = selectYearButton_->font();
    yearFont.setPointSize(11);
    selectYearButton_->setFont(yearFont);
    QFont todayFont = todayButton_->font();
    todayFont.setPointSize(9);
    todayButton_->setFont(todayFont);
    // Each showing starts from the last confirmed date, on the calendar page, whatever was browsed
    // before.
    displayed_ = chosen_;
    yearGrid_->hide();
    QWidget::showEvent(event);
    // Cells are sized after the base show, once the viewports have their laid-out size.
    SizeGrids();
    Refresh();
    // In year mode the year grid opens at once; otherwise keyboard focus goes to the calendar.
    if (mode_ == kYearMode)
        ToggleYearGrid();
    else
        calendar_->setFocus();
}

// Columns and rows fill the grid; the last take the remainder.
void TMDateForm::SizeGrids() {
    for (Grid* grid : {monthGrid_, yearGrid_}) {
        const QSize area = grid->viewport()->size();
        // Each cell gets the floor share and the last one takes the rest: a 301-pixel viewport in
        // six columns gives five columns of 50 and a last of 51.
        const int w = area.width() / grid->ColCount();
        const int h = area.height() / grid->RowCount();
        for (int c = 0; c < grid->ColCount(); ++c)
            grid->SetColWidth(c, c + 1 < grid->ColCount() ? w : area.width() - w * c);
        for (int r = 0; r < grid->RowCount(); ++r)
            grid->SetRowHeight(r, r + 1 < grid->RowCount() ? h : area.height() - h * r);
    }
}

void TMDateForm::SetDisplayed(int year, int month, int day) {
    displayed_ = ClampedDate(year, month, day);
    Refresh();
}

void TMDateForm::Refresh() {
    syncing_ = true;
    // The year button shows the year and its era year together.
    selectYearButton_->setText(Q(FormatDate(displayed_, u"YL") + FormatEraYear(displayed_, 2)));
    const int month = DateMonth(displayed_);
    // SetCurrentCell takes the column first while the model index takes the row first: March is
    // column 2, row 0, and index (0, 2).
    monthGrid_->SetCurrentCell((month - 1) % 6, (month - 1) / 6);
    monthGrid_->selectionModel()->select(
        monthGrid_->Model().index((month - 1) / 6, (month - 1) % 6),
        QItemSelectionModel::ClearAndSelect);
    // The year grid is refilled only while it shows; ToggleYearGrid() fills it when it opens.
    if (yearGrid_->isVisible())
        FillYearGrid();
    const QDate date(DateYear(displayed_), month, DateDay(displayed_));
    calendar_->setCurrentPage(date.year(), date.month());
    calendar_->setSelectedDate(date);
    MarkDays();
    // The today button is disabled while the displayed day already is today.
    todayButton_->setEnabled(DateKey(displayed_) != DateKey(GetNow(false)));
    syncing_ = false;
}

// The week starts and the days read as on the calendar page: the book's
// first weekday, and each day of the shown weeks in its day type's text
// colour, a holiday's name as its hint.
void TMDateForm::MarkDays() {
    // A null date clears every earlier day format, so colours from the previous page don't linger.
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());
    dzCARGO* book = CurrentBook();
    // Without a current book the week starts on Sunday and the days stay plain.
    if (book == nullptr) {
        calendar_->setFirstDayOfWeek(Qt::Sunday);
        return;
    }
    const int weekStart = WeekStartSetting(book->GetViewSettings()); // 0 Monday .. 6 Sunday
    // Qt numbers Monday 1 to Sunday 7, one more than the setting.
    calendar_->setFirstDayOfWeek(static_cast<Qt::DayOfWeek>(weekStart + 1));
    const BookSettings& settings = book->GetBookSettings();
    const QDate first(calendar_->yearShown(), calendar_->monthShown(), 1);
    // Days to step back from the 1st to the page's first column. A month starting on Wednesday (3)
    // with weeks from Sunday (6) gives (3-1-6+7)%7 = 3, back to the Sunday before.
    const int back = (first.dayOfWeek() - 1 - weekStart + 7) % 7;
    // Six weeks of seven days cover every cell the page can show, days of the neighbouring months
    // included.
    constexpr int kDaysShown = 42;
    for (QDate day = first.addDays(-back); day < first.addDays(kDaysShown - back);
         day = day.addDays(1)) {
        const DayInfo info =
            book->Calendar().DayInfoOf(PackDate(day.year(), day.month(), day.day()));
        QTextCharFormat format;
        format.setForeground(DayTypeText(settings, info.weekdayOrHoliday));
        const std::u16string holidays = HolidayNamesText(info);
        if (!holidays.empty())
            format.setToolTip(Q(holidays));
        calendar_->setDateTextFormat(day, format);
    }
    // Weekday headers are coloured by index, from 0 for Monday to 6 for Sunday, in the same order
    // as the setting.
    for (int weekday = 0; weekday < 7; ++weekday) {
        QTextCharFormat format =
            calendar_->weekdayTextFormat(static_cast<Qt::DayOfWeek>(weekday + 1));
        format.setForeground(DayTypeText(settings, weekday));
        calendar_->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(weekday + 1), format);
    }
}

void TMDateForm::CalendarChanged() {
    // Changes made by Refresh() are skipped. A user's pick updates displayed_ and, with
    // immediate_, confirms at once.
    if (syncing_)
        return;
    const QDate date = calendar_->selectedDate();
    displayed_ = PackDate(date.year(), date.month(), date.day());
    Refresh();
    if (immediate_)
        BtnSetClick();
}

void TMDateForm::StepYears(int years) {
    SetDisplayed(DateYear(displayed_) + years, DateMonth(displayed_), DateDay(displayed_));
}

void TMDateForm::ToggleYearGrid() {
    yearGrid_->setVisible(!yearGrid_->isVisible());
    // The calendar takes the opposite visibility, so exactly one of the two shows.
    calendar_->setVisible(!yearGrid_->isVisible());
    if (yearGrid_->isVisible()) {
        // Sizing and filling happen on opening, since Refresh() skips the year grid while it is
        // hidden.
        SizeGrids();
        FillYearGrid();
        yearGrid_->setFocus();
    }
}

void TMDateForm::FillYearGrid() {
    // Nine years are centred on the displayed one: for 2024, first is 2020 and the cells run from
    // 2020 to 2028, three per row, with 2024 in the middle cell (1, 1).
    const int first = DateYear(displayed_) - kYearsShown / 2;
    for (int i = 0; i < kYearsShown; ++i) {
        const PackedDate year = ClampedDate(first + i, DateMonth(displayed_), DateDay(displayed_));
        yearGrid_->SetText(i % 3, i / 3,
                           Q(FormatDate(year, u"YL") + u"\n" + FormatEraYear(year, 0)));
        // Each cell keeps its full clamped date as the cell object, which YearChosen() reads back.
        yearGrid_->SetObject(i % 3, i / 3, year);
    }
    yearGrid_->SetCurrentCell(1, 1);
    yearGrid_->selectionModel()->select(yearGrid_->Model().index(1, 1),
                                        QItemSelectionModel::ClearAndSelect);
}

void TMDateForm::YearChosen(int col, int row) {
    const auto year = static_cast<PackedDate>(yearGrid_->Object(col, row));
    // A zero object is ignored.
    if (year == 0)
        return;
    displayed_ = year;
    // In year mode a year's click confirms at once; otherwise the picker returns to the calendar
    // on the chosen year.
    if (mode_ == kYearMode) {
        BtnSetClick();
        return;
    }
    yearGrid_->hide();
    calendar_->show();
    Refresh();
}

bool TMDateForm::eventFilter(QObject* watched, QEvent* event) {
    // A resize of either viewport re-splits the cells so that they keep filling the grid.
    if (event->type() == QEvent::Resize &&
        (watched == monthGrid_->viewport() || watched == yearGrid_->viewport()))
        SizeGrids();
    if (watched == yearGrid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = yearGrid_->Row();
        // Up on the top row, or Down on the bottom row, pages the years by kYearsStep and consumes
        // the key. Refilling puts the current cell back in the middle.
        if ((key == Qt::Key_Up && row == 0) || (key == Qt::Key_Down && row == 2)) {
            StepYears(key == Qt::Key_Up ? -kYearsStep : kYearsStep);
            return true;
        }
        // Enter chooses the current cell, as a click would.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            YearChosen(yearGrid_->Col(), row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMDateForm::keyPressEvent(QKeyEvent* event) {
    // Escape cancels, so no callback runs.
    if (event->key() == Qt::Key_Escape) {
        BtnCancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMDateForm::BtnSetClick() {
    chosen_ = displayed_;
    yearGrid_->hide();
    calendar_->show();
    // The callback is copied before close() because closeEvent() clears onChosen_. It then runs
    // after the picker has closed, with the confirmed date.
    DateChosen callback = onChosen_;
    close();
    if (callback)
        callback(chosen_);
}

void TMDateForm::BtnCancelClick() {
    yearGrid_->hide();
    calendar_->show();
    close();
}

void TMDateForm::closeEvent(QCloseEvent* event) {
    // Every close, confirmed or not, drops the callback and immediate_, so the next showing must
    // set them again through ShowDatePickerAt().
    onChosen_ = nullptr;
    immediate_ = false;
    QWidget::closeEvent(event);
}

TMDateForm& MDateForm() {
    // Made on first use without a parent and kept for the rest of the program; every caller shares
    // its state.
    static TMDateForm* picker = new TMDateForm;
    return *picker;
}

} // namespace zl
