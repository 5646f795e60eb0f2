#pragma once

#include "lib/InParts.h"
#include "lib/Progress.h"
#include "lib/Prompts.h"
#include "store/format/ByteRange.h"
#include "store/records/BookChanges.h"
#include "store/records/BookKey.h"
#include "store/records/Tag.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zl {

class MFILE;

// Why a stored record index was refused.
enum class IndexFault {
    None,
    NoFile,
    BadLayout,    // base, count or record size unusable
    BeyondFormat, // the bodies and the index would end at or beyond 2 GB
    Truncated,    // the file ends before the index does
    BadMarker,
    CountMismatch, // the index's count differs from the header's
    BadRecordId,   // an id out of range or given twice
    FreeCountMismatch,
};

// Why a record's body could not be read from the book file.
enum class BodyFault {
    None,
    OutOfRange, // the record's slot lies outside the book's record area
    ReadFailed, // the file ended early or would not give the bytes
};

// A body as the record index read it: its bytes (empty when the record has
// none), or why the book file would not give them.
struct BodyRead {
    std::span<std::uint8_t> bytes;
    BodyFault fault = BodyFault::None;
    bool Ok() const { return fault == BodyFault::None; }
};

// What changed in the record list since it was last asked: records that
// came into use, changed or went out of use (by id, ascending), the sort
// keys of the dated records touched (before and after the change), whether
// records moved among their equals, and whether the whole list was replaced.
struct RecordChanges {
    BookChange change;
    // The kinds of the records touched, so that the book can tell which of
    // its wider parts (settings, item records) changed.
    std::vector<std::int32_t> kinds;
};

// Destroys and frees a block of record nodes made side by side.
struct NodeBlockDeleter {
    std::size_t count = 0;
    void operator()(M_TAG* nodes) const;
};

// The record index of a book: every record node in one doubly linked list in
// ascending signed sort-key order, free slots first. It hands out record ids
// (slots), reuses freed slots, reads bodies from the book file when asked,
// writes the changed ones and stores itself after the record area.
//
// Beside the list it keeps, for speed on large books, the node of every slot
// (finds by id in constant time) and the first and last node of every sort
// key in use (sorted insertion in logarithmic time).
class TagList {
public:
    static constexpr std::size_t kIndexHeadSize = 20;
    static constexpr std::size_t kNodeRecordSize = 24;
    static constexpr std::uint32_t kIndexMarker = 0xFFFFFFFFu;
    static constexpr std::size_t kIndexChunk = 102400;
    static constexpr std::int32_t kMaxRecordSize = 512;
    static constexpr std::size_t kTableSize = 384;
    static constexpr std::int32_t kAnchorKind = 4;

    TagList();
    ~TagList();
    TagList(const TagList&) = delete;
    TagList& operator=(const TagList&) = delete;

    // Who is told when the index cannot go on (a body that cannot be read,
    // no memory for a node): the message box unless the book sets others.
    void SetPrompts(Prompts& prompts) { prompts_ = &prompts; }
    Prompts& GetPrompts() const { return *prompts_; }

    // Deletes every node; the counts stay.
    void Clear();
    void SetLayout(std::int32_t base, std::int32_t slotCount, std::int32_t recordSize);

    std::int32_t SlotCount() const { return slotCount_; }
    std::int32_t FreeCount() const { return freeCount_; }
    std::uint32_t ReservedWord() const { return reservedWord_; }
    std::int32_t RecordSize() const { return recordSize_; }
    std::int32_t Base() const { return base_; }
    M_TAG* Head() { return &head_; }
    M_TAG* Tail() { return &tail_; }
    // The node the finds begin after: the anchor once it leads the records
    // in use, else the head.
    M_TAG* SearchStart();

