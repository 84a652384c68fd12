/*
 * Turns a script's name into an absolute path and lists the scripts of a folder; errors of the
 * file system are taken as "not found" and not thrown.
 */
#include "app/script_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrel {

namespace fs = std::filesystem;

std::string script_path(const std::string& name, const std::string& scripts_dir) {
    std::error_code ignored;
    const auto found = [&](const fs::path& p) { return fs::is_regular_file(p, ignored); };
    fs::path path(name);
    // A file found by the name as given wins over the folder's, and a name with a slash is not
    // looked up there.
    if (!found(path) && !scripts_dir.empty() && name.find('/') == std::string::npos) {
        if (found(fs::path(scripts_dir) / name))
            path = fs::path(scripts_dir) / name;
        else if (found(fs::path(scripts_dir) / (name + ".lua")))
            path = fs::path(scripts_dir) / (name + ".lua");
    }
    const fs::path whole = fs::absolute(path, ignored);
    return whole.empty() ? name : whole.string();
}

std::vector<std::string> scripts_in(const std::string& scripts_dir) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that is missing or cannot be read sets the error and gives an empty list.
    for (fs::directory_iterator it(scripts_dir, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".lua" && it->is_regular_file(error))
            names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrel
