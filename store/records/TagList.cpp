/*
 * Keeps a book's record nodes in one doubly linked list after a head sentinel: every free slot
 * comes first, then the nodes in use by ascending sort key. LinkAfter and Unlink keep three things
 * in step with that list: a map from each key to its first and last node, the counts per kind and
 * the free count. Nodes come from one block built when the stored index is read (in parallel parts
 * that are then joined), or are adopted one at a time afterwards. Each is found by slot id, and a
 * serial tells a reused slot apart from its earlier use. Every link change touches the node,
 * keeping a baseline that TakeChanges turns into added, changed and removed ids, and queues the
 * record's old bytes so a save writes only the records that differ. Bodies are read lazily, a
 * block at a time, and written back in runs of neighbouring slots, XORed with a key stream chosen
 * per id.
 */
#include "store/records/TagList.h"

#include "lib/ByteOrder.h"
#include "lib/MFile.h"
#include "lib/PackedDate.h"
#include "store/format/RecordKind.h"
#include "store/records/FatalStop.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>

namespace zl {
namespace {

// Sorts the list unless it is in order already, as a large import makes it.
template <class List, class Less = std::less<>> void SortUnlessSorted(List& list, Less less = {}) {
    // The order check is one linear pass, so a list that is already sorted skips the n log n sort.
    // Ids appended in ascending order cost only that pass.
    if (!std::is_sorted(list.begin(), list.end(), less))
        std::sort(list.begin(), list.end(), less);
}

using NodesById = std::vector<std::pair<std::int32_t, M_TAG*>>;

// Nodes with their ids in id order. A list made mostly in that order (a
// large job's, with a few records reused or changed first) is a few runs in
// order, merged one into the other; any other is sorted.
void SortByIds(NodesById& nodes) {
    // Beyond eight descents the list counts as unordered and is fully sorted. The scan stops
    // collecting once it has found nine.
    constexpr std::size_t kMostRunsMerged = 8;
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::vector<std::size_t> runStarts;
    for (std::size_t i = 1; i < nodes.size() && runStarts.size() <= kMostRunsMerged; ++i)
        if (nodes[i].first < nodes[i - 1].first)
            runStarts.push_back(i);
    if (runStarts.size() > kMostRunsMerged) {
        std::sort(nodes.begin(), nodes.end(), byId);
        return;
    }
    // The end is added as the last boundary, so each run from one start to the next is merged into
    // the sorted prefix before it. For example, ids 1,2,5,3,4 give one start at 3, and [1,2,5] is
    // merged with [3,4].
    runStarts.push_back(nodes.size());
    for (std::size_t run = 0; run + 1 < runStarts.size(); ++run)
        std::inplace_merge(nodes.begin(),
                           nodes.begin() + static_cast<std::ptrdiff_t>(runStarts[run]),
                           nodes.begin() + static_cast<std::ptrdiff_t>(runStarts[run + 1]), byId);
}

// Nodes in slot order. The ids are sorted beside their nodes, so that the
// sort does not reach into a node at every comparison.
void SortById(std::vector<M_TAG*>& nodes) {
    // Each id is read out of its node once. After the sort only the node pointers are written
    // back, in the same order.
    NodesById keyed;
    keyed.reserve(nodes.size());
    for (M_TAG* node : nodes)
        keyed.emplace_back(node->id, node);
    SortByIds(keyed);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        nodes[i] = keyed[i].second;
}

// Every offset up to the end of the index must stay below 2^31. ReadStoredHead, RoomToGrow and
// WriteIndex all measure against this limit.
constexpr std::int64_t kFormatLimit = std::int64_t{1} << 31;
constexpr std::int32_t kMaxSlots = 2000000000;

void ScrambleWith(const std::vector<std::uint8_t>& keyStream, std::int32_t id,
                  std::span<std::uint8_t> body) {
    // The stream must hold 256 offset bytes plus one key byte per body byte. A shorter stream
    // leaves the body unchanged.
    if (keyStream.size() < 256 + body.size())
        return;
    // The first 256 bytes of the stream are offsets: id modulo 256 picks one, and this body's key
    // starts there. For example, ids 5 and 261 share an offset.
    const std::uint8_t* key = keyStream.data() + keyStream[static_cast<std::uint32_t>(id) % 256];
    std::uint8_t* bytes = body.data();
    // A word at a time: every body of a book passes here at the open.
    std::size_t j = 0;
    // memcpy lets the word loads ignore alignment. XOR applied twice gives back the original
    // bytes, so this one routine serves both reading and writing.
    for (; j + sizeof(std::uint64_t) <= body.size(); j += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::uint64_t keyWord = 0;
        std::memcpy(&word, bytes + j, sizeof word);
        std::memcpy(&keyWord, key + j, sizeof keyWord);
        word ^= keyWord;
        std::memcpy(bytes + j, &word, sizeof word);
    }
    for (; j < body.size(); ++j)
        bytes[j] ^= key[j];
}

// Where the index ends for a layout, computed wide enough not to wrap.
std::int64_t IndexEnd(std::int64_t base, std::int64_t count, std::int64_t size) {
    // The bodies, then the index head, then one record per slot. For example, base 100 with 2
    // slots of 512 bytes ends at 100 + 1024 + the head + two records.
    return base + count * size + static_cast<std::int64_t>(TagList::kIndexHeadSize) +
           count * static_cast<std::int64_t>(TagList::kNodeRecordSize);
}

// A ledger record with a day (an entry), not a budget.
bool IsDatedLedgerRecord(std::int32_t kind, std::int32_t key) {
    return IsLedgerKind(kind) && DateDay(static_cast<PackedDate>(key)) != 0;
}

// Entries with a day and events: the records a sort-key range speaks of.
bool IsDatedRecord(std::int32_t kind, std::int32_t key) {
    return IsDatedLedgerRecord(kind, key) || IsEventKind(kind);
}

void WidenKeyRange(BookChange& changes, std::int32_t key) {
    // Both ends 0 is read as an empty range, so the first key sets both ends. Later keys only push
    // the ends outward.
    if (changes.firstKey == 0 && changes.lastKey == 0) {
        changes.firstKey = changes.lastKey = key;
        return;
    }
    changes.firstKey = std::min(changes.firstKey, key);
    changes.lastKey = std::max(changes.lastKey, key);
}

// In list order every free node comes before every node in use. Two free nodes compare equal, and
// nodes in use compare by sort key.
bool ListsBefore(const M_TAG* a, const M_TAG* b) {
    if (a->IsFree() != b->IsFree())
        return a->IsFree();
    return !a->IsFree() && a->sortKey < b->sortKey;
}
} // namespace

// The stream is 256 bytes longer than a record so that ScrambleWith can start a key of record size
// at any of 256 offsets. A table of the wrong size returns the stream unfilled.
std::vector<std::uint8_t> MakeKeyStream(std::span<const std::uint8_t> table,
                                        std::int32_t recordSize) {
    std::vector<std::uint8_t> ks(static_cast<std::size_t>(std::max(recordSize, 0)) + 256, 0);
    if (table.size() != TagList::kTableSize)
        return ks;
    // Byte i takes the table read backwards, repeating every 384 bytes, XORed with i modulo 256.
    for (std::size_t i = 0; i < ks.size(); ++i)
        ks[i] = static_cast<std::uint8_t>(table[383 - (i % 384)] ^ (i % 256));
    return ks;
}

// head_ is a sentinel that stands before the first node, and tail_.prev names the last node, or
// null. Scans start from the head.
TagList::TagList() : head_(this), tail_(this) {
    scanCursor_ = &head_;
}

TagList::~TagList() {
    Clear();
}

void TagList::Clear() {
    // Marking the list replaced makes the next TakeChanges report that everything changed instead
    // of giving per-node differences.
    NoteChange();
    // ForgetTouched writes into each touched node, so it must run before nodesRead_ and
    // nodesAdded_ destroy the nodes below.
    ForgetTouched();
    orderChanged_ = false;
    replaced_ = true;
    touchedNodes_.clear();
    touchedRebuilt_ = true;
    dirty_.clear();
    ForgetStoredIndex();
    nodesRead_.reset();
    readCount_ = 0;
    nodesAdded_.clear();
    bodyBlocks_.clear();
    keys_.clear();
    ForgetRecentKeys();
    kindCounts_.clear();
    changedRecords_.clear();
    changedWas_.clear();
    unlinked_.clear();
    orderMoved_ = true;
    lastUnlinked_ = nullptr;
    // The sentinels are cut loose last, so no pointer into the destroyed nodes stays reachable
    // from the list.
    head_.next = nullptr;
    tail_.prev = nullptr;
    firstInUse_ = nullptr;
    scanCursor_ = &head_;
}

// A new layout resets the key stream to the size for the new record size, but unfilled. It also
// sets the slots on file to zero until ReadIndex sets them again.
void TagList::SetLayout(std::int32_t base, std::int32_t slotCount, std::int32_t recordSize) {
    base_ = base;
    slotCount_ = slotCount;
    recordSize_ = recordSize;
    keyStream_.assign(static_cast<std::size_t>(std::clamp(recordSize, 0, kMaxRecordSize)) + 256, 0);
    slotsOnFile_ = 0;
    lastFault_ = IndexFault::None;
}

// When the first node in use is of the anchor kind, searches begin after it, and FindById never
// returns it. Otherwise searches begin at the head.
M_TAG* TagList::SearchStart() {
    if (firstInUse_ != nullptr && firstInUse_->kind == kAnchorKind)
        return firstInUse_;
    return &head_;
}

// When a body is asked for, it is bodySize zero bytes. SetBody marks it loaded, and a detached
// node queues nothing.
std::unique_ptr<M_TAG> TagList::MakeDetached(std::size_t bodySize,
                                             std::u16string_view outOfMemory) {
    try {
        auto node = std::make_unique<M_TAG>(nullptr);
        if (bodySize > 0)
            node->SetBody(std::vector<std::uint8_t>(bodySize, 0));
        return node;
    } catch (const std::bad_alloc&) {
        // A detached node belongs to no book yet: the program's own box.
        StopForLackOfMemory(outOfMemory);
    }
}

bool TagList::CanGrow() const {
    return RoomToGrow() > 0;
}

std::int64_t TagList::RoomToGrow() const {
    if (slotCount_ < 0 || recordSize_ <= 0)
        return 0;
    // The largest count whose index still ends inside the format: each
    // slot adds as much to IndexEnd as the first one does.
    const std::int64_t emptyIndexEnd = IndexEnd(base_, 0, recordSize_);
    // perSlot is one record size plus one index record. fitting counts how many such slots fit
    // between the end of an empty index and 2^31 - 1. That count is then capped by kMaxSlots and
    // slotLimit_, and the slots already held are taken off.
    const std::int64_t perSlot = IndexEnd(base_, 1, recordSize_) - emptyIndexEnd;
    const std::int64_t fitting = (kFormatLimit - 1 - emptyIndexEnd) / perSlot;
    const std::int64_t ceiling =
        std::min({fitting, std::int64_t{kMaxSlots}, std::int64_t{slotLimit_}});
    return std::max<std::int64_t>(0, ceiling - slotCount_);
}

// TakeFreeNode never hands out slot 0, so when slot 0 is free it is taken off the count. Slot 0 is
// the first read node, or the first adopted node when nothing was read.
std::int64_t TagList::UsableFreeSlots() const {
    std::int64_t free = std::max(freeCount_, 0);
    const bool zeroFree = readCount_ > 0        ? nodesRead_[0].IsFree()
                          : nodesAdded_.empty() ? false
                                                : nodesAdded_.front()->IsFree();
    if (free > 0 && zeroFree)
        --free;
    return free;
}

// Fresh slots can only come from growth, and the records plus those slots must fit in the usable
// free slots plus growth. For example, with 3 usable free slots and room for 10, 5 records with 2
// fresh slots fit, since 2 <= 10 and 13 >= 7.
bool TagList::HasRoomFor(std::int64_t records, std::int64_t freshSlots) const {
    const std::int64_t grow = RoomToGrow();
    return grow >= freshSlots && UsableFreeSlots() + grow >= records + freshSlots;
}

// Runs an allocating step and turns bad_alloc into the list's out-of-memory stop, so callers need
// no catch of their own.
template <class Grow> void TagList::GrowOrStop(Grow&& grow) {
    try {
        grow();
    } catch (const std::bad_alloc&) {
        OutOfMemoryStop(*prompts_, kNodeOutOfMemory);
    }
}

M_TAG* TagList::Adopt(std::unique_ptr<M_TAG> node) {
    // The node is refused when the list cannot grow, or when slotCount_ differs from the number of
    // nodes held, since then the new id would not match its slot.
    if (!node || !CanGrow() || static_cast<std::size_t>(slotCount_) != SlotsHeld())
        return nullptr;
    node->owner = this;
    node->id = slotCount_;
    ++slotCount_;
    M_TAG* adopted = node.get();
    GrowOrStop([&] {
        nodesAdded_.push_back(std::move(node));
        // The node stays unlinked until it is inserted. Its place on unlinked_ lets WriteIndex
        // free it if it is still unlinked at the save.
        unlinked_.push_back(adopted);
    });
    return adopted;
}

M_TAG* TagList::NewNode() {
    // A free slot is reused before the list grows. TakeFreeNode can still fail, for example when
    // only slot 0 is free, and then a new node is adopted.
    if (freeCount_ != 0) {
        if (M_TAG* reused = TakeFreeNode())
            return reused;
    }
    return Adopt(MakeDetached());
}

void TagList::ReserveForAdding(std::size_t count) {
    // Reserves room in every list that adding nodes can grow, so the pushes made during the adds
    // do not reallocate part way. touched_ and touchedNodes_ are skipped when they are not being
    // kept.
    auto reserve = [count](auto& list) { list.reserve(list.size() + count); };
    GrowOrStop([&] {
        reserve(nodesAdded_);
        reserve(unlinked_);
        reserve(dirty_);
        reserve(changedRecords_);
        reserve(changedWas_);
        if (!replaced_)
            reserve(touched_);
        if (!touchedRebuilt_)
            reserve(touchedNodes_);
    });
}

void TagList::NoteEverythingChanged() {
    // Drops all per-node tracking and marks the list both replaced and rebuilt. Callers of
    // TakeChanges and TakeTouchedNodes then treat everything as new.
    NoteChange();
    ForgetTouched();
    replaced_ = true;
    for (M_TAG* node : touchedNodes_)
        node->touchQueued_ = false;
    touchedNodes_.clear();
    touchedRebuilt_ = true;
}

M_TAG* TagList::TakeFreeNode() {
    M_TAG* node = head_.next;
    // Free nodes sit right after the head, so the first node shows whether any is free. When none
    // is, freeCount_ is set back to 0.
    if (node == nullptr || !node->linkedFree_) {
        freeCount_ = 0;
        return nullptr;
    }
    // Id 0 means "none" in every field that names a record (a memo, the next
    // block of a chain): slot 0, once free, is never handed out again.
    if (node->id == 0) {
        node = node->next;
        if (node == nullptr || !node->linkedFree_)
            return nullptr;
    }
    Unlink(node);
    QueueRecord(*node); // its fields change below, beside the setters
    node->sortKey = 0;
    node->flags = 0;
    node->flags2 = 0;
    node->reserved = 0;
    node->DropBody();
    // Bumping the serial stops every TagRef taken before the reuse from resolving.
    ++node->serial_;
    --freeCount_;
    return node;
}

void TagList::FreeNode(M_TAG* node) {
    // A node already linked as free is skipped, so freeing it twice does not count it twice.
    if (node == nullptr || node->owner != this || (node->linked_ && node->linkedFree_))
        return;
    Unlink(node);
    PushFreeNode(node);
}

void TagList::PushFreeNode(M_TAG* node) {
    // The node is touched before MarkFree so its baseline keeps it as it was in use. Linking it
    // after the head keeps free nodes at the front of the list.
    Touch(*node);
    node->MarkFree();
    ++node->serial_;
    LinkAfter(node, &head_);
    ++freeCount_;
}

M_TAG* TagList::LastFreeOrHead() {
    // The node before the first one in use is the last free node, or the head. When no node is in
    // use every linked node is free, so the last node is the answer.
    if (firstInUse_ != nullptr)
        return firstInUse_->prev;
    return LastNode() != nullptr ? LastNode() : &head_;
}

void TagList::LinkAfter(M_TAG* node, M_TAG* prev) {
    NoteChange();
    Touch(*node);
    NoteLinked(*node, prev);
    node->prev = prev;
    node->next = prev->next;
    if (prev->next != nullptr)
        prev->next->prev = node;
    else
        tail_.prev = node;
    prev->next = node;
    node->linked_ = true;
    // linkedFree_ and linkedKey_ record how the node was filed when linked. Unlink undoes exactly
    // that, even if the flags or sort key have changed since.
    node->linkedFree_ = node->IsFree();
    if (node->linkedFree_)
        return;
    node->linkedKey_ = node->sortKey;
    CountKind(*node, 1);
    auto it = KeyRangeOf(node->linkedKey_);
    if (it == keys_.end()) {
        NoteRecentKey(keys_.emplace(node->linkedKey_, KeyRange{node, node}).first);
    } else {
        if (it->second.last == prev)
            it->second.last = node;
        if (it->second.first == node->next)
            it->second.first = node;
    }
    // A node linked after the head or after a free node is the first node in use.
    if (prev == &head_ || prev->linkedFree_)
        firstInUse_ = node;
    // Back in use under the same key: it moved among its equals.
    if (!replaced_ && node->baselineKept_ && node->baselineInUse_) {
        const NodeBaseline& was = BaselineOf(*node);
        if (was.inUse && was.serial == node->serial_ && was.key == node->linkedKey_)
            orderChanged_ = true;
    }
}

TagList::KeyRanges::iterator TagList::KeyRangeOf(std::int32_t key) {
    // The two remembered ranges are checked before the map. A range found in the map becomes one
    // of them, which speeds up runs of inserts under the same few keys.
    if (const auto recent = RecentKeyRange(key); recent != keys_.end())
        return recent;
    const auto found = keys_.find(key);
    if (found != keys_.end())
        NoteRecentKey(found);
    return found;
}

TagList::KeyRanges::iterator TagList::RecentKeyRange(std::int32_t key) {
    for (const KeyRanges::iterator range : recentKeys_)
        if (range != keys_.end() && range->first == key)
            return range;
    return keys_.end();
}

void TagList::NoteRecentKey(KeyRanges::iterator range) {
    // The two entries are replaced in turn, so the older of the two is overwritten each time.
    recentKeys_[olderRecentKey_] = range;
    olderRecentKey_ = 1 - olderRecentKey_;
}

void TagList::ForgetRecentKeys() {
    // Filled with keys_.end(), which RecentKeyRange skips. This must happen before any erase from
    // keys_, since an iterator to an erased entry dangles.
    recentKeys_.fill(keys_.end());
}

void TagList::Unlink(M_TAG* node) {
    if (node == nullptr || !node->linked_ || node->owner != this)
        return;
    NoteChange();
    Touch(*node);
    NoteUnlinked(*node);
    if (!node->linkedFree_) {
        CountKind(*node, -1);
        auto it = KeyRangeOf(node->linkedKey_);
        if (it != keys_.end()) {
            KeyRange& range = it->second;
            // A node that was the only one under its key takes the key out of the map.
            if (range.first == node && range.last == node) {
                ForgetRecentKeys();
                keys_.erase(it);
            } else if (range.first == node)
                range.first = node->next;
            else if (range.last == node)
                range.last = node->prev;
        }
        // Free nodes all come before the nodes in use, so the next node is either still in use or
        // null.
        if (firstInUse_ == node)
            firstInUse_ = node->next;
    }
    // A scan cursor resting on this node moves on, so NextScan does not follow the pointers
    // cleared below.
    if (scanCursor_ == node)
        scanCursor_ = node->next;
    node->prev->next = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        tail_.prev = node->prev == &head_ ? nullptr : node->prev;
    node->next = nullptr;
    node->prev = nullptr;
    node->linked_ = false;
}

bool TagList::InsertSorted(M_TAG* node) {
    if (node == nullptr || node->owner != this || node->linked_ || node->IsFree())
        return false;
    // After the last of the greatest key not above the node's: the range
    // last linked into when it has the node's key (an import in key order).
    M_TAG* prev = nullptr;
    if (const auto recent = RecentKeyRange(node->sortKey); recent != keys_.end()) {
        prev = recent->second.last;
    } else {
        auto after = keys_.upper_bound(node->sortKey);
        // A key below every existing key goes after the last free node, ahead of every node in
        // use. A recent range gives the same place as upper_bound would for an equal key.
        prev = after == keys_.begin() ? LastFreeOrHead() : std::prev(after)->second.last;
    }
    LinkAfter(node, prev);
    return true;
}

bool TagList::InsertSortedFrom(M_TAG* node, M_TAG* hint, bool before) {
    if (node == nullptr || node->owner != this || node->linked_ || node->IsFree())
        return false;
    const std::int32_t key = node->sortKey;
    const bool hintUsable = hint != nullptr && hint->owner == this && hint->linked_ &&
                            !hint->linkedFree_ && hint->linkedKey_ == key;
    // With a usable hint, before links the node right after the hint, and otherwise after the last
    // node of its key.
    if (hintUsable) {
        LinkAfter(node, before ? hint : keys_.at(key).last);
        return true;
    }
    // Without a hint, before places the node ahead of every node of its key, and otherwise after
    // them. The node goes after the node before the next key's first, or at the very end.
    auto next = before ? keys_.lower_bound(key) : keys_.upper_bound(key);
    if (next == keys_.end()) {
        M_TAG* last = LastNode();
        LinkAfter(node, last != nullptr ? last : &head_);
    } else {
        LinkAfter(node, next->second.first->prev);
    }
    return true;
}

bool TagList::MoveBeside(M_TAG* node, M_TAG* other, bool before) {
    if (node == nullptr || other == nullptr || node == other || node->owner != this ||
        other->owner != this || !node->linked_ || !other->linked_ || node->linkedFree_ ||
        other->linkedFree_ || node->sortKey != other->sortKey ||
        node->linkedKey_ != other->linkedKey_)
        return false;
    // Only equals are reordered: both nodes must be linked, in use and filed under the same key,
    // so the key map stays valid. The move counts as an order change even when the node lands in
    // the same place.
    orderChanged_ = true;
    Unlink(node);
    LinkAfter(node, before ? other->prev : other);
    return true;
}

M_TAG* TagList::FindById(std::int32_t id) {
    // SlotNode maps the id to its node. Nodes that are free or unlinked, and the anchor, are not
    // returned.
    M_TAG* node = SlotNode(id);
    if (node == nullptr || !node->linked_ || node->linkedFree_ || node == SearchStart())
        return nullptr;
    return node;
}

M_TAG* TagList::FindByIdFrom(std::int32_t id, M_TAG* /*start*/) {
    // Ids are unique: searching from the start and then once more from the
    // search start finds what a find by id finds.
    return id == 0 ? nullptr : FindById(id);
}

M_TAG* TagList::FindFirstOfKind(std::int32_t kind) {
    return FindNextOfKind(kind, nullptr);
}

M_TAG* TagList::FindNextOfKind(std::int32_t kind, M_TAG* start) {
    M_TAG* search = SearchStart();
    // Without a start the walk begins at the first node in use, or after the anchor when there is
    // one.
    M_TAG* node = start != nullptr ? start->next : (search == &head_ ? firstInUse_ : search->next);
    for (; node != nullptr; node = node->next) {
        if (node->kind == kind && !node->linkedFree_)
            return node;
    }
    return nullptr;
}

M_TAG* TagList::FindLastByKindValue(std::int32_t kind, std::int32_t value) {
    M_TAG* stop = SearchStart();
    // The walk runs back from the last node and stops at the anchor, the head or the first free
    // node, which keeps it among the nodes in use.
    for (M_TAG* node = LastNode();
         node != nullptr && node != stop && node != &head_ && !node->linkedFree_;
         node = node->prev) {
        if (node->kind == kind && node->value == value)
            return node;
    }
    return nullptr;
}

M_TAG* TagList::FirstWithKey(std::int32_t key) {
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : it->second.first;
}

M_TAG* TagList::LastBefore(std::int32_t key) {
    auto it = keys_.lower_bound(key);
    // The last node of the greatest key below key, or null when no key is below it.
    return it == keys_.begin() ? nullptr : std::prev(it)->second.last;
}

M_TAG* TagList::LastWithKey(std::int32_t key) {
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : it->second.last;
}

std::vector<std::int32_t> TagList::KeysDividing(std::int32_t from, std::size_t parts) const {
    // Splits the distinct keys above from into parts groups of nearly equal size and returns the
    // first key of each group after the first. For example, 10 keys in 3 parts are cut at
    // positions 4 and 7, where at*3/10 steps from 0 to 1 and from 1 to 2.
    std::vector<std::int32_t> cuts;
    const auto begin = keys_.upper_bound(from);
    const auto keys = static_cast<std::size_t>(std::distance(begin, keys_.end()));
    // Fewer than two parts, or fewer keys than parts, give no cuts.
    if (parts < 2 || keys < parts)
        return cuts;
    std::size_t at = 0;
    for (auto it = begin; it != keys_.end(); ++it, ++at)
        if (at > 0 && at * parts / keys != (at - 1) * parts / keys)
            cuts.push_back(it->first);
    return cuts;
}

M_TAG* TagList::FirstAtOrAfter(std::int32_t key) {
    auto it = keys_.lower_bound(key);
    return it == keys_.end() ? nullptr : it->second.first;
}

void TagList::NoteUnlinked(M_TAG& node) {
    // A second unlink while another node is still waiting to be relinked, or a relink anywhere
    // else (NoteLinked), sets orderMoved_. The next save then compares every place.
    if (lastUnlinked_ != nullptr)
        orderMoved_ = true;
    lastUnlinked_ = &node;
    lastUnlinkedPrev_ = node.prev;
    lastUnlinkedNext_ = node.next;
    // unlinked_ lets WriteIndex free any node that is still unlinked at the save.
    GrowOrStop([&] { unlinked_.push_back(&node); });
}

void TagList::NoteLinked(const M_TAG& node, const M_TAG* prev) {
    const bool backInPlace =
        &node == lastUnlinked_ && prev == lastUnlinkedPrev_ && prev->next == lastUnlinkedNext_;
    if (!backInPlace)
        orderMoved_ = true;
    lastUnlinked_ = nullptr;
}

void TagList::QueueRecord(M_TAG& node) {
    // Each node is queued once per save, with its bytes as encoded under the stored stamp before
    // any change. The save compares against these bytes and skips records that end up as they
    // were.
    if (node.recordQueued_ || node.owner != this)
        return;
    // Only a record on disk is compared with what it was.
    NodeRecord was{};
    if (node.position_ >= 0)
        PutNodeRecord(was.data(), node, storedStamp_);
    GrowOrStop([&] {
        changedRecords_.push_back(&node);
        changedWas_.push_back(was);
    });
    node.recordQueued_ = true;
}

void TagList::IndexWritten() {
    // After a successful write, the queued records match the disk, so the queue and the order
    // flags are cleared.
    for (M_TAG* node : changedRecords_)
        node->recordQueued_ = false;
    changedRecords_.clear();
    changedWas_.clear();
    orderMoved_ = false;
    lastUnlinked_ = nullptr;
}

void TagList::CountKind(const M_TAG& node, std::int32_t by) {
    // Counted under the key the node is linked by. A kind whose two counts both reach zero is
    // erased, so the map holds only kinds that are present.
    KindCount& count = kindCounts_[node.kind];
    (IsDatedLedgerRecord(node.kind, node.linkedKey_) ? count.dated : count.undated) += by;
    if (count.dated == 0 && count.undated == 0)
        kindCounts_.erase(node.kind);
}

TagList::KindCount TagList::CountOfKind(std::int32_t kind) const {
    const auto found = kindCounts_.find(kind);
    return found == kindCounts_.end() ? KindCount{} : found->second;
}

void TagList::Touch(M_TAG& node) {
    if (node.owner != this)
        return;
    // touchedNodes_ takes each node once until it is taken, except after a rebuild. touched_ keeps
    // the node's first state since the last TakeChanges. Once the list is replaced, no baseline is
    // kept, since everything is reported anyway.
    if (!touchedRebuilt_ && !node.touchQueued_) {
        node.touchQueued_ = true;
        touchedNodes_.push_back(&node);
    }
    if (replaced_ || node.baselineKept_)
        return;
    // The baseline key is the linked key for a node in use, and the current sort key otherwise.
    const bool inUse = node.linked_ && !node.linkedFree_;
    GrowOrStop([&] {
        touched_.push_back({&node, NodeBaseline{inUse, inUse ? node.linkedKey_ : node.sortKey,
                                                node.kind, node.serial_}});
    });
    node.baselineKept_ = true;
    node.baselineInUse_ = inUse;
}

const TagList::NodeBaseline& TagList::BaselineOf(const M_TAG& node) {
    // The map from node to entry is built lazily: each call indexes only the entries added since
    // the last one. at() expects the node to have been touched.
    GrowOrStop([&] {
        for (; touchedIndexed_ < touched_.size(); ++touchedIndexed_)
            touchedAt_.emplace(touched_[touchedIndexed_].node, touchedIndexed_);
    });
    return touched_[touchedAt_.at(&node)].was;
}

void TagList::ForgetTouched() {
    for (const TouchedNode& touched : touched_)
        touched.node->baselineKept_ = false;
    touched_.clear();
    touchedAt_.clear();
    touchedIndexed_ = 0;
}

RecordChanges TagList::TakeChanges() {
    RecordChanges result;
    BookChange& changes = result.change;
    changes.everything = replaced_;
    changes.orderChanged = orderChanged_;
    result.kinds.reserve(touched_.size());
    // For each touched node, the old kind and key are listed when it was in use before, and the
    // new ones when it is in use now. The dated key range covers both.
    for (const auto& [node, was] : touched_) {
        const bool inUse = node->linked_ && !node->linkedFree_;
        if (was.inUse) {
            result.kinds.push_back(was.kind);
            if (IsDatedRecord(was.kind, was.key))
                WidenKeyRange(changes, was.key);
        }
        if (inUse) {
            result.kinds.push_back(node->kind);
            if (IsDatedRecord(node->kind, node->linkedKey_))
                WidenKeyRange(changes, node->linkedKey_);
        }
        // In use before and now with the same serial counts as changed. Otherwise the old use is
        // removed and the new use added, so a slot freed and reused appears in both lists.
        if (was.inUse && inUse && was.serial == node->serial_) {
            changes.changed.push_back(node->id);
            continue;
        }
        if (was.inUse)
            changes.removed.push_back(node->id);
        if (inUse)
            changes.added.push_back(node->id);
    }
    SortUnlessSorted(changes.added);
    SortUnlessSorted(changes.changed);
    SortUnlessSorted(changes.removed);
    // The baselines are dropped and both flags reset, so the next call reports only what changes
    // after this one.
    ForgetTouched();
    orderChanged_ = false;
    replaced_ = false;
    return result;
}

std::vector<M_TAG*> TagList::TakeTouchedNodes(bool& rebuilt) {
    // Hands over the list and starts a new one. rebuilt tells the caller that the list was dropped
    // wholesale since the last take, so it is not a full account.
    rebuilt = touchedRebuilt_;
    touchedRebuilt_ = false;
    std::vector<M_TAG*> nodes;
    nodes.swap(touchedNodes_);
    for (M_TAG* node : nodes)
        node->touchQueued_ = false;
    return nodes;
}

std::size_t TagList::PartsForAPass() const {
    if (forcedParts_ > 0)
        return forcedParts_;
    constexpr std::size_t kSlotsWorthAPart = 1 << 17;
    constexpr std::size_t kMostParts = 4;
    // PartsWorth turns the slot count into a part count, with 2^17 slots worth one part and at
    // most 4 parts.
    return PartsWorth(static_cast<std::size_t>(std::max(slotCount_, 0)), kSlotsWorthAPart,
                      kMostParts);
}

bool TagList::ReadBodyRun(std::int32_t first, std::int32_t count,
                          std::vector<std::uint8_t>& out) const {
    // Reads count neighbouring bodies in one positioned read and unscrambles each with its own id.
    // Slot i lies at base + i * recordSize.
    if (file_ == nullptr || recordSize_ <= 0 || first < 0 || first + count > slotCount_)
        return false;
    const auto size = static_cast<std::size_t>(recordSize_);
    out.resize(static_cast<std::size_t>(count) * size);
    if (!file_->ReadAt(std::int64_t{base_} + std::int64_t{first} * recordSize_, out.data(),
                       out.size()))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        ScrambleWith(
            keyStream_, first + i,
            std::span<std::uint8_t>(out).subspan(static_cast<std::size_t>(i) * size, size));
    return true;
}

TagRef TagList::RefOf(const M_TAG* node) const {
    if (node == nullptr || node->owner != this)
        return {};
    return {node->id, node->serial_};
}

M_TAG* TagList::Resolve(const TagRef& ref) {
    M_TAG* node = SlotNode(ref.id);
    // A ref resolves only while the slot's serial is unchanged. Freeing or reusing the slot bumps
    // the serial, and a ref to any other list is an id of -1.
    return node != nullptr && node->serial_ == ref.serial ? node : nullptr;
}

M_TAG* TagList::BeginScan(M_TAG* start) {
    scanCursor_ = start != nullptr ? start : head_.next;
    return scanCursor_;
}

M_TAG* TagList::NextScan() {
    // Returns the current node, then moves the cursor past any free nodes. Unlink moves the cursor
    // off a node it removes.
    M_TAG* current = scanCursor_;
    if (scanCursor_ != nullptr) {
        do
            scanCursor_ = scanCursor_->next;
        while (scanCursor_ != nullptr && scanCursor_->IsFree());
    }
    return current;
}

std::int64_t TagList::IndexOffset() const {
    // The index starts right after the last body.
    return std::int64_t{base_} + std::int64_t{slotCount_} * recordSize_;
}

bool TagList::Refuse(IndexFault fault) {
    // Records the fault and returns false, so each check reads as one return statement.
    lastFault_ = fault;
    return false;
}

bool TagList::ReadStoredHead(MFILE& file, StoredHead& stored) {
    // The layout is checked first, then that the file reaches the end of the index, and only then
    // is the head read. The count in the head must equal slotCount_.
    if (base_ < 0 || slotCount_ < 0 || slotCount_ > kMaxSlots || recordSize_ <= 0 ||
        recordSize_ > kMaxRecordSize)
        return Refuse(IndexFault::BadLayout);
    const std::int64_t end = IndexEnd(base_, slotCount_, recordSize_);
    if (end >= kFormatLimit)
        return Refuse(IndexFault::BeyondFormat);
    if (file.Size() < end)
        return Refuse(IndexFault::Truncated);
    std::uint8_t head[kIndexHeadSize];
    if (file.Seek(IndexOffset()) < 0 || !file.ReadExact(head, sizeof head))
        return Refuse(IndexFault::Truncated);
    stored.stamp = GetU32(head);
    if (GetU32(head + 4) != kIndexMarker)
        return Refuse(IndexFault::BadMarker);
    if (GetI32(head + 8) != slotCount_)
        return Refuse(IndexFault::CountMismatch);
    stored.freeCount = GetU32(head + 12);
    stored.reserved = GetU32(head + 16);
    return true;
}

// Sort key plain; the other 20 bytes, word by word, XOR the stamp.
TagList::StoredNode TagList::DecodeRecord(const std::uint8_t* p, std::uint32_t stamp) {
    // The flag word holds flags in its low byte, flags2 in the next byte and reserved in the high
    // half.
    const std::uint32_t flagWord = GetU32(p + 4) ^ stamp;
    return {GetI32(p),
            static_cast<std::uint8_t>(flagWord),
            static_cast<std::uint8_t>(flagWord >> 8),
            static_cast<std::uint16_t>(flagWord >> 16),
            static_cast<std::int32_t>(GetU32(p + 8) ^ stamp),
            static_cast<std::int32_t>(GetU32(p + 12) ^ stamp),
            static_cast<std::int32_t>(GetU32(p + 16) ^ stamp),
            static_cast<std::int32_t>(GetU32(p + 20) ^ stamp)};
}

bool TagList::ReadStoredIndex(MFILE& file, StoredHead& stored,
                              const std::function<bool(const StoredNode&)>& take) {
    // One pass on a single thread that hands each decoded record to take without building nodes. A
    // false from take is refused like an id out of range.
    if (!ReadStoredHead(file, stored))
        return false;
    const auto count = static_cast<std::size_t>(slotCount_);
    std::size_t freeSeen = 0;
    std::vector<std::uint8_t> chunk;
    // One record more than fits in kIndexChunk bytes, so each read is at least that large.
    const std::size_t perChunk = kIndexChunk / kNodeRecordSize + 1;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(perChunk, count - done);
        chunk.resize(n * kNodeRecordSize);
        if (!file.ReadExact(chunk.data(), chunk.size()))
            return Refuse(IndexFault::Truncated);
        for (std::size_t r = 0; r < n; ++r) {
            const StoredNode s = DecodeRecord(chunk.data() + r * kNodeRecordSize, stored.stamp);
            if (s.id < 0 || static_cast<std::size_t>(s.id) >= count || !take(s))
                return Refuse(IndexFault::BadRecordId);
            if (s.flags & kTagFree)
                ++freeSeen;
        }
        done += n;
    }
    if (freeSeen != stored.freeCount)
        return Refuse(IndexFault::FreeCountMismatch);
    return true;
}