    // What the user is told when memory for a node runs out.
    static constexpr char16_t kNodeOutOfMemory[] = u"Abort";
    // A node owned by nobody, for editing, with a zeroed body of `bodySize`
    // bytes (none for 0); AddRecord gives it a slot. When memory runs out
    // the run ends (StopForLackOfMemory) telling `outOfMemory`.
    static std::unique_ptr<M_TAG> MakeDetached(std::size_t bodySize = 0,
                                               std::u16string_view outOfMemory = kNodeOutOfMemory);
    // Owns the node and gives it the next fresh slot.
    M_TAG* Adopt(std::unique_ptr<M_TAG> node);
    // A free slot when there is one, else a fresh slot; not linked. Null when
    // the book would outgrow its format.
    M_TAG* NewNode();
    // Room for `count` more records made in one job (a large import), so
    // that the lists of what changed do not grow step by step beside it.
    void ReserveForAdding(std::size_t count);
    // A job about to change much of the book (a large import) says so: the
    // next changes taken are the whole list's, as after a load, and no
    // node's former state is kept meanwhile.
    void NoteEverythingChanged();
    // Whether another record can be made: a free slot, or room to grow.
    bool CanTakeRecord() const { return HasRoomFor(1); }
    // Whether `records` more records (free slots first) and `freshSlots`
    // more detached ones (which take fresh slots only) can be made, so that
    // a change of several records can tell before it starts.
    bool HasRoomFor(std::int64_t records, std::int64_t freshSlots = 0) const;
    // The list grows to at most this many slots, as though the format ended
    // there: a full book for the tests of what fills one.
    void LimitSlotsTo(std::int32_t count) { slotLimit_ = count; }
    M_TAG* TakeFreeNode();
    void FreeNode(M_TAG* node);
    void PushFreeNode(M_TAG* node);
    void Unlink(M_TAG* node);
    // Links an owned, unlinked node after every node of lower or equal key.
    bool InsertSorted(M_TAG* node);
    // Links from the hint: before its equals with `before`, else after them.
    bool InsertSortedFrom(M_TAG* node, M_TAG* hint, bool before);
    // Moves the node directly before (`before`) or after the other; the two
    // must be linked records in use with equal keys.
    bool MoveBeside(M_TAG* node, M_TAG* other, bool before);

    M_TAG* FindById(std::int32_t id);
    M_TAG* FindByIdFrom(std::int32_t id, M_TAG* start);
    M_TAG* FindFirstOfKind(std::int32_t kind);
    M_TAG* FindNextOfKind(std::int32_t kind, M_TAG* start);
    M_TAG* FindLastByKindValue(std::int32_t kind, std::int32_t value);
    // The first and last record in use with exactly this sort key, or null.
    M_TAG* FirstWithKey(std::int32_t key);
    M_TAG* LastWithKey(std::int32_t key);
    // How many records in use carry this kind, kept by every link, unlink
    // and change: ledger records (the kind an item id) with a day and
    // without one (budgets); records of every other kind count as undated.
    struct KindCount {
        std::int32_t dated = 0;
        std::int32_t undated = 0;
        std::int32_t Total() const { return dated + undated; }
    };
    KindCount CountOfKind(std::int32_t kind) const;
    // The first record in use whose sort key is the key or above, or null.
    M_TAG* FirstAtOrAfter(std::int32_t key);
    // Sort keys above `from` that cut the keys in use from there into
    // `parts` runs of about as many keys each (fewer for few keys).
    std::vector<std::int32_t> KeysDividing(std::int32_t from, std::size_t parts) const;
    // The last record in use whose sort key is below the key, or null.
    M_TAG* LastBefore(std::int32_t key);
    // Changes whenever a record is linked, unlinked or marked changed, so
    // that what was worked out from the records can tell it is out of date.
    std::uint64_t Revision() const { return revision_; }
    void NoteChange() { ++revision_; }
    // The one writer of an owned node's stored fields (M_TAG's setters call
    // it): keeps what the node was, recounts it and queues its record.
    template <class T> void ChangeField(M_TAG& node, StoredField<T>& field, T value);
    // Called for an owned node before its stored fields or its body change;
    // the list keeps what the node was until the changes are taken.
    void NoteNodeChange(M_TAG& node) { Touch(node); }
    // What changed since the last call (or since the list was built).
    RecordChanges TakeChanges();
    // The nodes touched since the last call, for what keeps sums over the
    // records; `rebuilt` is set when the whole list was built anew since
    // (the nodes are then not listed).
    std::vector<M_TAG*> TakeTouchedNodes(bool& rebuilt);
    // Visits every record in use in slot order with its body: the body in
    // memory when loaded, else the bytes read from the book file in large
    // sequential reads (not kept). False when the file could not be read.
    template <class Visit> bool ForEachBody(Visit&& visit);
    // ForEachBody over the slots cut into `parts` runs, each read on its own
    // thread (the first on this one): `visit(part, node, body)` may be called
    // from several threads at once, each part in slot order. Nothing may
    // change the list while it runs.
    template <class Visit> bool ForEachBodyInParts(std::size_t parts, Visit&& visit);
    // How many parts a pass over every record is worth (the reading of the
    // index, the bodies' pass): one for a small book.
    std::size_t PartsForAPass() const;
    // Every pass in this many parts, whatever the size (0: by the size).
    void SetPartsOfAPass(std::size_t parts) { forcedParts_ = parts; }
    // The node of a slot, free or in use, linked or not; null out of range.
    M_TAG* SlotNode(std::int32_t id) {
        if (id < 0)
            return nullptr;
        if (id < readCount_)
            return &nodesRead_[static_cast<std::size_t>(id)];
        const auto added = static_cast<std::size_t>(id - readCount_);
        return added < nodesAdded_.size() ? nodesAdded_[added].get() : nullptr;
    }
    TagRef RefOf(const M_TAG* node) const;
    // The node the reference names, or null when its slot changed since.
    M_TAG* Resolve(const TagRef& ref);

