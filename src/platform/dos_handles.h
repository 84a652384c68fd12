#pragma once
// The MS-DOS file handle table on host file descriptors.

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos_files.h"

namespace kestrel {

class DosHandleTable {
  public:
    // MS-DOS keeps 20 handles per program; 0 to 4 are its standard devices, which these
    // services do not serve, so files get 5 and up.
    static constexpr uint16_t kHandles = 20;
    static constexpr uint16_t kFirstFileHandle = 5;

    DosHandleTable() { fds_.fill(-1); }
    ~DosHandleTable();
    DosHandleTable(const DosHandleTable&) = delete;
    DosHandleTable& operator=(const DosHandleTable&) = delete;

    // Refuse: a path that meets a symbolic link anywhere does not open (a path made without
    // links, and one put in meanwhile).
    enum class Links : uint8_t { Follow, Refuse };

    DosResult<uint16_t> open(const std::string& host_path, OpenMode mode,
                             Links links = Links::Follow);
    DosResult<uint16_t> create(const std::string& host_path, uint8_t attrs,
                               NewFileAccess access = NewFileAccess::Shared,
                               Links links = Links::Follow);
    DosResult<uint16_t> read(uint16_t handle, uint8_t* buf, uint16_t n);
    DosResult<uint16_t> write(uint16_t handle, const uint8_t* buf, uint16_t n);
    DosResult<uint32_t> seek(uint16_t handle, int32_t offset, SeekFrom from);
    DosResult<uint16_t> close(uint16_t handle);
    // The file's time of last change in seconds since 1970 (UTC), as function 57h gets and sets
    // it, to the second.
    DosResult<int64_t> file_time(uint16_t handle) const;
    DosResult<uint16_t> set_file_time(uint16_t handle, int64_t seconds);

    // Why the last open, create, seek or write failed or stored fewer bytes than asked (the
    // host's error, or what stands where a file was looked for); empty after one that did all.
    const std::string& cause() const { return cause_; }

  private:
    int fd_of(uint16_t handle) const;
    DosResult<uint16_t> take_slot(int fd);

    std::array<int, kHandles> fds_;
    std::string cause_;
};

}  // namespace kestrel
