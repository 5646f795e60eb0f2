#pragma once

#include <cstddef>
#include <cstdint>

// Byte layout of the item-name tree file (.dvf, and the master .msr).
namespace zl::tree_file {

constexpr std::int32_t kVersion = 30;
// Files of this version and below hold narrow (CP932) texts.
constexpr std::int32_t kLastNarrowVersion = 29;
constexpr char kHeaderText[] = "This is TreeNodeFile(Ver3.0)";
// The part of the header text that every version shares.
constexpr std::size_t kHeaderTextCompared = 24;

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kVersionAt = 0;
constexpr std::size_t kHeaderTextAt = 4;
constexpr std::size_t kHeaderTextSize = 32;
constexpr std::size_t kDateWordAt = 36;
constexpr std::size_t kReservedAt = 40;
constexpr std::size_t kSeedDateAt = 44;
constexpr std::size_t kRevisionAt = 48;
constexpr std::size_t kSeedAt = 52;
constexpr std::size_t kNextIdAt = 56;
constexpr std::size_t kSerialAt = 60;

// A node record: id, extra bytes after the text, depth, text bytes, flags
// word, bytes to skip after the extra bytes; then the text.
constexpr std::size_t kRecordSize = 16;

} // namespace zl::tree_file