    M_TAG* BeginScan(M_TAG* start);
    M_TAG* NextScan();

    // Builds the list from the stored index after the layout is set. On a
    // refusal the list is empty and no file is kept, so nothing is written.
    bool ReadIndex(MFILE& file);
    IndexFault LastFault() const { return lastFault_; }
    // False when nothing or not all of it was written. Once the index on
    // disk is known (read or written whole), only the records that differ
    // from it are written, under its stamp; `written` gets what was written.
    // The progress is told of the index records walked; it cannot stop the
    // write (whatever it does between two steps must leave the file alone).
    bool WriteIndex(MFILE* file = nullptr, std::vector<ByteRange>* written = nullptr,
                    const ProgressCallback& progress = {});
    // Whether a save has anything to write: a changed body or index record,
    // a slot freed or handed out, an order the index on disk does not have.
    bool HasUnsavedRecords() const {
        return !dirty_.empty() || !changedRecords_.empty() || !unlinked_.empty() || orderMoved_ ||
               storedFile_ == nullptr;
    }
    // Writes every changed body that is loaded; `writtenIds` gets the
    // records written. Bodies that could not be written stay changed. The
    // progress is told of the bodies written, as WriteIndex's.
    bool WriteDirtyBodies(std::vector<std::int32_t>* writtenIds = nullptr,
                          const ProgressCallback& progress = {});
    // Keeps a node whose body changed for the next WriteDirtyBodies (MarkDirty's part).
    void QueueDirty(M_TAG& node);
    // A record's body: the one in memory, else read from the book file. A
    // body read from the file brings the bodies of the records around it in
    // the same read (kSlotsPerBodyBlock slots) into memory, so that a walk
    // over the book costs a read per block; records changed, handed out or
    // freed since the open are left as they are. A block that cannot be read
    // whole falls back to the one body.
    BodyRead ReadBody(M_TAG& node);
    // ReadBody for callers that cannot go on without the body: a fault ends
    // the program (FatalStop) with the read failure message.
    std::span<std::uint8_t> ReadBodyOrStop(M_TAG& node);
    static constexpr std::int32_t kSlotsPerBodyBlock = 256;
    // Off: a body is read alone and nothing around it is kept (the open reads
    // a few hundred scattered records and keeps no more than them).
    void SetBodyBlockReads(bool on) { bodyBlockReads_ = on; }
    bool BodyBlockReads() const { return bodyBlockReads_; }

