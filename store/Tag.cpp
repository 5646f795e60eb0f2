/*
 * Holds a record's body bytes and flag bits. The body is loaded through the owning list on first
 * access, and changes are reported to that list so it can queue the record for writing. MarkFree
 * resets the slot to a free, hidden one.
 */
#include "store/Tag.h"

#include "store/TagList.h"

namespace zl {

void M_TAG::AttachBody(std::vector<std::uint8_t> bytes) {
    body_ = std::move(bytes);
    // An empty body is neither marked loaded nor queued.
    if (body_.empty())
        return;
    flags |= kTagLoaded;
    // Changed and not yet written (also as stored by an earlier run).
    if (owner != nullptr && (flags & kTagDirty))
        owner->QueueDirty(*this);
}

std::uint8_t* M_TAG::GetBody() {
    if (owner != nullptr && !IsBodyLoaded())
        owner->LoadBody(*this);
    return body_.empty() ? nullptr : body_.data();
}

void M_TAG::DropBody() {
    body_.clear();
    body_.shrink_to_fit();
    flags &= static_cast<std::uint8_t>(~kTagLoaded);
}

M_TAG* M_TAG::MarkDirty() {
    // Records without an owner or a body get no dirty flag and are not queued. The owner hears of
    // the node change before the flag is set.
    if (owner != nullptr && !body_.empty()) {
        owner->NoteNodeChange(*this);
        flags |= kTagDirty;
        owner->NoteChange();
        owner->QueueDirty(*this);
    }
    return this;
}

void M_TAG::MarkFree() {
    kind = 0;
    value = 0;
    key3 = 0;
    sortKey = kFreeSortKey;
    flags |= kTagFree | kTagHidden;
}

} // namespace zl
