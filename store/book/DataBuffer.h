#pragma once

#include "store/records/Tag.h"

#include <array>
#include <cstdint>
#include <string>

namespace zl {

class TagList;

// One saved record for undo and for copy and paste: the book holds three
// (copy, undo and spare). The record is held by reference: once its slot was
// freed or handed to another record, Record() no longer gives it, so an undo
// never writes into a record that is not the one that was saved.
struct DataBuffer {
    enum Action : std::int32_t {
        kEmpty = 0,
        kCopied = 2,
        kChanged = 3,
        kCreated = 4,
        kDeleted = 5,
        kSpare = 6,
    };
    static constexpr std::size_t kBodySize = 64;

    std::int32_t kind = 0; // an item id for entries, else the event kind
    std::int32_t action = kEmpty;
    std::int32_t date = 0; // the record's sort key when it was saved
    TagRef node;
    // The records beside it with its sort key when it was saved (none when
    // a neighbour has another key): where an undone removal puts it back.
    TagRef nextSameKey;
    TagRef previousSameKey;
    std::array<std::uint8_t, kBodySize> body{};
    std::u16string memo;

    // Saves the record's kind, date, body and memo under the action.
    void Store(TagList& records, M_TAG& record, std::int32_t newAction, std::u16string memoText);
    // The saved record while it is still in use as that record; null when it
    // was freed or its slot holds another record since.
    M_TAG* Record(TagList& records) const;
    // Kind, action and record cleared (body and memo stay as they were).
    void Empty();
    bool IsEmpty() const { return action == kEmpty; }
};

} // namespace zl