    void BuildKeyStream(std::span<const std::uint8_t> table);
    void ScrambleBody(std::int32_t id, std::span<std::uint8_t> body) const;
    void UnscrambleBody(std::int32_t id, std::span<std::uint8_t> body) const {
        ScrambleBody(id, body);
    }
    // Whether the table decodes the bodies that name their own kind in their
    // first word (up to `samples` of them): the guard after a password match.
    bool TableDecodesRecords(MFILE& file, std::span<const std::uint8_t> table, int samples = 16);
    // A copy of the key stream the bodies are read with.
    BookKey HeldKey() const { return BookKey(keyStream_); }
    // Reads and writes the bodies with `key` from now on when it is a key of
    // this layout and decodes the bodies as TableDecodesRecords does; false
    // (the key not taken) otherwise.
    bool TakeKey(MFILE& file, const BookKey& key);

private:
    Prompts* prompts_ = &MessageBoxPromptsInstance();
    struct StoredNode {
        std::int32_t sortKey;
        std::uint8_t flags, flags2;
        std::uint16_t reserved;
        std::int32_t id, kind, value, key3;
    };
    using NodeRecord = std::array<std::uint8_t, kNodeRecordSize>;
    // The stored index's head: its stamp, free count and reserved word.
    struct StoredHead {
        std::uint32_t stamp = 0;
        std::uint32_t freeCount = 0;
        std::uint32_t reserved = 0;
    };
    struct KeyRange {
        M_TAG* first;
        M_TAG* last;
    };
    // A touched node as it was when the changes were last taken.
    struct NodeBaseline {
        bool inUse;
        std::int32_t key;
        std::int32_t kind;
        std::uint32_t serial;
    };
    void Touch(M_TAG& node);
    void ForgetTouched();
    // Counts a linked node in use under its kind and linked key (`by` 1 or -1).
    void CountKind(const M_TAG& node, std::int32_t by);

    M_TAG* FirstInUse() { return firstInUse_; }
    void LinkAfter(M_TAG* node, M_TAG* prev);
    M_TAG* LastNode() { return tail_.prev; }
    M_TAG* LastFreeOrHead();
    bool CanGrow() const;
    // How many fresh slots the list can still grow by.
    std::int64_t RoomToGrow() const;
    // The free slots NewNode can hand out (slot 0 never is).
    std::int64_t UsableFreeSlots() const;
    std::int64_t IndexOffset() const;
    // Checks the layout and reads the stored index's head.
    bool ReadStoredHead(MFILE& file, StoredHead& head);
    // Reads the stored index record by record, each given to `take` (false:
    // an id out of range or given twice); checks the head and the free count.
    bool ReadStoredIndex(MFILE& file, StoredHead& head,
                         const std::function<bool(const StoredNode&)>& take);
    static StoredNode DecodeRecord(const std::uint8_t* record, std::uint32_t stamp);
    // One run of the stored index read beside the others: its records made
    // nodes, chained in their order, counted by kind and by key.
    struct ReadPart {
        std::size_t from = 0;
        std::size_t to = 0;
        M_TAG* first = nullptr;
        M_TAG* last = nullptr;
        std::size_t freeSeen = 0;
        bool inOrder = true;
        IndexFault fault = IndexFault::None;
        std::unordered_map<std::int32_t, KindCount> kinds;
        std::vector<std::pair<std::int32_t, KeyRange>> keys;
        // The count of the kind last met, found again only for another kind.
        std::int32_t countedKind = 0;
        KindCount* counted = nullptr;
    };
    void ReadIndexPart(const MFILE& file, std::uint32_t stamp, std::atomic<std::uint8_t>* claimed,
                       ReadPart& part);
    static void AddReadNode(ReadPart& part, M_TAG& node);
    // The parts joined into the list; false when they are not in order.
    bool JoinReadParts(std::span<ReadPart> parts);
    ReadPart SortedReadChain();
    std::size_t SlotCountOrZero() const {
        return static_cast<std::size_t>(std::max(slotCount_, 0));
    }
    using NodeBlock = std::unique_ptr<M_TAG[], NodeBlockDeleter>;
    static NodeBlock MakeNodeBlock(std::size_t count, std::size_t parts);
    // The number of slots whose nodes the list holds.
    std::size_t SlotsHeld() const {
        return static_cast<std::size_t>(readCount_) + nodesAdded_.size();
    }
    bool WriteWholeIndex(MFILE& target, std::vector<ByteRange>* written,
                         const ProgressCallback& progress);
    bool WriteChangedIndex(MFILE& target, std::vector<ByteRange>* written,
                           const ProgressCallback& progress);
    bool WriteChangedRecords(MFILE& target, std::vector<ByteRange>* written,
                             const ProgressCallback& progress);
    // Writes records at their places in the index, neighbours gathered into
    // one write; the ranges it wrote go to `written`.
    class RecordWriter {
    public:
        RecordWriter(MFILE& target, std::int64_t recordsAt, std::vector<ByteRange>* written);
        // Where the record at index place `at` goes; places come in rising
        // order. Null when a write of the records before it failed.
        std::uint8_t* Place(std::int32_t at);
        bool Flush();

