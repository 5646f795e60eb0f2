/*
 * Copies whole files through a temporary beside the target that is renamed over it, and keeps a
 * book's safety copy in step with the book. StartedCopy holds the temporary's open handle and both
 * paths between Start and Finish, and its destructor removes a temporary that was never finished.
 * CopyRange and CopyAll move the bytes, trying a system range copy before a buffered loop.
 * IsWholeBook decides whether an image can be used, and UpdateSafetyCopy copies only the ranges a
 * save wrote, with the header last.
 */
#include "store/file/SafetyCopy.h"

#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "store/file/FileMoves.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zl {
namespace {
constexpr std::size_t kChunk = 1 << 20;
// These are the sizes of the record index head and of each index entry after it, used by
// IsWholeBook's minimum-length test.
constexpr std::size_t kIndexHead = 20;
constexpr std::int64_t kIndexRecord = 24;

// Inside the system where it can (no copy through memory; shared blocks on
// file systems that clone), else through the buffer.
bool CopyRange(MFILE& from, MFILE& to, std::int64_t offset, std::int64_t length,
               std::vector<std::uint8_t>& buffer) {
    // CopyRangeFrom may copy less than asked. A negative count is failure; otherwise the remainder
    // continues through the buffer from where the system copy stopped.
    const std::int64_t copied = to.CopyRangeFrom(from, offset, length);
    if (copied < 0)
        return false;
    offset += copied;
    length -= copied;
    if (length == 0)
        return true;
    // The 1 MiB buffer is allocated on first need and reused by later calls through the caller's
    // vector.
    if (buffer.empty())
        buffer.resize(kChunk);
    // Both files are set to the resume offset because the buffered reads and writes that follow go
    // from the current position.
    if (from.Seek(offset) != offset || to.Seek(offset) != offset)
        return false;
    while (length > 0) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(length, kChunk));
        if (!from.ReadExact(buffer.data(), take) || !to.WriteAll(buffer.data(), take))
            return false;
        length -= static_cast<std::int64_t>(take);
    }
    return true;
}

// Writes the whole source into an already created file, in parts whose
// writing to the disk starts as soon as each is copied, so that the flush
// that follows has little left to wait for.
bool CopyAll(MFILE& source, MFILE& target, bool flush, const ProgressCallback& progress) {
    // Each 16 MiB part is copied, then its write-back is started and progress is reported.
    // Example: a 40 MiB source gives parts of 16, 16 and 8 MiB, with progress at 16, 32 and 40
    // MiB.
    constexpr std::int64_t kPart = std::int64_t{16} << 20;
    const std::int64_t size = source.Size();
    if (size < 0)
        return false;
    std::vector<std::uint8_t> buffer;
    for (std::int64_t offset = 0; offset < size; offset += kPart) {
        const std::int64_t length = std::min(kPart, size - offset);
        if (!CopyRange(source, target, offset, length, buffer))
            return false;
        target.StartWriteBack(offset, length);
        TellProgress(progress, offset + length, size);
    }
    // With flush false, a true result can leave data in cache; the caller flushes later.
    return !flush || target.Flush();
}

// Writes 1 into the header's save-state word. This makes SaveInProgress true, and so IsWholeBook
// false, until the header is copied over it again.
bool MarkCutShort(MFILE& file) {
    std::array<std::uint8_t, 4> word{};
    PutU32(word, 0, 1);
    return file.Seek(BookHeader::kSaveStateOffset) == BookHeader::kSaveStateOffset &&
           file.WriteAll(word.data(), word.size());
}

bool OpenCopy(MFILE& copy, const std::u16string& copyPath) {
    // Exclusive sharing keeps others from opening the copy while it is being brought level.
    return copy.Open(MString(copyPath), MFILE::kReadWrite | MFILE::kShareExclusive);
}
} // namespace

std::uint32_t FailureOf(const MFILE& file) {
    // Falls back to Other so that a failure is never reported as reason 0.
    return file.LastError() != 0 ? file.LastError() : platform::FileError::Other;
}

std::u16string SafetyCopyPath(std::u16string_view bookPath) {
    const std::u16string stem = PathBaseName(bookPath).value_or(std::u16string());
    std::u16string path = PathDirPart(bookPath) + FittedFileName(stem, u".$$$");
    // An empty result means the book has no usable safety-copy path, so callers must test for it.
    return PathFitsSystem(path) ? path : std::u16string();
}

bool IsAnySafetyCopyPath(std::u16string_view path) {
    return PathExtUpper(path) == u"$$$";
}

bool CopyFileAtomically(MFILE& source, const std::u16string& target, std::uint32_t* error,
                        CopyFlush flush, const ProgressCallback& progress) {
    StartedCopy copy;
    // Start reserves room for the source's size before any byte is copied, so a full disk shows
    // before the copy work.
    return copy.Start(source.Size(), target, error) && copy.Finish(source, flush, error, progress);
}

StartedCopy::~StartedCopy() {
    // A closed handle means that either Start failed and cleaned up, or Finish already ran. Only
    // an open handle marks an unfinished temporary to remove.
    if (!out_.IsOpen())
        return;
    out_.CloseHandle();
    RemoveFileAt(temporary_);
}

