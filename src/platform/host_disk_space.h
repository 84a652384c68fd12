#pragma once
// The free-space answer of MS-DOS function 36h for a host file system, from what statvfs says
// of it.

#include <sys/statvfs.h>

#include "platform/dos_files.h"

namespace kestrel {

// A host block is a cluster of 512-byte sectors (a block smaller than a sector counts as one
// sector). The counts are those of blocks of the host's fundamental size: f_blocks in all,
// f_bfree not in use, f_bavail left for an unprivileged user.
DiskFree disk_free_of(const struct statvfs& vfs);

}  // namespace kestrel
