/*
 * Saves events and ledger entries into three buffers (undo, copy and spare) and applies them back
 * to the book. Snapshot copies a record's body and memo into a DataBuffer without touching the
 * buffers. StoreEditBuffer and the user edit methods commit that copy to a buffer, the edits only
 * after the ledger accepted the change. ApplyEditBuffer picks a buffer by mode and, for an undo,
 * finds the saved record again. An undone creation is deleted; other buffers go through
 * ApplyLedgerBuffer or ApplyEventBuffer, which record the resulting record as the last produced
 * one. Every public change runs inside a dzCARGO::ChangeScope.
 */
#include "store/book/dzCargo.h"

#include "lib/ByteOrder.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <optional>

namespace zl {
namespace {
// Events that can be copied, pasted and undone (holidays, anniversaries,
// personal holidays, plans); month memos and the diary cannot.
constexpr std::int32_t kLastBufferedEventKind = RecordKind::Plan;
// The modes ApplyEditBuffer takes; any mode other than paste or spare reads the undo buffer.
constexpr int kModeUndo = 0;
constexpr int kModePaste = 1;
constexpr int kModeSpare = 6;
// This byte offset of the event body is restored only when undo makes the event again, never on a
// paste.
constexpr std::size_t kEventLastWordAt = 60;

bool IsBufferedEventKind(std::int32_t kind) {
    return IsEventKind(kind) && kind <= kLastBufferedEventKind;
}

// Wraps the whole saved body, without a size check.
std::span<const std::uint8_t> BufferBody(const DataBuffer& buffer) {
    return {buffer.body.data(), buffer.body.size()};
}

// Reads the first DvData::kSize bytes, so the saved body must be at least that long.
DvData BufferEntryBody(const DataBuffer& buffer) {
    return DvData::FromBytes(
        std::span<const std::uint8_t, DvData::kSize>(buffer.body.data(), DvData::kSize));
}

// The date part of one date with the time code of another.
PackedDate WithTimeOf(PackedDate date, PackedDate timeSource) {
    // A pasted event keeps the saved time code on its new day.
    return (date & ~kDateTimeMask) | (timeSource & kDateTimeMask);
}
} // namespace

BookEditBuffers::BookEditBuffers(dzCARGO& book)
    : book_(book), records_(book.Records()), tree_(book.ItemTree()) {}

// Every action other than a copy or action 6 lands in the undo buffer, for example created,
// changed and deleted.
DataBuffer& BookEditBuffers::BufferFor(std::int32_t action) {
    if (action == DataBuffer::kCopied)
        return copyBuffer_;
    if (action == DataBuffer::kSpare)
        return spareBuffer_;
    return undoBuffer_;
}

M_TAG* BookEditBuffers::LastProducedRecord() {
    return records_.Resolve(lastProduced_);
}

void BookEditBuffers::SetLastProducedRecord(M_TAG* record) {
    lastProduced_ = records_.RefOf(record);
}

std::optional<DataBuffer> BookEditBuffers::Snapshot(M_TAG* record, std::int32_t action) {
    if (record == nullptr || record->IsFree())
        return std::nullopt;
    const std::span<std::uint8_t> body = ReadFullBody(record);
    if (body.empty())
        return std::nullopt;
    std::int32_t memoId = 0;
    // A ledger record's memo id is read from byte 52. An entry whose kind is the provisional
    // parent item's id is refused.
    if (IsLedgerKind(record->kind)) {
        const TNode* item = tree_.FindById(record->kind);
        if (item != nullptr && item->id == BookItemNames::kProvisionalParentId)
            return std::nullopt;
        memoId = GetI32(body, 52);
    } else if (IsBufferedEventKind(record->kind)) {
        memoId = EventMemoId(body);
    } else {
        return std::nullopt;
    }
    // The buffer is copied first and Store overwrites the copy, so the real buffers change only
    // when a caller assigns the result. A memo id of 0 saves an empty memo.
    DataBuffer saved = BufferFor(action);
    saved.Store(records_, *record, action, memoId != 0 ? book_.GetString(memoId) : u"");
    return saved;
}

bool BookEditBuffers::StoreEditBuffer(M_TAG* record, std::int32_t action) {
    std::optional<DataBuffer> saved = Snapshot(record, action);
    if (!saved)
        return false;
    BufferFor(action) = std::move(*saved);
    return true;
}

void BookEditBuffers::KeepCreated(M_TAG* record) {
    // The result is ignored: a record that cannot be snapshotted leaves the previous undo step in
    // place.
    StoreEditBuffer(record, DataBuffer::kCreated);
}

// ---- the user's edits of entries

M_TAG* BookEditBuffers::AddEntry(TNode* item, const DvData& body, std::u16string_view memo) {
    const dzCARGO::ChangeScope scope(book_);
    M_TAG* added = book_.Ledger().AddEntry(item, body, memo, true);
    if (added != nullptr)
        KeepCreated(added);
    return added;
}

M_TAG* BookEditBuffers::EditEntry(M_TAG* entry, const DvData& body, const std::u16string* memo) {
    const dzCARGO::ChangeScope scope(book_);
    // The snapshot is taken before the change, so undo restores the old state. A new entry (null
    // `entry`) gets no snapshot and is kept as a creation instead.
    std::optional<DataBuffer> before = Snapshot(entry, DataBuffer::kChanged);
    M_TAG* result = book_.Ledger().ApplyEntryEdit(entry, body, memo);
    if (result == nullptr)
        return nullptr;
    if (entry == nullptr)
        KeepCreated(result);
    else if (before)
        undoBuffer_ = std::move(*before);
    return result;
}

bool BookEditBuffers::DeleteEntry(M_TAG* entry) {
    const dzCARGO::ChangeScope scope(book_);
    // The snapshot must come first, because the record is gone after the delete.
    std::optional<DataBuffer> before = Snapshot(entry, DataBuffer::kDeleted);
    if (!book_.Ledger().DeleteEntry(entry, false))
        return false;
    if (before)
        undoBuffer_ = std::move(*before);
    return true;
}

M_TAG* BookEditBuffers::SetEntryMemo(M_TAG* entry, std::u16string_view memo) {
    const dzCARGO::ChangeScope scope(book_);
    std::optional<DataBuffer> before = Snapshot(entry, DataBuffer::kChanged);
    // With no snapshot or no readable entry body, nothing changes.
    if (!before || !ReadEntryBody(entry))
        return nullptr;
    M_TAG* record = book_.Ledger().SetEntryMemo(entry, memo);
    if (record != nullptr || memo.empty())
        undoBuffer_ = std::move(*before); // a memo the book had no room for changed nothing
    return record;
}

bool BookEditBuffers::ApplyEditBuffer(M_TAG* target, int mode) {
    const dzCARGO::ChangeScope scope(book_);
    DataBuffer& buffer = mode == kModePaste   ? CopyBuffer()
                         : mode == kModeSpare ? SpareBuffer()
                                              : UndoBuffer();
    // This is cleared first, so any failed apply below leaves no last produced record.
    SetLastProducedRecord(nullptr);
    if (buffer.IsEmpty())
        return false;
    const bool paste = mode == kModePaste;
    if (!paste) {
        // An undo ignores the caller's target. A changed or created record is found from the
        // buffer, and a deleted one is made anew.
        target = nullptr;
        if (buffer.action == DataBuffer::kChanged || buffer.action == DataBuffer::kCreated) {
            // The saved record must still be that record: one freed or handed
            // to another record since cannot be undone.
            target = buffer.Record(records_);
            if (target == nullptr) {
                buffer.Empty();
                return false;
            }
        }
        // Undoing a creation deletes the record without asking, through the ledger or the calendar
        // by kind. The buffer is emptied whether or not the delete worked.
        if (buffer.action == DataBuffer::kCreated) {
            const bool deleted = IsLedgerKind(target->kind)
                                     ? book_.Ledger().DeleteEntry(target, false)
                                     : book_.Calendar().DeleteEvent(target, false);
            buffer.Empty();
            return deleted;
        }
    }
    const bool applied = IsLedgerKind(buffer.kind) ? ApplyLedgerBuffer(buffer, target, paste)
                                                   : ApplyEventBuffer(buffer, target, paste);
    // A failed apply empties the buffer in every mode, the copy buffer included.
    if (!applied) {
        buffer.Empty();
        return false;
    }
    // Paste and spare buffers stay filled for reuse; an undo step is used once.
    if (mode == kModeUndo)
        buffer.Empty();
    return true;
}

bool BookEditBuffers::ApplyLedgerBuffer(DataBuffer& buffer, M_TAG* target, bool paste) {
    if (target != nullptr && (target->IsFree() || !IsLedgerKind(target->kind)))
        return false;
    DvData body = BufferEntryBody(buffer);
    std::optional<DataBuffer> before;
    if (paste) {
        // The paste target's old state becomes the undo step, so the paste itself can be undone.
        before = Snapshot(target, DataBuffer::kChanged);
        const PackedDate date =
            target != nullptr ? static_cast<PackedDate>(target->sortKey) : book_.CurrentDate();
        // The receipt serial survives only when the paste lands on the saved entry's own date; the
        // pasted entry is then marked as the user's, with no statement word.
        if (date != static_cast<PackedDate>(buffer.date))
            body.receiptSerial = 0;
        body.date = date;
        body.entryFlags = DvData::kByUser;
        body.statementWord = 0;
    }
    M_TAG* result = book_.Ledger().ApplyEntryEdit(target, body, &buffer.memo);
    if (result == nullptr)
        return false;
    // Only an undo of a delete puts the record back between its old neighbours.
    if (!paste && buffer.action == DataBuffer::kDeleted)
        PutBackInItsPlace(buffer, result);
    SetLastProducedRecord(result);
    // A paste as a new record leaves a creation step. An undo of a change has no `before`, so the
    // undo buffer is not refilled.
    if (paste && target == nullptr)
        KeepCreated(result);
    else if (before)
        undoBuffer_ = std::move(*before);
    return true;
}

void BookEditBuffers::PutBackInItsPlace(const DataBuffer& buffer, M_TAG* record) {
    // A neighbour removed or moved to another day since leaves the record
    // where it was made, last in its day.
    if (M_TAG* next = records_.Resolve(buffer.nextSameKey);
        next != nullptr && records_.MoveBeside(record, next, true))
        return;
    // The previous neighbour is tried only when the next one is gone or the move beside it failed.
    if (M_TAG* previous = records_.Resolve(buffer.previousSameKey); previous != nullptr)
        records_.MoveBeside(record, previous, false);
}

bool BookEditBuffers::ApplyEventBuffer(DataBuffer& buffer, M_TAG* target, bool paste) {
    // Both the saved kind and any target's kind must be holidays, anniversaries, personal holidays
    // or plans.
    if (!IsBufferedEventKind(buffer.kind) ||
        (target != nullptr && !IsBufferedEventKind(target->kind)))
        return false;
    const std::span<const std::uint8_t> saved = BufferBody(buffer);
    const PackedDate savedDate = EventDate(saved);
    const PackedDate savedEnd = EventSecondWord(saved);
    const bool hasEnd = HasSecondDate(saved);
    // The span in days between the saved start and end, kept so a pasted event covers the same
    // number of days.
    const std::int64_t length = hasEnd ? DateDiffDays(savedEnd, savedDate) : 0;
    const std::u16string name = EventName(saved);

    PackedDate date = savedDate;
    M_TAG* result = target;
    if (target != nullptr) {
        if (paste) {
            // Before the target is overwritten, its state is stored as the undo step. It keeps its
            // own day but takes the saved time code.
            StoreEditBuffer(target, DataBuffer::kChanged);
            date = WithTimeOf(EventDate(ReadFullBody(target)), savedDate);
        }
        // The kind is set before SetEventDate and ResortRecord, because the re-sort depends on it.
        target->SetKind(buffer.kind);
        std::span<std::uint8_t> body = ReadFullBody(target);
        PutU32(body, EventBody::kSecondAt, EventSecondWord(saved));
        body[EventBody::kCountFlagAt] = saved[EventBody::kCountFlagAt];
        body[EventBody::kOptionAt] = saved[EventBody::kOptionAt];
        book_.Calendar().SetEventDate(target, date, &name);
        book_.ResortRecord(target); // the kind is part of an event's sort key
        // The result is ignored: a memo the book has no room for leaves the event's old memo.
        book_.Calendar().SetEventText(target, nullptr, &buffer.memo);
    } else {
        // A paste creates the event on the current date; an undo makes it again on its saved date.
        if (paste)
            date = WithTimeOf(book_.CurrentDate(), savedDate);
        result = book_.Calendar().CreateEvent(date, name, buffer.kind, &buffer.memo);
        // Fails for an empty name or a full book.
        if (result == nullptr)
            return false;
        std::span<std::uint8_t> body = ReadFullBody(result);
        PutU32(body, EventBody::kSecondAt, EventSecondWord(saved));
        body[EventBody::kCountFlagAt] = saved[EventBody::kCountFlagAt];
        body[EventBody::kOptionAt] = saved[EventBody::kOptionAt];
        if (!paste)
            PutU32(body, kEventLastWordAt, GetU32(saved, kEventLastWordAt));
        result->MarkDirty();
    }
    if (paste && hasEnd) {
        // The end keeps the saved length. For example, saved start 10th, end 12th (length 2)
        // pasted onto the 20th ends on the 22nd, with the saved end's time and flag bits.
        const PackedDate end = DateAddDays(date, static_cast<double>(length));
        PutU32(ReadFullBody(result), EventBody::kSecondAt,
               (end & ~(kDateTimeMask | kDateFlagBit)) |
                   (savedEnd & (kDateTimeMask | kDateFlagBit)));
        result->MarkDirty();
    }
    SetLastProducedRecord(result);
    // StoreEditBuffer with kCreated fills the undo buffer, so this paste can be undone by deleting
    // the new event.
    if (paste && target == nullptr)
        StoreEditBuffer(result, DataBuffer::kCreated);
    return true;
}

} // namespace zl
