#pragma once

#include "lib/MFile.h"
#include "lib/Progress.h"
#include "store/format/BookHeader.h"
#include "store/format/ByteRange.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zl {

// Why the last operation on the file failed, as a platform::FileError number
// (FileError::Other when the file kept none).
std::uint32_t FailureOf(const MFILE& file);

// The safety copy beside a book: its path with the extension "$$$" (a name
// too long for the file system cut as FittedStem does); empty when the path
// would be too long.
std::u16string SafetyCopyPath(std::u16string_view bookPath);
// Whether `path` names a safety copy of any book by its name: the extension
// "$$$".
bool IsAnySafetyCopyPath(std::u16string_view path);

// Copies every byte of `source` to `target` through a temporary file beside
// the target ("NAME.~tmp", cut to fit), with room for it reserved first,
// flushed and renamed over it: the target is either the old file or the
// whole copy, never a part. On failure `error` (when given) gets why, as a
// platform::FileError number. `CopyFlush::Later` leaves the flush to the
// caller (FlushSafetyCopy): for a copy of a book that is whole on disk and
// is not written before the copy is flushed. The progress is told of the
// bytes copied (its answer cannot stop the copy).
enum class CopyFlush { Now, Later };
bool CopyFileAtomically(MFILE& source, const std::u16string& target, std::uint32_t* error = nullptr,
                        CopyFlush flush = CopyFlush::Now, const ProgressCallback& progress = {});
bool CopyFileAtomically(const std::u16string& source, const std::u16string& target,
                        const ProgressCallback& progress = {});

// CopyFileAtomically in two steps, for a copy made beside other work: `Start`
// makes the temporary file and reserves room for `size` bytes (the quick
// part, where a folder that refuses files or a full disk shows); `Finish`
// copies the source into it, closes it and renames it over the target (or
// removes it). A copy started and never finished is removed.
class StartedCopy {
public:
    StartedCopy() = default;
    StartedCopy(const StartedCopy&) = delete;
    StartedCopy& operator=(const StartedCopy&) = delete;
    ~StartedCopy();
    bool Start(std::int64_t size, const std::u16string& target, std::uint32_t* error);
    bool Finish(MFILE& source, CopyFlush flush, std::uint32_t* error,
                const ProgressCallback& progress = {});

private:
    MFILE out_;
    std::u16string temporary_;
    std::u16string target_;
};

// Flushes a safety copy made or brought level without its own flush.
bool FlushSafetyCopy(const std::u16string& copyPath);

// The checked header of an open book file; nullopt when it cannot be read whole.
std::optional<BookHeader> ReadBookHeader(MFILE& file);

// True for a book image that can be used: its header passes, no save into it
// was cut short, and its record index head is where the header says.
bool IsWholeBook(MFILE& file);
bool IsWholeBookAt(const std::u16string& path);

// Brings a whole safety copy level with the book after a save by copying the
// ranges the save wrote (the header last). While it runs the copy is marked
// as cut short, so a crash in between leaves it refused, never half-trusted;
// the room for the book's size is reserved before the mark, so a full disk
// leaves the copy whole as it was. The copy is not flushed: the book is whole
// on disk while it runs, so only the order of the writes matters until the
// next write into the book, which flushes it first (FlushSafetyCopy). False
// when the copy is missing, not whole, there is no room, or a write fails.
bool UpdateSafetyCopy(MFILE& book, const std::u16string& copyPath,
                      std::span<const ByteRange> written);

} // namespace zl