void NodeBlockDeleter::operator()(M_TAG* nodes) const {
    // Destroys, then frees, all count nodes, matching MakeNodeBlock's single allocation and its
    // construction part by part.
    std::destroy_n(nodes, count);
    std::allocator<M_TAG>().deallocate(nodes, count);
}

// The nodes made by several threads at once, each its own run of them, so
// that the fresh memory they take is brought in side by side.
TagList::NodeBlock TagList::MakeNodeBlock(std::size_t count, std::size_t parts) {
    M_TAG* nodes = std::allocator<M_TAG>().allocate(count);
    // Each part constructs its own slice of the raw storage. For example, 10 nodes in 3 parts give
    // [0,3), [3,6) and [6,10).
    RunInParts(parts, [&](std::size_t part) {
        std::uninitialized_default_construct(nodes + count * part / parts,
                                             nodes + count * (part + 1) / parts);
    });
    return NodeBlock(nodes, NodeBlockDeleter{count});
}

void TagList::ReadIndexPart(const MFILE& file, std::uint32_t stamp,
                            std::atomic<std::uint8_t>* claimed, ReadPart& part) {
    const auto count = static_cast<std::size_t>(slotCount_);
    // The parts read separate ranges of records, but a record's id can name any node. The atomic
    // exchange on claimed lets only the first record with a given id take it.
    const std::int64_t recordsAt = IndexOffset() + static_cast<std::int64_t>(kIndexHeadSize);
    const std::size_t perChunk = kIndexChunk / kNodeRecordSize + 1;
    std::vector<std::uint8_t> chunk(perChunk * kNodeRecordSize);
    for (std::size_t done = part.from; done < part.to;) {
        const std::size_t n = std::min(perChunk, part.to - done);
        if (!file.ReadAt(recordsAt + static_cast<std::int64_t>(done * kNodeRecordSize),
                         chunk.data(), n * kNodeRecordSize)) {
            part.fault = IndexFault::Truncated;
            return;
        }
        for (std::size_t r = 0; r < n; ++r) {
            const StoredNode s = DecodeRecord(chunk.data() + r * kNodeRecordSize, stamp);
            if (s.id < 0 || static_cast<std::size_t>(s.id) >= count ||
                claimed[s.id].exchange(1, std::memory_order_relaxed) != 0) {
                part.fault = IndexFault::BadRecordId; // out of range or given twice
                return;
            }
            M_TAG& node = nodesRead_[static_cast<std::size_t>(s.id)];
            node.owner = this;
            node.sortKey = s.sortKey;
            // The stored loaded bit is cleared, since no body is in memory yet. position_ keeps
            // the record's place on disk for the next save to compare.
            node.flags = static_cast<std::uint8_t>(s.flags & ~kTagLoaded);
            node.flags2 = s.flags2;
            node.reserved = s.reserved;
            node.id = s.id;
            node.kind = s.kind;
            node.value = s.value;
            node.key3 = s.key3;
            node.position_ = static_cast<std::int32_t>(done + r);
            AddReadNode(part, node);
        }
        done += n;
    }
}

