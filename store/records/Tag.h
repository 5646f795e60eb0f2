#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zl {

class TNode;
class TagList;

// Bits of M_TAG::flags. Loaded lives in memory only; the others are stored.
constexpr std::uint8_t kTagLoaded = 0x01;
constexpr std::uint8_t kTagFree = 0x02;
constexpr std::uint8_t kTagHidden = 0x04;
constexpr std::uint8_t kTagSearchHit = 0x08;
constexpr std::uint8_t kTagCountdownPassed = 0x20;
constexpr std::uint8_t kTagDirty = 0x40;
constexpr std::uint8_t kTagEstimate = 0x80;
// Bits of M_TAG::flags2.
constexpr std::uint8_t kTagIncome = 0x01;
constexpr std::uint8_t kTagReservedAccount = 0x04;

// The sort key of a free slot, the lowest there is.
constexpr std::int32_t kFreeSortKey = INT32_MIN;

// A field of the record index: read like its value; written only through
// M_TAG's setters, which tell the record index, or by the record index itself.
template <class T> class StoredField {
public:
    constexpr StoredField(const StoredField&) = default;
    constexpr operator T() const { return value_; }

private:
    friend class M_TAG;
    friend class TagList;
    constexpr explicit StoredField(T value = T{}) : value_(value) {}
    constexpr StoredField& operator=(const StoredField&) = default;
    constexpr StoredField& operator=(T value) {
        value_ = value;
        return *this;
    }
    T value_;
};

// One record of a book: the node of the record index plus its body.
// Flags, second flags, reserved, id, kind, value, key3 and sortKey are
// stored in the record index; the rest lives in memory only.
//
// Nodes owned by a TagList stay at one address until the book is closed: a
// freed record keeps its node as a free slot. Whoever holds a node across
// edits holds a TagRef and resolves it again; a slot that was freed or reused
// since does not resolve.
class M_TAG {
public:
    explicit M_TAG(TagList* owner = nullptr) : owner(owner) {}
    ~M_TAG() { ReleaseBody(); }
    M_TAG(const M_TAG&) = delete;
    M_TAG& operator=(const M_TAG&) = delete;

    bool IsBodyLoaded() const { return (flags & kTagLoaded) != 0; }
    bool IsDetached() const { return owner == nullptr; }
    bool IsFree() const { return (flags & kTagFree) != 0; }

    // Takes a body as read from the file (empty: nothing, no loaded flag).
    void AttachBody(std::span<const std::uint8_t> bytes);
    // Replaces the body.
    void SetBody(std::span<const std::uint8_t> bytes) { AttachBody(bytes); }
    // The body as it is in memory: empty (a null data pointer) when it has
    // not been read from the book file (see TagList::ReadBody) or there is
    // none. Never reads.
    std::span<std::uint8_t> BodyInMemory() { return {body_, bodySize_}; }
    std::span<const std::uint8_t> BodyInMemory() const { return {body_, bodySize_}; }
    std::size_t BodySize() const { return bodySize_; }
    void DropBody();

    // Marks the body to be written at the next save (owned nodes with a body).
    M_TAG* MarkDirty();
    // Kind, value and key3 0, the free sort key, free and hidden set.
    void MarkFree();

    // The stored fields. An owned node tells its record index first, which
    // then knows what to write and what to count again.
    void SetSortKey(std::int32_t key);
    void SetKind(std::int32_t kind);
    void SetValue(std::int32_t value);
    void SetKey3(std::int32_t key3);
    void SetFlags(std::uint8_t flags);
    void SetFlags2(std::uint8_t flags2);
    void SetReserved(std::uint16_t reserved);
    // Sets or clears bits of the flags or second flags.
    void SetFlag(std::uint8_t bits, bool on);
    void SetFlag2(std::uint8_t bits, bool on);

    // Changes whenever the slot is freed or handed out again.
    std::uint32_t Serial() const { return serial_; }
    bool IsLinked() const { return linked_; }

    StoredField<std::uint8_t> flags;
    StoredField<std::uint8_t> flags2;
    StoredField<std::uint16_t> reserved;
    StoredField<std::int32_t> id;
    StoredField<std::int32_t> kind;
    StoredField<std::int32_t> value;
    StoredField<std::int32_t> key3;
    StoredField<std::int32_t> sortKey;
    M_TAG* next = nullptr;
    M_TAG* prev = nullptr;
    TNode* item = nullptr;
    TagList* owner = nullptr;

private:
    friend class TagList;
    template <class T> void Assign(StoredField<T>& field, T value);
    // Frees the body when the node owns it; a body in one of the owner's
    // body blocks is only let go.
    void ReleaseBody();
    // Takes `size` bytes at `at` in one of the owner's body blocks as its body.
    void AttachBodyInBlock(std::uint8_t* at, std::size_t size);
    // A body now in memory: marked loaded, and kept for the next save when
    // it is still to be written.
    void BodyLoaded();
    // A book holds one node per slot: the members are ordered so that none
    // of them pads, and the node stays at 80 bytes. The body is the node's
    // own allocation (freed by ReleaseBody), or a place in one of the owner's
    // body blocks when `bodyInBlock_`.
    std::uint8_t* body_ = nullptr;
    std::uint32_t serial_ = 0;
    std::int32_t linkedKey_ = 0; // the key the list holds it under
    std::int32_t position_ = -1; // where its record lies in the index on disk, or -1
    std::uint16_t bodySize_ = 0;
    bool bodyInBlock_ : 1 = false; // the body lies in the owner's body blocks
    bool linked_ : 1 = false;
    bool linkedFree_ : 1 = false;
    bool dirtyQueued_ : 1 = false;   // on the owner's list of bodies to write
    bool touchQueued_ : 1 = false;   // on the owner's list of touched nodes
    bool recordQueued_ : 1 = false;  // on the owner's list of index records to write
    bool baselineKept_ : 1 = false;  // the owner keeps what it was (its touched nodes)
    bool baselineInUse_ : 1 = false; // and it was in use then
};

// A record held across edits: the slot and its serial at the time.
struct TagRef {
    std::int32_t id = -1;
    std::uint32_t serial = 0;
};

} // namespace zl
