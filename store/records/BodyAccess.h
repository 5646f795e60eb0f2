#pragma once

#include "lib/PackedDate.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/Tag.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace zl {

// The whole 64-byte body of a record (read from the book first); empty when
// the record has none.
inline std::span<std::uint8_t> FullBody(M_TAG* node) {
    std::uint8_t* body = node != nullptr ? node->GetBody() : nullptr;
    if (body == nullptr || node->BodySize() < std::tuple_size_v<RecordBody>)
        return {};
    return {body, node->BodySize()};
}

// The entry fields of a record's body; nullopt when the body is too short.
inline std::optional<DvData> ReadEntryBody(M_TAG* entry) {
    const std::span<std::uint8_t> body = FullBody(entry);
    if (body.size() < DvData::kSize)
        return std::nullopt;
    return DvData::FromBytes(body.first<DvData::kSize>());
}

// Writes the entry fields into the body, making a body when it has none.
inline void WriteEntryBody(M_TAG& entry, const DvData& data) {
    if (FullBody(&entry).size() < DvData::kSize)
        entry.SetBody(std::vector<std::uint8_t>(DvData::kSize, 0));
    const auto bytes = data.ToBytes();
    std::copy(bytes.begin(), bytes.end(), FullBody(&entry).begin());
}

// A ledger record of the book with a day (no budget).
inline bool IsDatedEntry(const M_TAG& node) {
    return !node.IsFree() && IsLedgerKind(node.kind) &&
           DateDay(static_cast<PackedDate>(node.sortKey)) != 0;
}

} // namespace zl
