#include "platform/dos_handles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace kestrel {

namespace {

constexpr uint8_t kAttrVolumeLabel = 0x08;

std::string directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a host error means for `path` (empty: an open file), in the user's words.
std::string errno_cause(int err, const std::string& path, bool creating) {
    if ((err == EACCES || err == EPERM) && !path.empty()) {
        if (access(path.c_str(), F_OK) == 0)
            return creating ? "read-only file " + path : "no permission to read " + path;
        const std::string dir = directory_of(path);
        if (creating && access(dir.c_str(), W_OK) != 0) return "read-only directory " + dir;
        return "no permission for " + path;
    }
    if (err == EROFS && !path.empty()) return "read-only file system at " + directory_of(path);
    std::string text = std::strerror(err);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// What is there instead of a file, or empty for a file or a character device.
std::string not_a_file(mode_t mode) {
    if (S_ISREG(mode) || S_ISCHR(mode)) return {};
    if (S_ISDIR(mode)) return "a directory, not a file";
    if (S_ISFIFO(mode)) return "a FIFO, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    if (S_ISBLK(mode)) return "a block device, not a file";
    return "not a file";
}

DosError error_from_errno(int err) {
    switch (err) {
        case ENOENT:
            return DosError::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return DosError::PathNotFound;
        case EMFILE:
        case ENFILE:
            return DosError::TooManyOpenFiles;
        case EBADF:
            return DosError::InvalidHandle;
        default:
            return DosError::AccessDenied;
    }
}

// Where the kernel cannot refuse links along the whole path (openat2 is missing or forbidden),
// a link as the last component is still refused.
int open_path(const std::string& path, int flags, mode_t mode, DosHandleTable::Links links) {
    if (links == DosHandleTable::Links::Follow) return ::open(path.c_str(), flags, mode);
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    return ::open(path.c_str(), flags | O_NOFOLLOW, mode);
}

// Refuses what is not a file or a character device, before opening it (a FIFO never sees a
// reader or writer come and go) and again once open; opens without blocking all the same.
// `cause` says why it failed.
DosResult<int> open_host(const std::string& path, int flags, mode_t mode,
                         DosHandleTable::Links links, std::string& cause) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !(cause = not_a_file(st.st_mode)).empty())
        return {-1, DosError::AccessDenied};
    int fd = open_path(path, flags | O_CLOEXEC | O_NONBLOCK, mode, links);
    if (fd < 0) {
        const int err = errno;
        cause = errno_cause(err, path, (flags & O_CREAT) != 0);
        return {-1, error_from_errno(err)};
    }
    if (fstat(fd, &st) != 0 || !(cause = not_a_file(st.st_mode)).empty()) {
        ::close(fd);
        return {-1, DosError::AccessDenied};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd};
}

}  // namespace

DosHandleTable::~DosHandleTable() {
    for (int fd : fds_) {
        if (fd >= 0) ::close(fd);
    }
}

int DosHandleTable::fd_of(uint16_t handle) const {
    if (handle < kFirstFileHandle || handle >= kHandles) return -1;
    return fds_[handle];
}

DosResult<uint16_t> DosHandleTable::take_slot(int fd) {
    for (uint16_t h = kFirstFileHandle; h < kHandles; ++h) {
        if (fds_[h] < 0) {
            fds_[h] = fd;
            return {h};
        }
    }
    ::close(fd);
    cause_ = "too many files open";
    return {0, DosError::TooManyOpenFiles};
}

DosResult<uint16_t> DosHandleTable::open(const std::string& host_path, OpenMode mode, Links links) {
    int flags;
    switch (mode) {
        case OpenMode::Read:
            flags = O_RDONLY;
            break;
        case OpenMode::Write:
            flags = O_WRONLY;
            break;
        case OpenMode::ReadWrite:
            flags = O_RDWR;
            break;
        default:
            return {0, DosError::InvalidAccess};
    }
    cause_.clear();
    DosResult<int> fd = open_host(host_path, flags, 0, links, cause_);
    if (!fd.ok()) return {0, fd.error};
    return take_slot(fd.value);
}