// A read node linked after the part's last: chained, its key range grown at
// its end, its kind counted.
void TagList::AddReadNode(ReadPart& part, M_TAG& node) {
    node.linked_ = true;
    node.linkedFree_ = node.IsFree();
    if (part.last != nullptr) {
        // inOrder turns false when a node belongs before the one ahead of it, which tells
        // ReadIndex to sort.
        if (ListsBefore(&node, part.last))
            part.inOrder = false;
        part.last->next = &node;
    } else {
        part.first = &node;
    }
    node.prev = part.last;
    part.last = &node;
    if (node.linkedFree_) {
        ++part.freeSeen;
        return;
    }
    node.linkedKey_ = node.sortKey;
    // The count entry for a kind is reused while consecutive nodes share that kind, which saves a
    // map lookup per node.
    if (part.counted == nullptr || node.kind != part.countedKind) {
        part.countedKind = node.kind;
        part.counted = &part.kinds[part.countedKind];
    }
    ++(IsDatedLedgerRecord(node.kind, node.linkedKey_) ? part.counted->dated
                                                       : part.counted->undated);
    // Keys are appended in the order met, and a repeat of the last key extends its range. Input in
    // order therefore gives one entry per key.
    if (!part.keys.empty() && part.keys.back().first == node.linkedKey_)
        part.keys.back().second.last = &node;
    else
        part.keys.push_back({node.linkedKey_, KeyRange{&node, &node}});
}

