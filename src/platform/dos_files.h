#pragma once
// The MS-DOS file services on the host file system: files by handle, directory search with
// MS-DOS wildcards and 8.3 names, drives, free space and the current directory.
//
// Drives: the default drive (C) is the host file system with the working directory as its
// current directory; further drives map a letter to a host directory, which is their root.
// Both "\" and "/" separate path components. A component that does not exist as typed is
// looked up case-blind, and a component in the shortened 8.3 form that find first/next hands
// out finds the host name it was made from.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// MS-DOS error codes (the value of AX when carry is set).
enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    InvalidAccess = 12,
    InvalidDrive = 15,
    NoMoreFiles = 18,
};

template <typename T>
struct DosResult {
    T value{};
    DosError error = DosError::None;
    bool ok() const { return error == DosError::None; }
};

// Attribute bits of directory entries and searches.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// What find first / find next leave in the disk transfer area.
struct FindData {
    uint8_t attribute = 0;
    uint16_t time = 0;   // MS-DOS packed time
    uint16_t date = 0;   // MS-DOS packed date
    uint32_t size = 0;   // saturated at FFFFFFFFh
    char name[13] = {};  // "NAME.EXT", upper case, NUL-terminated
};

// Disk free space as function 36h reports it, in wide fields: a modern disk has far more
// clusters than 16 bits hold. A host disk keeps some of its free blocks for the system
// administrator, so it has two free counts: the free clusters (what is not in use) and the
// available ones (what the user may still write), which is the count function 36h answers.
struct DiskFree {
    uint32_t sectors_per_cluster = 0;
    uint64_t free_clusters = 0;
    uint32_t bytes_per_sector = 0;
    uint64_t total_clusters = 0;
    uint64_t available_clusters = 0;
};

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
// Who may use a file that create() makes: whoever the umask lets, as for every MS-DOS file, or
// its owner alone (mode 0600 whatever the umask) for a file that holds passwords. A file that
// exists keeps its mode either way.
enum class NewFileAccess : uint8_t { Shared, OwnerOnly };
enum class SeekFrom : uint8_t { Start = 0, Current = 1, End = 2 };

class DosFileSystem {
  public:
    // `working_dir` is the host directory that is the default drive's current directory.
    explicit DosFileSystem(std::string working_dir);
    ~DosFileSystem();
    DosFileSystem(const DosFileSystem&) = delete;
    DosFileSystem& operator=(const DosFileSystem&) = delete;

    // Adds drive `letter` (A-Z, not the default drive) with host directory `root`.
    bool add_drive(char letter, std::string root);

    DosResult<uint16_t> open(std::string_view name, OpenMode mode);   // 3Dh
    DosResult<uint16_t> create(std::string_view name, uint8_t attrs,  // 3Ch, truncates
                               NewFileAccess access = NewFileAccess::Shared);
    DosResult<uint16_t> read(uint16_t handle, uint8_t* buf, uint16_t n);         // 3Fh
    DosResult<uint16_t> write(uint16_t handle, const uint8_t* buf, uint16_t n);  // 40h
    DosResult<uint32_t> seek(uint16_t handle, int32_t offset, SeekFrom from);    // 42h
    DosResult<uint16_t> close(uint16_t handle);                                  // 3Eh
    // 57h: the time of last change, here in seconds since 1970 (UTC) and to the second.
    DosResult<int64_t> file_time(uint16_t handle) const;
    DosResult<uint16_t> set_file_time(uint16_t handle, int64_t seconds);

    DosResult<uint16_t> find_first(std::string_view pattern, uint8_t attrs, FindData& out);  // 4Eh
    DosResult<uint16_t> find_next(FindData& out);                                            // 4Fh

    uint8_t current_drive() const;     // 19h: 0 = A
    bool select_drive(uint8_t drive);  // 0Eh: 0 = A; false for a drive that does not exist
    char current_drive_letter() const { return static_cast<char>('A' + current_drive()); }
    // 36h: drive 0 is the default drive, 1 is A. InvalidDrive for a drive that does not exist.
    DosResult<DiskFree> disk_free(uint8_t drive) const;
    DosResult<uint16_t> change_directory(std::string_view path);  // 3Bh

    // Why the last open, create, seek or write failed or stored fewer bytes than asked, in words
    // for the user: what the name breaks ("drive Q: does not exist", "MS-DOS names hold no blank"),
    // what stands there instead of a file ("a FIFO, not a file") or the host's error
    // ("read-only directory /srv/in", "input/output error"). Empty after one that did all.
    const std::string& last_cause() const;

    // The host path a DOS name stands for, resolved as open() resolves it (for messages and
    // tests); empty when the name cannot be used.
    std::string host_path(std::string_view name) const;
    // The host directory that is the current drive's current directory.
    std::string current_directory() const;

  private:
    struct Impl;
    Impl* impl_;
};

// MS-DOS wildcard matching as find first does it: both sides are taken apart into the 8-byte
// name and 3-byte extension of a file control block; "*" fills the rest of its field with "?",
// "?" matches any character, a blank included. Upper and lower case are alike.
bool dos_wildcard_match(std::string_view pattern, std::string_view name83);

// The 8.3 names that find first/next shows for the names of one host directory, in the order
// given (the directory's names sorted, so that a listing shows the same names every time): a
// valid 8.3 name in upper case, otherwise a numbered shortened form such as AVERYL~1.TEX. No
// two names of the directory get the same 8.3 name.
std::vector<std::string> dos_short_names(const std::vector<std::string>& host_names);

// True when `name` is a valid MS-DOS 8.3 file name (in any letter case).
bool is_dos_83_name(std::string_view name);

}  // namespace kestrel
