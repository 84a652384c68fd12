/*
 * Makes a directory and mounts a small tmpfs on it, keeping the reason in why_not_ when a step
 * fails.
 */
#include "support/small_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/private_mount.h"

namespace kestrel::testing {

SmallDisk::SmallDisk(const std::string& path, size_t bytes) {
    if (mkdir(path.c_str(), 0755) != 0) {
        why_not_ = "cannot make " + path + ": " + std::strerror(errno);
        return;
    }
    // Comes after mkdir because canonical needs a path that exists.
    path_ = std::filesystem::canonical(path).string();
    if (geteuid() != 0) {
        why_not_ = "only the superuser mounts a small file system";
        return;
    }
    why_not_ = mount_private_tmpfs(path_, 0, "size=" + std::to_string(bytes));
    mounted_ = why_not_.empty();
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the mount away even while files on it are open.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace kestrel::testing
