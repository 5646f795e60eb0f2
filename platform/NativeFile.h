#pragma once

#include <cstdint>
#include <string>

namespace zl::platform {

// Error numbers as the program has always reported them (Windows codes).
namespace FileError {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t NotFound = 2;
constexpr std::uint32_t PathNotFound = 3;
constexpr std::uint32_t AccessDenied = 5;
constexpr std::uint32_t SharingViolation = 32; // held by another open
constexpr std::uint32_t DiskFull = 112;
constexpr std::uint32_t Other = 31;
} // namespace FileError

// Maps an errno value to the error numbers above.
std::uint32_t FileErrorFromErrno(int err);

enum class FileAccess { Read = 0, Write = 1, ReadWrite = 2 };

// What other opens of the same file may do while this one is open.
enum class FileShare { Exclusive = 0x10, DenyWrite = 0x20, DenyRead = 0x30, DenyNone = 0x40 };

// A file descriptor with share modes. The share modes hold between every
// two opens of the file, in this process or another: they are kept with
// open-file-description locks, which the system drops when a descriptor is
// closed or its process ends, so a crash leaves no stale lock behind.
class NativeFile {
public:
    NativeFile() = default;
    ~NativeFile();
    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    // Opens an existing file. False with LastError() on failure; a file whose
    // open by another conflicts with `access`/`share` gives SharingViolation.
    bool Open(const std::u16string& path, FileAccess access, FileShare share);

    // Creates the file or empties an existing one, for reading and writing,
    // exclusively. A file held by another open is left untouched.
    bool Create(const std::u16string& path);
    // A second handle on the file another one has open, sharing its open
    // description (and so its position and share locks): for a flush on
    // another thread, which moves no position.
    bool OpenDuplicate(const NativeFile& other);

    // Bytes read (0 at the end of the file), or -1.
    std::int64_t Read(void* buffer, std::size_t count);
    // All `count` bytes at `offset`, or false. Leaves the position and the
    // last error alone, so that several threads may read at once.
    bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;
    // Bytes written, or -1. A count below the one asked for is a short write.
    std::int64_t Write(const void* buffer, std::size_t count);
    // The new position, or -1.
    std::int64_t SeekTo(std::int64_t offset);
    std::int64_t SeekBy(std::int64_t offset);
    std::int64_t Size();
    bool Truncate(std::int64_t size);
    // Makes sure the file system has room for the file to hold `size` bytes
    // (allocated, the size itself unchanged), so that writes within them
    // cannot meet a full disk. True on file systems that cannot reserve.
    bool Reserve(std::int64_t size);
    // Flushes the data (and the size) to the medium.
    bool Flush();
    // Starts writing the range to the medium without waiting for it (a hint:
    // a later Flush still waits for everything).
    void StartWriteBack(std::int64_t offset, std::int64_t length);
    void Close();
    // Copies `length` bytes at `offset` of the source to the same offset of
    // this file inside the system (sharing the blocks where the file system
    // can). The count copied, which may fall short (0 where the system cannot
    // copy so: the caller copies the rest itself), or -1 on failure.
    std::int64_t CopyRangeFrom(NativeFile& source, std::int64_t offset, std::int64_t length);

    bool IsOpen() const { return fd_ >= 0; }
    // True while the path names this open file (not one renamed over it,
    // nor nothing).
    bool IsFileAt(const std::u16string& path) const;
    std::uint32_t LastError() const { return lastError_; }
    int Descriptor() const { return fd_; }

private:
    bool TakeShareLocks(bool reads, bool writes, bool denyRead, bool denyWrite);
    bool Fail(int err);

    int fd_ = -1;
    std::uint32_t lastError_ = FileError::None;
};

// Fault injection for tests of failing disks: applies to every NativeFile write.
struct WriteFaultPlan {
    int failAtWrite = 0;     // the Nth write from now (1-based) fails; 0: none
    bool shortWrite = false; // that write stores half of its bytes and reports them
    bool diskFull = false;   // that write and all after it fail with DiskFull
};
void SetWriteFaultPlan(const WriteFaultPlan& plan);
void ClearWriteFaultPlan();
// True while the planned fault has not happened yet (the writes did not reach it).
bool WriteFaultPending();

// A tally of the bytes written through NativeFile into each file (writes and
// copies inside the system alike), for benchmarks that weigh what an edit
// costs the disk. Off until started; starting again clears it.
void StartCountingWrites();
void StopCountingWrites();
// The bytes written since the start into the file now at the path (a file
// renamed over it counts as itself); 0 when it is missing.
std::int64_t BytesWrittenTo(const std::u16string& path);

} // namespace zl::platform
