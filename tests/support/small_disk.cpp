#include "support/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kestrel::testing {

SmallDisk::SmallDisk(const std::string& path, size_t bytes) {
    if (mkdir(path.c_str(), 0755) != 0) {
        why_not_ = "cannot make " + path + ": " + std::strerror(errno);
        return;
    }
    path_ = std::filesystem::canonical(path).string();
    if (geteuid() != 0) {
        why_not_ = "only the superuser mounts a small file system";
        return;
    }
    // The namespace is the calling thread's, and the programs it starts inherit it; the mount
    // is never seen outside.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_not_ = std::string("no mount namespace for the superuser: ") + std::strerror(errno);
        return;
    }
    const std::string size = "size=" + std::to_string(bytes);
    if (mount("kestrel-test", path_.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        why_not_ = std::string("no tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace kestrel::testing