    private:
        static constexpr std::size_t kRecordsPerWrite = 65536;
        MFILE& target_;
        std::int64_t recordsAt_;
        std::vector<ByteRange>* written_;
        std::int32_t first_ = 0;
        std::vector<std::uint8_t> bytes_;
    };
    std::optional<RecordWriter> StartChangedIndex(MFILE& target, std::vector<ByteRange>* written);
    bool WriteRecord(RecordWriter& writer, std::int32_t at, const M_TAG& node);
    bool QueuedRecordChanged(std::size_t queued) const;
    // After the whole index was compared or written: every record is where
    // the list has it and nothing is pending.
    void IndexWritten();
    void QueueRecord(M_TAG& node);
    // Whether the nodes since the last save stayed where the index on disk
    // has them: a node unlinked and linked back in its place did.
    void NoteUnlinked(M_TAG& node);
    void NoteLinked(const M_TAG& node, const M_TAG* prev);
    bool WriteIndexHead(MFILE& target, std::uint32_t stamp);
    void ForgetStoredIndex() { storedFile_ = nullptr; }
    // Whether the index on disk in `target` is the one the nodes' places speak of.
    bool KnowsStoredIndex(const MFILE& target) const {
        return storedFile_ == &target && storedSlots_ == slotCount_;
    }
    bool Refuse(IndexFault fault);
    static void PutNodeRecord(std::uint8_t* out, const M_TAG& node, std::uint32_t stamp);
    bool ReadBodyInto(MFILE& file, std::int32_t id, std::vector<std::uint8_t>& out,
                      const std::vector<std::uint8_t>& keyStream) const;
    bool KeyStreamDecodesRecords(MFILE& file, const std::vector<std::uint8_t>& keyStream,
                                 int samples);
    // ReadBody's two ways to the file: the block around the node (false when
    // it cannot be read whole) and the node's body alone.
    bool ReadBodyBlock(M_TAG& node);
    // Bodies of neighbouring slots, in slot order, in one write; their
    // changed mark goes when it reached the file.
    bool WriteBodyRun(std::span<M_TAG* const> run);
    void ClearDirtyMark(M_TAG& node);
    static constexpr std::size_t kBodiesPerWrite = 4096;
    bool ReadOneBody(M_TAG& node);
    // Whether a block read may give this record its body from the file:
    // in use, nothing in memory, and its slot neither freed nor handed out
    // since the open (a changed mark from an earlier run waits for its own read).
    bool TakesBodyFromBlock(const M_TAG& node) const;

