#pragma once

#include "store/book/DataBuffer.h"
#include "store/records/Tag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zl {

class dzCARGO;
class TagList;
class TNode;
class Tree;
struct DvData;

// The three buffers of undo and of copy and paste, and the record the last
// undo or paste produced, and the user's edits of entries that keep an undo
// step. Reached as book.EditBuffers(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the ledger (entries and memos) and the calendar
// (events).
class BookEditBuffers {
public:
    explicit BookEditBuffers(dzCARGO& book);

    DataBuffer& CopyBuffer() { return copyBuffer_; }
    DataBuffer& UndoBuffer() { return undoBuffer_; }
    DataBuffer& SpareBuffer() { return spareBuffer_; }
    // The copy buffer for a copy, the spare buffer for action 6, else the undo buffer.
    DataBuffer& BufferFor(std::int32_t action);
    // The record the last undo or paste produced; null when none or gone.
    M_TAG* LastProducedRecord();
    void SetLastProducedRecord(M_TAG* record);
    // Copies an event or a ledger record into the buffer of the action.
    bool StoreEditBuffer(M_TAG* record, std::int32_t action);
    // Mode 0 undoes from the undo buffer, 1 pastes from the copy buffer
    // (onto `target`, or as a new record), 6 applies the spare buffer.
    bool ApplyEditBuffer(M_TAG* target, int mode);

    // The user's edits of entries: the daily add, the editor's create or
    // change, the removal, the change of a memo in place. Each keeps its own
    // step in the undo buffer, and only when it changed the book: a refused
    // edit leaves the step before it to undo (a paste keeps its own in
    // ApplyEditBuffer). The ledger's operations of the same names keep no
    // step: the system, imports and undo itself use those.
    M_TAG* AddEntry(TNode* item, const DvData& body, std::u16string_view memo);
    M_TAG* EditEntry(M_TAG* entry, const DvData& body, const std::u16string* memo);
    bool DeleteEntry(M_TAG* entry);
    M_TAG* SetEntryMemo(M_TAG* entry, std::u16string_view memo);

private:
    // What the buffer of the action would hold for the record, the buffers
    // untouched; none for a record that is no event or ledger record, or an
    // entry of the provisional items.
    std::optional<DataBuffer> Snapshot(M_TAG* record, std::int32_t action);
    // The undo buffer's step for a record made just now.
    void KeepCreated(M_TAG* record);
    bool ApplyEventBuffer(DataBuffer& buffer, M_TAG* target, bool paste);
    bool ApplyLedgerBuffer(DataBuffer& buffer, M_TAG* target, bool paste);
    // A removed record made again by undo: back between the records it was
    // saved beside.
    void PutBackInItsPlace(const DataBuffer& buffer, M_TAG* record);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
    DataBuffer copyBuffer_;
    DataBuffer undoBuffer_;
    DataBuffer spareBuffer_;
    TagRef lastProduced_;
};

} // namespace zl
