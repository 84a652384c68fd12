#include "platform/dos_handles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel {

namespace {

constexpr uint8_t kAttrVolumeLabel = 0x08;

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

// Opens without blocking (a FIFO would wait for a writer) and refuses what is not a file or
// a character device.
DosResult<int> open_host(const std::string& path, int flags, mode_t mode,
                         DosHandleTable::Links links) {
    int fd = open_path(path, flags | O_CLOEXEC | O_NONBLOCK, mode, links);
    if (fd < 0) return {-1, error_from_errno(errno)};
    struct stat st;
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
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
    DosResult<int> fd = open_host(host_path, flags, 0, links);
    if (!fd.ok()) return {0, fd.error};
    return take_slot(fd.value);
}

// A read-only attribute gives a new file without write permission; the handle that creates
// it may still write, as under MS-DOS.
DosResult<uint16_t> DosHandleTable::create(const std::string& host_path, uint8_t attrs,
                                           Links links) {
    if (attrs & (kAttrDirectory | kAttrVolumeLabel)) return {0, DosError::AccessDenied};
    mode_t mode = (attrs & kAttrReadOnly) ? 0444 : 0666;
    DosResult<int> fd = open_host(host_path, O_RDWR | O_CREAT | O_TRUNC, mode, links);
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
DosResult<uint16_t> DosHandleTable::write(uint16_t handle, const uint8_t* buf, uint16_t n) {
    int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    if (n == 0) {
        off_t pos = lseek(fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(fd, pos) != 0) return {0, DosError::AccessDenied};
        return {0};
    }
    uint16_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;  // disk full
        if (w < 0) {
            if (done > 0) break;
            return {0, DosError::AccessDenied};
        }
        if (w == 0) break;
        done = static_cast<uint16_t>(done + w);
    }
    return {done};
}

DosResult<uint32_t> DosHandleTable::seek(uint16_t handle, int32_t offset, SeekFrom from) {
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
    if (pos < 0) return {0, DosError::InvalidFunction};
    return {static_cast<uint32_t>(pos)};
}

DosResult<uint16_t> DosHandleTable::close(uint16_t handle) {
    int fd = fd_of(handle);
    if (fd < 0) return {0, DosError::InvalidHandle};
    ::close(fd);
    fds_[handle] = -1;
    return {0};
}

}  // namespace kestrel
