/*
 * Wraps a POSIX file descriptor so that opens keep share modes between one another and report the
 * FileError numbers, alongside two process-wide test aids. Open and Create mark fixed lock bytes
 * with open-file-description read locks, one byte per role, then query with a write-lock probe
 * whether any other open holds a conflicting byte. Every Write first asks the shared fault plan,
 * which can fail it, shorten it or latch a full disk, and Reserve and CopyRangeFrom defer to the
 * same state. While counting is on, written and copied bytes are tallied per device and inode, and
 * every failure records its code through Fail into lastError_.
 */
#include "platform/NativeFile.h"

#include <QFile>
#include <QString>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zl::platform {
namespace {
// One lock byte for each kind of holder, far past any data the program writes.
constexpr off_t kLockBase = 0x7FFF0000;
// The reader and writer bytes mark what this open does, and the two deny bytes mark what it
// forbids; each open checks its own roles against others' deny bytes and its deny bytes against
// others' roles.
constexpr off_t kReaderByte = kLockBase + 0;
constexpr off_t kWriterByte = kLockBase + 1;
constexpr off_t kDenyReadByte = kLockBase + 2;
constexpr off_t kDenyWriteByte = kLockBase + 3;

// Turns the UTF-16 path into the local 8-bit file-name encoding Qt uses, so that non-ASCII names
// reach open and stat in the form the file system expects.
std::string NativePath(const std::u16string& path) {
    return QFile::encodeName(QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())))
        .toStdString();
}

// A shared read lock, so any number of opens can mark the same byte at once; F_OFD_SETLK never
// waits, it fails instead of blocking.
bool LockByte(int fd, off_t byte) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open holds the byte.
bool OthersHold(int fd, off_t byte) {
    // Asks whether a write lock on the byte would be refused: any other open description's read
    // mark blocks it, while this description's own lock never conflicts with itself. A failing
    // query counts as held, so an error leans toward refusing the open.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return true;
    return lock.l_type != F_UNLCK;
}

// Process-wide state without a lock: the plan counts down across every NativeFile write, and
// diskFull latches once a disk-full fault fires, until the plan is set or cleared again.
struct FaultState {
    WriteFaultPlan plan;
    bool diskFull = false; // a full disk stays full
};
FaultState& Faults() {
    static FaultState state;
    return state;
}

struct WriteFault {
    int errnoValue = 0;         // the write fails with this
    std::size_t shortCount = 0; // else only this many bytes are written
};

// Counts this write against the plan. Example: with failAtWrite 3, the first call lowers it to 2
// and the second to 1, both returning no fault; the third lowers it to 0 and fires. From then on
// the count stays 0 and returns nothing, so a fault fires once unless diskFull latched. A short
// write keeps count / 2 bytes, so 4097 becomes 2048 and 1 becomes 0.
std::optional<WriteFault> NextWriteFault(std::size_t count) {
    FaultState& f = Faults();
    if (f.diskFull)
        return WriteFault{ENOSPC, 0};
    if (f.plan.failAtWrite <= 0 || --f.plan.failAtWrite > 0)
        return std::nullopt;
    if (f.plan.diskFull) {
        f.diskFull = true;
        return WriteFault{ENOSPC, 0};
    }
    if (f.plan.shortWrite)
        return WriteFault{0, count / 2};
    return WriteFault{EIO, 0};
}
// The write tally, by the file's identity on its file system.
using FileIdentity = std::pair<dev_t, ino_t>;
// on is atomic so CountWritten can skip the mutex while counting is off; the map is guarded by
// lock. Keying by device and inode lets two paths to one file, or a file renamed, add to the same
// entry.
struct WriteTally {
    std::atomic<bool> on{false};
    std::mutex lock;
    std::map<FileIdentity, std::int64_t> bytes;
};
WriteTally& Tally() {
    static WriteTally tally;
    return tally;
}

// Skips counts of zero or less, counting turned off, and descriptors that fstat cannot identify.
void CountWritten(int fd, std::int64_t count) {
    WriteTally& tally = Tally();
    struct stat st {};
    if (count <= 0 || !tally.on.load(std::memory_order_relaxed) || fstat(fd, &st) != 0)
        return;
    const std::lock_guard<std::mutex> hold(tally.lock);
    tally.bytes[{st.st_dev, st.st_ino}] += count;
}
} // namespace

// Clears under the lock before switching on, so counts from an earlier run never mix into the new
// one.
void StartCountingWrites() {
    WriteTally& tally = Tally();
    const std::lock_guard<std::mutex> hold(tally.lock);
    tally.bytes.clear();
    tally.on = true;
}

// The counts stay in place, so BytesWrittenTo can still read them after stopping.
void StopCountingWrites() {
    Tally().on = false;
}

