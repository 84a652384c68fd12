#pragma once
// A tmpfs mounted for the test alone: in a mount namespace of the calling thread's own, which
// the programs it starts inherit and which is never seen outside. Only the superuser can.

#include <string>

namespace kestrel::testing {

// Mounts a tmpfs with `flags` and `options` on the directory `path`; empty when it is mounted,
// otherwise why not.
std::string mount_private_tmpfs(const std::string& path, unsigned long flags,
                                const std::string& options);

}  // namespace kestrel::testing
