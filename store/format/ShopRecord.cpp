/*
 * Reads and writes the fields of kind-70 and kind-73 bodies, and rewrites the text of named
 * records in place. PutTextField zeroes the whole text field before writing. A shorter new text
 * therefore leaves none of the old units behind, and the zeros after it act as its terminator.
 */
#include "store/format/ShopRecord.h"

#include "lib/ByteOrder.h"
#include "lib/MString.h"

#include <algorithm>

namespace zl {
namespace {
// Gives 52 bytes, the span from offset 4 up to the next-id word: 25 units and a terminator.
constexpr std::size_t kNamedTextBytes = kBodyNextIdOffset - ShopRecord::kNameOffset;

// Clears a text field of `fieldBytes` at offset 4 and writes at most `units`
// units of the text into it; the stored text.
std::u16string_view PutTextField(std::span<std::uint8_t> body, std::u16string_view text,
                                 std::size_t units, std::size_t fieldBytes) {
    const std::u16string_view stored = WideCopyLimited(text, units);
    // For shops the field is 42 bytes, bytes 4..45, which holds 20 units plus a terminator. The
    // bytes from 46 on are left as they are.
    std::fill_n(body.begin() + ShopRecord::kNameOffset, fieldBytes, std::uint8_t{0});
    for (std::size_t i = 0; i < stored.size(); ++i)
        PutU16(body, ShopRecord::kNameOffset + 2 * i, stored[i]);
    return stored;
}
} // namespace

RecordBody ShopRecord::ToBytes() const {
    RecordBody body{};
    PutI32(body, 0, kind);
    PutTextField(body, name, kNameUnits, kNameBytes);
    // The flag is a 16-bit word. IsGroupRecord treats any nonzero value as a group.
    PutU16(body, kGroupFlagOffset, isGroup ? 1 : 0);
    PutI16(body, kGroupNumberOffset, group);
    return body;
}

ShopRecord ShopRecord::FromBytes(std::span<const std::uint8_t> body) {
    ShopRecord record;
    record.kind = GetI32(body, 0);
    // The name is read until the first 0, up to 26 units.
    record.name = NamedRecordText(body);
    record.isGroup = IsGroupRecord(body);
    record.group = GroupNumberOf(body);
    return record;
}

void SetShopRecordName(std::span<std::uint8_t> body, std::u16string_view name) {
    PutTextField(body, name, ShopRecord::kNameUnits, ShopRecord::kNameBytes);
}

bool IsGroupRecord(std::span<const std::uint8_t> body) {
    return GetU16(body, ShopRecord::kGroupFlagOffset) != 0;
}

std::int16_t GroupNumberOf(std::span<const std::uint8_t> body) {
    return GetI16(body, ShopRecord::kGroupNumberOffset);
}

std::u16string SetNamedRecordText(std::span<std::uint8_t> body, std::u16string_view text,
                                  std::int32_t value) {
    const std::u16string_view stored = PutTextField(body, text, kNamedTextUnits, kNamedTextBytes);
    // When the value is 0 the word holds the stored length + 1, matching NamedRecordBody.
    PutI32(body, kBodyLengthOffset,
           value != 0 ? value : static_cast<std::int32_t>(stored.size() + 1));
    return std::u16string(stored);
}

} // namespace zl
