#include "platform/dos_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/dos_names.h"
#include "platform/host_directory.h"

namespace kestrel {

namespace {

// Attribute bits that keep an entry out of a search that does not ask for them.
constexpr uint8_t kAttrSpecial = kAttrHidden | kAttrSystem | kAttrDirectory;

void set_dos_time(time_t mtime, FindData& out) {
    tm t{};
    localtime_r(&mtime, &t);
    int year = t.tm_year + 1900;
    if (year < 1980) {
        out.date = (1 << 5) | 1;  // 1 January 1980, 00:00
        out.time = 0;
        return;
    }
    if (year > 2107) year = 2107;
    out.date = static_cast<uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    out.time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// On a drive of its own, a link in a listing that leads out of the drive is left out, as
// opening it would be refused.
bool stays_inside(const DosPath& pattern, const std::string& host_name) {
    const std::string path = join_host_path(pattern.dir, host_name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    const std::string target = follow_links(path);
    return !target.empty() && lies_beneath(pattern.confined_to, target);
}

}  // namespace

// Host files that are neither plain files nor directories (devices, pipes, sockets) count as
// system files, and names starting with "." as hidden, so that a normal search shows neither.
bool describe_host_file(const std::string& dir, const std::string& host_name,
                        const std::string& dos_name, FindData& out) {
    std::string path = join_host_path(dir, host_name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    out = FindData{};
    if (S_ISDIR(st.st_mode)) {
        out.attribute = kAttrDirectory;
    } else {
        out.attribute = S_ISREG(st.st_mode) ? kAttrArchive : kAttrSystem;
        out.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    }
    if (host_name.front() == '.') out.attribute |= kAttrHidden;
    if (access(path.c_str(), W_OK) != 0) out.attribute |= kAttrReadOnly;
    set_dos_time(st.st_mtime, out);
    std::memcpy(out.name, dos_name.c_str(), dos_name.size() + 1);
    return true;
}

// A pattern without wildcards finds the one file that open() would find by that name, so
// that a long host name typed in full is seen to exist.
DosResult<uint16_t> DosSearch::first(const DosPath& pattern, uint8_t attrs, FindData& out) {
    matches_.clear();
    next_ = 0;
    if (!pattern.ok()) return {0, pattern.error};
    auto accept = [&](const std::string& host_name, const std::string& dos_name) {
        if (!pattern.confined_to.empty() && !stays_inside(pattern, host_name)) return;
        FindData entry;
        if (!describe_host_file(pattern.dir, host_name, dos_name, entry)) return;
        if (entry.attribute & kAttrSpecial & ~attrs) return;
        matches_.push_back(entry);
    };
    if (!has_wildcards(pattern.typed)) {
        if (pattern.found()) accept(pattern.host_name, dos_name_in(pattern.dir, pattern.host_name));
    } else {
        auto names = directory_names(pattern.dir);
        if (!names) return {0, DosError::PathNotFound};
        for (size_t i = 0; i < names->host.size(); ++i) {
            if (dos_wildcard_match(pattern.typed, names->dos[i]))
                accept(names->host[i], names->dos[i]);
        }
    }
    return next(out);
}

DosResult<uint16_t> DosSearch::next(FindData& out) {
    if (next_ >= matches_.size()) return {0, DosError::NoMoreFiles};
    out = matches_[next_++];
    return {0};
}

}  // namespace kestrel