    std::int32_t slotCount_ = 0;
    std::int32_t freeCount_ = 0;
    std::int32_t slotLimit_ = std::numeric_limits<std::int32_t>::max();
    std::uint32_t reservedWord_ = 0;
    M_TAG head_;
    M_TAG tail_;
    M_TAG* firstInUse_ = nullptr;
    M_TAG* scanCursor_ = nullptr;
    std::int32_t base_ = 0;
    std::int32_t recordSize_ = 0;
    MFILE* file_ = nullptr;
    std::vector<std::uint8_t> keyStream_;
    std::vector<std::uint8_t> runBuffer_;
    // The nodes of the slots read from the book, in one block by id; the
    // slots handed out since, one each (ids from `readCount_` on), so that
    // a fresh slot never moves the others.
    NodeBlock nodesRead_;
    std::int32_t readCount_ = 0;
    std::vector<std::unique_ptr<M_TAG>> nodesAdded_;
    // The bodies read in blocks (ReadBodyBlock), which the nodes point into.
    std::vector<std::vector<std::uint8_t>> bodyBlocks_;
    // The nodes marked changed since the last write, so that a save need
    // not walk every record.
    std::vector<M_TAG*> dirty_;
    // The index on disk in `storedFile_`: its stamp and its number of
    // records. Each node knows its place there (`position_`).
    std::uint32_t storedStamp_ = 0;
    std::int32_t storedSlots_ = -1;
    const MFILE* storedFile_ = nullptr;
    std::map<std::int32_t, KeyRange> keys_;
    // The two key ranges last found or linked into, so that records made
    // under the same few keys (an import's entries in date order, each with
    // its memo) need no search of the map.
    using KeyRanges = std::map<std::int32_t, KeyRange>;
    std::array<KeyRanges::iterator, 2> recentKeys_{keys_.end(), keys_.end()};
    std::size_t olderRecentKey_ = 0;
    KeyRanges::iterator KeyRangeOf(std::int32_t key);
    KeyRanges::iterator RecentKeyRange(std::int32_t key);
    void NoteRecentKey(KeyRanges::iterator range);
    void ForgetRecentKeys();
    std::unordered_map<std::int32_t, KindCount> kindCounts_;
    // Nodes whose stored fields changed since the index was last written,
    // each with its record as it was then (what the disk holds).
    std::vector<M_TAG*> changedRecords_;
    std::vector<NodeRecord> changedWas_;
    // Nodes unlinked or handed out since, which a save frees when still unlinked.
    std::vector<M_TAG*> unlinked_;
    bool orderMoved_ = true;
    M_TAG* lastUnlinked_ = nullptr;
    const M_TAG* lastUnlinkedPrev_ = nullptr;
    const M_TAG* lastUnlinkedNext_ = nullptr;
    IndexFault lastFault_ = IndexFault::None;
    std::uint64_t revision_ = 0;
    // The nodes touched since the changes were last taken, as they were.
    struct TouchedNode {
        M_TAG* node;
        NodeBaseline was;
    };
    std::vector<TouchedNode> touched_;
    // Where each touched node's baseline is, made when first asked for (a
    // batch that touches every record asks for none): the first
    // `touchedIndexed_` of them.
    std::unordered_map<const M_TAG*, std::size_t> touchedAt_;
    std::size_t touchedIndexed_ = 0;
    const NodeBaseline& BaselineOf(const M_TAG& node);
    bool orderChanged_ = false;
    bool replaced_ = false;
    std::vector<M_TAG*> touchedNodes_;
    bool touchedRebuilt_ = true;
    // Runs an allocation the index cannot go on without: no memory for it
    // ends the program.
    template <class Grow> void GrowOrStop(Grow&& grow);
    // The bodies of `count` slots from `first`, unscrambled. Reads by
    // offset: several threads may read at once.
    bool ReadBodyRun(std::int32_t first, std::int32_t count, std::vector<std::uint8_t>& out) const;
    template <class Visit> bool ForEachBodyIn(std::int32_t from, std::int32_t to, Visit&& visit);
    // The slots whose bodies lay in the file when the index was read.
    std::int32_t slotsOnFile_ = 0;
    bool bodyBlockReads_ = true;
    std::size_t forcedParts_ = 0;
};