bool StartedCopy::Start(std::int64_t size, const std::u16string& target, std::uint32_t* error) {
    auto fail = [&](std::uint32_t why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (target.empty())
        return fail(platform::FileError::Other);
    temporary_ = WithFittedSuffix(target, u".~tmp");
    target_ = target;
    if (!out_.Create(MString(temporary_)))
        return fail(out_.LastError());
    if (!out_.Reserve(size)) {
        const std::uint32_t why = FailureOf(out_);
        out_.CloseHandle();
        RemoveFileAt(temporary_);
        return fail(why);
    }
    return true;
}

bool StartedCopy::Finish(MFILE& source, CopyFlush flush, std::uint32_t* error,
                         const ProgressCallback& progress) {
    const bool copied = out_.IsOpen() && CopyAll(source, out_, flush == CopyFlush::Now, progress);
    // The reason is read while the handle is still open. If only the rename fails, it is whatever
    // the file last recorded, or Other.
    const std::uint32_t why = FailureOf(out_);
    out_.CloseHandle();
    // On a failed copy or rename the temporary is removed, and the target keeps its old contents.
    if (!copied || !RenameFileOver(temporary_, target_)) {
        RemoveFileAt(temporary_);
        if (error != nullptr)
            *error = why;
        return false;
    }
    return true;
}

bool CopyFileAtomically(const std::u16string& source, const std::u16string& target,
                        const ProgressCallback& progress) {
    MFILE in;
    if (!in.Open(MString(source), MFILE::kRead | MFILE::kShareDenyNone))
        return false;
    const bool copied = CopyFileAtomically(in, target, nullptr, CopyFlush::Now, progress);
    in.CloseHandle();
    return copied;
}

bool FlushSafetyCopy(const std::u16string& copyPath) {
    // Read only and sharing: a flush runs beside whoever reads the copy.
    MFILE copy;
    const bool flushed =
        copy.Open(MString(copyPath), MFILE::kRead | MFILE::kShareDenyNone) && copy.Flush();
    copy.CloseHandle();
    return flushed;
}

std::optional<BookHeader> ReadBookHeader(MFILE& file) {
    BookHeader header;
    auto part = header.CheckedPart();
    // Only the checked part is read from kCheckedOffset; a seek or short read gives nullopt.
    if (file.Seek(BookHeader::kCheckedOffset) != BookHeader::kCheckedOffset ||
        !file.ReadExact(part.data(), part.size()))
        return std::nullopt;
    return header;
}

bool IsWholeBook(MFILE& file) {
    const std::optional<BookHeader> header = ReadBookHeader(file);
    if (!header || header->Check() != BookHeader::Fault::None || header->SaveInProgress())
        return false;
    const std::int64_t count = header->RecordCount();
    // The index follows the records. Example: base 512 and 10 records of 64 bytes put indexAt at
    // 1152, so the file must hold at least 1152 + 20 + 240 = 1412 bytes.
    const std::int64_t indexAt =
        header->RecordBase() + count * static_cast<std::int64_t>(header->RecordSize());
    if (file.Size() < indexAt + static_cast<std::int64_t>(kIndexHead) + count * kIndexRecord)
        return false;
    std::array<std::uint8_t, kIndexHead> head{};
    if (file.Seek(indexAt) != indexAt || !file.ReadExact(head.data(), head.size()))
        return false;
    // The index head must hold an all-ones word at byte 4, and at byte 8 the same record count as
    // the header.
    return GetU32(head, 4) == 0xFFFFFFFFu && GetI32(head, 8) == header->RecordCount();
}

bool IsWholeBookAt(const std::u16string& path) {
    MFILE file;
    if (!file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyNone))
        return false;
    const bool whole = IsWholeBook(file);
    file.CloseHandle();
    return whole;
}

bool UpdateSafetyCopy(MFILE& book, const std::u16string& copyPath,
                      std::span<const ByteRange> written) {
    MFILE copy;
    if (!OpenCopy(copy, copyPath))
        return false;
    std::vector<std::uint8_t> buffer;
    const std::int64_t bookSize = book.Size();
    // Each step runs only if the one before succeeded: book size, wholeness of the copy, reserved
    // room, then the mark. A copy that is not whole or lacks room is therefore never marked.
    bool ok = bookSize >= static_cast<std::int64_t>(BookHeader::kSize) && IsWholeBook(copy) &&
              copy.Reserve(bookSize) && MarkCutShort(copy);
    for (const ByteRange& range : written) {
        if (!ok)
            break;
        // Header bytes are skipped here and copied last, and each range is clipped to the book's
        // size. Example: a range at 0 of length kSize + 100 copies only the 100 bytes after the
        // header.
        const std::int64_t from = std::max<std::int64_t>(range.offset, BookHeader::kSize);
        const std::int64_t to = std::min(range.offset + range.length, bookSize);
        if (to > from)
            ok = CopyRange(book, copy, from, to - from, buffer);
    }
    // Truncate drops any tail beyond the book's size. The final header copy overwrites the
    // cut-short mark, so the copy reads as whole only after every other range is in place.
    ok = ok && copy.Truncate(bookSize) && CopyRange(book, copy, 0, BookHeader::kSize, buffer);
    copy.CloseHandle();
    return ok;
}

} // namespace zl
