#include "platform/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace kestrel {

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
    if (lstat(join_host_path(dir, typed).c_str(), &st) == 0) return std::string(typed);
    auto names = directory_names(dir);
    if (!names) return {};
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
    return dos_short_names({host_name}).front();
}

std::string join_host_path(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace kestrel
