#pragma once
// Reading host directories the way MS-DOS names see them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// The names in a host directory, "." and ".." left out, sorted by byte value; nullopt when
// the directory cannot be read.
std::optional<std::vector<std::string>> sorted_directory_names(const std::string& dir);

// The names of a host directory as sorted_directory_names() gives them, each with the 8.3 name
// it shows as there (dos_short_names()).
struct DirectoryNames {
    std::vector<std::string> host;
    std::vector<std::string> dos;
};
std::optional<DirectoryNames> directory_names(const std::string& dir);

// The host name in `dir` that the MS-DOS name component `typed` stands for: the name as typed
// when it exists, else the first name that equals it in another letter case, else the name
// whose 8.3 name in that directory it is. Empty when there is none.
std::string find_host_name(const std::string& dir, std::string_view typed);

// The 8.3 name that `host_name` shows as in `dir`.
std::string dos_name_in(const std::string& dir, const std::string& host_name);

// `dir` + "/" + `name`, for the root given as "/".
std::string join_host_path(const std::string& dir, std::string_view name);

// Where the absolute host path `path` leads with every symbolic link followed: a path without
// links. Its last component need not exist (a file about to be created, or what a dangling
// link names), but the directory holding it must. Empty when the path leads nowhere (a missing
// directory, a loop of links).
std::string follow_links(const std::string& path);

// True when `path`, a host path without links, is the directory `root` or lies beneath it.
bool lies_beneath(const std::string& root, const std::string& path);

}  // namespace kestrel
