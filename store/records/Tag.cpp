/*
 * Holds the setters for a record node's stored fields and the code that manages the node's body.
 * When the node belongs to a TagList, each setter sends the new value through that list so it can
 * note the change first. A body is either the node's own heap copy or a view into one of the
 * owner's body blocks. Attaching a body marks the node loaded and queues it for writing again when
 * its dirty bit is set.
 */
#include "store/records/Tag.h"

#include "store/records/TagList.h"

#include <algorithm>
#include <cstring>

namespace zl {

static_assert(sizeof(M_TAG) <= 80, "a book holds one node per slot: keep it small");

// When the value is unchanged nothing happens, so nothing is queued or touched. A detached node
// has no owner to tell, so the field is written directly.
template <class T> void M_TAG::Assign(StoredField<T>& field, T value) {
    if (static_cast<T>(field) == value)
        return;
    if (owner != nullptr)
        owner->ChangeField(*this, field, value);
    else
        field = value;
}

void M_TAG::SetSortKey(std::int32_t key) {
    Assign(sortKey, key);
}
void M_TAG::SetKind(std::int32_t newKind) {
    Assign(kind, newKind);
}
void M_TAG::SetValue(std::int32_t newValue) {
    Assign(value, newValue);
}
void M_TAG::SetKey3(std::int32_t newKey3) {
    Assign(key3, newKey3);
}
void M_TAG::SetFlags(std::uint8_t newFlags) {
    Assign(flags, newFlags);
}
void M_TAG::SetFlags2(std::uint8_t newFlags2) {
    Assign(flags2, newFlags2);
}
void M_TAG::SetReserved(std::uint16_t newReserved) {
    Assign(reserved, newReserved);
}
// Builds the whole new byte and hands it to SetFlags so the owner hears of it. For example, flags
// 0x05 with bits 0x04 turned off gives 0x01.
void M_TAG::SetFlag(std::uint8_t bits, bool on) {
    SetFlags(static_cast<std::uint8_t>(on ? flags | bits : flags & ~bits));
}
void M_TAG::SetFlag2(std::uint8_t bits, bool on) {
    SetFlags2(static_cast<std::uint8_t>(on ? flags2 | bits : flags2 & ~bits));
}

void M_TAG::AttachBody(std::span<const std::uint8_t> bytes) {
    // A body longer than the 16-bit size field is cut to 65535 bytes.
    if (bytes.size() > UINT16_MAX)
        bytes = bytes.first(UINT16_MAX);
    if (bytes.empty()) {
        ReleaseBody();
        return;
    }
    if (bytes.size() == bodySize_) {
        // The same size: in place (memmove, as the bytes may be its own).
        std::memmove(body_, bytes.data(), bytes.size());
    } else {
        // The copy is made before the old body is released, so a span that points into the old
        // body stays readable while it is copied.
        auto fresh = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), fresh.get());
        ReleaseBody();
        body_ = fresh.release();
        bodySize_ = static_cast<std::uint16_t>(bytes.size());
    }
    BodyLoaded();
}

void M_TAG::AttachBodyInBlock(std::uint8_t* at, std::size_t size) {
    ReleaseBody();
    body_ = at;
    bodySize_ = static_cast<std::uint16_t>(size);
    bodyInBlock_ = true;
    BodyLoaded();
}

void M_TAG::BodyLoaded() {
    flags = static_cast<std::uint8_t>(flags | kTagLoaded); // in memory only
    // Changed and not yet written (also as stored by an earlier run).
    if (owner != nullptr && (flags & kTagDirty))
        owner->QueueDirty(*this);
}

void M_TAG::ReleaseBody() {
    // A body the node allocated itself is freed by a unique_ptr that goes out of scope at once. A
    // block body is only forgotten.
    if (!bodyInBlock_) {
        const std::unique_ptr<std::uint8_t[]> owned(body_);
    }
    body_ = nullptr;
    bodySize_ = 0;
    bodyInBlock_ = false;
}

void M_TAG::DropBody() {
    ReleaseBody();
    flags = static_cast<std::uint8_t>(flags & ~kTagLoaded);
}

M_TAG* M_TAG::MarkDirty() {
    // A detached node, or one with no body, has nothing to write and is left as it is.
    if (owner != nullptr && bodySize_ != 0) {
        owner->NoteNodeChange(*this);
        SetFlag(kTagDirty, true);
        owner->NoteChange();
        owner->QueueDirty(*this);
    }
    return this;
}

void M_TAG::MarkFree() {
    SetKind(0);
    SetValue(0);
    SetKey3(0);
    SetSortKey(kFreeSortKey);
    SetFlag(kTagFree | kTagHidden, true);
}

} // namespace zl