// A read-only attribute gives a new file without write permission; the handle that creates
// it may still write, as under MS-DOS. An owner-only file that is new is made exclusively and
// then given its mode, which the umask cannot change (a file system without modes keeps its
// own); one that exists is truncated as it is, and never made anew with a wider mode.
DosResult<uint16_t> DosHandleTable::create(const std::string& host_path, uint8_t attrs,
                                           NewFileAccess access, Links links) {
    cause_.clear();
    if (attrs & (kAttrDirectory | kAttrVolumeLabel)) {
        cause_ = "a directory or volume label cannot be created as a file";
        return {0, DosError::AccessDenied};
    }
    const bool read_only = attrs & kAttrReadOnly;
    int flags = O_RDWR | O_CREAT | O_TRUNC;
    if (access == NewFileAccess::OwnerOnly) {
        const mode_t mode = read_only ? 0400 : 0600;
        const int fd = open_path(host_path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode, links);
        if (fd >= 0) {
            fchmod(fd, mode);
            return take_slot(fd);
        }
        const int err = errno;
        if (err != EEXIST) {
            cause_ = errno_cause(err, host_path, true);
            return {0, error_from_errno(err)};
        }
        flags = O_RDWR | O_TRUNC;
    }
    DosResult<int> fd = open_host(host_path, flags, read_only ? 0444 : 0666, links, cause_);
    if (!fd.ok()) return {0, fd.error};
    return take_slot(fd.value);
}

DosResult<uint16_t> DosHandleTable::read(uint16_t handle, uint8_t* buf, uint16_t n) {
    int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    uint16_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, buf + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            if (done > 0) break;
            return {0, DosError::AccessDenied};
        }
        if (r == 0) break;
        done = static_cast<uint16_t>(done + r);
    }
    return {done};
}

// A write of no bytes sets the file's length to the present position, as function 40h does.
// A write that stores fewer bytes than asked says why in cause() too.
DosResult<uint16_t> DosHandleTable::write(uint16_t handle, const uint8_t* buf, uint16_t n) {
    cause_.clear();
    int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    if (n == 0) {
        off_t pos = lseek(fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(fd, pos) != 0) {
            cause_ = errno_cause(errno, "", false);
            return {0, DosError::AccessDenied};
        }
        return {0};
    }
    uint16_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) cause_ = errno_cause(errno, "", false);
        if (w < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;  // disk full
        if (w < 0) {
            if (done > 0) break;
            return {0, DosError::AccessDenied};
        }
        if (w == 0) {
            cause_ = "the file took no more bytes";
            break;
        }
        done = static_cast<uint16_t>(done + w);
    }
    return {done};
}

DosResult<uint32_t> DosHandleTable::seek(uint16_t handle, int32_t offset, SeekFrom from) {
    cause_.clear();
    int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    int whence;
    switch (from) {
        case SeekFrom::Start:
            whence = SEEK_SET;
            break;
        case SeekFrom::Current:
            whence = SEEK_CUR;
            break;
        case SeekFrom::End:
            whence = SEEK_END;
            break;
        default:
            return {0, DosError::InvalidFunction};
    }
    // A position before the start of the file is refused: the host cannot hold one.
    off_t pos = lseek(fd, offset, whence);
    if (pos < 0) {
        cause_ = errno == ESPIPE ? "a device that cannot be read from its start"
                                 : errno_cause(errno, "", false);
        return {0, DosError::InvalidFunction};
    }
    return {static_cast<uint32_t>(pos)};
}

DosResult<uint16_t> DosHandleTable::close(uint16_t handle) {
    int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    ::close(fd);
    fds_[handle] = -1;
    return {0};
}

DosResult<int64_t> DosHandleTable::file_time(uint16_t handle) const {
    const int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    struct stat st;
    if (fstat(fd, &st) != 0) return {0, DosError::AccessDenied};
    return {static_cast<int64_t>(st.st_mtime)};
}

DosResult<uint16_t> DosHandleTable::set_file_time(uint16_t handle, int64_t seconds) {
    const int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    if (futimens(fd, times) != 0) return {0, DosError::AccessDenied};
    return {0};
}

}  // namespace kestrel