// Bodies read one at a time while it lives (SetBodyBlockReads).
class OneBodyReads {
public:
    explicit OneBodyReads(TagList& list) : list_(list), was_(list.BodyBlockReads()) {
        list_.SetBodyBlockReads(false);
    }
    ~OneBodyReads() { list_.SetBodyBlockReads(was_); }
    OneBodyReads(const OneBodyReads&) = delete;
    OneBodyReads& operator=(const OneBodyReads&) = delete;

private:
    TagList& list_;
    bool was_;
};

template <class T> void TagList::ChangeField(M_TAG& node, StoredField<T>& field, T value) {
    Touch(node);
    const bool loadedOnly =
        static_cast<const void*>(&field) == &node.flags && ((field ^ value) & ~kTagLoaded) == 0;
    const bool recount =
        static_cast<const void*>(&field) == &node.kind && node.linked_ && !node.linkedFree_;
    if (!loadedOnly)
        QueueRecord(node); // before the change: the record as the disk has it
    if (recount)
        CountKind(node, -1);
    field = value;
    if (recount)
        CountKind(node, 1);
}

template <class Visit>
bool TagList::ForEachBodyIn(std::int32_t from, std::int32_t to, Visit&& visit) {
    constexpr std::int32_t kSlotsPerRead = 8192;
    std::vector<std::uint8_t> run;
    for (std::int32_t first = from; first < to; first += kSlotsPerRead) {
        const std::int32_t count = std::min(kSlotsPerRead, to - first);
        // Read up to the last body not in memory: slots handed out since the
        // last save lie beyond the file's records.
        std::int32_t lastUnloaded = -1;
        for (std::int32_t id = first; id < first + count; ++id) {
            const M_TAG& node = *SlotNode(id);
            if (node.linked_ && !node.linkedFree_ && !node.IsBodyLoaded())
                lastUnloaded = id;
        }
        if (lastUnloaded >= 0 && !ReadBodyRun(first, lastUnloaded - first + 1, run))
            return false;
        for (std::int32_t id = first; id < first + count; ++id) {
            M_TAG& node = *SlotNode(id);
            if (!node.linked_ || node.linkedFree_)
                continue;
            if (node.IsBodyLoaded())
                visit(node, node.BodyInMemory());
            else
                visit(node, std::span<const std::uint8_t>(run).subspan(
                                static_cast<std::size_t>(id - first) * recordSize_,
                                static_cast<std::size_t>(recordSize_)));
        }
    }
    return true;
}

template <class Visit> bool TagList::ForEachBody(Visit&& visit) {
    return ForEachBodyIn(0, static_cast<std::int32_t>(SlotsHeld()), visit);
}

template <class Visit> bool TagList::ForEachBodyInParts(std::size_t parts, Visit&& visit) {
    const auto held = static_cast<std::int32_t>(SlotsHeld());
    parts = std::max<std::size_t>(parts, 1);
    auto bounds = [&](std::size_t part) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(held) *
                                         static_cast<std::int64_t>(part) /
                                         static_cast<std::int64_t>(parts));
    };
    auto runPart = [&](std::size_t part) {
        return ForEachBodyIn(
            bounds(part), bounds(part + 1),
            [&](M_TAG& node, std::span<const std::uint8_t> body) { visit(part, node, body); });
    };
    std::vector<char> read(parts, 0);
    RunInParts(parts, [&](std::size_t part) { read[part] = runPart(part) ? 1 : 0; });
    return std::all_of(read.begin(), read.end(), [](char ok) { return ok != 0; });
}

// The key stream of a table: record size + 256 bytes,
// KS[i] = T[383 - i mod 384] XOR (i mod 256).
std::vector<std::uint8_t> MakeKeyStream(std::span<const std::uint8_t> table,
                                        std::int32_t recordSize);

} // namespace zl