bool TagList::JoinReadParts(std::span<ReadPart> parts) {
    // Chains the parts after the head in part order. The key map and the counts are filled only
    // when the whole chain is in list order; otherwise the caller sorts and joins again.
    bool inOrder = true;
    M_TAG* last = &head_;
    for (ReadPart& part : parts) {
        inOrder = inOrder && part.inOrder;
        if (part.first == nullptr)
            continue;
        // Checks the step from one part into the next, which no single part can see.
        if (last != &head_ && ListsBefore(part.first, last))
            inOrder = false;
        last->next = part.first;
        part.first->prev = last;
        last = part.last;
    }
    last->next = nullptr;
    if (!inOrder)
        return false;
    NoteChange();
    for (ReadPart& part : parts) {
        for (const auto& [kind, count] : part.kinds) {
            KindCount& total = kindCounts_[kind];
            total.dated += count.dated;
            total.undated += count.undated;
        }
        for (const auto& [key, range] : part.keys) {
            // A key that spans two parts extends the range already in the map instead of adding a
            // second entry.
            if (!keys_.empty() && std::prev(keys_.end())->first == key)
                std::prev(keys_.end())->second.last = range.last;
            else
                keys_.emplace_hint(keys_.end(), key, range);
            if (firstInUse_ == nullptr)
                firstInUse_ = range.first;
        }
    }
    tail_.prev = last == &head_ ? nullptr : last;
    return true;
}

