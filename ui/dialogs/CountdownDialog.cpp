/*
 * Shows the book's count-down plans in a four-column table and lets the user tick the ones whose
 * count-down should be cleared. CountdownModel gathers its rows once, when it is built, from the
 * calendar's event list and serves their texts, colours and tick states. TShowEventForm owns the
 * model, draws the tick column through TickBoxDelegate and toggles a tick when that column is
 * pressed. Only the close button writes to the book, zeroing the count flag of each ticked plan
 * inside one change scope. A double-click instead moves the book's current date to the plan's date
 * and closes without clearing anything.
 */
#include "ui/dialogs/CountdownDialog.h"

#include "lib/DateText.h"
#include "store/book/EventRules.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Styling.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace zl {
namespace {
constexpr int kColumns = 4;
// Plans fewer than this many days ahead are drawn blue: days 1 and 2 are blue and day 3 is black;
// day 0 is blue as well as bold.
constexpr std::int64_t kSoonDays = 3;

// The tick column draws the row's tick box alone, centred in its cell: no
// text area beside it that the style would frame or light up.
class TickBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
        const QPalette::ColorGroup group =
            (cell.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
        // Only the selection highlight is painted as background; the cell's text and focus frame
        // are never drawn.
        if ((cell.state & QStyle::State_Selected) != 0)
            painter->fillRect(cell.rect, cell.palette.brush(group, QPalette::Highlight));
        // Cells with no check state, such as the single row of an empty list, keep only the
        // background.
        if ((cell.features & QStyleOptionViewItem::HasCheckIndicator) == 0)
            return;
        QStyleOptionViewItem tick = cell;
        const QRect box =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, cell.widget);
        // The indicator keeps the style's size but is centred in the whole cell instead of sitting
        // at its start.
        tick.rect = QStyle::alignedRect(cell.direction, Qt::AlignCenter, box.size(), cell.rect);
        // The focus and old check bits are cleared, so the drawn state comes from the model's
        // check state alone.
        tick.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
        tick.state |= cell.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &tick, painter, cell.widget);
    }
};
} // namespace

// Walks the event list from the calendar's marker while sort keys stay negative. The loop stops at
// the first non-negative key or once kMaxRows plans are kept, so any later plans never show.
CountdownModel::CountdownModel(dzCARGO& book, QObject* parent) : QAbstractTableModel(parent) {
    const PackedDate today = Today();
    for (M_TAG* node = book.Calendar().GetEventMarker();
         node != nullptr && node->sortKey < 0 && rows_.size() < kMaxRows; node = node->next) {
        // Free records, and kinds other than plans and personal holidays, are passed over without
        // counting toward the limit.
        if (node->IsFree() ||
            (node->kind != RecordKind::Plan && node->kind != RecordKind::PersonalHoliday))
            continue;
        const std::span<const std::uint8_t> body = ReadFullBody(node);
        if (body.empty() || body[EventBody::kCountFlagAt] == 0)
            continue;
        Row row;
        row.record = node;
        const PackedDate date = EventDate(body);
        // Positive for a plan still to come, so 3 means three days ahead and -2 means two days
        // passed.
        row.days = DateDiffDays(date, today);
        row.subject = QText(EventName(body));
        // Today's plan uses a different date format from the others, and data() draws it bold.
        if (row.days == 0) {
            row.text = QText(u"今日です！");
            row.date = QText(FormatDate(date, u"/"));
        } else if (row.days < 0) {
            // A passed plan shows the elapsed days as a positive number and starts ticked, so
            // closing clears it unless the user unticks it.
            row.text = QString::number(-row.days) + QText(u"日経過");
            row.date = QText(FormatDate(date, u"/L"));
            row.ticked = true;
        } else {
            // The day count is right-aligned in four places: 7 reads as three spaces, then 7.
            row.text = QText(u"あと") + QStringLiteral("%1").arg(row.days, 4) + QText(u"日");
            row.date = QText(FormatDate(date, u"/L"));
        }
        rows_.push_back(std::move(row));
    }
}

bool CountdownModel::AnyTicked() const {
    for (const Row& row : rows_)
        if (row.ticked)
            return true;
    return false;
}

// Rows out of range, row 0 of an empty list among them, are ignored; only the tick cell is
// reported as changed.
void CountdownModel::Toggle(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    rows_[static_cast<std::size_t>(row)].ticked = !rows_[static_cast<std::size_t>(row)].ticked;
    emit dataChanged(index(row, kTickColumn), index(row, kTickColumn));
}

