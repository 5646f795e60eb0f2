#pragma once

#include "store/book/DataBuffer.h"
#include "store/records/Tag.h"

#include <cstdint>

namespace zl {

class dzCARGO;
class TagList;
class Tree;

// The three buffers of undo and of copy and paste, and the record the last
// undo or paste produced.
class BookEditBuffers {
public:
    explicit BookEditBuffers(dzCARGO& book);

    DataBuffer& CopyBuffer() { return copyBuffer_; }
    DataBuffer& UndoBuffer() { return undoBuffer_; }
    DataBuffer& SpareBuffer() { return spareBuffer_; }
    DataBuffer& BufferFor(std::int32_t action);
    M_TAG* LastProducedRecord();
    void SetLastProducedRecord(M_TAG* record);
    bool StoreEditBuffer(M_TAG* record, std::int32_t action);
    bool ApplyEditBuffer(M_TAG* target, int mode);

private:
    bool ApplyEventBuffer(DataBuffer& buffer, M_TAG* target, bool paste);
    bool ApplyLedgerBuffer(DataBuffer& buffer, M_TAG* target, bool paste);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
    DataBuffer copyBuffer_;
    DataBuffer undoBuffer_;
    DataBuffer spareBuffer_;
    TagRef lastProduced_;
};

} // namespace zl