// The stored index read in parts side by side: each makes the nodes of its
// run of records (they lie by id) and chains them in the stored order.
bool TagList::ReadIndex(MFILE& file) {
    // Starts from an empty list with no file, so a refused read leaves nothing half loaded.
    Clear();
    file_ = nullptr;
    ForgetStoredIndex();
    lastFault_ = IndexFault::None;
    StoredHead stored;
    if (!ReadStoredHead(file, stored))
        return false;
    const std::size_t count = SlotCountOrZero();
    const std::size_t partCount = PartsForAPass();
    std::unique_ptr<std::atomic<std::uint8_t>[]> claimed;
    GrowOrStop([&] {
        nodesRead_ = MakeNodeBlock(count, partCount);
        claimed = std::make_unique<std::atomic<std::uint8_t>[]>(count);
    });
    std::vector<ReadPart> parts(partCount);
    for (std::size_t i = 0; i < partCount; ++i) {
        // The slots are split into near-equal ranges, one per part.
        parts[i].from = count * i / partCount;
        parts[i].to = count * (i + 1) / partCount;
    }
    GrowOrStop([&] {
        RunInParts(partCount, [&](std::size_t i) {
            ReadIndexPart(file, stored.stamp, claimed.get(), parts[i]);
        });
    });
    claimed.reset();
    auto refuse = [&](IndexFault fault) {
        head_.next = nullptr; // the chains point into the nodes cleared now
        Clear();
        return Refuse(fault);
    };
    std::size_t freeSeen = 0;
    for (const ReadPart& part : parts) {
        if (part.fault != IndexFault::None)
            return refuse(part.fault);
        freeSeen += part.freeSeen;
    }
    if (freeSeen != stored.freeCount)
        return refuse(IndexFault::FreeCountMismatch);
    // Every slot was read, so every node is in the read block.
    readCount_ = slotCount_;
    // A list out of order (free slots first, then ascending keys) is put in
    // order, keeping equals as they were, so that insertion stays sound; the
    // nodes keep their places on disk, and the next save compares them all.
    const bool inOrder = JoinReadParts(parts);
    if (!inOrder) {
        ReadPart sorted = SortedReadChain();
        JoinReadParts(std::span<ReadPart>(&sorted, 1));
    }
    // IndexWritten empties the change queue and clears orderMoved_, so orderMoved_ is set only
    // after it.
    IndexWritten();
    orderMoved_ = !inOrder;
    freeCount_ = static_cast<std::int32_t>(stored.freeCount);
    reservedWord_ = stored.reserved;
    file_ = &file;
    slotsOnFile_ = slotCount_;
    storedStamp_ = stored.stamp;
    storedSlots_ = slotCount_;
    storedFile_ = &file;
    return true;
}

