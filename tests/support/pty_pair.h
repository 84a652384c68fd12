#pragma once
// A pseudo-terminal for tests of the terminal front end: the program side (the slave, as the
// user's terminal appears to the program) and the side of the terminal emulator (the master),
// where the test reads what the program drew and writes what the user typed.

#include <termios.h>

#include <string>
#include <string_view>

namespace kestrel::testing {

class PtyPair {
  public:
    explicit PtyPair(int cols = 80, int rows = 25);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int terminal() const { return slave_; }  // the program's side
    int emulator() const { return master_; }

    termios attributes() const;
    void resize(int cols, int rows) const;
    // Writes bytes as typed on the terminal.
    void type(std::string_view bytes) const;
    // Reads what the program wrote until `needle` has arrived or `timeout_ms` passed; returns
    // everything read, kept for the next call when the needle is not found.
    std::string read_until(std::string_view needle, int timeout_ms = 5000);

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string unread_;
};

bool same_attributes(const termios& a, const termios& b);

}  // namespace kestrel::testing
