#pragma once
// A directory in which no file can be created, for the test's process and the programs it
// starts: its write permission taken away, or, for the superuser whom permissions do not bind,
// a read-only file system mounted on it in a mount namespace of the process's own.

#include <string>

namespace kestrel::testing {

class ReadOnlyDirectory {
  public:
    // Makes the directory `path` (which must not exist) and takes away the right to write in
    // it; ready() tells whether that worked.
    explicit ReadOnlyDirectory(const std::string& path);
    // Gives the right back, so that the directory can be removed.
    ~ReadOnlyDirectory();
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    bool ready() const { return why_not_.empty(); }
    // Why the directory could not be made read-only here.
    const std::string& why_not() const { return why_not_; }
    // Its host path, as the file services name it.
    const std::string& path() const { return path_; }
    // The cause the file services give for a file that cannot be created in it.
    std::string create_cause() const;

  private:
    std::string path_;
    bool mounted_ = false;
    std::string why_not_;
};

}  // namespace kestrel::testing