// The chain of read nodes put in list order, equals kept as they came, as
// one part (the nodes keep their places on disk).
TagList::ReadPart TagList::SortedReadChain() {
    // stable_sort keeps nodes of equal key in their stored order. AddReadNode then rebuilds the
    // keys and counts of a single part from scratch.
    std::vector<M_TAG*> order;
    GrowOrStop([&] { order.reserve(static_cast<std::size_t>(readCount_)); });
    for (M_TAG* node = head_.next; node != nullptr; node = node->next)
        order.push_back(node);
    std::stable_sort(order.begin(), order.end(), ListsBefore);
    ReadPart sorted;
    GrowOrStop([&] {
        for (M_TAG* node : order)
            AddReadNode(sorted, *node);
    });
    return sorted;
}

// Sort key plain; the other 20 bytes, word by word, XOR the stamp.
void TagList::PutNodeRecord(std::uint8_t* p, const M_TAG& node, std::uint32_t stamp) {
    // The exact inverse of DecodeRecord, except that the loaded bit is never stored.
    const std::uint32_t flagWord =
        static_cast<std::uint32_t>(node.flags & ~kTagLoaded) | // in memory only
        static_cast<std::uint32_t>(node.flags2) << 8 |
        static_cast<std::uint32_t>(node.reserved) << 16;
    PutI32(p, node.sortKey);
    PutU32(p + 4, flagWord ^ stamp);
    PutU32(p + 8, static_cast<std::uint32_t>(node.id) ^ stamp);
    PutU32(p + 12, static_cast<std::uint32_t>(node.kind) ^ stamp);
    PutU32(p + 16, static_cast<std::uint32_t>(node.value) ^ stamp);
    PutU32(p + 20, static_cast<std::uint32_t>(node.key3) ^ stamp);
}

bool TagList::WriteIndex(MFILE* file, std::vector<ByteRange>* written,
                         const ProgressCallback& progress) {
    // An index whose read was refused is never written back.
    if (lastFault_ != IndexFault::None)
        return false;
    MFILE* target = file != nullptr ? file : file_;
    if (target == nullptr || recordSize_ <= 0 || slotCount_ < 0 ||
        IndexEnd(base_, slotCount_, recordSize_) >= kFormatLimit)
        return false;
    file_ = target;
    // A slot handed out but never added becomes free, so that the index
    // names every slot once.
    std::vector<M_TAG*> unlinked;
    unlinked.swap(unlinked_);
    SortById(unlinked);
    // Sorting by id puts duplicates side by side for unique to remove. A node that has been
    // relinked since is skipped.
    unlinked.erase(std::unique(unlinked.begin(), unlinked.end()), unlinked.end());
    for (M_TAG* node : unlinked) {
        if (!node->linked_)
            PushFreeNode(node);
    }
    const bool known = KnowsStoredIndex(*target);
    bool ok = false;
    // A known index whose order has not moved needs only its changed records at their places. A
    // moved order needs a walk that compares every place. An unknown index is written whole under
    // a new stamp.
    if (known && !orderMoved_)
        ok = WriteChangedRecords(*target, written, progress);
    else if (known)
        ok = WriteChangedIndex(*target, written, progress);
    else
        ok = WriteWholeIndex(*target, written, progress);
    if (!ok)
        ForgetStoredIndex(); // the disk may hold anything now: next time all of it
    return ok;
}

bool TagList::WriteIndexHead(MFILE& target, std::uint32_t stamp) {
    std::uint8_t head[kIndexHeadSize];
    // The head holds five 4-byte words: stamp, marker, slot count, free count and the reserved
    // word.
    PutU32(head, stamp);
    PutU32(head + 4, kIndexMarker);
    PutI32(head + 8, slotCount_);
    PutI32(head + 12, freeCount_);
    PutU32(head + 16, reservedWord_);
    return target.Seek(IndexOffset()) == IndexOffset() && target.WriteAll(head, sizeof head);
}

