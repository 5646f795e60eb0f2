#pragma once

// Real file-system conditions for the store's tests: a small disk that fills
// up, and a folder where no file can be made.
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zl::test {

// Free bytes of the file system holding the path.
inline std::int64_t FreeBytesAt(const std::string& path) {
    struct statvfs s {};
    return ::statvfs(path.c_str(), &s) == 0
               ? static_cast<std::int64_t>(s.f_bavail) * static_cast<std::int64_t>(s.f_frsize)
               : 0;
}

// Takes all the free space of the file system but `slack` bytes with the
// filler file, which must not exist yet.
inline bool FillDiskWith(const std::string& filler, std::int64_t slack) {
    const std::int64_t take = FreeBytesAt(filler.substr(0, filler.rfind('/') + 1)) - slack;
    if (take <= 0)
        return true;
    const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0644);
    const bool ok = fd >= 0 && ::posix_fallocate(fd, 0, take) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// A tmpfs of a few megabytes, mounted for the test when it runs as root and
// unmounted at the end of the scope, whatever the test's outcome.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        if (::geteuid() != 0) {
            reason_ = "mounting a small file system needs root";
            return;
        }
        root_ = Utf8(dir_.Path()) + "disk";
        const std::string options = "size=" + std::to_string(bytes);
        if (::mkdir(root_.c_str(), 0755) != 0 ||
            ::mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = "tmpfs cannot be mounted here";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(root_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    std::u16string File(std::u16string_view name) const { return U16(root_ + "/").append(name); }
    // Takes all the free space but `slack` bytes with a filler file.
    bool Fill(std::int64_t slack) {
        Free();
        return FillDiskWith(Filler(), slack);
    }
    void Free() { ::unlink(Filler().c_str()); }
    std::string Filler() const { return root_ + "/filler"; }

private:
    TempDir dir_;
    std::string root_;
    std::string reason_;
    bool mounted_ = false;
};

// A folder where no file can be made or removed while its files stay
// writable: immutable as root, without write permission otherwise. Undone at
// the end of the scope.
class LockedFolder {
public:
    explicit LockedFolder(const std::u16string& folder) : path_(Utf8(folder)) {
        if (::geteuid() == 0) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            immutable_ = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
            if (fd >= 0)
                ::close(fd);
            locked_ = immutable_;
        } else {
            locked_ = ::chmod(path_.c_str(), 0555) == 0;
        }
    }
    ~LockedFolder() {
        if (immutable_) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        } else if (locked_) {
            ::chmod(path_.c_str(), 0755);
        }
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    bool Locked() const { return locked_; }

private:
    std::string path_;
    bool immutable_ = false;
    bool locked_ = false;
};

} // namespace zl::test
