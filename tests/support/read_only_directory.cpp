#include "support/read_only_directory.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kestrel::testing {

ReadOnlyDirectory::ReadOnlyDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) {
        why_not_ = "cannot make " + path + ": " + std::strerror(errno);
        return;
    }
    path_ = std::filesystem::canonical(path).string();
    if (geteuid() != 0) {
        if (chmod(path_.c_str(), 0555) != 0) why_not_ = std::strerror(errno);
        return;
    }
    // The namespace is the calling thread's, and the programs it starts inherit it; the mount
    // is never seen outside.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_not_ = std::string("no mount namespace for the superuser: ") + std::strerror(errno);
        return;
    }
    if (mount("kestrel-test", path_.c_str(), "tmpfs", MS_RDONLY, "size=16k") != 0) {
        why_not_ = std::string("no read-only tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) chmod(path_.c_str(), 0755);
}

std::string ReadOnlyDirectory::create_cause() const {
    return mounted_ ? "read-only file system at " + path_ : "read-only directory " + path_;
}

}  // namespace kestrel::testing
