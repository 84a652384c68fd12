/*
 * Converts the block counts of statvfs into clusters made of 512-byte sectors, keeping the byte
 * totals up to rounding.
 */
#include "platform/host_disk_space.h"

namespace kestrel {

namespace {
constexpr uint32_t kBytesPerSector = 512;
}  // namespace

DiskFree disk_free_of(const struct statvfs& vfs) {
    const uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    const uint64_t cluster =
        block < kBytesPerSector ? kBytesPerSector : block / kBytesPerSector * kBytesPerSector;
    // Blocks smaller than a sector are merged: 1000 blocks of 256 bytes become 1000 * 256 / 512 =
    // 500 clusters.
    auto clusters = [&](uint64_t blocks) { return blocks * block / cluster; };
    DiskFree f;
    f.bytes_per_sector = kBytesPerSector;
    f.sectors_per_cluster = static_cast<uint32_t>(cluster / kBytesPerSector);
    f.total_clusters = clusters(vfs.f_blocks);
    f.free_clusters = clusters(vfs.f_bfree);
    f.available_clusters = clusters(vfs.f_bavail);
    return f;
}

}  // namespace kestrel
