#include "store/records/Tag.h"

#include "store/records/TagList.h"

namespace zl {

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
void M_TAG::SetFlag(std::uint8_t bits, bool on) {
    SetFlags(static_cast<std::uint8_t>(on ? flags | bits : flags & ~bits));
}
void M_TAG::SetFlag2(std::uint8_t bits, bool on) {
    SetFlags2(static_cast<std::uint8_t>(on ? flags2 | bits : flags2 & ~bits));
}

void M_TAG::AttachBody(std::vector<std::uint8_t> bytes) {
    body_ = std::move(bytes);
    if (body_.empty())
        return;
    flags = static_cast<std::uint8_t>(flags | kTagLoaded); // in memory only
    // Changed and not yet written (also as stored by an earlier run).
    if (owner != nullptr && (flags & kTagDirty))
        owner->QueueDirty(*this);
}

void M_TAG::DropBody() {
    body_.clear();
    body_.shrink_to_fit();
    flags = static_cast<std::uint8_t>(flags & ~kTagLoaded);
}

M_TAG* M_TAG::MarkDirty() {
    if (owner != nullptr && !body_.empty()) {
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
