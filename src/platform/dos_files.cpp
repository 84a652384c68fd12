#include "platform/dos_files.h"

#include <sys/statvfs.h>

#include <climits>

#include "platform/dos_drives.h"
#include "platform/dos_handles.h"
#include "platform/dos_names.h"
#include "platform/dos_search.h"
#include "platform/host_disk_space.h"

namespace kestrel {

namespace {
// Why a name that does not resolve to a file cannot be used: its drive, a character that no
// MS-DOS name holds, a directory on its path that is not there, or it names a directory.
std::string unusable_name(std::string_view name, const DosPath& p) {
    if (p.error == DosError::InvalidDrive)
        return "drive " + std::string(name.substr(0, 2)) + " does not exist";
    if (p.error == DosError::AccessDenied) return "a link that leads out of the drive";
    if (p.ok()) return "a directory, not a file";
    const std::string_view path = name.size() >= 2 && name[1] == ':' ? name.substr(2) : name;
    for (char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == '.' || is_dos_name_char(u)) continue;
        if (c == ' ') return "MS-DOS names hold no blank";
        if (c == '*' || c == '?') return "a wildcard names no single file";
        if (u < 0x20 || u == 0x7F) return "MS-DOS names hold no control character";
        return std::string("MS-DOS names hold no \"") + c + "\"";
    }
    if (name.empty()) return "no name";
    return "a directory on its path does not exist";
}
}  // namespace

// A file's place on the host, and whether its path may still pass links.
struct HostFile {
    std::string path;
    DosHandleTable::Links links = DosHandleTable::Links::Follow;
};

struct DosFileSystem::Impl {
    explicit Impl(const std::string& working_dir) : drives(working_dir) {}
    DosDrives drives;
    DosHandleTable handles;
    DosSearch search;
    std::string cause;

    // The host path of a file to open or create, or the error and its cause. On a drive that
    // keeps its names beneath its folder the path has its links resolved already, and is opened
    // refusing links, so that one put in meanwhile cannot lead out.
    DosResult<HostFile> file_path(std::string_view name) {
        cause.clear();
        DosPath p = drives.resolve(name, false);
        if (!p.ok() || p.typed.empty()) {
            cause = unusable_name(name, p);
            return {{}, p.ok() ? DosError::PathNotFound : p.error};
        }
        // A name longer than the host holds cannot be there, nor be made.
        if (p.typed.size() > NAME_MAX) {
            cause = "name too long";
            return {{}, DosError::PathNotFound};
        }
        HostFile file{p.host_path(), DosHandleTable::Links::Follow};
        if (!p.confined_to.empty()) file = {p.resolved, DosHandleTable::Links::Refuse};
        if (!p.found()) {
            cause = "no such file";
            return {file, DosError::FileNotFound};
        }
        return {file};
    }
    template <typename T>
    DosResult<T> with_cause(DosResult<T> r) {
        cause = handles.cause();
        return r;
    }
};

DosFileSystem::DosFileSystem(std::string working_dir) : impl_(new Impl(working_dir)) {}

DosFileSystem::~DosFileSystem() {
    delete impl_;
}

bool DosFileSystem::add_drive(char letter, std::string root) {
    return impl_->drives.add(letter, root);
}

DosResult<uint16_t> DosFileSystem::open(std::string_view name, OpenMode mode) {
    const DosResult<HostFile> file = impl_->file_path(name);
    if (!file.ok()) return {0, file.error};
    return impl_->with_cause(impl_->handles.open(file.value.path, mode, file.value.links));
}

DosResult<uint16_t> DosFileSystem::create(std::string_view name, uint8_t attrs,
                                          NewFileAccess access) {
    const DosResult<HostFile> file = impl_->file_path(name);
    if (!file.ok() && file.error != DosError::FileNotFound) return {0, file.error};
    return impl_->with_cause(
        impl_->handles.create(file.value.path, attrs, access, file.value.links));
}

DosResult<uint16_t> DosFileSystem::read(uint16_t handle, uint8_t* buf, uint16_t n) {
    return impl_->handles.read(handle, buf, n);
}

DosResult<uint16_t> DosFileSystem::write(uint16_t handle, const uint8_t* buf, uint16_t n) {
    return impl_->with_cause(impl_->handles.write(handle, buf, n));
}

DosResult<uint32_t> DosFileSystem::seek(uint16_t handle, int32_t offset, SeekFrom from) {
    return impl_->with_cause(impl_->handles.seek(handle, offset, from));
}

DosResult<uint16_t> DosFileSystem::close(uint16_t handle) {
    return impl_->handles.close(handle);
}

DosResult<int64_t> DosFileSystem::file_time(uint16_t handle) const {
    return impl_->handles.file_time(handle);
}

DosResult<uint16_t> DosFileSystem::set_file_time(uint16_t handle, int64_t seconds) {
    return impl_->handles.set_file_time(handle, seconds);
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

DosResult<DiskFree> DosFileSystem::disk_free(uint8_t drive) const {
    int d = drive == 0 ? impl_->drives.current() : drive - 1;
    if (!impl_->drives.exists(d)) return {{}, DosError::InvalidDrive};
    struct statvfs vfs;
    if (statvfs(impl_->drives.current_dir(d).c_str(), &vfs) != 0 &&
        statvfs(impl_->drives.root(d).c_str(), &vfs) != 0) {
        return {{}, DosError::InvalidDrive};
    }
    return {disk_free_of(vfs)};
}

DosResult<uint16_t> DosFileSystem::change_directory(std::string_view path) {
    DosError e = impl_->drives.change_directory(path);
    return {0, e};
}

const std::string& DosFileSystem::last_cause() const {
    return impl_->cause;
}

std::string DosFileSystem::current_directory() const {
    return impl_->drives.current_dir(impl_->drives.current());
}

std::string DosFileSystem::host_path(std::string_view name) const {
    DosPath p = impl_->drives.resolve(name, false);
    return p.ok() ? p.host_path() : std::string();
}

}  // namespace kestrel
