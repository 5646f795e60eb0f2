/*
 * Shows one of three lists from the book, plans, events or diaries, in a table backed by
 * EventListModel, and opens the matching plan, event or diary dialog to create or edit a row. The
 * period shown is held in shownDate_ and shownMonth_, where 0 means the whole year. The month and
 * year buttons set that period, write the heading and call Refill, which asks the model for the
 * same list again. Each model reset re-fits the columns and re-checks the remove button, and
 * resizes of the viewport also re-fit the columns.
 */
#include "ui/dialogs/EventListDialog.h"

#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/DiaryDialog.h"
#include "ui/dialogs/EventRuleDialog.h"
#include "ui/dialogs/PlanDialog.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Styling.h"
#include "ui/widgets/TableView.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>

namespace zl {

// Starts on today's month with the plan list; BuildControls must run first because
// SelectEventBtnClick writes to termLabel_ and grid_.
TEventListForm::TEventListForm(dzCARGO& book, QWidget* parent)
    : QDialog(parent), book_(book), model_(book), shownDate_(Today()),
      shownMonth_(DateMonth(Today())) {
    setObjectName(QStringLiteral("TEventListForm"));
    setWindowTitle(QText(u"予定・行事一覧"));
    BuildControls();
    SelectEventBtnClick(EventListModel::kPlans);
}

QToolButton* TEventListForm::ToolButton(const char* name, std::u16string_view text) {
    auto* button = Named(new QToolButton(this), name);
    button->setText(QText(text));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QToolButton* TEventListForm::ListButton(const char* name, std::u16string_view text,
                                        EventListModel::List list) {
    QToolButton* button = ToolButton(name, text);
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, this, [this, list] { SelectEventBtnClick(list); });
    return button;
}

void TEventListForm::BuildControls() {
    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* lists = new QButtonGroup(this);
    for (QToolButton* button :
         {ListButton("PlanListBtn", u"予定・休日", EventListModel::kPlans),
          ListButton("EventListBtn", u"行事・記念日", EventListModel::kEvents),
          ListButton("SpBtnNote", u"日記・メモ", EventListModel::kDiaries)}) {
        lists->addButton(button);
        bar->addWidget(button);
    }
    // The plan button is checked to match the list the constructor shows.
    lists->buttons().front()->setChecked(true);
    bar->addSpacing(12);
    QToolButton* create = ToolButton("SpeedButton1", u"新規");
    QToolButton* edit = ToolButton("SpeedButton2", u"編集");
    remove_ = ToolButton("BtnRemove", u"削除");
    for (QToolButton* button : {create, edit, remove_})
        bar->addWidget(button);
    bar->addSpacing(12);
    struct Step {
        const char* name;
        std::u16string_view text;
        std::function<void()> run;
    };
    // The month buttons always count from today, while the year buttons count from the year now
    // shown.
    const Step steps[] = {
        {"SBtnLMonth", u"先月", [this] { ShowMonth(-1); }},
        {"SpBtnCMonth", u"今月", [this] { ShowMonth(0); }},
        {"SpBtnNMonth", u"来月", [this] { ShowMonth(1); }},
        {"BtnLYear", u"前年", [this] { StepYear(-1); }},
        {"BtnCYear", u"今年", [this] { ShowThisYear(); }},
        {"BtnNYear", u"翌年", [this] { StepYear(1); }},
    };
    for (const Step& step : steps) {
        QToolButton* button = ToolButton(step.name, step.text);
        connect(button, &QToolButton::clicked, this, step.run);
        bar->addWidget(button);
    }
    bar->addStretch();
    QToolButton* close = ToolButton("SpBtnClose", u"閉じる");
    bar->addWidget(close);
    column->addLayout(bar);

    termLabel_ = Named(new QLabel(this), "TermLabel");
    QFont bold = termLabel_->font();
    bold.setBold(true);
    termLabel_->setFont(bold);
    column->addWidget(termLabel_);

    grid_ = Named(new TableView(this), "Grid");
    grid_->setModel(&model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    QPalette colours = grid_->palette();
    const ColorScheme& scheme = CurrentColorScheme();
    colours.setColor(QPalette::Highlight, ColorFromTColor(scheme[kSchemeSelectedBack]));
    colours.setColor(QPalette::HighlightedText, ColorFromTColor(scheme[kSchemeSelectedText]));
    grid_->setPalette(colours);
    column->addWidget(grid_, 1);
    // Resize events of the viewport reach eventFilter, which re-fits the columns.
    grid_->viewport()->installEventFilter(this);
    SizeWindowToContent(this, QSize(760, 420));

    connect(create, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(edit, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(remove_, &QToolButton::clicked, this, [this] { BtnRemoveClick(); });
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    connect(grid_, &QTableView::doubleClicked, this, [this] { SpeedButton2Click(); });
    connect(grid_, &QTableView::pressed, this,
            [this](const QModelIndex& index) { GridMouseDown(index); });
    // Moving the current row, by keyboard or by mouse, re-checks the remove button.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { GridClick(); });
    // Every Show call resets the model, so the columns and the remove button follow each change of
    // list or period.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        FitColumns();
        GridClick();
    });
}

// The heading's noun: diary on the diary list, plan on both others.
std::u16string TEventListForm::PeriodNoun() const {
    return model_.ShownList() == EventListModel::kDiaries ? u"日記" : u"予定";
}

void TEventListForm::SelectEventBtnClick(EventListModel::List list) {
    // The event list has no period, so its heading is fixed. For the other lists Show must come
    // first, because ShowMonth reads ShownList both for its early return and for the heading noun.
    if (list == EventListModel::kEvents) {
        termLabel_->setText(QText(u"行事・記念日"));
        model_.Show(list, shownDate_, shownMonth_);
    } else {
        model_.Show(list, shownDate_, shownMonth_);
        ShowMonth(0);
    }
    grid_->selectRow(0);
    grid_->setFocus();
}

void TEventListForm::ShowMonth(int step) {
    // The event list ignores the period buttons; the same check guards the year routines.
    if (model_.ShownList() == EventListModel::kEvents)
        return;
    // Steps of -1, 0 or 1 move one month from today, not from the month shown, so pressing last
    // month twice shows the same month.
    PackedDate date = Today();
    if (step < 0)
        DatePrevMonth(date);
    else if (step > 0)
        DateNextMonth(date);
    shownDate_ = date;
    shownMonth_ = DateMonth(date);
    const std::u16string_view word = step < 0 ? u"先月の" : step > 0 ? u"来月の" : u"今月の";
    termLabel_->setText(QText(std::u16string(word) + PeriodNoun()));
    Refill();
}

void TEventListForm::ShowThisYear() {
    if (model_.ShownList() == EventListModel::kEvents)
        return;
    shownDate_ = Today();
    shownMonth_ = 0;
    termLabel_->setText(QText(u"今年の" + PeriodNoun()));
    Refill();
}

void TEventListForm::StepYear(int step) {
    if (model_.ShownList() == EventListModel::kEvents)
        return;
    // The year moves from the one shown and is held between kFirstYear and kNewestYear. For
    // example, from any date in year Y a step of +1 shows January 1 of Y+1, with shownMonth_ 0 for
    // the whole year.
    const int year = std::clamp(DateYear(shownDate_) + step, kFirstYear, kNewestYear);
    shownDate_ = PackDate(year, 1, 1);
    shownMonth_ = 0;
    termLabel_->setText(QString::number(year) + QText(u"年の" + PeriodNoun()));
    Refill();
}

void TEventListForm::Refill() {
    model_.Show(model_.ShownList(), shownDate_, shownMonth_);
}

int TEventListForm::CurrentRow() const {
    return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
}

void TEventListForm::SpeedButton1Click() {
    switch (model_.ShownList()) {
    case EventListModel::kPlans: {
        // A new plan starts on the date of the selected plan, or on shownDate_ when none is
        // selected. The time part is masked off before the form gets the date.
        M_TAG* record = model_.RecordAt(CurrentRow());
        const PackedDate date = record != nullptr ? EventDate(ReadFullBody(record)) : shownDate_;
        TCreatePlanForm(book_, nullptr, date & ~kDateTimeMask, this).exec();
        break;
    }
    case EventListModel::kEvents:
        TCreateEventForm(book_, nullptr, this).exec();
        break;
    case EventListModel::kDiaries: {
        TDiaryForm diary(book_, this);
        // A new diary always starts on today, whatever period is shown.
        diary.SetDay(Today(), nullptr);
        diary.exec();
        break;
    }
    }
    grid_->setFocus();
}

void TEventListForm::SpeedButton2Click() {
    M_TAG* record = model_.RecordAt(CurrentRow());
    if (record == nullptr)
        return;
    switch (model_.ShownList()) {
    case EventListModel::kPlans:
        TCreatePlanForm(book_, record, 0, this).exec();
        break;
    case EventListModel::kEvents:
        TCreateEventForm(book_, record, this).exec();
        break;
    case EventListModel::kDiaries: {
        TDiaryForm diary(book_, this);
        diary.SetDay(EventDate(ReadFullBody(record)), record);
        diary.exec();
        break;
    }
    }
    grid_->setFocus();
}

void TEventListForm::BtnRemoveClick() {
    M_TAG* record = model_.RecordAt(CurrentRow());
    // The focus returns to the grid only when DeleteEvent reports true.
    if (record != nullptr && book_.Calendar().DeleteEvent(record, true))
        grid_->setFocus();
}

// Runs on each current-row change and each model reset.
void TEventListForm::GridClick() {
    const M_TAG* record = model_.RecordAt(CurrentRow());
    // holidays and observances of the holiday table are hidden, not deleted
    remove_->setEnabled(record != nullptr && record->kind >= RecordKind::Anniversary);
}

void TEventListForm::GridMouseDown(const QModelIndex& index) {
    // A press in the shown column toggles that row's flag as soon as the mouse goes down, not on
    // the click.
    if (index.column() == EventListModel::kShownColumn)
        model_.ToggleShown(index.row());
}

bool TEventListForm::eventFilter(QObject* watched, QEvent* event) {
    // The columns share the list's room whenever it changes.
    if (watched == grid_->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    // Returns the base result, so the resize still reaches the viewport.
    return QDialog::eventFilter(watched, event);
}

void TEventListForm::FitColumns() {
    QHeaderView* header = grid_->horizontalHeader();
    const QFontMetrics metrics(grid_->font());
    auto width = [&metrics](std::u16string_view sample) {
        return metrics.horizontalAdvance(QText(sample)) + 8;
    };
    // Columns 0, 1, 2, 4 and 5 take the width of a sample text chosen by list, plus 8 pixels.
    // Column 3 gets share3 percent of the room left and column 6 the rest; on the diary list
    // column 6 is hidden and share3 stays at 100.
    std::array<std::u16string_view, 5> samples;
    std::array<int, 5> fixedCols{0, 1, 2, 4, 5};
    int share3 = 100;
    switch (model_.ShownList()) {
    case EventListModel::kPlans:
        samples = {u" 1000 ", u" 表示 ", u" 88月88日-88月88日 ", u" 24:00-24:00 ", u"定期的な予定"};
        share3 = 56;
        break;
    case EventListModel::kEvents:
        samples = {u" 1000 ", u" 表示 ", u" 05月第4日曜日 ", u" 開始年 ", u" 終了年 "};
        share3 = 60;
        break;
    case EventListModel::kDiaries:
        samples = {u" 1000 ", u" 表示 ", u"　88月88日(金)　", u" 晴れ時々曇り ", u" ---- "};
        break;
    }
    // The set columns at their samples' widths; the subject and the last
    // column as wide as their content first, sharing the room left. Wider
    // than the list, it scrolls sideways.
    const bool diaries = model_.ShownList() == EventListModel::kDiaries;
    std::array<ColumnFit, EventListModel::kColumns> columns{};
    for (std::size_t i = 0; i < samples.size(); ++i)
        columns[static_cast<std::size_t>(fixedCols[i])] = {width(samples[i]), 0};
    // Each flexible column is at least eight digits wide. For example, on the plan list column 3
    // asks for 56% of the spare room and column 6 for 44%.
    const int least = DigitsWidth(grid_, 8);
    columns[3] = {std::max(least, ColumnContentWidth(grid_, 3)), share3};
    columns[6] = diaries ? ColumnFit{0, 0}
                         : ColumnFit{std::max(least, ColumnContentWidth(grid_, 6)), 100 - share3};
    // Two pixels are kept back from the viewport width, and stretching of the last section is
    // turned off so the fitted widths stand.
    const std::vector<int> widths = FitColumnWidths(columns, grid_->viewport()->width() - 2);
    header->setStretchLastSection(false);
    for (std::size_t col = 0; col < widths.size(); ++col)
        header->resizeSection(static_cast<int>(col), widths[col]);
    // Column 6 is hidden on the diary list and shown again on the others.
    grid_->setColumnHidden(6, diaries);
}

} // namespace zl
