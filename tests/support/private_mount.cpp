/*
 * Gives the calling thread its own mount namespace and mounts a tmpfs there, returning the reason
 * as text on failure.
 */
#include "support/private_mount.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace kestrel::testing {

std::string mount_private_tmpfs(const std::string& path, unsigned long flags,
                                const std::string& options) {
    // Without MS_PRIVATE, a mount under a shared root would propagate back to the original
    // namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("no mount namespace for the superuser: ") + std::strerror(errno);
    if (mount("kestrel-test", path.c_str(), "tmpfs", flags, options.c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return {};
}

}  // namespace kestrel::testing
