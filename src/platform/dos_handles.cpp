#include "platform/dos_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Opens without blocking (a FIFO would wait for a writer) and refuses what is not a file or
// a character device.
DosResult<int> open_host(const std::string& path, int flags, mode_t mode) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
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

DosResult<uint16_t> DosHandleTable::open(const std::string& host_path, OpenMode mode) {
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
    DosResult<int> fd = open_host(host_path, flags, 0);
    if (!fd.ok()) return {0, fd.error};
    return take_slot(fd.value);
}

// A read-only attribute gives a new file without write permission; the handle that creates
// it may still write, as under MS-DOS. An owner-only file that is new is made exclusively and
// then given its mode, which the umask cannot change (a file system without modes keeps its
// own); one that exists is truncated as it is, and never made anew with a wider mode.
DosResult<uint16_t> DosHandleTable::create(const std::string& host_path, uint8_t attrs,
                                           NewFileAccess access) {
    if (attrs & (kAttrDirectory | kAttrVolumeLabel)) return {0, DosError::AccessDenied};
    const bool read_only = attrs & kAttrReadOnly;
    int flags = O_RDWR | O_CREAT | O_TRUNC;
    if (access == NewFileAccess::OwnerOnly) {
        const mode_t mode = read_only ? 0400 : 0600;
        const int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            fchmod(fd, mode);
            return take_slot(fd);
        }
        if (errno != EEXIST) return {0, error_from_errno(errno)};
        flags = O_RDWR | O_TRUNC;
    }
    DosResult<int> fd = open_host(host_path, flags, read_only ? 0444 : 0666);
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
