#pragma once
// The stock z100bw, h19 and vt52 entries do not say what kestrel's console does (it wraps at
// the right margin, needs no padding, has a status line), and ncurses programs draw wrong with
// them. kestrel ships its own entry (terminfo/kestrel.terminfo) under those names; it is
// compiled with tic, once per run, into a private directory that the programs kestrel starts
// get as TERMINFO.

#include <string>
#include <string_view>

namespace kestrel {

// The names the entry has: kestrel, z100bw, h19 and vt52.
bool console_entry_name(std::string_view term);

// A private directory (mode 0700) with the entry compiled into it, removed with the object. The
// path is empty when it could not be made (no tic).
class TerminfoDir {
  public:
    TerminfoDir();
    ~TerminfoDir();
    TerminfoDir(const TerminfoDir&) = delete;
    TerminfoDir& operator=(const TerminfoDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The directory of this run, compiled the first time it is asked for and removed when kestrel
// ends; empty when it could not be made.
const std::string& child_terminfo();

}  // namespace kestrel
