#pragma once

#include "store/format/RecordBodies.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zl {

// The body shared by shops, shop groups, tags and tag groups (kinds 70 and
// 73): the kind, a name of at most 20 units, the group flag and the group
// number (a group's own number; a shop's or tag's group, 0 for none).
struct ShopRecord {
    static constexpr std::size_t kNameUnits = 20;
    static constexpr std::size_t kNameOffset = 4;
    static constexpr std::size_t kNameBytes = 42;
    static constexpr std::size_t kGroupFlagOffset = 56;
    static constexpr std::size_t kGroupNumberOffset = 58;

    std::int32_t kind = 0;
    std::u16string name;
    bool isGroup = false;
    std::int16_t group = 0;

    // The name is cut to 20 units, never inside a surrogate pair.
    RecordBody ToBytes() const;
    static ShopRecord FromBytes(std::span<const std::uint8_t> body);
};

// Replaces the name in a kind-70 or kind-73 body, leaving the rest as it is.
void SetShopRecordName(std::span<std::uint8_t> body, std::u16string_view name);
bool IsGroupRecord(std::span<const std::uint8_t> body);
std::int16_t GroupNumberOf(std::span<const std::uint8_t> body);

// Replaces the text of a named record (at most 25 units at offset 4) and
// its value word (offset 60: the value, or the stored length + 1 for 0).
// Returns the stored text.
std::u16string SetNamedRecordText(std::span<std::uint8_t> body, std::u16string_view text,
                                  std::int32_t value);

} // namespace zl
