/*
 * Maps drive letters to host folders and turns typed DOS names into host paths. A drive holds a
 * root and a current directory, kept as a list of host names. Resolving a name walks its parts
 * from one of the two, matching directories against the host, and gives back either an error or
 * the pieces of the path. On a drive not rooted at "/", links are then followed and the result
 * must stay beneath the root. Changing directory goes through the same walk and stores the new
 * list only once the host has accepted it.
 */
#include "platform/dos_drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos_names.h"
#include "platform/host_directory.h"

namespace kestrel {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_host_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool valid_component(std::string_view part, bool wildcards) {
    for (char c : part) {
        if (c == '.' || is_dos_name_char(static_cast<unsigned char>(c))) continue;
        if (wildcards && (c == '*' || c == '?')) continue;
        return false;
    }
    return true;
}

// Runs of separators and those at either end give no empty parts: "\A//B\" yields A and B. The
// loop goes one step past the end to flush the last part. The views point into path, which must
// outlive them.
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

// With no match on the host the typed spelling stands in, so a name that does not exist yet still
// has a path.
std::string DosPath::host_path() const {
    if (!host_name.empty()) return join_host_path(dir, host_name);
    if (!typed.empty()) return join_host_path(dir, typed);
    return dir;
}

DosDrives::DosDrives(const std::string& working_dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The default drive's root is "/", so the whole working directory becomes its current
    // directory: "/srv/data/" gives "srv" and "data", the empty part after the last slash being
    // skipped. If the lookup fails the path is empty and the drive starts at its root.
    fs::path wd = working_dir.empty() ? fs::current_path(ec) : fs::absolute(working_dir, ec);
    Drive& c = drives_[kDefaultDrive];
    c.present = true;
    c.root.assign(1, '/');  // not = "/": g++ 12 warns falsely (-Wrestrict) on that
    for (const fs::path& part : wd.lexically_normal().relative_path()) {
        if (part == "..") {
            if (!c.cwd.empty()) c.cwd.pop_back();
        } else if (!part.empty() && part != ".") {
            c.cwd.push_back(part.string());
        }
    }
}

bool DosDrives::add(char letter, const std::string& root) {
    int drive = to_upper_ascii(letter) - 'A';
    if (drive < 0 || drive >= 26 || drive == kDefaultDrive) return false;
    std::error_code ec;
    // The root is stored free of links because confine compares it with paths whose links have
    // been followed.
    std::filesystem::path canonical = std::filesystem::canonical(root, ec);
    if (ec || !is_host_directory(canonical.string())) return false;
    // Adding a letter again replaces its root and puts its current directory back at the top.
    drives_[drive] = Drive{true, canonical.string(), {}};
    return true;
}

bool DosDrives::select(int drive) {
    if (!exists(drive)) return false;
    current_ = drive;
    return true;
}

std::string DosDrives::path_of(int drive, const std::vector<std::string>& components) const {
    std::string path = drives_[drive].root;
    for (const std::string& c : components)
        path = join_host_path(path, c);
    return path;
}

std::string DosDrives::current_dir(int drive) const {
    return path_of(drive, drives_[drive].cwd);
}

// With current directory SRV, "..\A\B.TXT" drops SRV, looks up A on the host and adds it, and
// leaves B.TXT in typed.
DosPath DosDrives::resolve(std::string_view name, bool wildcards) const {
    DosPath p;
    p.drive = current_;
    if (name.size() >= 2 && name[1] == ':') {
        p.drive = to_upper_ascii(name[0]) - 'A';
        if (!exists(p.drive)) {
            p.error = DosError::InvalidDrive;
            return p;
        }
        name.remove_prefix(2);
    } else if (name.empty()) {
        p.error = DosError::PathNotFound;
        return p;
    }
    const bool absolute = !name.empty() && is_separator(name.front());
    // Here every part must be a directory and typed stays empty; "D:" alone thus means that
    // drive's current directory.
    const bool ends_at_directory = name.empty() || is_separator(name.back());
    if (!absolute) p.dir_components = drives_[p.drive].cwd;

    std::vector<std::string_view> parts = split_components(name);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        const bool is_last = i + 1 == parts.size() && !ends_at_directory;
        if (part == ".") continue;
        // Going above the root stays at the root.
        if (part == "..") {
            if (!p.dir_components.empty()) p.dir_components.pop_back();
            continue;
        }
        if (!valid_component(part, wildcards && is_last)) {
            p.error = DosError::PathNotFound;
            return p;
        }
        if (is_last) {
            p.typed = part;
            break;
        }
        std::string dir = path_of(p.drive, p.dir_components);
        // The host's own spelling is kept, so that path_of builds paths that exist.
        std::string found = find_host_name(dir, part);
        if (found.empty() || !is_host_directory(join_host_path(dir, found))) {
            p.error = DosError::PathNotFound;
            return p;
        }
        p.dir_components.push_back(found);
    }
    p.dir = path_of(p.drive, p.dir_components);
    if (!p.typed.empty() && !has_wildcards(p.typed)) p.host_name = find_host_name(p.dir, p.typed);
    // A missing last name is no error while its directory exists. The check matters for a current
    // directory removed since it was set, which the walk does not look at.
    if (!p.found() && !is_host_directory(p.dir)) p.error = DosError::PathNotFound;
    if (p.ok() && drives_[p.drive].root != "/") confine(p);
    return p;
}

// A drive's names stay beneath its folder: a name whose directory or file is a link that leads
// elsewhere (to a folder or file outside, or dangling towards a name outside) cannot be used.
// It is access denied, never file not found, so that no caller takes it for a name free to
// create. Links that stay inside lead where they point.
void DosDrives::confine(DosPath& p) const {
    p.confined_to = drives_[p.drive].root;
    const std::string dir = follow_links(p.dir);
    if (dir.empty() || !lies_beneath(p.confined_to, dir)) {
        p.error = DosError::AccessDenied;
        return;
    }
    // A pattern names no single file, so only its directory is checked.
    if (p.typed.empty() || has_wildcards(p.typed)) return;
    p.resolved = follow_links(join_host_path(dir, p.found() ? p.host_name : p.typed));
    if (p.resolved.empty() || !lies_beneath(p.confined_to, p.resolved))
        p.error = DosError::AccessDenied;
}

DosError DosDrives::change_directory(std::string_view path) {
    DosPath p = resolve(path, false);
    if (!p.ok()) return p.error;
    std::vector<std::string> target = p.dir_components;
    if (!p.typed.empty()) {
        if (!p.found() || !is_host_directory(p.host_path())) return DosError::PathNotFound;
        target.push_back(p.host_name);
    }
    std::string host = path_of(p.drive, target);
    // On drives other than the default no chdir follows, so this alone tests that the directory
    // can be entered.
    if (access(host.c_str(), X_OK) != 0) return DosError::PathNotFound;
    // The host's own working directory follows drive C, so that relative host paths (a name
    // given on the command line, a program started on a pty) agree with it.
    if (p.drive == kDefaultDrive && chdir(host.c_str()) != 0) return DosError::PathNotFound;
    // Stored last, so a failure above leaves the old directory in force; the selected drive does
    // not change.
    drives_[p.drive].cwd = std::move(target);
    return DosError::None;
}

}  // namespace kestrel
