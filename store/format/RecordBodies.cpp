/*
 * Builds and reads the generic 64-byte bodies. Each multi-block builder returns blocks whose next
 * ids are 0, and the caller chains them with SetBodyNextId at offset 56. A string is read back by
 * taking StringLength from its first block, then calling AppendStringBlock on each block of the
 * chain until it returns true. Object blocks carry raw bytes padded with 0xAC rather than a
 * terminator.
 */
#include "store/format/RecordBodies.h"

#include "lib/ByteOrder.h"
#include "lib/MString.h"
#include "store/format/RecordKind.h"

#include <algorithm>

namespace zl {
namespace {
constexpr std::size_t kTextOffset = 4;

void PutUnits(std::span<std::uint8_t> body, std::u16string_view units,
              std::size_t offset = kTextOffset) {
    // Each unit takes 2 bytes. No terminator is written here.
    for (std::size_t i = 0; i < units.size(); ++i)
        PutU16(body, offset + 2 * i, units[i]);
}
} // namespace

std::size_t PutBodyText(std::span<std::uint8_t> body, std::size_t offset, std::u16string_view text,
                        std::size_t units) {
    // The field needs room for units + 1 words. For 25 units at offset 4, the terminator lands at
    // 54..55, just before the next-id word at 56.
    const std::u16string_view stored = WideCopyLimited(text, units);
    PutUnits(body, stored, offset);
    PutU16(body, offset + 2 * stored.size(), 0);
    return stored.size();
}

std::u16string BodyText(std::span<const std::uint8_t> body, std::size_t offset, std::size_t units) {
    std::u16string text;
    // The loop stops after `units` units, at a 0, or when the body has no room left for both bytes
    // of a unit.
    for (std::size_t i = 0; i < units && offset + 2 * i + 1 < body.size(); ++i) {
        const char16_t u = GetU16(body, offset + 2 * i);
        if (u == 0)
            break;
        text.push_back(u);
    }
    return text;
}

RecordBody NamedRecordBody(std::int32_t kind, std::u16string_view text, std::int32_t value) {
    RecordBody body{};
    PutI32(body, 0, kind);
    const std::size_t stored = PutBodyText(body, kTextOffset, text, kNamedTextUnits);
    // When the value is 0 the word holds the stored length + 1. For example, "abc" stores 3 units
    // and writes 4.
    PutI32(body, kBodyLengthOffset, value != 0 ? value : static_cast<std::int32_t>(stored + 1));
    return body;
}

std::u16string NamedRecordText(std::span<const std::uint8_t> body) {
    // Reads 26 units, so a full 25-unit text still ends at its terminator slot.
    return BodyText(body, kTextOffset, kNamedTextUnits + 1);
}

RecordBody UndatedRecordBody(std::int32_t kind, std::span<const std::uint8_t> data) {
    RecordBody body{};
    // The kind is written last, so it overwrites the first 4 bytes of the caller's data.
    std::copy_n(data.begin(), std::min(data.size(), body.size()), body.begin());
    PutI32(body, 0, kind);
    return body;
}

std::vector<RecordBody> StringBlockBodies(std::u16string_view text, std::size_t limit,
                                          std::int32_t kind) {
    std::size_t n = text.size();
    if (limit != 0 && limit < n)
        n = limit;
    // The terminator replaces a high surrogate whose partner lies beyond the cut.
    std::size_t written = n;
    // Only `written` shrinks. The block count and the length word still use n.
    if (n < text.size() && IsLowSurrogate(text[n]) && written > 0)
        --written;
    std::u16string units(text.substr(0, written));
    units.push_back(u'\0');

    // Each block holds 26 units at offsets 4..55. For example, n = 26 gives units of size 27 and 2
    // blocks, and the second block holds only the terminator.
    std::vector<RecordBody> blocks(n / kStringBlockUnits + 1);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        RecordBody& body = blocks[b];
        const std::size_t from = b * kStringBlockUnits;
        // When a dropped high surrogate shortens the units, a trailing block can be left with no
        // units. For example, n = 26 with written 25 gives 26 units, so block 1 stays all zero
        // apart from its kind.
        if (from < units.size())
            PutUnits(body, std::u16string_view(units).substr(from, kStringBlockUnits));
        if (b == 0) {
            PutU32(body, 0, static_cast<std::uint32_t>(kind) & 0x3FF);
            PutI32(body, kBodyLengthOffset, static_cast<std::int32_t>(n + 1));
        } else {
            PutU32(body, 0, RecordKind::StringContinuation);
        }
    }
    return blocks;
}

std::size_t StringLength(std::span<const std::uint8_t> firstBlock) {
    const std::int32_t stored = GetI32(firstBlock, kBodyLengthOffset);
    // A length word of 0 or less gives 0.
    return stored > 0 ? static_cast<std::size_t>(stored - 1) : 0;
}

bool AppendStringBlock(std::span<const std::uint8_t> block, std::size_t length,
                       std::u16string& text) {
    // For a length of 30, the first block adds 26 units and returns false. The second adds 4 and
    // returns true.
    for (std::size_t i = 0; i < kStringBlockUnits; ++i) {
        if (text.size() >= length)
            return true;
        const char16_t u = GetU16(block, kTextOffset + 2 * i);
        if (u == 0)
            return true;
        text.push_back(u);
    }
    return text.size() >= length;
}

std::vector<RecordBody> ObjectBlockBodies(std::int32_t kind, std::span<const std::uint8_t> data,
                                          std::int32_t value) {
    // This is the ceiling of size / 52, but never fewer than 1, so empty data still gives one
    // block of filler. For example, 53 bytes give 2 blocks, and the second holds 1 byte followed
    // by 51 bytes of 0xAC.
    const std::size_t count =
        std::max<std::size_t>(1, (data.size() + kObjectBlockBytes - 1) / kObjectBlockBytes);
    std::vector<RecordBody> blocks;
    blocks.reserve(count);
    for (std::size_t b = 0; b < count; ++b) {
        RecordBody body = ObjectContinuationBody();
        const std::size_t from = b * kObjectBlockBytes;
        const std::size_t take =
            std::min(kObjectBlockBytes, data.size() - std::min(from, data.size()));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), take,
                    body.begin() + kTextOffset);
        if (b == 0) {
            // Only the first block's kind word and value word replace the continuation defaults.
            PutU32(body, 0, kSortTop + (static_cast<std::uint32_t>(kind) & 0x3FF));
            PutI32(body, kBodyLengthOffset, value);
        }
        blocks.push_back(body);
    }
    return blocks;
}

RecordBody ObjectContinuationBody() {
    RecordBody body;
    // The filler covers all 64 bytes first. Bytes 0..3 and 56..63 are then overwritten, so 0xAC
    // remains only in the data area 4..55.
    body.fill(kObjectFiller);
    PutU32(body, 0, kSortTop + RecordKind::ObjectContinuation);
    PutI32(body, kBodyNextIdOffset, 0);
    PutI32(body, kBodyLengthOffset, 0);
    return body;
}

std::vector<std::uint8_t> ObjectTextBytes(std::u16string_view text) {
    // The two extra zero bytes are the terminator. For example, "ab" gives 6 bytes.
    std::vector<std::uint8_t> bytes(2 * text.size() + 2, 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        PutU16(bytes, 2 * i, text[i]);
    return bytes;
}

std::int32_t BodyNextId(std::span<const std::uint8_t> body) {
    return GetI32(body, kBodyNextIdOffset);
}
void SetBodyNextId(std::span<std::uint8_t> body, std::int32_t id) {
    PutI32(body, kBodyNextIdOffset, id);
}

} // namespace zl
