// Edits the calendar page makes: the month memo, plans typed in place and
// plans moved to another day.
#include "store/book/CalendarEdits.h"

#include "lib/ByteOrder.h"
#include "lib/MString.h"
#include "store/book/DataBuffer.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

namespace zl {
namespace {
// A month's memo is kept as an event on day 0 of that month.
PackedDate MonthMemoDate(PackedDate month) {
    return PackDate(DateYear(month), DateMonth(month), 0);
}

bool IsPlanKind(const M_TAG* node) {
    return node != nullptr && !node->IsFree() &&
           (node->kind == RecordKind::Plan || node->kind == RecordKind::PersonalHoliday);
}

void KeepForUndo(dzCARGO& book, M_TAG& event, std::int32_t action) {
    // The event and its memo text are stored with the action before the change, so an undo can
    // bring both back.
    const std::u16string memo = book.GetString(EventMemoId(ReadFullBody(&event)));
    book.EditBuffers().UndoBuffer().Store(book.Records(), event, action, memo);
}

// The day with the time of day of `timed` (none when it has none).
PackedDate WithTimeOf(PackedDate day, PackedDate timed) {
    // A time code below 100 counts as no time, so only codes of 100 or more carry over to the new
    // day.
    const std::uint32_t time = DateTimeCode(timed) >= 100 ? DateTimeCode(timed) : 0;
    return PackDate(DateYear(day), DateMonth(day), DateDay(day)) | time;
}
} // namespace

std::u16string MonthMemoText(dzCARGO& book, PackedDate month) {
    M_TAG* memo = book.Calendar().FindEvent(MonthMemoDate(month), RecordKind::MonthMemo);
    if (memo == nullptr)
        return {};
    return book.GetString(EventMemoId(ReadFullBody(memo)));
}

bool StoreMonthMemo(dzCARGO& book, PackedDate month, std::u16string_view text) {
    // Text past kMonthMemoLimit is cut off before it is stored.
    const std::u16string kept(WideCopyLimited(text, kMonthMemoLimit));
    const PackedDate date = MonthMemoDate(month);
    M_TAG* memo = book.Calendar().FindEvent(date, RecordKind::MonthMemo);
    if (memo == nullptr) {
        // With no memo and empty text there is nothing to do, and that counts as success.
        if (kept.empty())
            return true;
        return book.Calendar().CreateEvent(date, kMonthMemoName, RecordKind::MonthMemo, &kept) !=
               nullptr;
    }
    if (!book.Calendar().SetEventText(memo, nullptr, &kept))
        return false;
    // When setting the text leaves no memo id, the event is deleted so that no empty memo record
    // stays behind.
    if (EventMemoId(ReadFullBody(memo)) == 0)
        book.Calendar().DeleteEvent(memo, false);
    return true;
}

bool CommitPlanSubject(dzCARGO& book, M_TAG* plan, PackedDate day, std::u16string_view subject) {
    if (plan == nullptr) {
        // New plans get the day only, with any time stripped.
        M_TAG* made = book.Calendar().CreateEvent(
            PackDate(DateYear(day), DateMonth(day), DateDay(day)), subject, RecordKind::Plan);
        if (made == nullptr) {
            // A failure with an empty subject stays silent. Any other failure tells the user that
            // the book is full.
            if (!subject.empty())
                book.GetPrompts().Tell(kBookFullMessage);
            return false;
        }
        KeepForUndo(book, *made, DataBuffer::kCreated);
        return true;
    }
    if (!IsPlanKind(plan))
        return false;
    if (subject.empty()) {
        // A day of a periodic plan asks whether the series goes too; a
        // single plan goes at once, as emptying its subject asks for.
        if (EventSeriesId(ReadFullBody(plan)) != 0)
            return book.Calendar().DeleteEvent(plan, true);
        KeepForUndo(book, *plan, DataBuffer::kDeleted);
        return book.Calendar().DeleteEvent(plan, false);
    }
    KeepForUndo(book, *plan, DataBuffer::kChanged);
    const std::u16string name(subject);
    return book.Calendar().EditEventSeries(plan, &name, nullptr);
}

bool MovePlanToDay(dzCARGO& book, M_TAG* plan, PackedDate day) {
    if (!IsPlanKind(plan))
        return false;
    const std::span<std::uint8_t> body = ReadFullBody(plan);
    // A plan with no body cannot be moved and gives false.
    if (body.empty())
        return false;
    const PackedDate start = EventDate(body);
    const PackedDate newStart = WithTimeOf(day, start);
    KeepForUndo(book, *plan, DataBuffer::kChanged);
    if (HasSecondDate(body)) {
        const PackedDate end = EventSecondWord(body);
        // The end keeps its distance from the start. A plan from the 10th to the 12th gives a span
        // of 2, so moved to the 20th it ends on the 22nd.
        const std::int64_t span = DayCountInclusive(start, end) - 1;
        const PackedDate newEnd =
            WithTimeOf(DateAddDays(newStart, static_cast<double>(span)), end) |
            (end & EventBody::kSecretPlanBit);
        // The new end is written into the body before the start moves, and the record is then
        // marked dirty.
        PutU32(body, EventBody::kSecondAt, newEnd);
    }
    book.Calendar().SetEventDate(plan, newStart);
    plan->MarkDirty();
    return true;
}

} // namespace zl
