#pragma once

#include "lib/PackedDate.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/Tag.h"
#include "store/records/TagList.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace zl {

// A record's body, read from the book file when it is not in memory (a body
// the file will not give ends the program, as TagList::ReadBodyOrStop);
// empty when the record has none.
inline std::span<std::uint8_t> ReadRecordBody(M_TAG* node) {
    if (node == nullptr)
        return {};
    if (node->owner == nullptr)
        return node->BodyInMemory();
    return node->owner->ReadBodyOrStop(*node);
}

// The whole 64-byte body of a record (ReadRecordBody); empty when the record
// has none or a shorter one.
inline std::span<std::uint8_t> ReadFullBody(M_TAG* node) {
    const std::span<std::uint8_t> body = ReadRecordBody(node);
    if (body.size() < std::tuple_size_v<RecordBody>)
        return {};
    return body;
}

// The entry fields of a record's body (ReadRecordBody); nullopt when the
// body is too short.
inline std::optional<DvData> ReadEntryBody(M_TAG* entry) {
    const std::span<std::uint8_t> body = ReadFullBody(entry);
    if (body.size() < DvData::kSize)
        return std::nullopt;
    return DvData::FromBytes(body.first<DvData::kSize>());
}

// Writes the entry fields into the body (read first, so that the bytes after
// them stay), making a body when it has none.
inline void WriteEntryBody(M_TAG& entry, const DvData& data) {
    if (ReadFullBody(&entry).size() < DvData::kSize)
        entry.SetBody(std::vector<std::uint8_t>(DvData::kSize, 0));
    const auto bytes = data.ToBytes();
    std::copy(bytes.begin(), bytes.end(), entry.BodyInMemory().begin());
}

// A ledger record of the book with a day (no budget).
inline bool IsDatedEntry(const M_TAG& node) {
    return !node.IsFree() && IsLedgerKind(node.kind) &&
           DateDay(static_cast<PackedDate>(node.sortKey)) != 0;
}

} // namespace zl
