#pragma once

#include "lib/PackedDate.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zl {

// The 396-byte image at the start of a book file. Bytes 0..43 (three words and
// the magic field) are only ever written; bytes 44..395 are read and checked.
class BookHeader {
public:
    static constexpr std::size_t kSize = 396;
    static constexpr std::size_t kCheckedOffset = 44;
    static constexpr std::size_t kCheckedSize = kSize - kCheckedOffset;
    static constexpr std::int32_t kVersion = 20101108;
    static constexpr std::int32_t kRecordBase = 808;
    static constexpr std::int32_t kMaxRecordCount = 2'000'000'000;
    static constexpr std::int32_t kMaxRecordSize = 512;
    // Every record layout is 64 bytes long; a smaller body cannot hold one.
    static constexpr std::int32_t kMinRecordSize = 64;
    static constexpr std::size_t kItemPathOffset = 84;
    static constexpr std::size_t kItemPathField = 272;
    static constexpr std::size_t kSaveStateOffset = 388;
    static constexpr std::string_view kFormatText = "This is MDataBaseFile(Ver3.1).";
    // Words 356..372: which item-name tree file the book was last used with.
    static constexpr std::size_t kTreeIdentityWords = 5;
    using TreeIdentity = std::array<std::uint32_t, kTreeIdentityWords>;

    enum class Fault { None, OtherFormat, Broken, NewerVersion };

    // A new book's header: fresh filler, an empty item path, count and size 0.
    BookHeader();

    std::span<const std::uint8_t, kSize> Bytes() const { return image_; }
    // Where the checked part is read into.
    std::span<std::uint8_t, kCheckedSize> CheckedPart() {
        return std::span<std::uint8_t, kSize>(image_).subspan<kCheckedOffset, kCheckedSize>();
    }

    // Why the checked part cannot be used, if it cannot. The record area and
    // its index must also end below 2^31 bytes.
    Fault Check() const;
    bool OldFormat() const { return Version() < kVersion; }

    std::int32_t Version() const;
    std::int32_t RecordBase() const;
    std::int32_t RecordCount() const;
    std::int32_t RecordSize() const;
    PackedDate LastSave() const;
    void SetRecordCount(std::int32_t count);
    void SetRecordSize(std::int32_t size);

    // The stored item-name file path, bytes up to the NUL (UTF-8; the system
    // code page in old books).
    std::string ItemPathBytes() const;
    // False (and nothing changed) when the path does not fit with its NUL.
    bool SetItemPathBytes(std::string_view bytes);
    // An empty path: a NUL and fresh filler.
    void ClearItemPath();

    TreeIdentity ItemTreeIdentity() const;
    void SetItemTreeIdentity(const TreeIdentity& words);
    void SetItemTreeNextId(std::uint32_t nextId);

    // Set while a save is being written into the file; 0 when it is whole.
    bool SaveInProgress() const;
    void SetSaveInProgress(bool inProgress);

    // Before every write: the magic with fresh filler, the version, the
    // record count and the moment of saving.
    void StampForSave(std::int32_t recordCount, PackedDate now);

private:
    void PutWord(std::size_t at, std::uint32_t value);
    std::uint32_t Word(std::size_t at) const;
    void FillMagic();

    std::array<std::uint8_t, kSize> image_{};
};

// The message for a header that cannot be opened.
std::u16string BookHeaderFaultMessage(BookHeader::Fault fault, std::u16string_view path);

} // namespace zl
