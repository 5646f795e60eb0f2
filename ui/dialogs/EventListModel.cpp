/*
 * Builds the rows of the event list from the book's calendar records and serves them to a table
 * view. Show stores the list kind and period and calls Refill. Refill walks the records from the
 * event marker, keeps those Counts accepts, and formats each once through PlanRow, EventRow or
 * DiaryRow into seven cached strings. The model listens to the book: BookChanged queues one
 * deferred refill, and BookGone drops the book and empties the rows. An empty list still has one
 * row, whose only text is a "none" message in column 3, and RecordAt gives null for it.
 */
#include "ui/dialogs/EventListModel.h"

#include "lib/DateText.h"
#include "store/book/EventRules.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"

#include <QColor>
#include <QTimer>

namespace zl {
namespace {
// One header per column for each list, picked by headerData from list_; the diary list leaves
// columns 5 and 6 without real content.
constexpr std::array<std::u16string_view, 7> kPlanHeaders = {u"番号", u"表示", u"日付", u"件名",
                                                             u"時間", u"種別", u"メモ"};
constexpr std::array<std::u16string_view, 7> kEventHeaders = {
    u"番号", u"表示", u"日付", u"件名", u"開始年", u"終了年", u"メモ"};
constexpr std::array<std::u16string_view, 7> kDiaryHeaders = {
    u"番号", u"表示", u"日付", u"日記・メモのタイトル", u"天気", u"--", u""};

QString Printf(const char* pattern, int value) {
    return QString::asprintf(pattern, value);
}

// Time codes 100 through 387 (288 values from 100) mean the word carries a time of day; 0 or 99
// means none, and PlanRow then leaves the time column empty.
bool HasTime(PackedDate word) {
    const int code = DateTimeCode(word);
    return code >= 100 && code < 100 + 24 * 12;
}

// Splits the HHMM value into hours and minutes: 930 gives 9 and 30, so " %02d:%02d" prints "
// 09:30".
QString TimeText(const char* pattern, PackedDate word) {
    const int hhmm = TimeToHhmm(word);
    return QString::asprintf(pattern, hhmm / 100, hhmm % 100);
}

// Spans across years write both dates in full with "/". Within one month the end shows only its
// two-digit day plus 日, e.g. "<start MD>-05日". Otherwise both ends use the month-day form.
QString PeriodText(PackedDate start, PackedDate end) {
    if (DateYear(start) != DateYear(end))
        return QText(FormatDate(start, u"/")) + QStringLiteral("-") + QText(FormatDate(end, u"/"));
    QString text = QText(FormatDate(start, u"MD")) + QStringLiteral("-");
    if (DateMonth(start) == DateMonth(end))
        return text + Printf("%02d", DateDay(end)) + QText(u"日");
    return text + QText(FormatDate(end, u"MD"));
}
} // namespace

// Registers with the book so that edits made elsewhere refill the rows.
EventListModel::EventListModel(dzCARGO& book, QObject* parent)
    : QAbstractTableModel(parent), book_(&book) {
    book.AddListener(this);
}

// book_ is null once BookGone has run, and a book that is gone must not be told to remove its
// listener.
EventListModel::~EventListModel() {
    if (book_ != nullptr)
        book_->RemoveListener(this);
}

// Refill resets the whole model; headerDataChanged is also needed because the header texts depend
// on list_.
void EventListModel::Show(List list, PackedDate date, int month) {
    list_ = list;
    date_ = date;
    month_ = month;
    Refill();
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void EventListModel::BookChanged(const BookChange& change) {
    // Refill reads only records with negative sort keys. A change that keeps the order and starts
    // at a key above 0 cannot alter the rows, so it is ignored.
    const bool eventsMayDiffer = change.everything || change.orderChanged || change.firstKey <= 0;
    // refillQueued_ merges a burst of notices into one refill.
    if (!eventsMayDiffer || refillQueued_)
        return;
    // the book must not be read inside its notice
    refillQueued_ = true;
    // A zero-delay single shot runs after the notice has returned. Because it is bound to this, it
    // is dropped if the model is destroyed first.
    QTimer::singleShot(0, this, [this] {
        refillQueued_ = false;
        Refill();
    });
}

// Nulling book_ makes Refill, ToggleShown and the destructor leave the book alone from now on.
void EventListModel::BookGone() {
    book_ = nullptr;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// Free records and records with an empty body never count.
bool EventListModel::Counts(M_TAG* node) const {
    if (node->IsFree())
        return false;
    const std::span<const std::uint8_t> body = ReadFullBody(node);
    if (body.empty())
        return false;
    const PackedDate start = EventDate(body);
    switch (list_) {
    case kPlans: {
        if (node->kind != RecordKind::Plan && node->kind != RecordKind::PersonalHoliday)
            return false;
        // A plan without a second date spans only its start day.
        const PackedDate end = HasSecondDate(body) ? EventSecondWord(body) : start;
        // Year view keeps plans overlapping date_'s year. Month view compares month ordinals, so a
        // plan from Nov 28 to Dec 3 appears in both November and December.
        if (month_ == 0)
            return DateYear(start) <= DateYear(date_) && DateYear(date_) <= DateYear(end);
        return MonthOrdinal(start) <= MonthOrdinal(date_) &&
               MonthOrdinal(date_) <= MonthOrdinal(end);
    }
    // Anniversaries and observances are listed whatever the period.
    case kEvents:
        return node->kind == RecordKind::Observance || node->kind == RecordKind::Anniversary;
    // Diaries are kept only when dated in date_'s year and, unless month_ is 0, in its month.
    case kDiaries:
        if (node->kind != RecordKind::Diary)
            return false;
        return DateYear(start) == DateYear(date_) &&
               (month_ == 0 || DateMonth(start) == DateMonth(date_));
    }
    return false;
}

// The walk stops at the first record whose sort key is not negative, or at the end of the chain.
void EventListModel::Refill() {
    beginResetModel();
    rows_.clear();
    if (book_ != nullptr) {
        for (M_TAG* node = book_->Calendar().GetEventMarker(); node != nullptr && node->sortKey < 0;
             node = node->next) {
            if (!Counts(node))
                continue;
            Row row = list_ == kPlans    ? PlanRow(node)
                      : list_ == kEvents ? EventRow(node)
                                         : DiaryRow(node);
            // The number is taken before the push, so the kept rows read 1, 2, 3… with no gaps for
            // skipped records.
            row.texts[0] = QString::number(rows_.size() + 1);
            rows_.push_back(std::move(row));
        }
    }
    endResetModel();
}

// The time column gets the start time if it has one, and the second word's time is appended. 9:00
// and 17:30 give " 09:00-17:30"; an end time alone gives "-17:30".
EventListModel::Row EventListModel::PlanRow(M_TAG* node) const {
    Row row{node, {}};
    const std::span<const std::uint8_t> body = ReadFullBody(node);
    const PackedDate start = EventDate(body);
    const PackedDate second = EventSecondWord(body);
    row.texts[2] =
        HasSecondDate(body) ? PeriodText(start, second) : QText(FormatDate(start, u"MD"));
    row.texts[3] = QText(EventName(body));
    if (HasTime(start))
        row.texts[4] = TimeText(" %02d:%02d", start);
    if (HasTime(second))
        row.texts[4] += TimeText("-%02d:%02d", second);
    const bool holiday = node->kind == RecordKind::PersonalHoliday;
    // A nonzero series id marks a repeating plan or holiday.
    if (EventSeriesId(body) != 0)
        row.texts[5] = QText(holiday ? u"定期的な休日" : u"定期的な予定");
    else
        row.texts[5] = QText(holiday ? u"休日" : u"予定");
    row.texts[6] = QText(EventMemoText(*book_, node));
    return row;
}

// Month 0 means every month. A nonzero day gives "N日". Otherwise the time code holds the week
// times 10 plus the weekday index: 23 gives 第2 followed by the name of weekday 3.
EventListModel::Row EventListModel::EventRow(M_TAG* node) const {
    Row row{node, {}};
    const std::span<const std::uint8_t> body = ReadFullBody(node);
    const PackedDate rule = EventDate(body);
    const PackedDate second = EventSecondWord(body);
    QString date =
        DateMonth(rule) == 0 ? QText(u"毎月") : Printf("%2d", DateMonth(rule)) + QText(u"月");
    if (DateDay(rule) != 0) {
        date += Printf("%2d", DateDay(rule)) + QText(u"日");
    } else {
        const int code = DateTimeCode(rule);
        date += QText(u"第") + QString::number(code / 10) +
                QText(WeekdayNameByIndex(code % 10, 0)) + QText(u"曜日");
    }
    row.texts[2] = date;
    row.texts[3] = QText(EventName(body));
    // A start year below 101 shows "--". A second word of 0 shows a blank, and an end year at or
    // past kLastYear shows "->" as open-ended.
    row.texts[4] = DateYear(rule) < 101 ? QStringLiteral("--") : Printf("%4d", DateYear(rule));
    if (second == 0)
        row.texts[5] = QStringLiteral(" ");
    else if (DateYear(second) >= kLastYear)
        row.texts[5] = QStringLiteral("->");
    else
        row.texts[5] = Printf("%4d", DateYear(second));
    row.texts[6] = QText(EventMemoText(*book_, node));
    return row;
}

EventListModel::Row EventListModel::DiaryRow(M_TAG* node) const {
    Row row{node, {}};
    const std::span<const std::uint8_t> body = ReadFullBody(node);
    const PackedDate day = EventDate(body);
    row.texts[2] = QText(FormatDate(day, u"MD")) + QStringLiteral("(") +
                   QText(WeekdayName(day, 0)) + QStringLiteral(")");
    row.texts[3] = QText(EventName(body));
    // The second word of a diary holds its weather code; an unknown code, which gives empty text,
    // shows "--".
    const std::u16string_view weather = WeatherText(static_cast<int>(EventSecondWord(body)));
    row.texts[4] = weather.empty() ? QStringLiteral("--") : QText(weather);
    return row;
}

M_TAG* EventListModel::RecordAt(int row) const {
    if (row < 0 || row >= RecordCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(row)].record;
}

// Only cell (0, 3) of an empty list has text, and it names what is missing for the current list.
QString EventListModel::Text(int row, int col) const {
    if (col < 0 || col >= kColumns)
        return {};
    if (rows_.empty()) {
        if (row != 0 || col != 3)
            return {};
        return QText(list_ == kPlans    ? u"予定・休日なし"
                     : list_ == kEvents ? u"行事・記念日なし"
                                        : u"日記・メモなし");
    }
    if (row < 0 || row >= RecordCount())
        return {};
    return rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(col)];
}

// The flag is flipped inside a ChangeScope. Only the check cell is reported as changed, since no
// other column shows the flag.
void EventListModel::ToggleShown(int row) {
    M_TAG* record = RecordAt(row);
    if (record == nullptr || book_ == nullptr)
        return;
    const dzCARGO::ChangeScope scope(*book_);
    record->SetFlag(kTagHidden, (record->flags & kTagHidden) == 0);
    record->MarkDirty();
    const QModelIndex cell = index(row, kShownColumn);
    emit dataChanged(cell, cell);
}

// At least one row is reported, so the placeholder message stays visible.
int EventListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return rows_.empty() ? 1 : RecordCount();
}

int EventListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    // The box is checked while the record is not hidden; the placeholder row has no box.
    if (role == Qt::CheckStateRole && index.column() == kShownColumn) {
        const M_TAG* record = RecordAt(index.row());
        if (record == nullptr)
            return {};
        return (record->flags & kTagHidden) == 0 ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::BackgroundRole) {
        // the first row is row 1 of the list: an odd row
        const int shade = index.row() % 2 == 0 ? kSchemeOddRow : kSchemeEvenRow;
        // The shade indexes the current colour scheme.
        return ColorFromTColor(CurrentColorScheme()[static_cast<std::size_t>(shade)]);
    }
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    if (role == Qt::TextAlignmentRole) {
        const int col = index.column();
        // The number, date, time or start-year, and type or end-year columns are centred; the
        // subject and memo are left-aligned.
        const bool centred = col == 0 || col == 2 || col == 4 || col == 5;
        return QVariant::fromValue(Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft));
    }
    return {};
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kColumns)
        return {};
    const auto& headers = list_ == kPlans    ? kPlanHeaders
                          : list_ == kEvents ? kEventHeaders
                                             : kDiaryHeaders;
    return QText(headers[static_cast<std::size_t>(section)]);
}

} // namespace zl