// Identifies whatever file is at the path now; a missing path or a file never written gives 0.
std::int64_t BytesWrittenTo(const std::u16string& path) {
    struct stat st {};
    if (::stat(NativePath(path).c_str(), &st) != 0)
        return 0;
    WriteTally& tally = Tally();
    const std::lock_guard<std::mutex> hold(tally.lock);
    const auto found = tally.bytes.find({st.st_dev, st.st_ino});
    return found == tally.bytes.end() ? 0 : found->second;
}

// 0 maps to None, and any errno not listed maps to Other.
std::uint32_t FileErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return FileError::None;
    case ENOENT:
        return FileError::NotFound;
    case ENOTDIR:
        return FileError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF: // writing through a read-only open, as Windows reports it
        return FileError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return FileError::DiskFull;
    default:
        return FileError::Other;
    }
}

// Replacing the whole state also clears a latched disk-full.
void SetWriteFaultPlan(const WriteFaultPlan& plan) {
    Faults() = FaultState{plan, false};
}
void ClearWriteFaultPlan() {
    Faults() = FaultState{};
}
// Only the countdown is checked, so once a disk-full fault has fired this is false, even though
// writes go on failing.
bool WriteFaultPending() {
    return Faults().plan.failAtWrite > 0;
}

NativeFile::~NativeFile() {
    Close();
}

// The moved-from object keeps its lastError_ but loses the descriptor, so its destructor closes
// nothing.
NativeFile::NativeFile(NativeFile&& other) noexcept : fd_(other.fd_), lastError_(other.lastError_) {
    other.fd_ = -1;
}

// The self-move check keeps Close from closing the descriptor it would then take over.
NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        lastError_ = other.lastError_;
        other.fd_ = -1;
    }
    return *this;
}

// Always false, so that callers can write return Fail(errno).
bool NativeFile::Fail(int err) {
    lastError_ = FileErrorFromErrno(err);
    return false;
}

bool NativeFile::TakeShareLocks(bool reads, bool writes, bool denyRead, bool denyWrite) {
    // Take our own marks first, then look for conflicting ones: of two opens
    // racing each other at least one sees the other and gives way.
    if ((reads && !LockByte(fd_, kReaderByte)) || (writes && !LockByte(fd_, kWriterByte)) ||
        (denyRead && !LockByte(fd_, kDenyReadByte)) ||
        (denyWrite && !LockByte(fd_, kDenyWriteByte)))
        return false;
    // Example: an Exclusive reader marks the reader, deny-read and deny-write bytes; when an
    // earlier DenyNone writer holds the writer byte, the deny-write check sees it and the open
    // gives way. On false, the marks already taken stay until the caller closes.
    const bool conflict =
        (reads && OthersHold(fd_, kDenyReadByte)) || (writes && OthersHold(fd_, kDenyWriteByte)) ||
        (denyRead && OthersHold(fd_, kReaderByte)) || (denyWrite && OthersHold(fd_, kWriterByte));
    return !conflict;
}

// Any access that writes opens O_RDWR, Write included, while the share marks follow the access
// asked for, so Write marks only the writer byte.
bool NativeFile::Open(const std::u16string& path, FileAccess access, FileShare share) {
    Close();
    const bool writes = access != FileAccess::Read;
    const int flags = (writes ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    fd_ = ::open(NativePath(path).c_str(), flags);
    if (fd_ < 0)
        return Fail(errno);
    struct stat st {};
    // A directory can be opened read-only, so it is refused here as EISDIR, which maps to
    // AccessDenied; if fstat fails, the open goes on.
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        Close();
        return Fail(EISDIR);
    }
    const bool reads = access != FileAccess::Write;
    const bool denyRead = share == FileShare::Exclusive || share == FileShare::DenyRead;
    const bool denyWrite = share == FileShare::Exclusive || share == FileShare::DenyWrite;
    // A conflict is reported as SharingViolation, not through the errno mapping.
    if (!TakeShareLocks(reads, writes, denyRead, denyWrite)) {
        Close();
        lastError_ = FileError::SharingViolation;
        return false;
    }
    return true;
}

// The duplicate shares the source's open description, so it takes no share marks of its own and
// makes no share check. An unopened source fails with EBADF, which maps to AccessDenied.
bool NativeFile::OpenDuplicate(const NativeFile& other) {
    Close();
    if (other.fd_ < 0)
        return Fail(EBADF);
    fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0 || Fail(errno);
}

