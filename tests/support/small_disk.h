#pragma once
// A directory on a file system of a few kilobytes, for the test's process and the programs it
// starts: a tmpfs mounted on it in a mount namespace of the process's own, so that a receive
// into it fills the disk for real. Only the superuser can make one.

#include <cstddef>
#include <string>

namespace kestrel::testing {

class SmallDisk {
  public:
    // Makes the directory `path` (which must not exist) and mounts `bytes` of tmpfs on it;
    // ready() tells whether that worked.
    SmallDisk(const std::string& path, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ready() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    bool mounted_ = false;
    std::string why_not_;
};

}  // namespace kestrel::testing
