#pragma once
// The special function menu (F11, Alt F1): a directory listing with a summary of the disk's
// space, a change of the current directory, the function-key messages shown, and a reset of
// their playback.

#include <array>
#include <cstdint>
#include <string>

#include "core/flow.h"
#include "platform/dos_files.h"

namespace kestrel {

class Program;

// The space a disk's free-space answer gives, in K bytes: in use, and available to the user.
struct DiskSpaceK {
    uint64_t used;
    uint64_t free;
};
DiskSpaceK disk_space_k(const DiskFree& f);

// "Disk is storing  NNN K bytes;   NNN K bytes available." and CR LF, each number
// right-aligned in 5 columns.
std::string disk_summary_text(const DiskSpaceK& space);

// A found name "NAME.EXT" in the listing's fixed form: 8 name columns, a blank, 3 extension
// columns.
std::string fixed_83_name(const char* found);

class DiskMenu {
  public:
    explicit DiskMenu(Program& program) : p_(program) {}

    Entry special_menu();

  private:
    // MS-DOS buffered input: at most 39 characters and the closing CR, which becomes NUL.
    static constexpr uint8_t kLineSize = 40;

    void menu_read_line();
    Entry list_directory();
    Entry disk_summary();
    Entry change_directory();
    Entry list_key_messages();
    const char* line() const { return reinterpret_cast<const char*>(&line_[2]); }
    uint8_t line_length() const { return line_[1]; }

    Program& p_;
    std::array<uint8_t, 2 + kLineSize> line_{};
    int entries_left_ = 5;  // on the current line of the listing
    uint8_t drive_ = 0;     // of the pattern, 0 the default drive
};

}  // namespace kestrel
