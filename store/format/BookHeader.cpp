/*
 * Builds, reads and checks a book file's fixed header image, kept as 32-bit words at fixed offsets
 * in image_. The constructor lays down default words, the format text and random filler. Check
 * tests the format text, then the record layout, then the version. StampForSave rewrites the
 * magic, version, record count and save date for a save. BookHeaderFaultMessage turns a Check
 * result into the text shown when a file cannot be opened.
 */
#include "store/format/BookHeader.h"

#include "platform/Crypto.h"

#include "lib/ByteOrder.h"

#include <algorithm>
#include <random>

namespace zl {
namespace {
constexpr std::size_t kMagicOffset = 12;
constexpr std::size_t kMagicField = 32;
constexpr std::string_view kMagic = "Drevmolin";
constexpr std::size_t kVersionOffset = 80;
constexpr std::size_t kTreeIdentityOffset = 356;
constexpr std::size_t kRecordBaseOffset = 376;
constexpr std::size_t kRecordCountOffset = 380;
constexpr std::size_t kRecordSizeOffset = 384;
constexpr std::size_t kLastSaveOffset = 392;
constexpr std::int64_t kIndexHead = 20;
constexpr std::int64_t kIndexRecord = 24;
// Check refuses any layout whose records and index would reach 2^31 bytes.
constexpr std::int64_t kFileLimit = std::int64_t{1} << 31;

std::uint8_t FillerByte(int modulus) {
    // One generator, seeded once from the platform, serves every header. Its bytes only fill
    // unused space, and modulus bounds each byte to 0..modulus-1.
    static std::minstd_rand generator{platform::RandomSeed()};
    return static_cast<std::uint8_t>(generator() % static_cast<unsigned>(modulus));
}

void Fill(std::span<std::uint8_t> bytes, int modulus) {
    for (std::uint8_t& b : bytes)
        b = FillerByte(modulus);
}
} // namespace

BookHeader::BookHeader() {
    PutWord(0, 0);
    PutWord(4, 0xFFFFFFFFu);
    PutWord(8, 0xFFFFFFFFu);
    FillMagic();
    // The format text goes at kCheckedOffset, the bytes that Check compares and ReadBookHeader
    // reads.
    std::copy(kFormatText.begin(), kFormatText.end(), image_.begin() + kCheckedOffset);
    PutWord(76, 0xFFFFFFFFu);
    PutWord(kVersionOffset, static_cast<std::uint32_t>(kVersion));
    ClearItemPath();
    PutWord(kRecordBaseOffset, static_cast<std::uint32_t>(kRecordBase));
}

std::uint32_t BookHeader::Word(std::size_t at) const {
    return GetU32(image_, at);
}
void BookHeader::PutWord(std::size_t at, std::uint32_t value) {
    PutU32(image_, at, value);
}

void BookHeader::FillMagic() {
    auto field = std::span(image_).subspan(kMagicOffset, kMagicField);
    std::copy(kMagic.begin(), kMagic.end(), field.begin());
    // The magic name is zero-terminated, and the rest of the 32-byte field gets fresh bytes below
    // 113 on every call.
    field[kMagic.size()] = 0;
    Fill(field.subspan(kMagic.size() + 1), 113);
}

BookHeader::Fault BookHeader::Check() const {
    const auto text = std::span(image_).subspan(kCheckedOffset, kFormatText.size() + 1);
    // The format text must match and be followed by a zero byte. Anything else is another format,
    // tested before any record number is used.
    if (!std::equal(kFormatText.begin(), kFormatText.end(), text.begin()) || text.back() != 0)
        return Fault::OtherFormat;
    const std::int64_t count = RecordCount();
    const std::int64_t size = RecordSize();
    const std::int64_t base = RecordBase();
    // Range tests come first so that the size sum below works only on bounded values.
    if (count < 0 || count > kMaxRecordCount || size < kMinRecordSize || size > kMaxRecordSize ||
        base < kRecordBase)
        return Fault::Broken;
    // Example: base 512 with 1000 records of 64 bytes gives 512 + 1000 × (64 + 24) + 20 = 88532,
    // well under 2^31.
    if (base + count * (size + kIndexRecord) + kIndexHead >= kFileLimit)
        return Fault::Broken;
    // A newer version is reported only for a file whose layout passed, so a broken file is
    // reported as broken rather than as newer.
    if (Version() > kVersion)
        return Fault::NewerVersion;
    return Fault::None;
}

std::int32_t BookHeader::Version() const {
    return static_cast<std::int32_t>(Word(kVersionOffset));
}
std::int32_t BookHeader::RecordBase() const {
    return static_cast<std::int32_t>(Word(kRecordBaseOffset));
}
std::int32_t BookHeader::RecordCount() const {
    return static_cast<std::int32_t>(Word(kRecordCountOffset));
}
std::int32_t BookHeader::RecordSize() const {
    return static_cast<std::int32_t>(Word(kRecordSizeOffset));
}
PackedDate BookHeader::LastSave() const {
    return Word(kLastSaveOffset);
}

void BookHeader::SetRecordCount(std::int32_t count) {
    PutWord(kRecordCountOffset, static_cast<std::uint32_t>(count));
}
void BookHeader::SetRecordSize(std::int32_t size) {
    PutWord(kRecordSizeOffset, static_cast<std::uint32_t>(size));
}

std::string BookHeader::ItemPathBytes() const {
    const auto field = std::span(image_).subspan(kItemPathOffset, kItemPathField);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

bool BookHeader::SetItemPathBytes(std::string_view bytes) {
    if (bytes.empty()) {
        ClearItemPath();
        return true;
    }
    // A path must leave room for its terminator and hold no zero byte of its own; otherwise the
    // field is left unchanged.
    if (bytes.size() >= kItemPathField || bytes.find('\0') != std::string_view::npos)
        return false;
    auto field = std::span(image_).subspan(kItemPathOffset, kItemPathField);
    // The field is zeroed first, so old filler or a longer old path leaves nothing after the new
    // terminator.
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return true;
}

void BookHeader::ClearItemPath() {
    auto field = std::span(image_).subspan(kItemPathOffset, kItemPathField);
    field[0] = 0;
    // The leading zero makes ItemPathBytes return empty; the rest is random bytes below 152.
    Fill(field.subspan(1), 152);
}

BookHeader::TreeIdentity BookHeader::ItemTreeIdentity() const {
    TreeIdentity words{};
    for (std::size_t i = 0; i < kTreeIdentityWords; ++i)
        words[i] = Word(kTreeIdentityOffset + 4 * i);
    return words;
}

void BookHeader::SetItemTreeIdentity(const TreeIdentity& words) {
    for (std::size_t i = 0; i < kTreeIdentityWords; ++i)
        PutWord(kTreeIdentityOffset + 4 * i, words[i]);
}

void BookHeader::SetItemTreeNextId(std::uint32_t nextId) {
    // The tree's next id is the last of its identity words.
    PutWord(kTreeIdentityOffset + 4 * (kTreeIdentityWords - 1), nextId);
}

bool BookHeader::SaveInProgress() const {
    return Word(kSaveStateOffset) != 0;
}
void BookHeader::SetSaveInProgress(bool inProgress) {
    PutWord(kSaveStateOffset, inProgress ? 1 : 0);
}

void BookHeader::StampForSave(std::int32_t recordCount, PackedDate now) {
    // Each save refills the magic's filler and writes kVersion over whatever version was read.
    FillMagic();
    PutWord(kVersionOffset, static_cast<std::uint32_t>(kVersion));
    SetRecordCount(recordCount);
    PutWord(kLastSaveOffset, now);
}

std::u16string BookHeaderFaultMessage(BookHeader::Fault fault, std::u16string_view path) {
    std::u16string reason;
    switch (fault) {
    case BookHeader::Fault::OtherFormat:
        reason = u"異なった形式のファイルをオープンしようとしています。";
        break;
    case BookHeader::Fault::Broken:
        reason = u"ファイルが破損しています。";
        break;
    case BookHeader::Fault::NewerVersion:
        reason = u"ファイルバージョンが異なります。\nこのファイルを利用するには、アプリをバージョン"
                 u"アップしてください。";
        break;
    case BookHeader::Fault::None:
        break;
    }
    // Fault::None leaves the reason empty, giving only the heading and the path with blank lines
    // between them.
    return u"ファイルをオープンできません。\n\n" + reason + u"\n\nfile:" + std::u16string(path);
}

} // namespace zl
