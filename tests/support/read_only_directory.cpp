/*
 * Makes a directory in which files cannot be created, by permission bits for an ordinary user and
 * by a read-only tmpfs for the superuser, whom those bits do not stop.
 */
#include "support/read_only_directory.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/private_mount.h"

namespace kestrel::testing {

ReadOnlyDirectory::ReadOnlyDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) {
        why_not_ = "cannot make " + path + ": " + std::strerror(errno);
        return;
    }
    // Stays empty when mkdir failed, so the destructor leaves the path alone.
    path_ = std::filesystem::canonical(path).string();
    if (geteuid() != 0) {
        if (chmod(path_.c_str(), 0555) != 0) why_not_ = std::strerror(errno);
        return;
    }
    why_not_ = mount_private_tmpfs(path_, MS_RDONLY, "size=16k");
    mounted_ = why_not_.empty();
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
    // Unmounted first, since the chmod must reach the directory beneath the mount.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) chmod(path_.c_str(), 0755);
}

std::string ReadOnlyDirectory::create_cause() const {
    return mounted_ ? "read-only file system at " + path_ : "read-only directory " + path_;
}

}  // namespace kestrel::testing
