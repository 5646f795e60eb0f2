#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// The generic 64-byte record bodies: named records, undated records, chained
// strings and chained objects. Pure layouts; the book links the blocks.
using RecordBody = std::array<std::uint8_t, 64>;

constexpr std::size_t kBodyNextIdOffset = 56;
constexpr std::size_t kBodyLengthOffset = 60;
constexpr std::size_t kNamedTextUnits = 25;
constexpr std::size_t kStringBlockUnits = 26;
constexpr std::size_t kObjectBlockBytes = 52;
constexpr std::uint8_t kObjectFiller = 0xAC;

// A text field of a body: at most `units` UTF-16 units (a surrogate pair is
// never split) and a terminating 0 at the offset; the units stored.
std::size_t PutBodyText(std::span<std::uint8_t> body, std::size_t offset, std::u16string_view text,
                        std::size_t units);
// The text at the offset up to its 0, at most `units` units.
std::u16string BodyText(std::span<const std::uint8_t> body, std::size_t offset, std::size_t units);

// Named record: kind, at most 25 units of text and a 0, then 0 and the value
// (or, when the value is 0, the stored length + 1).
RecordBody NamedRecordBody(std::int32_t kind, std::u16string_view text, std::int32_t value);
std::u16string NamedRecordText(std::span<const std::uint8_t> body);

// Undated record: the caller's data (at most 64 bytes, the rest 0), then the
// kind over offset 0.
RecordBody UndatedRecordBody(std::int32_t kind, std::span<const std::uint8_t> data);

// Chained string blocks for a text cut at `limit` units (0: no limit). A text
// of n units takes n / 26 + 1 blocks; the first holds the kind and n + 1, the
// others kind 1020 and 0. A cut never splits a surrogate pair. Next ids are 0.
std::vector<RecordBody> StringBlockBodies(std::u16string_view text, std::size_t limit,
                                          std::int32_t kind);
// The units a string's first block announces (its length word - 1; 0 when none).
std::size_t StringLength(std::span<const std::uint8_t> firstBlock);
// Appends a block's units to `text` until it holds `length` units or a 0 is met;
// true when the text is complete.
bool AppendStringBlock(std::span<const std::uint8_t> block, std::size_t length,
                       std::u16string& text);

// Chained object blocks: 52 bytes of data each, 0xAC where the data ends.
// The first block's word 0 is 0x80000000 + (kind & 0x3FF) and its last word
// the value; continuation blocks carry 0x80000000 + 1023 and 0.
std::vector<RecordBody> ObjectBlockBodies(std::int32_t kind, std::span<const std::uint8_t> data,
                                          std::int32_t value);
RecordBody ObjectContinuationBody();
// The bytes of a text stored as an object: UTF-16LE with its terminator.
std::vector<std::uint8_t> ObjectTextBytes(std::u16string_view text);

std::int32_t BodyNextId(std::span<const std::uint8_t> body);
void SetBodyNextId(std::span<std::uint8_t> body, std::int32_t id);

} // namespace zl