bool TagList::WriteWholeIndex(MFILE& target, std::vector<ByteRange>* written,
                              const ProgressCallback& progress) {
    // The index is forgotten first, so a failure part way leaves it unknown.
    ForgetStoredIndex();
    // Every record is encoded again under the new stamp.
    const std::uint32_t stamp = GetNow(true);
    if (!WriteIndexHead(target, stamp))
        return false;
    // In chunks of at least kIndexChunk bytes.
    constexpr std::size_t chunkRecords = kIndexChunk / kNodeRecordSize + 1;
    std::vector<std::uint8_t> chunk;
    GrowOrStop([&] { chunk.resize(chunkRecords * kNodeRecordSize); });
    const auto count = static_cast<std::size_t>(slotCount_);
    std::size_t at = 0;
    std::size_t inChunk = 0;
    // Each chunk goes to its own place: between two steps the file may
    // have been read elsewhere.
    auto flush = [&] {
        const std::int64_t offset =
            IndexOffset() +
            static_cast<std::int64_t>(kIndexHeadSize + (at - inChunk) * kNodeRecordSize);
        const bool ok = target.Seek(offset) == offset &&
                        target.WriteAll(chunk.data(), inChunk * kNodeRecordSize);
        inChunk = 0;
        return ok;
    };
    ProgressWalk walk(progress, static_cast<std::int64_t>(count));
    for (M_TAG* node = head_.next; node != nullptr && at < count; node = node->next) {
        PutNodeRecord(chunk.data() + inChunk * kNodeRecordSize, *node, stamp);
        // Each node's position_ becomes its place in list order.
        node->position_ = static_cast<std::int32_t>(at++);
        if (++inChunk == chunkRecords && !flush())
            return false;
        walk.Step();
    }
    if (inChunk > 0 && !flush())
        return false;
    if (written != nullptr)
        written->push_back(
            {IndexOffset(), static_cast<std::int64_t>(kIndexHeadSize + at * kNodeRecordSize)});
    storedStamp_ = stamp;
    storedSlots_ = slotCount_;
    storedFile_ = &target;
    IndexWritten();
    return true;
}

TagList::RecordWriter::RecordWriter(MFILE& target, std::int64_t recordsAt,
                                    std::vector<ByteRange>* written)
    : target_(target), recordsAt_(recordsAt), written_(written) {}

std::uint8_t* TagList::RecordWriter::Place(std::int32_t at) {
    const std::size_t held = bytes_.size() / kNodeRecordSize;
    // Buffered records are flushed when the next place does not follow on, or when the buffer
    // holds kRecordsPerWrite. For example, places 4,5,6,9 give one write of three records at 4 and
    // one at 9.
    if (held > 0 && (at != first_ + static_cast<std::int32_t>(held) || held == kRecordsPerWrite) &&
        !Flush())
        return nullptr;
    if (bytes_.empty()) {
        first_ = at;
        bytes_.reserve(kRecordsPerWrite * kNodeRecordSize);
    }
    bytes_.resize(bytes_.size() + kNodeRecordSize);
    return bytes_.data() + bytes_.size() - kNodeRecordSize;
}

bool TagList::RecordWriter::Flush() {
    if (bytes_.empty())
        return true;
    const std::int64_t offset =
        recordsAt_ + std::int64_t{first_} * static_cast<std::int64_t>(kNodeRecordSize);
    const bool ok =
        target_.Seek(offset) == offset && target_.WriteAll(bytes_.data(), bytes_.size());
    // Only a successful write is added to the written ranges. The buffer is cleared either way.
    if (ok && written_ != nullptr)
        AddByteRange(*written_, {offset, static_cast<std::int64_t>(bytes_.size())});
    bytes_.clear();
    return ok;
}

bool TagList::WriteRecord(RecordWriter& writer, std::int32_t at, const M_TAG& node) {
    std::uint8_t* place = nullptr;
    GrowOrStop([&] { place = writer.Place(at); });
    if (place == nullptr)
        return false;
    // Written under the stored stamp, since the records left as they are still use it.
    PutNodeRecord(place, node, storedStamp_);
    return true;
}

// The index head, then the records a writer is given.
std::optional<TagList::RecordWriter> TagList::StartChangedIndex(MFILE& target,
                                                                std::vector<ByteRange>* written) {
    // The head is rewritten under the same stamp, which keeps the free count current while the
    // untouched records still decode.
    if (!WriteIndexHead(target, storedStamp_))
        return std::nullopt;
    if (written != nullptr)
        AddByteRange(*written, {IndexOffset(), static_cast<std::int64_t>(kIndexHeadSize)});
    return std::make_optional<RecordWriter>(
        target, IndexOffset() + static_cast<std::int64_t>(kIndexHeadSize), written);
}

// Whether a queued record differs now from what it was when queued (what
// the disk holds at its place).
bool TagList::QueuedRecordChanged(std::size_t queued) const {
    NodeRecord now;
    PutNodeRecord(now.data(), *changedRecords_[queued], storedStamp_);
    return now != changedWas_[queued];
}

// The order changed: every node compared with what the disk holds at its
// place, in one walk that writes the records that differ as it meets them.
// Each node takes its new place as it goes: a write that fails leaves the
// index unknown (WriteIndex), so the next save writes all of it.
bool TagList::WriteChangedIndex(MFILE& target, std::vector<ByteRange>* written,
                                const ProgressCallback& progress) {
    // The changed records' old bytes, found by node rather than by a search.
    std::unordered_map<const M_TAG*, std::size_t> queuedAt;
    GrowOrStop([&] {
        queuedAt.reserve(changedRecords_.size());
        for (std::size_t i = 0; i < changedRecords_.size(); ++i)
            queuedAt.emplace(changedRecords_[i], i);
    });
    std::optional<RecordWriter> writer = StartChangedIndex(target, written);
    if (!writer)
        return false;
    ProgressWalk walk(progress, slotCount_);
    std::int32_t at = 0;
    for (M_TAG* node = head_.next; node != nullptr && at < slotCount_; node = node->next, ++at) {
        // A node is left unwritten only when it keeps its place and, if queued, still encodes as
        // it was queued. A node not queued has not changed since the disk had it.
        const bool same = node->position_ == at &&
                          (!node->recordQueued_ || !QueuedRecordChanged(queuedAt.at(node)));
        node->position_ = at;
        if (!same && !WriteRecord(*writer, at, *node))
            return false;
        walk.Step();
    }
    if (!writer->Flush())
        return false;
    IndexWritten();
    return true;
}

// Every node where the disk has it: only the changed ones compared.
bool TagList::WriteChangedRecords(MFILE& target, std::vector<ByteRange>* written,
                                  const ProgressCallback& progress) {
    std::vector<std::size_t> order(changedRecords_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorted by place on disk, so the writer can merge neighbouring records into one write.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return changedRecords_[a]->position_ < changedRecords_[b]->position_;
    });
    std::optional<RecordWriter> writer = StartChangedIndex(target, written);
    if (!writer)
        return false;
    ProgressWalk walk(progress, static_cast<std::int64_t>(order.size()));
    for (const std::size_t i : order) {
        walk.Step();
        const M_TAG& node = *changedRecords_[i];
        // Nodes that are unlinked, or have no place within the stored slots, are skipped.
        if (!node.linked_ || node.position_ < 0 || node.position_ >= storedSlots_)
            continue;
        if (QueuedRecordChanged(i) && !WriteRecord(*writer, node.position_, node))
            return false;
    }
    if (!writer->Flush())
        return false;
    IndexWritten();
    return true;
}

void TagList::QueueDirty(M_TAG& node) {
    // Each node is queued once until WriteDirtyBodies takes it.
    if (node.dirtyQueued_ || node.owner != this)
        return;
    node.dirtyQueued_ = true;
    dirty_.push_back(&node);
}

bool TagList::WriteDirtyBodies(std::vector<std::int32_t>* writtenIds,
                               const ProgressCallback& progress) {
    if (file_ == nullptr || lastFault_ != IndexFault::None)
        return false;
    std::vector<M_TAG*> pending;
    pending.swap(dirty_);
    // One pass over the nodes queued: each leaves the queue, and those with
    // a body to write are kept with their ids, front to back through the file.
    NodesById toWrite;
    toWrite.reserve(pending.size());
    for (M_TAG* node : pending) {
        node->dirtyQueued_ = false;
        // Only nodes that are still dirty, with a loaded, non-empty body and an id inside the
        // slots, are written. The rest just leave the queue.
        if ((node->flags & kTagDirty) && node->IsBodyLoaded() && node->bodySize_ != 0 &&
            node->id >= 0 && node->id < slotCount_)
            toWrite.emplace_back(node->id, node);
    }
    SortByIds(toWrite);
    pending.clear();
    for (const auto& [id, node] : toWrite)
        pending.push_back(node);
    bool allWritten = true;
    // Bodies in neighbouring slots go in one write.
    for (std::size_t first = 0; first < pending.size();) {
        std::size_t end = first + 1;
        // A run grows while ids follow on, up to kBodiesPerWrite. For example, ids 3,4,5,8 make
        // the runs 3 to 5 and 8.
        while (end < pending.size() && end - first < kBodiesPerWrite &&
               toWrite[end].first == toWrite[end - 1].first + 1)
            ++end;
        const std::span<M_TAG* const> run(pending.data() + first, end - first);
        if (WriteBodyRun(run)) {
            if (writtenIds != nullptr)
                for (std::size_t i = first; i < end; ++i)
                    writtenIds->push_back(toWrite[i].first);
        } else {
            // The nodes of a failed run are queued again, so a later call retries them.
            allWritten = false;
            for (M_TAG* node : run)
                QueueDirty(*node);
        }
        first = end;
        TellProgress(progress, static_cast<std::int64_t>(first),
                     static_cast<std::int64_t>(pending.size()));
    }
    return allWritten;
}

