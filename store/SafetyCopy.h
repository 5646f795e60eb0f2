#pragma once

#include "lib/MFile.h"
#include "store/BookHeader.h"
#include "store/ByteRange.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zl {

// The safety copy beside a book: its path with the extension "$$$".
std::u16string SafetyCopyPath(std::u16string_view bookPath);

// Copies every byte of `source` to `target` through a temporary file beside
// the target, flushed and renamed over it: the target is either the old file
// or the whole copy, never a part.
bool CopyFileAtomically(MFILE& source, const std::u16string& target);
bool CopyFileAtomically(const std::u16string& source, const std::u16string& target);

// The checked header of an open book file; nullopt when it cannot be read whole.
std::optional<BookHeader> ReadBookHeader(MFILE& file);

// True for a book image that can be used: its header passes, no save into it
// was cut short, and its record index head is where the header says.
bool IsWholeBook(MFILE& file);
bool IsWholeBookAt(const std::u16string& path);

// Brings a whole safety copy level with the book after a save by copying the
// ranges the save wrote (the header last). While it runs the copy is marked
// as cut short, so a crash in between leaves it refused, never half-trusted.
// False when the copy is missing, not whole, or a write fails.
bool UpdateSafetyCopy(MFILE& book, const std::u16string& copyPath,
                      std::span<const ByteRange> written);

} // namespace zl
