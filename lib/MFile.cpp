/*
 * Wraps a platform file handle. It turns the mode bits into access and share settings and
 * remembers the path and the last error. Each failing call stores the platform's error in
 * lastError_ through KeepError, so callers test the return value and then read the error.
 * Successful calls leave an earlier error in place. ReadExact and WriteAll turn short transfers
 * into failures, and MoveTo renames the file on disk by its remembered path.
 */
#include "lib/MFile.h"

#include <filesystem>
#include <system_error>

namespace zl {
namespace {
platform::FileAccess AccessOf(int mode) {
    // Only the low two bits count; any value other than kRead or kWrite opens for both.
    switch (mode & 3) {
    case MFILE::kRead:
        return platform::FileAccess::Read;
    case MFILE::kWrite:
        return platform::FileAccess::Write;
    default:
        return platform::FileAccess::ReadWrite;
    }
}

platform::FileShare ShareOf(int mode) {
    // Only bits 4 to 7 choose the sharing.
    switch (mode & 0xF0) {
    case MFILE::kShareExclusive:
        return platform::FileShare::Exclusive;
    case MFILE::kShareDenyWrite:
        return platform::FileShare::DenyWrite;
    case MFILE::kShareDenyRead:
        return platform::FileShare::DenyRead;
    case MFILE::kShareDenyNone:
        return platform::FileShare::DenyNone;
    default:
        // No share value: nobody else may open it, as the Windows call did.
        return platform::FileShare::Exclusive;
    }
}
} // namespace

void MFILE::KeepError() {
    lastError_ = file_.LastError();
}

bool MFILE::Open(const MString& path, int mode) {
    if (!file_.Open(path.Str(), AccessOf(mode), ShareOf(mode))) {
        KeepError();
        return false;
    }
    path_ = path;
    // Only a mode of exactly kRead in the low bits counts as read-only.
    readOnly_ = (mode & 3) == kRead;
    return true;
}

bool MFILE::OpenDuplicate(const MFILE& other) {
    if (!file_.OpenDuplicate(other.file_)) {
        KeepError();
        return false;
    }
    path_ = other.path_;
    // A duplicate is read-only whatever the other file's mode.
    readOnly_ = true;
    return true;
}

bool MFILE::Create(const MString& path) {
    if (!file_.Create(path.Str())) {
        KeepError();
        return false;
    }
    path_ = path;
    readOnly_ = false;
    return true;
}

std::int64_t MFILE::Read(void* buffer, std::size_t count) {
    const std::int64_t n = file_.Read(buffer, count);
    if (n < 0)
        KeepError();
    return n;
}

std::int64_t MFILE::CopyRangeFrom(MFILE& source, std::int64_t offset, std::int64_t length) {
    const std::int64_t n = file_.CopyRangeFrom(source.file_, offset, length);
    if (n < 0)
        KeepError();
    return n;
}

bool MFILE::ReadExact(void* buffer, std::size_t count) {
    // A short read and an error both give false, but an error is stored only when Read returns a
    // negative value.
    return Read(buffer, count) == static_cast<std::int64_t>(count);
}

std::int64_t MFILE::Write(const void* buffer, std::size_t count) {
    const std::int64_t n = file_.Write(buffer, count);
    if (n < 0)
        KeepError();
    return n;
}

bool MFILE::WriteAll(const void* buffer, std::size_t count) {
    const std::int64_t n = Write(buffer, count);
    // A short write reports no platform error, so it is recorded as DiskFull, but only when no
    // error is stored yet.
    if (n >= 0 && n < static_cast<std::int64_t>(count) && lastError_ == 0)
        lastError_ = platform::FileError::DiskFull;
    return n == static_cast<std::int64_t>(count);
}

std::int64_t MFILE::Seek(std::int64_t offset) {
    const std::int64_t pos = file_.SeekTo(offset);
    if (pos < 0)
        KeepError();
    return pos;
}

std::int64_t MFILE::Skip(std::int64_t offset) {
    const std::int64_t pos = file_.SeekBy(offset);
    if (pos < 0)
        KeepError();
    return pos;
}

std::int64_t MFILE::Size() {
    const std::int64_t size = file_.Size();
    if (size < 0)
        KeepError();
    return size;
}

bool MFILE::Truncate(std::int64_t size) {
    if (!file_.Truncate(size)) {
        KeepError();
        return false;
    }
    return true;
}

bool MFILE::Reserve(std::int64_t size) {
    if (!file_.Reserve(size)) {
        KeepError();
        return false;
    }
    return true;
}

bool MFILE::Flush() {
    if (!file_.Flush()) {
        KeepError();
        return false;
    }
    return true;
}

void MFILE::CloseHandle() {
    file_.Close();
}

bool MFILE::MoveTo(const MString& newPath) {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    std::filesystem::rename(std::filesystem::path(path_.Str()),
                            std::filesystem::path(newPath.Str()), ec);
    if (ec) {
        // The error code is converted to the platform's file error, as the handle calls report
        // theirs.
        lastError_ = platform::FileErrorFromErrno(ec.value());
        return false;
    }
    // The remembered path changes only after the rename succeeds.
    path_ = newPath;
    return true;
}

void MFILE::Close(bool clearPath) {
    // Only forgets the path when asked; releasing the handle is CloseHandle's work.
    if (clearPath)
        path_.Clear();
}

} // namespace zl