// Bodies of neighbouring slots, in slot order, written in one go.
bool TagList::WriteBodyRun(std::span<M_TAG* const> run) {
    if (recordSize_ <= 0)
        return false;
    const auto size = static_cast<std::size_t>(recordSize_);
    // Each slot is zero-filled to the record size before the body is copied in and scrambled, so a
    // short body is followed by zeros. The dirty marks are cleared only after the write succeeds.
    runBuffer_.assign(run.size() * size, 0);
    for (std::size_t i = 0; i < run.size(); ++i) {
        const std::span<std::uint8_t> slot(runBuffer_.data() + i * size, size);
        const std::span<const std::uint8_t> body = run[i]->BodyInMemory();
        std::copy_n(body.begin(), std::min(body.size(), size), slot.begin());
        ScrambleBody(run[i]->id, slot);
    }
    if (file_->Seek(std::int64_t{base_} + std::int64_t{run.front()->id} * recordSize_) < 0 ||
        !file_->WriteAll(runBuffer_.data(), runBuffer_.size()))
        return false;
    for (M_TAG* node : run)
        ClearDirtyMark(*node);
    return true;
}

// The mark is stored in the node's record, which the index then writes; the
// node is not touched, for nothing a change notice or a sum tells has changed.
void TagList::ClearDirtyMark(M_TAG& node) {
    if ((node.flags & kTagDirty) == 0)
        return;
    // Queued before the bit clears, so the old bytes still hold the set bit and the save sees the
    // difference.
    QueueRecord(node);
    node.flags = static_cast<std::uint8_t>(node.flags & ~kTagDirty);
}

bool TagList::ReadBodyInto(MFILE& file, std::int32_t id, std::vector<std::uint8_t>& out,
                           const std::vector<std::uint8_t>& keyStream) const {
    if (id < 0 || id >= slotCount_ || recordSize_ <= 0)
        return false;
    out.assign(static_cast<std::size_t>(recordSize_), 0);
    if (file.Seek(std::int64_t{base_} + std::int64_t{id} * recordSize_) < 0 ||
        !file.ReadExact(out.data(), out.size()))
        return false;
    ScrambleWith(keyStream, id, out);
    return true;
}

BodyRead TagList::ReadBody(M_TAG& node) {
    // A body already loaded, a list with no file or a node of another list gives the body in
    // memory as it is. Otherwise the whole block is tried first, then the single body.
    if (node.IsBodyLoaded() || file_ == nullptr || node.owner != this)
        return {node.BodyInMemory()};
    if (node.id < 0 || node.id >= slotCount_ || recordSize_ <= 0)
        return {{}, BodyFault::OutOfRange};
    if (!ReadBodyBlock(node) && !ReadOneBody(node))
        return {{}, BodyFault::ReadFailed};
    return {node.BodyInMemory()};
}

std::span<std::uint8_t> TagList::ReadBodyOrStop(M_TAG& node) {
    const BodyRead read = ReadBody(node);
    if (!read.Ok())
        FatalStop(*prompts_, u"メディアからの読込に失敗しました。\n強制終了します。");
    return read.bytes;
}

bool TagList::TakesBodyFromBlock(const M_TAG& node) const {
    // A neighbour takes a body from the block only if it is in use, has never had a body, was
    // never reused (serial 0), lies within the slots on file and is not dirty. This way no newer
    // body is overwritten.
    return node.linked_ && !node.linkedFree_ && !node.IsFree() && !node.IsBodyLoaded() &&
           node.bodySize_ == 0 && node.serial_ == 0 && node.id < slotsOnFile_ &&
           (node.flags & kTagDirty) == 0;
}

bool TagList::ReadBodyBlock(M_TAG& node) {
    const std::int32_t onFile = std::min(slotsOnFile_, static_cast<std::int32_t>(SlotsHeld()));
    if (!bodyBlockReads_ || node.id >= onFile)
        return false;
    // Blocks are aligned to kSlotsPerBodyBlock. With 64 per block, for example, id 130 reads slots
    // 128 to 191, or fewer when the slots on file end sooner.
    const std::int32_t first = node.id / kSlotsPerBodyBlock * kSlotsPerBodyBlock;
    const std::int32_t end = std::min(first + kSlotsPerBodyBlock, onFile);
    // The bodies stay where the read put them: one allocation for the block.
    std::vector<std::uint8_t> read;
    if (!ReadBodyRun(first, end - first, read))
        return false;
    // The vector is moved into bodyBlocks_, so its buffer, and the pointers given to the nodes,
    // stay valid until the blocks are cleared.
    GrowOrStop([&] { bodyBlocks_.push_back(std::move(read)); });
    std::uint8_t* block = bodyBlocks_.back().data();
    const auto size = static_cast<std::size_t>(recordSize_);
    for (std::int32_t id = first; id < end; ++id) {
        M_TAG& slot = *SlotNode(id);
        if (&slot != &node && !TakesBodyFromBlock(slot))
            continue;
        slot.AttachBodyInBlock(block + static_cast<std::size_t>(id - first) * size, size);
    }
    return true;
}

bool TagList::ReadOneBody(M_TAG& node) {
    std::vector<std::uint8_t> body;
    if (!ReadBodyInto(*file_, node.id, body, keyStream_))
        return false;
    node.AttachBody(std::move(body));
    return true;
}

void TagList::BuildKeyStream(std::span<const std::uint8_t> table) {
    keyStream_ = MakeKeyStream(table, std::clamp(recordSize_, 0, kMaxRecordSize));
}

void TagList::ScrambleBody(std::int32_t id, std::span<std::uint8_t> body) const {
    ScrambleWith(keyStream_, id, body);
}

bool TagList::TableDecodesRecords(MFILE& file, std::span<const std::uint8_t> table, int samples) {
    return KeyStreamDecodesRecords(file, MakeKeyStream(table, recordSize_), samples);
}

bool TagList::TakeKey(MFILE& file, const BookKey& key) {
    // A key whose stream differs in length from the current one is refused before any read.
    // Otherwise 16 sample bodies must decode.
    if (key.Stream().size() != keyStream_.size() ||
        !KeyStreamDecodesRecords(file, key.Stream(), 16))
        return false;
    keyStream_ = key.Stream();
    return true;
}

bool TagList::KeyStreamDecodesRecords(MFILE& file, const std::vector<std::uint8_t>& keyStream,
                                      int samples) {
    // Records that name their own kind in the first word of their body.
    std::vector<StoredNode> candidates;
    auto take = [&](const StoredNode& s) {
        // A candidate is a record in use, of kind 1 to 1023, whose sort key is its kind or the
        // free sort key plus its kind. Up to four times the sample count are gathered, in case
        // some bodies fail to read.
        const bool namesKind = (s.flags & kTagFree) == 0 && s.kind > 0 && s.kind < 1024 &&
                               (s.sortKey == s.kind || s.sortKey == kFreeSortKey + s.kind);
        if (namesKind && candidates.size() < static_cast<std::size_t>(4 * samples))
            candidates.push_back(s);
        return true;
    };
    StoredHead head;
    // The fault from before is put back, so this probe leaves lastFault_ as it found it.
    const IndexFault before = lastFault_;
    if (!ReadStoredIndex(file, head, take)) {
        // A damaged index is reported when the records are loaded.
        lastFault_ = before;
        return true;
    }
    int tried = 0;
    int decoded = 0;
    std::vector<std::uint8_t> body;
    for (const StoredNode& s : candidates) {
        if (tried >= samples)
            break;
        if (!ReadBodyInto(file, s.id, body, keyStream))
            continue;
        ++tried;
        // The low 10 bits of the body's first word must equal the kind, which matches the kind
        // limit of 1024. No body read at all counts as success; otherwise at least half must
        // decode, for example 8 of 16.
        if (static_cast<std::int32_t>(GetU32(body.data()) & 0x3FF) == s.kind)
            ++decoded;
    }
    // Under a wrong table a first word names its kind about once in a
    // thousand; under the right one nearly always.
    return tried == 0 || decoded * 2 >= tried;
}

} // namespace zl
