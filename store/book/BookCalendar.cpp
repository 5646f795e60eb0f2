// Events: the marker, finds, creation, changes, deletion, display text, the
// holiday table import and the fiscal-year label.
#include "store/book/BookCalendar.h"

#include "store/book/dzCargo.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/HolidayTable.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <string>

namespace zl {
namespace {
constexpr std::u16string_view kMarkerName = u"ターゲットマーカー";
constexpr PackedDate kMarkerDate = PackDate(1, 1, 4);

constexpr std::u16string_view kDeleteQuestion = u"削除してよろしいですか？";
constexpr std::u16string_view kDeleteSeriesQuestion =
    u"定期的な予定を削除しようとしています。\n同一予定を全て削除する場合は[いいえ]"
    u"ボタンを押してください。"
    u"\n\nこの日の予定だけを削除しますか？";
constexpr std::u16string_view kEditSeriesQuestion =
    u"定期的な予定を修正しようとしています。\n同一予定を全て修正する場合は[いいえ]"
    u"ボタンを押してください。"
    u"\n\nこの日の予定だけを修正しますか？";

// Time codes of a time of day: 100 (00:00) .. 387 (23:55).
constexpr int kFirstTimeCode = 100;
// There are twelve five-minute codes per hour, so 23:55 is 100 + 23*12 + 11 = 387.
constexpr int kLastTimeCode = 100 + 23 * 12 + 11;

std::span<std::uint8_t> BodyOf(M_TAG* node) {
    return ReadFullBody(node);
}

bool IsPlanKind(std::int32_t kind) {
    return kind == RecordKind::PersonalHoliday || kind == RecordKind::Plan;
}

// The sort key comes from both the date and the kind, and the value holds the year. Callers that
// want some other value set it afterwards.
void SetNodeDate(M_TAG* node, PackedDate date) {
    node->SetSortKey(EventKey(date, node->kind));
    node->SetValue(DateYear(date));
}

// Each char is widened to one char16_t, so this is only correct for ASCII text such as the output
// of std::to_string.
std::u16string Ascii(const std::string& text) {
    return {text.begin(), text.end()};
}

// A single digit gets a leading zero, e.g. 7 gives "07".
std::u16string TwoDigits(int value) {
    std::string text = std::to_string(value);
    if (text.size() < 2)
        text.insert(text.begin(), '0');
    return Ascii(text);
}

// A date word whose time code lies outside 100..387 carries no time of day.
bool HasTimeOfDay(PackedDate word) {
    const int code = DateTimeCode(word);
    return code >= kFirstTimeCode && code <= kLastTimeCode;
}

std::u16string TimeText(PackedDate word) {
    const DateFields f = UnpackDate(word);
    return TwoDigits(f.hour) + u":" + TwoDigits(f.minute);
}

// Line breaks are removed so that a memo fits on the one line of event text.
std::u16string WithoutLineBreaks(std::u16string text) {
    std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    return text;
}
} // namespace

BookCalendar::BookCalendar(dzCARGO& book) : book_(book), records_(book.Records()) {}

M_TAG* BookCalendar::GetEventMarker() {
    const dzCARGO::ChangeScope scope(book_);
    // The cached reference is used only while it still resolves to a live marker record.
    if (M_TAG* cached = records_.Resolve(eventMarker_);
        cached != nullptr && cached->kind == RecordKind::EventMarker && !cached->IsFree())
        return cached;
    M_TAG* marker = records_.FirstWithKey(EventKey(kMarkerDate, RecordKind::EventMarker));
    // The first record with the marker's key must itself be of the marker kind; otherwise a new
    // marker is made.
    if (marker == nullptr || marker->kind != RecordKind::EventMarker)
        marker = CreateEvent(kMarkerDate, kMarkerName, RecordKind::EventMarker, nullptr);
    // When no marker can be made, the list head is returned, so callers always get a node to walk
    // from.
    if (marker == nullptr)
        return records_.Head();
    eventMarker_ = records_.RefOf(marker);
    return marker;
}

// With `after` given, only events after it in the day's list are considered. Passing the previous
// hit steps through several events of one kind. When `after` is not among that day's events, the
// result is null.
M_TAG* BookCalendar::FindEvent(PackedDate date, std::int32_t kind, M_TAG* after) {
    bool passed = after == nullptr;
    for (M_TAG* node : EventsDatedOn(date)) {
        if (passed && node->kind == kind)
            return node;
        if (node == after)
            passed = true;
    }
    return nullptr;
}

M_TAG* BookCalendar::CreateEvent(PackedDate date, std::u16string_view name, std::int32_t kind,
                                 const std::u16string* memo) {
    const dzCARGO::ChangeScope scope(book_);
    if (name.empty())
        return nullptr;
    // The event and its memo's blocks are had before either is made.
    const std::u16string_view memoText = memo != nullptr ? *memo : std::u16string_view();
    // StringBlocksToAdd is given id 0, so the memo is counted as a new string.
    if (!book_.HasRoomFor(1 + book_.StringBlocksToAdd(0, memoText)))
        return nullptr;
    M_TAG* node = book_.NewRecord();
    if (node == nullptr)
        return nullptr;
    RecordBody body = MakeEventBody(date, kind, name);
    if (!memoText.empty()) {
        M_TAG* memoRecord = book_.CreateString(memoText);
        if (memoRecord == nullptr) {
            records_.FreeNode(node); // not reached: the room was had above
            return nullptr;
        }
        PutI32(body, EventBody::kMemoAt, memoRecord->id);
    }
    // Kind, key3 and date are set before AddRecord, so the record is inserted at its sort
    // position.
    node->SetKind(kind);
    node->SetKey3(0);
    SetNodeDate(node, date);
    node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
    return book_.AddRecord(node);
}

void BookCalendar::SetEventDate(M_TAG* event, PackedDate date, const std::u16string* name) {
    const dzCARGO::ChangeScope scope(book_);
    std::span<std::uint8_t> body = BodyOf(event);
    // An event without a body is left unchanged.
    if (body.empty())
        return;
    if (name != nullptr)
        SetEventName(body, *name);
    // a new kind moves the record too: the key of a day without time sorts by kind
    const std::int32_t oldKey = event->sortKey;
    // The new date and the node's current kind are written into the body before the node's sort
    // key is recomputed from them.
    PutU32(body, EventBody::kDateAt, date);
    PutI32(body, EventBody::kKindAt, event->kind);
    SetNodeDate(event, date);
    // The record is re-sorted only when its key moved; otherwise it is only marked dirty.
    if (event->sortKey != oldKey)
        book_.ResortRecord(event);
    else
        event->MarkDirty();
}

bool BookCalendar::SetEventText(M_TAG* event, const std::u16string* name,
                                const std::u16string* memo) {
    const dzCARGO::ChangeScope scope(book_);
    std::span<std::uint8_t> body = BodyOf(event);
    if (body.empty())
        return false;
    if (memo != nullptr) {
        // The memo first: when it finds no room, the name stays too.
        const std::optional<std::int32_t> stored = book_.ReplaceString(EventMemoId(body), *memo);
        if (!stored)
            return false;
        // ReplaceString returns the id of the stored memo, which can differ from the old id.
        PutI32(body, EventBody::kMemoAt, *stored);
    }
    if (name != nullptr)
        SetEventName(body, *name);
    event->MarkDirty();
    return true;
}

bool BookCalendar::HasRoomForEventMemo(M_TAG* event, std::u16string_view memo) {
    const std::span<std::uint8_t> body = BodyOf(event);
    // An event without a body counts its memo as wholly new (id 0).
    const std::int32_t id = body.empty() ? 0 : EventMemoId(body);
    return book_.HasRoomFor(book_.StringBlocksToAdd(id, memo));
}

std::vector<M_TAG*> BookCalendar::SeriesOf(M_TAG* event) {
    std::vector<M_TAG*> series;
    const std::int32_t seriesId = EventSeriesId(BodyOf(event));
    // Series id 0 means the event is in no series, so the list is empty.
    if (seriesId == 0)
        return series;
    M_TAG* marker = GetEventMarker();
    // The scan goes from the marker onward while sort keys stay negative. It relies on event
    // records sorting right after the marker. GetEventMarker may create the marker here.
    for (M_TAG* node = marker->next; node != nullptr && node->sortKey < 0; node = node->next) {
        if (!IsPlanKind(node->kind) || node->IsFree())
            continue;
        std::span<std::uint8_t> body = BodyOf(node);
        if (!body.empty() && EventSeriesId(body) == seriesId)
            series.push_back(node);
    }
    return series;
}

bool BookCalendar::EditEventSeries(M_TAG* event, const std::u16string* name,
                                   const std::u16string* memo) {
    const dzCARGO::ChangeScope scope(book_);
    // Only plan kinds are edited, and at least one of name or memo must be given.
    if (event == nullptr || !IsPlanKind(event->kind) || (name == nullptr && memo == nullptr))
        return false;
    std::vector<M_TAG*> days{event};
    if (EventSeriesId(BodyOf(event)) != 0) {
        const Choice answer = book_.GetPrompts().Choose(kEditSeriesQuestion);
        if (answer == Choice::Cancel)
            return false;
        // As the question says, "No" means every day of the series, Cancel stops, and any other
        // answer changes only this day.
        if (answer == Choice::No)
            days = SeriesOf(event);
    }
    if (memo != nullptr) {
        // Every day's memo is had before the first day changes.
        std::int64_t blocks = 0;
        for (M_TAG* day : days)
            blocks += book_.StringBlocksToAdd(EventMemoId(BodyOf(day)), *memo);
        // When the memo blocks of all the days together do not fit, the user is told and no day is
        // changed.
        if (!book_.HasRoomFor(blocks)) {
            book_.GetPrompts().Tell(kBookFullMessage);
            return false;
        }
    }
    for (M_TAG* day : days)
        SetEventText(day, name, memo);
    return true;
}

bool BookCalendar::DeleteEvent(M_TAG* event, bool confirm) {
    const dzCARGO::ChangeScope scope(book_);
    if (event == nullptr || event->IsFree() || !IsEventKind(event->kind))
        return false;
    // Holiday-table kinds are deleted without a question. Anniversary, month memo and diary ask
    // only when `confirm` is set. Other event kinds report success without deleting anything.
    switch (event->kind) {
    case RecordKind::NationalHoliday:
    case RecordKind::OtherHoliday:
    case RecordKind::Observance:
    case RecordKind::SolarTerm:
        return book_.DeleteRecord(event);
    case RecordKind::Anniversary:
    case RecordKind::MonthMemo:
    case RecordKind::Diary:
        if (confirm && !book_.GetPrompts().Ask(kDeleteQuestion, kMessageAskYesNo))
            return false;
        return book_.DeleteRecord(event);
    case RecordKind::PersonalHoliday:
    case RecordKind::Plan:
        break;
    default:
        return true; // kinds without records of their own
    }

    const bool inSeries = EventSeriesId(BodyOf(event)) != 0;
    // Without `confirm`, an event in a series takes the whole series with it.
    bool wholeSeries = inSeries;
    if (confirm) {
        if (inSeries) {
            const Choice answer = book_.GetPrompts().Choose(kDeleteSeriesQuestion);
            if (answer == Choice::Cancel)
                return false;
            wholeSeries = answer == Choice::No;
        } else if (!book_.GetPrompts().Ask(kDeleteQuestion, kMessageAskYesNo)) {
            return false;
        }
        // Only the chosen event and its memo text are kept for undo, even when the whole series
        // goes. Nothing is kept when `confirm` is false.
        book_.EditBuffers().UndoBuffer().Store(records_, *event, DataBuffer::kDeleted,
                                               book_.GetString(EventMemoId(BodyOf(event))));
    }
    std::vector<M_TAG*> doomed = wholeSeries ? SeriesOf(event) : std::vector<M_TAG*>{};
    // The chosen event is added when the series scan did not return it, so it is always deleted.
    if (std::find(doomed.begin(), doomed.end(), event) == doomed.end())
        doomed.push_back(event);
    for (M_TAG* node : doomed)
        book_.DeleteRecord(node);
    return true;
}

std::u16string BookCalendar::FormatEventText(PackedDate day, std::span<const std::uint8_t> body,
                                             int flags) {
    std::u16string text;
    // A body shorter than RecordBody yields empty text.
    if (body.size() < sizeof(RecordBody))
        return text;
    const PackedDate date = EventDate(body);
    const PackedDate second = EventSecondWord(body);
    const std::int32_t kind = GetI32(body, EventBody::kKindAt);
    if ((flags & BookCalendar::kEventStartTime) != 0 && HasTimeOfDay(date))
        text += u" " + TimeText(date);
    if ((flags & BookCalendar::kEventEndTime) != 0 && HasTimeOfDay(second))
        text += u"-" + TimeText(second);
    // A space follows whenever either time flag is set, even when no time was written.
    if ((flags & (BookCalendar::kEventStartTime | BookCalendar::kEventEndTime)) != 0)
        text += u" ";
    text += EventName(body);
    // Elapsed years are shown only for kinds below PersonalHoliday with the count flag set, e.g. a
    // date in 2000 shown on a day in 2024 adds "(24)". A difference of 0 is left out.
    if ((flags & BookCalendar::kEventElapsedYears) != 0 && kind < RecordKind::PersonalHoliday &&
        body[EventBody::kCountFlagAt] != 0) {
        const int elapsed = DateYear(day) - DateYear(date);
        if (elapsed != 0)
            text += u"(" + Ascii(std::to_string(elapsed)) + u")";
    }
    if ((flags & BookCalendar::kEventMemo) != 0) {
        const std::u16string memo = book_.GetString(EventMemoId(body));
        if (!memo.empty())
            text += u"(" + WithoutLineBreaks(memo) + u")";
    }
    // The period is shown only for plan kinds that have a second date.
    if ((flags & BookCalendar::kEventPeriod) != 0 && IsPlanKind(kind) && HasSecondDate(body))
        text += u" <期間:" + FormatDate(date, u"DJ") + u"～" + FormatDate(second, u"DJ") + u"> ";
    return text;
}

void BookCalendar::ImportHolidayTable() {
    const dzCARGO::ChangeScope scope(book_);
    for (const HolidayTableEntry& row : HolidayTable()) {
        if (IsHolidayTableEnd(row))
            break;
        M_TAG* node = book_.NewRecord();
        // When a record cannot be made, the import stops, and the rows already added stay.
        if (node == nullptr)
            return;
        const RecordBody body = HolidayRowBody(row);
        node->SetKind(row.kind);
        node->SetKey3(0);
        SetNodeDate(node, EventDate(body));
        // This has to follow SetNodeDate, which stores the year: rows with a last year get value 0
        // instead.
        if (row.lastYear != 0)
            node->SetValue(0);
        node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
        book_.AddRecord(node);
    }
}

std::u16string BookCalendar::FormatFiscalYear(bool fromYearStart, bool withHalf) const {
    const ViewSettings& v = book_.GetViewSettings();
    // The year-start form uses the fiscal start month and the closing day. The other form uses the
    // first month of the six-month period and closing day 0.
    const int startMonth = fromYearStart ? v.fiscalStartMonth : v.sixMonthFirstMonth;
    const int closingDay = fromYearStart ? v.closingDay : 0;
    std::u16string text =
        Ascii(std::to_string(FiscalYearOf(book_.CurrentDate(), startMonth, closingDay)));
    // A start month below 2 gets the plain year label "年"; any later month gets the fiscal label
    // "年度".
    text += startMonth < 2 ? u"年" : u"年度";
    if (withHalf)
        text += HalfYearName(FiscalMonthIndex(book_.CurrentDate(), startMonth, closingDay),
                             v.halfYearNames);
    return text;
}

} // namespace zl