int CountdownModel::rowCount(const QModelIndex& parent) const {
    // An empty list still has one row, which carries the message that data() shows.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(rows_.size()));
}

int CountdownModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CountdownModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // With no plans, the only text is a message in the subject column of that one row; every other
    // cell and role is empty.
    if (rows_.empty()) {
        if (role == Qt::DisplayRole && index.row() == 0 && index.column() == 2)
            return QText(u"カウントダウンイベントはありません。");
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 1:
            return row.date;
        case 2:
            return row.subject;
        case 3:
            return row.text;
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == kTickColumn)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    // Passed plans are red, near ones blue and the rest black; the tick column keeps the style's
    // colour.
    case Qt::ForegroundRole:
        if (index.column() == kTickColumn)
            return {};
        if (row.days < 0)
            return QBrush(Qt::red);
        return QBrush(row.days < kSoonDays ? Qt::blue : Qt::black);
    case Qt::FontRole: {
        if (row.days != 0)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (index.column() == 2 ? Qt::AlignLeft : Qt::AlignHCenter));
    default:
        return {};
    }
}

// model_ is filled from the book in the initializer, before the grid is built, so ShowTickNote()
// at the end of this constructor already reflects the passed plans.
TShowEventForm::TShowEventForm(dzCARGO& book, QWidget* parent)
    : QDialog(parent), book_(book), model_(book) {
    setObjectName(QStringLiteral("TShowEventForm"));
    setWindowTitle(QText(u"カウントダウンToday"));
    auto* column = new QVBoxLayout(this);
    grid_ = Named(new QTableView(this), "Grid");
    grid_->setModel(&model_);
    grid_->setItemDelegateForColumn(CountdownModel::kTickColumn, new TickBoxDelegate(grid_));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setShowGrid(false);
    const QFontMetrics metrics(grid_->font());
    grid_->setColumnWidth(0, 34);
    // Widths are measured from sample texts in the grid's font, plus 8 pixels, so dates and day
    // counts fit; the subject column stretches over the rest.
    grid_->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral(" 8888/88/88 ")) + 8);
    grid_->setColumnWidth(3, metrics.horizontalAdvance(QText(u" あと1,000日です ")) + 8);
    grid_->horizontalHeader()->setStretchLastSection(false);
    grid_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    column->addWidget(grid_, 1);
    note_ = Named(new QLabel(QText(u"↑チェックした予定はカウントダウンをクリアします。"), this),
                  "Label1");
    note_->setFont(AtMostPoints(note_->font(), kSmallFormPoints));
    column->addWidget(note_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = Named(new QToolButton(this), "SpeedButton1");
    close->setText(QText(u"閉じる"));
    buttons->addWidget(close);
    column->addLayout(buttons);
    resize(520, 340);
    ShowTickNote();

    connect(close, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // Ticks toggle on a press, not a click. The model keeps the default item flags, so the view
    // itself never changes a tick.
    connect(grid_, &QTableView::pressed, this,
            [this](const QModelIndex& index) { GridMouseDown(index); });
    connect(grid_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { GridDblClick(index); });
}

void TShowEventForm::ShowTickNote() {
    note_->setVisible(model_.AnyTicked());
}

void TShowEventForm::GridMouseDown(const QModelIndex& index) {
    if (index.column() != CountdownModel::kTickColumn)
        return;
    model_.Toggle(index.row());
    ShowTickNote();
}

void TShowEventForm::GridDblClick(const QModelIndex& index) {
    // The message row of an empty list has no record, so double-clicking it does nothing.
    if (index.row() >= static_cast<int>(model_.Rows().size()))
        return;
    PackedDate current = book_.CurrentDate();
    // The date part of the plan's date is copied into the book's current date value, which is then
    // stored back.
    CopyDatePart(current, EventDate(ReadFullBody(
                              model_.Rows()[static_cast<std::size_t>(index.row())].record)));
    book_.SetCurrentDate(current);
    accept();
}

void TShowEventForm::SpeedButton1Click() {
    // The scope spans every write, so all the cleared flags land in one change of the book.
    const dzCARGO::ChangeScope scope(book_);
    // Only this button clears ticked plans; closing with Escape or the window's close button
    // leaves every flag as it was.
    for (const CountdownModel::Row& row : model_.Rows())
        if (row.ticked)
            SetEventByte(row.record, EventBody::kCountFlagAt, 0);
    accept();
}

} // namespace zl
