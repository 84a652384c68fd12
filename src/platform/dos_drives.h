#pragma once
// The drive letters of the MS-DOS file services and the resolution of MS-DOS path names to
// host paths: "X:" prefixes, absolute and relative paths, "\" and "/" as separators, "." and
// "..", and component lookup that is blind to letter case and knows the shortened 8.3 names.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace kestrel {

// A DOS name resolved on the host: the directory that holds its final component, and that
// component as typed and as found.
struct DosPath {
    DosError error = DosError::None;          // InvalidDrive or PathNotFound when unusable
    int drive = 0;                            // 0 = A
    std::vector<std::string> dir_components;  // host names from the drive's root
    std::string dir;                          // host path of that directory
    // The final component as typed; empty when the name ends at a directory ("X:", "\",
    // "SUB\", "..").
    std::string typed;
    // The host name found for `typed`; empty when there is none or `typed` has wildcards.
    std::string host_name;
    // On a drive that is a folder of its own, its root, beneath which the name must stay; empty
    // on the default drive, which is the whole host file system.
    std::string confined_to;
    // On such a drive, where the file (found or to create) is with every link followed: a path
    // without links, to be opened without following any, so that a link put in its place
    // meanwhile is refused rather than followed out of the drive.
    std::string resolved;

    bool ok() const { return error == DosError::None; }
    bool found() const { return !host_name.empty(); }
    // The host path the name stands for: the file found, the file to create, or the directory.
    std::string host_path() const;
};

class DosDrives {
  public:
    static constexpr int kDefaultDrive = 2;  // C

    explicit DosDrives(const std::string& working_dir);

    bool add(char letter, const std::string& root);
    bool exists(int drive) const { return drive >= 0 && drive < 26 && drives_[drive].present; }
    int current() const { return current_; }
    bool select(int drive);

    // Wildcards are accepted in the final component when `wildcards` is true; it is then left
    // for the caller to match.
    DosPath resolve(std::string_view name, bool wildcards) const;

    // The host path of the drive's current directory.
    std::string current_dir(int drive) const;
    std::string root(int drive) const { return drives_[drive].root; }

    DosError change_directory(std::string_view path);

  private:
    struct Drive {
        bool present = false;
        std::string root;              // host directory
        std::vector<std::string> cwd;  // host names from the root
    };

    std::string path_of(int drive, const std::vector<std::string>& components) const;
    void confine(DosPath& p) const;

    std::array<Drive, 26> drives_{};
    int current_ = kDefaultDrive;
};

}  // namespace kestrel
