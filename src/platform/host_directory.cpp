/*
 * Translates between the names in host directories and the 8.3 names a program sees, and follows
 * symbolic links to where they lead. A listing is read whole and sorted before its 8.3 names are
 * made, and the two vectors of a DirectoryNames run in parallel: the same index is the same file.
 * Lookups that need a listing read it afresh, so nothing is kept between calls. follow_links()
 * yields the link-free path that lies_beneath() expects.
 */
#include "platform/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace kestrel {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

std::string real_path(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> sorted_directory_names(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<DirectoryNames> directory_names(const std::string& dir) {
    auto names = sorted_directory_names(dir);
    if (!names) return std::nullopt;
    std::vector<std::string> dos = dos_short_names(*names);
    return DirectoryNames{std::move(*names), std::move(dos)};
}

std::string find_host_name(const std::string& dir, std::string_view typed) {
    struct stat st;
    // lstat() looks at the entry itself, so a dangling link typed by its exact name is still
    // found.
    if (lstat(join_host_path(dir, typed).c_str(), &st) == 0) return std::string(typed);
    auto names = directory_names(dir);
    if (!names) return {};
    // Names come in byte order, so typing Readme where README and readme both exist gives README,
    // as capitals sort first.
    for (const std::string& n : names->host) {
        if (equal_ignoring_case(n, typed)) return n;
    }
    const std::string upper = to_upper_ascii(typed);
    for (size_t i = 0; i < names->host.size(); ++i) {
        if (names->dos[i] == upper) return names->host[i];
    }
    return {};
}

std::string dos_name_in(const std::string& dir, const std::string& host_name) {
    if (auto names = directory_names(dir)) {
        for (size_t i = 0; i < names->host.size(); ++i)
            if (names->host[i] == host_name) return names->dos[i];
    }
    // Reached when the directory cannot be read or lacks the name: the 8.3 name is then made
    // without regard to neighbours.
    return dos_short_names({host_name}).front();
}

std::string join_host_path(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// A path that exists is the kernel's to resolve; one that does not is taken apart at its last
// component, which is either missing (the path then ends there) or a dangling link, whose
// target is followed in turn.
std::string follow_links(const std::string& path) {
    std::string next = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (std::string real = real_path(next); !real.empty()) return real;
        const size_t slash = next.find_last_of('/');
        if (slash == std::string::npos) return {};
        const std::string last = next.substr(slash + 1);
        if (last.empty() || last == "." || last == "..") return {};
        const std::string dir = real_path(slash == 0 ? std::string("/") : next.substr(0, slash));
        if (dir.empty()) return {};
        const std::string candidate = join_host_path(dir, last);
        struct stat st;
        // A missing name is a valid end of the path; another failure, such as denied access, gives
        // no path.
        if (lstat(candidate.c_str(), &st) != 0) return errno == ENOENT ? candidate : std::string();
        if (!S_ISLNK(st.st_mode)) return candidate;
        char target[PATH_MAX];
        const ssize_t n = readlink(candidate.c_str(), target, sizeof target);
        // readlink() cuts a long target silently and adds no terminator, so a completely filled
        // buffer is treated as truncated.
        if (n <= 0 || static_cast<size_t>(n) == sizeof target) return {};
        next.assign(target, static_cast<size_t>(n));
        // A relative target counts from the directory that holds the link.
        if (next.front() != '/') next = join_host_path(dir, next);
    }
    return {};
}

bool lies_beneath(const std::string& root, const std::string& path) {
    if (root == "/") return path.starts_with('/');
    // The character after the root must be a slash: /home/ab begins with /home/a but lies outside
    // it.
    return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace kestrel
