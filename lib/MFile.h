#pragma once

#include "lib/MString.h"
#include "platform/NativeFile.h"

#include <cstdint>

namespace zl {

// A file with its path and last error: the book file and the item-name file.
// The open mode is an access value (0 read, 1 write, 2 read and write) plus a
// share value (0x10 exclusive, 0x20 deny write, 0x30 deny read, 0x40 deny
// none); a share conflict with another open fails with error 32.
class MFILE {
public:
    static constexpr int kRead = 0;
    static constexpr int kWrite = 1;
    static constexpr int kReadWrite = 2;
    static constexpr int kShareExclusive = 0x10;
    static constexpr int kShareDenyWrite = 0x20;
    static constexpr int kShareDenyRead = 0x30;
    static constexpr int kShareDenyNone = 0x40;

    bool Open(const MString& path, int mode);
    // Creates or empties the file, for reading and writing, exclusively.
    bool Create(const MString& path);
    // A handle sharing another's open file (see NativeFile::OpenDuplicate):
    // only to flush it, or to read with ReadAt.
    bool OpenDuplicate(const MFILE& other);

    // Bytes read (0 at the end), or -1.
    std::int64_t Read(void* buffer, std::size_t count);
    // True only when all `count` bytes were read.
    bool ReadExact(void* buffer, std::size_t count);
    // All `count` bytes at `offset`, or false; the position and the last
    // error stay as they were, so that several threads may read at once.
    bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
        return offset >= 0 && file_.ReadAt(offset, buffer, count);
    }
    // Bytes written, or -1. A smaller count is a short write.
    std::int64_t Write(const void* buffer, std::size_t count);
    // True only when all `count` bytes were written.
    bool WriteAll(const void* buffer, std::size_t count);
    // Absolute / relative moves: the new position, or -1.
    std::int64_t Seek(std::int64_t offset);
    std::int64_t Skip(std::int64_t offset);
    std::int64_t Size();
    bool Truncate(std::int64_t size);
    // Room on the disk for `size` bytes of the file (see NativeFile::Reserve).
    bool Reserve(std::int64_t size);
    bool Flush();
    // Starts writing the range to the disk; a later Flush waits for it all.
    void StartWriteBack(std::int64_t offset, std::int64_t length) {
        file_.StartWriteBack(offset, length);
    }
    void CloseHandle();
    // Copies bytes of the source to the same offset here inside the system;
    // the count copied (0: it cannot, copy them by reading), or -1.
    std::int64_t CopyRangeFrom(MFILE& source, std::int64_t offset, std::int64_t length);
    // Renames the file to `newPath`, replacing a file there in one step; the
    // handle (and its share modes) stays open on the renamed file.
    bool MoveTo(const MString& newPath);
    // Forgets the path when asked; does not close the handle.
    void Close(bool clearPath);

    bool IsOpen() const { return file_.IsOpen(); }
    const MString& Path() const { return path_; }
    // True while the file's path still names this open file.
    bool IsStillAtPath() const { return file_.IsFileAt(path_.Str()); }
    std::uint32_t LastError() const { return lastError_; }
    bool ReadOnly() const { return readOnly_; }

private:
    void KeepError();

    platform::NativeFile file_;
    MString path_;
    std::uint32_t lastError_ = 0;
    bool readOnly_ = false;
};

} // namespace zl
