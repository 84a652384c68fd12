#include "platform/dos_files.h"

#include <sys/statvfs.h>

#include "platform/dos_drives.h"
#include "platform/dos_handles.h"
#include "platform/dos_search.h"

namespace kestrel {

namespace {
constexpr uint32_t kBytesPerSector = 512;
}  // namespace

struct DosFileSystem::Impl {
    explicit Impl(const std::string& working_dir) : drives(working_dir) {}
    DosDrives drives;
    DosHandleTable handles;
    DosSearch search;
};

DosFileSystem::DosFileSystem(std::string working_dir) : impl_(new Impl(working_dir)) {}

DosFileSystem::~DosFileSystem() {
    delete impl_;
}

bool DosFileSystem::add_drive(char letter, std::string root) {
    return impl_->drives.add(letter, root);
}

DosResult<uint16_t> DosFileSystem::open(std::string_view name, OpenMode mode) {
    DosPath p = impl_->drives.resolve(name, false);
    if (!p.ok()) return {0, p.error};
    if (p.typed.empty()) return {0, DosError::PathNotFound};
    if (!p.found()) return {0, DosError::FileNotFound};
    if (!p.confined_to.empty())
        return impl_->handles.open(p.resolved, mode, DosHandleTable::Links::Refuse);
    return impl_->handles.open(p.host_path(), mode);
}

DosResult<uint16_t> DosFileSystem::create(std::string_view name, uint8_t attrs) {
    DosPath p = impl_->drives.resolve(name, false);
    if (!p.ok()) return {0, p.error};
    if (p.typed.empty()) return {0, DosError::PathNotFound};
    if (!p.confined_to.empty())
        return impl_->handles.create(p.resolved, attrs, DosHandleTable::Links::Refuse);
    return impl_->handles.create(p.host_path(), attrs);
}

DosResult<uint16_t> DosFileSystem::read(uint16_t handle, uint8_t* buf, uint16_t n) {
    return impl_->handles.read(handle, buf, n);
}

DosResult<uint16_t> DosFileSystem::write(uint16_t handle, const uint8_t* buf, uint16_t n) {
    return impl_->handles.write(handle, buf, n);
}

DosResult<uint32_t> DosFileSystem::seek(uint16_t handle, int32_t offset, SeekFrom from) {
    return impl_->handles.seek(handle, offset, from);
}

DosResult<uint16_t> DosFileSystem::close(uint16_t handle) {
    return impl_->handles.close(handle);
}

DosResult<uint16_t> DosFileSystem::find_first(std::string_view pattern, uint8_t attrs,
                                              FindData& out) {
    return impl_->search.first(impl_->drives.resolve(pattern, true), attrs, out);
}

DosResult<uint16_t> DosFileSystem::find_next(FindData& out) {
    return impl_->search.next(out);
}

uint8_t DosFileSystem::current_drive() const {
    return static_cast<uint8_t>(impl_->drives.current());
}

bool DosFileSystem::select_drive(uint8_t drive) {
    return impl_->drives.select(drive);
}

// A host block is a cluster of 512-byte sectors; the counts are those of blocks of the
// host's fundamental size, free being what an unprivileged user may still fill.
DosResult<DiskFree> DosFileSystem::disk_free(uint8_t drive) const {
    int d = drive == 0 ? impl_->drives.current() : drive - 1;
    if (!impl_->drives.exists(d)) return {{}, DosError::InvalidDrive};
    struct statvfs vfs;
    if (statvfs(impl_->drives.current_dir(d).c_str(), &vfs) != 0 &&
        statvfs(impl_->drives.root(d).c_str(), &vfs) != 0) {
        return {{}, DosError::InvalidDrive};
    }
    uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    uint64_t cluster =
        block < kBytesPerSector ? kBytesPerSector : block / kBytesPerSector * kBytesPerSector;
    DiskFree f;
    f.bytes_per_sector = kBytesPerSector;
    f.sectors_per_cluster = static_cast<uint32_t>(cluster / kBytesPerSector);
    f.total_clusters = static_cast<uint64_t>(vfs.f_blocks) * block / cluster;
    f.free_clusters = static_cast<uint64_t>(vfs.f_bavail) * block / cluster;
    return {f};
}

DosResult<uint16_t> DosFileSystem::change_directory(std::string_view path) {
    DosError e = impl_->drives.change_directory(path);
    return {0, e};
}

std::string DosFileSystem::host_path(std::string_view name) const {
    DosPath p = impl_->drives.resolve(name, false);
    return p.ok() ? p.host_path() : std::string();
}

}  // namespace kestrel
