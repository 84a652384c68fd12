// Choices A and B of the special menu: the files matching a pattern, five 15-column entries to
// a line, then the space used and free on the pattern's drive.
#include <cctype>
#include <cstring>

#include "core/format_decimal.h"
#include "core/program.h"
#include "disk/disk_menu.h"

namespace kestrel {

namespace {
constexpr int kEntriesPerLine = 5;
constexpr const char kIncorrectDrive[] = "Incorrect drive specification\r\n";
}  // namespace

// In use is what is not free; available is what the user may still write, which leaves out
// the free blocks kept for the administrator.
DiskSpaceK disk_space_k(const DiskFree& f) {
    const uint64_t cluster = static_cast<uint64_t>(f.sectors_per_cluster) * f.bytes_per_sector;
    const uint64_t used =
        f.total_clusters > f.free_clusters ? f.total_clusters - f.free_clusters : 0;
    return {used * cluster / 1024, f.available_clusters * cluster / 1024};
}

// A number too wide for its 5 columns is shown whole, after a blank if the text before it
// has none.
std::string disk_summary_text(const DiskSpaceK& space) {
    auto field = [](const char* before, uint64_t value, const char* after) {
        int width = 5;
        int digits = 1;
        for (uint64_t v = value; v >= 10; v /= 10)
            ++digits;
        if (digits > width) width = digits + (before[std::strlen(before) - 1] == ' ' ? 0 : 1);
        std::string text = before + std::string(static_cast<size_t>(width), ' ') + after;
        format_decimal(value, width, text, std::strlen(before));
        return text;
    };
    return field("Disk is storing", space.used, " K bytes") +
           field("; ", space.free, " K bytes available.\r\n");
}

std::string fixed_83_name(const char* found) {
    const char* dot = std::strchr(found, '.');
    const size_t name_length = dot ? static_cast<size_t>(dot - found) : std::strlen(found);
    std::string name(found, name_length);
    std::string ext = dot ? std::string(dot + 1) : std::string();
    name.resize(8, ' ');
    ext.resize(3, ' ');
    return name + ' ' + ext;
}

Entry DiskMenu::list_directory() {
    p_.close_popup();
    if (line_length() == 2 && line()[1] == ':') {
        std::memcpy(&line_[4], "*.*", 4);
        line_[1] = 5;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line()[0])));
    drive_ = line()[1] == ':' && letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
    entries_left_ = kEntriesPerLine;
    DosFileSystem& files = p_.machine().dos().files();
    FindData found;
    for (DosResult<uint16_t> r = files.find_first(line(), 0, found); r.ok();
         r = files.find_next(found)) {
        p_.dos_print(fixed_83_name(found.name));
        p_.dos_print(" | ");
        if (--entries_left_ == 0) {
            p_.dos_print("\r\n");
            entries_left_ = kEntriesPerLine;
        }
    }
    p_.dos_print("\r\n");
    return disk_summary();
}

// A drive that does not exist has no free-space answer: the command ends there.
Entry DiskMenu::disk_summary() {
    const DosResult<DiskFree> f = p_.machine().dos().files().disk_free(drive_);
    if (!f.ok()) {
        p_.print_text(kIncorrectDrive);
        return Entry::Restart;
    }
    p_.print_text(disk_summary_text(disk_space_k(f.value)).c_str());
    return Entry::LoopTop;
}

}  // namespace kestrel
