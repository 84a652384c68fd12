// Placeholder until the file services land.
#include "platform/dos_files.h"

namespace kestrel {

struct DosFileSystem::Impl {
    std::string working_dir;
};

DosFileSystem::DosFileSystem(std::string working_dir) : impl_(new Impl{std::move(working_dir)}) {}
DosFileSystem::~DosFileSystem() {
    delete impl_;
}
bool DosFileSystem::add_drive(char, std::string) {
    return false;
}
DosResult<uint16_t> DosFileSystem::open(std::string_view, OpenMode) {
    return {0, DosError::FileNotFound};
}
DosResult<uint16_t> DosFileSystem::create(std::string_view, uint8_t) {
    return {0, DosError::AccessDenied};
}
DosResult<uint16_t> DosFileSystem::read(uint16_t, uint8_t*, uint16_t) {
    return {0, DosError::InvalidHandle};
}
DosResult<uint16_t> DosFileSystem::write(uint16_t, const uint8_t*, uint16_t) {
    return {0, DosError::InvalidHandle};
}
DosResult<uint32_t> DosFileSystem::seek(uint16_t, int32_t, SeekFrom) {
    return {0, DosError::InvalidHandle};
}
DosResult<uint16_t> DosFileSystem::close(uint16_t) {
    return {0, DosError::InvalidHandle};
}
DosResult<uint16_t> DosFileSystem::find_first(std::string_view, uint8_t, FindData&) {
    return {0, DosError::NoMoreFiles};
}
DosResult<uint16_t> DosFileSystem::find_next(FindData&) {
    return {0, DosError::NoMoreFiles};
}
uint8_t DosFileSystem::current_drive() const {
    return 2;
}
DosResult<DiskFree> DosFileSystem::disk_free(uint8_t) const {
    return {{}, DosError::InvalidDrive};
}
DosResult<uint16_t> DosFileSystem::change_directory(std::string_view) {
    return {0, DosError::PathNotFound};
}
std::string DosFileSystem::host_path(std::string_view) const {
    return {};
}
bool dos_wildcard_match(std::string_view, std::string_view) {
    return false;
}
std::string dos_short_name(std::string_view n) {
    return std::string(n);
}
bool is_dos_83_name(std::string_view) {
    return false;
}

}  // namespace kestrel
