/*
 * Snapshots one record for undo and copy-paste, and later finds that record again. Store keeps a
 * reference to the record, references to its same-key neighbours and up to 64 body bytes. Record
 * resolves the reference, but only while the slot still holds a linked, live record.
 */
#include "store/book/DataBuffer.h"

#include "store/records/BodyAccess.h"
#include "store/records/TagList.h"

#include <algorithm>

namespace zl {

namespace {

TagRef SameKeyRef(const TagList& records, const M_TAG& record, const M_TAG* beside) {
    // A neighbour counts only when it is live and has the same sort key; otherwise the reference
    // stays empty.
    if (beside == nullptr || beside->IsFree() || beside->sortKey != record.sortKey)
        return {};
    return records.RefOf(beside);
}

} // namespace

void DataBuffer::Store(TagList& records, M_TAG& record, std::int32_t newAction,
                       std::u16string memoText) {
    kind = record.kind;
    action = newAction;
    date = record.sortKey;
    node = records.RefOf(&record);
    nextSameKey = SameKeyRef(records, record, record.next);
    previousSameKey = SameKeyRef(records, record, record.prev);
    // The body is zero-padded, and bodies longer than kBodySize are cut to their first 64 bytes.
    body.fill(0);
    const std::span<std::uint8_t> bytes = ReadRecordBody(&record);
    std::copy_n(bytes.begin(), std::min(bytes.size(), body.size()), body.begin());
    memo = std::move(memoText);
}

M_TAG* DataBuffer::Record(TagList& records) const {
    M_TAG* record = records.Resolve(node);
    // A record that is still allocated but unlinked from the list is refused as well.
    if (record == nullptr || record->IsFree() || !record->IsLinked())
        return nullptr;
    return record;
}

// The date, body and memo stay as they were.
void DataBuffer::Empty() {
    kind = 0;
    action = kEmpty;
    node = {};
    nextSameKey = {};
    previousSameKey = {};
}

} // namespace zl
