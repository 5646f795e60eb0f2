/*
 * Wraps std::filesystem removal, rename and hard-link placement so that each reports failure as
 * false instead of throwing, and fits file names under kMaxFileNameBytes. FittedFileName measures
 * the suffix in UTF-8 bytes and passes that count to FittedStem, which cuts an over-long stem and
 * appends a digest mark. WithFittedSuffix does the same for the name part of a path and keeps its
 * folder as given.
 */
#include "store/file/FileMoves.h"

#include "lib/FilePaths.h"
#include "lib/TextEncoding.h"
#include "platform/Crypto.h"

#include <filesystem>
#include <span>
#include <system_error>

namespace zl {
namespace {
constexpr std::size_t kDigestDigits = 8;
constexpr std::size_t kDigestMarkBytes = 1 + kDigestDigits; // "_" and the digits

// Hashes the stem's UTF-8 bytes with SHA-1 and spells the first four digest bytes as eight
// lowercase hex digits after "_", high nibble first. Every character is ASCII, so the mark is
// exactly kDigestMarkBytes long in UTF-8.
std::u16string DigestMark(std::u16string_view stem) {
    const std::string bytes = ToUtf8(stem);
    const platform::Sha1Value digest = platform::Sha1(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string mark(1, u'_');
    for (std::size_t i = 0; i < kDigestDigits / 2; ++i) {
        mark.push_back(kHex[digest[i] >> 4]);
        mark.push_back(kHex[digest[i] & 0x0F]);
    }
    return mark;
}
} // namespace

bool RemoveFileAt(const std::u16string& path) {
    std::error_code ec;
    return std::filesystem::remove(std::filesystem::path(path), ec) && !ec;
}

bool RenameFileOver(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to), ec);
    return !ec;
}

bool PlaceFileIfAbsent(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    const std::filesystem::path target(to);
    // A hard link fails when the target exists, so the test for a free name and the placing are
    // one step. On success the target shares the data, and `from` remains as a second name.
    std::filesystem::create_hard_link(std::filesystem::path(from), target, ec);
    if (!ec)
        return true;
    // A taken name, whether shown by the error code or by a later existence test, ends here; only
    // other link failures fall through to the rename.
    if (ec == std::errc::file_exists || std::filesystem::exists(target))
        return false;
    // A file system without links (a memory card): a rename, checked just before.
    std::filesystem::rename(std::filesystem::path(from), target, ec);
    return !ec;
}

std::u16string FittedStem(std::u16string_view stem, std::size_t suffixBytes) {
    if (ToUtf8(stem).size() + suffixBytes <= kMaxFileNameBytes)
        return std::u16string(stem);
    // std::min keeps the subtraction from wrapping when the suffix alone is over the limit.
    // Example: a 4-byte suffix gives room 251 and keep 242, so the cut stem, the 9-byte mark and
    // the suffix total 255 bytes.
    const std::size_t room = kMaxFileNameBytes - std::min(kMaxFileNameBytes, suffixBytes);
    // When room cannot hold even the mark, keep is 0 and the stem becomes the mark alone.
    const std::size_t keep = room > kDigestMarkBytes ? room - kDigestMarkBytes : 0;
    return FromUtf8(ToUtf8Limited(stem, keep)) + DigestMark(stem);
}

std::u16string FittedFileName(std::u16string_view stem, std::u16string_view suffix) {
    return FittedStem(stem, ToUtf8(suffix).size()) + std::u16string(suffix);
}

std::u16string WithFittedSuffix(std::u16string_view path, std::u16string_view suffix) {
    return PathDirPart(path) + FittedFileName(PathFileName(path), suffix);
}

} // namespace zl
