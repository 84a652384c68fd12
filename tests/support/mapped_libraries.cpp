/*
 * Reduces a process's memory map to a set of library file names, which can then be filtered by
 * prefix.
 */
#include "support/mapped_libraries.h"

#include <fstream>

namespace kestrel::testing {

std::set<std::string> mapped_libraries(pid_t pid) {
    std::set<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        // Anonymous memory and entries such as [heap] have no path.
        if (path == std::string::npos) continue;
        const std::string name = line.substr(line.rfind('/') + 1);
        // A library is mapped in several segments, one line each; the set keeps its name once.
        if (name.find(".so") != std::string::npos) names.insert(name);
    }
    return names;
}

std::set<std::string> among(const std::set<std::string>& libraries,
                            const std::vector<std::string_view>& prefixes) {
    std::set<std::string> found;
    for (const std::string& name : libraries)
        for (std::string_view prefix : prefixes)
            if (std::string_view(name).substr(0, prefix.size()) == prefix) found.insert(name);
    return found;
}

}  // namespace kestrel::testing