// O_CREAT without O_TRUNC keeps the contents until the exclusive marks are held, so a file held by
// another open loses nothing. Truncation comes only after that. For a new file, 0644 is filtered
// by the umask.
bool NativeFile::Create(const std::u16string& path) {
    Close();
    fd_ = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return Fail(errno);
    if (!TakeShareLocks(true, true, true, true)) {
        Close();
        lastError_ = FileError::SharingViolation;
        return false;
    }
    if (ftruncate(fd_, 0) != 0) {
        // errno is saved before Close, whose close call may change it.
        const int err = errno;
        Close();
        return Fail(err);
    }
    return true;
}

// Loops until count bytes or the end of the file, retrying on EINTR, so a short result means the
// end came first. An error after some bytes drops them and returns -1.
std::int64_t NativeFile::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// pread leaves the shared position untouched and stores no error, which lets this be const.
// Reaching the end before count bytes (n == 0) gives false, just as an error does.
bool NativeFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
    std::size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, bytes + done, count - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The fault check runs once per call, before any byte goes out. An errno fault writes nothing,
// while a short fault lowers count so that the loop writes half and reports it as success. An
// error partway counts and returns the bytes already written, with lastError_ set; it returns -1
// only when nothing went out.
std::int64_t NativeFile::Write(const void* buffer, std::size_t count) {
    if (auto fault = NextWriteFault(count)) {
        if (fault->errnoValue != 0) {
            Fail(fault->errnoValue);
            return -1;
        }
        count = fault->shortCount;
    }
    std::size_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            CountWritten(fd_, static_cast<std::int64_t>(done));
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    CountWritten(fd_, static_cast<std::int64_t>(done));
    return static_cast<std::int64_t>(done);
}

// The position lives in the open description, so a handle from OpenDuplicate sees the move too.
std::int64_t NativeFile::SeekTo(std::int64_t offset) {
    const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
    if (pos < 0) {
        Fail(errno);
        return -1;
    }
    return pos;
}

std::int64_t NativeFile::SeekBy(std::int64_t offset) {
    const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), SEEK_CUR);
    if (pos < 0) {
        Fail(errno);
        return -1;
    }
    return pos;
}

std::int64_t NativeFile::Size() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        Fail(errno);
        return -1;
    }
    return st.st_size;
}

// False when this file is closed, when the path is missing, or when another file now sits at the
// path; a match needs the same device and inode.
bool NativeFile::IsFileAt(const std::u16string& path) const {
    struct stat open {};
    struct stat named {};
    return fd_ >= 0 && fstat(fd_, &open) == 0 && ::stat(NativePath(path).c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool NativeFile::Truncate(std::int64_t size) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return Fail(errno);
    return true;
}

// A latched disk-full fails the reservation too. FALLOC_FL_KEEP_SIZE allocates bytes 0 to size
// without changing the reported size; a size of 0 or less reserves nothing and succeeds.
bool NativeFile::Reserve(std::int64_t size) {
    if (Faults().diskFull)
        return Fail(ENOSPC);
    if (size <= 0 || ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return true;
    const int err = errno;
    if (err == EOPNOTSUPP || err == ENOSYS)
        return true; // the writes meet a full disk themselves, as before
    return Fail(err);
}

// The result is ignored, since this is only a hint; a closed file does nothing.
void NativeFile::StartWriteBack(std::int64_t offset, std::int64_t length) {
    if (fd_ >= 0)
        ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WRITE);
}

// fdatasync writes the data and the metadata needed to read it back, the size included.
bool NativeFile::Flush() {
    if (::fdatasync(fd_) != 0)
        return Fail(errno);
    return true;
}

std::int64_t NativeFile::CopyRangeFrom(NativeFile& source, std::int64_t offset,
                                       std::int64_t length) {
    // Injected faults act on writes: with a plan pending every byte goes through Write.
    const FaultState& faults = Faults();
    // Returning 0 sends the caller to copy through Write, where the planned fault will act.
    if (faults.diskFull || faults.plan.failAtWrite > 0)
        return 0;
    std::int64_t done = 0;
    while (done < length) {
        // Passing offset variables leaves both descriptors' positions unchanged; they are
        // recomputed from done on each pass.
        loff_t from = offset + done;
        loff_t to = from;
        const ssize_t n = ::copy_file_range(source.fd_, &from, fd_, &to,
                                            static_cast<std::size_t>(length - done), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Before any byte is copied, these errors mean the system cannot copy between these
            // two files; after some bytes, every error is a failure.
            if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                              errno == EINVAL || errno == EBADF))
                return 0; // not possible here; not a failure of the file
            Fail(errno);
            return -1;
        }
        if (n == 0)
            break; // the source ends early
        done += n;
    }
    // Copied bytes are tallied just like written ones.
    CountWritten(fd_, done);
    return done;
}

// Errors from close are ignored; setting fd_ to -1 makes a second Close, and the destructor, do
// nothing.
void NativeFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace zl::platform
