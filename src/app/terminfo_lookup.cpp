/*
 * Answers whether a terminal name has a compiled entry by looking for its file in each terminfo
 * directory in turn. The directories from the environment come before the fixed system ones, and
 * the first match ends the search.
 */
#include "app/terminfo_lookup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kestrel {

namespace {
const char* const kSystemDirs[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                   "/usr/lib/terminfo", "/usr/local/share/terminfo"};

std::vector<std::string> search_dirs() {
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TERMINFO"); t && *t) dirs.push_back(t);
    if (const char* home = std::getenv("HOME"); home && *home)
        dirs.push_back(std::string(home) + "/.terminfo");
    if (const char* list = std::getenv("TERMINFO_DIRS"); list && *list) {
        std::string s = list;
        // Splits at the colons and skips empty pieces: "/a::/b" gives /a and /b. The last piece
        // has no colon after it, which ends the loop.
        for (size_t start = 0;;) {
            size_t colon = s.find(':', start);
            std::string dir =
                s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!dir.empty()) dirs.push_back(dir);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (const char* d : kSystemDirs)
        dirs.push_back(d);
    return dirs;
}
}  // namespace

bool terminfo_has(const std::string& name) {
    // An empty name has no first letter to look under, and a slash would let the name lead out of
    // the directory.
    if (name.empty() || name.find('/') != std::string::npos) return false;
    char hex[3];
    // "xterm" gives "78". The cast keeps a byte above 0x7F from being sign-extended, which would
    // not fit in two digits.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
    std::error_code ec;
    for (const std::string& dir : search_dirs()) {
        // Entries live under their first letter, or under its hex code on some systems.
        for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
            // With `ec` passed, a missing or unreadable directory counts as no match instead of
            // throwing.
            if (std::filesystem::is_regular_file(dir + "/" + sub + "/" + name, ec)) return true;
        }
    }
    return false;
}

}  // namespace kestrel
