#pragma once
// The MS-DOS services of INT 21h that the program uses, besides the file system (dos_files.h):
// version, time of day, the console functions and the Ctrl-Break handler, the command tail.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos_files.h"

namespace kestrel {

class Machine;

class Dos {
  public:
    Dos(Machine& machine, DosFileSystem& files) : machine_(machine), files_(files) {}

    uint8_t version_major() const { return 3; }  // 30h
    uint8_t version_minor() const { return 30; }
    TimeOfDay time_of_day();  // 2Ch

    // Console functions. 01h, 08h, 0Ah and 0Bh run the Ctrl-Break handler when ^C is typed;
    // 06h and 07h pass ^C through as a character.
    uint8_t read_key_echo();                // 01h
    void display_char(uint8_t ch);          // 02h
    bool direct_input(uint8_t& ch);         // 06h with DL = FFh: false when no key waits
    void direct_output(uint8_t ch);         // 06h with DL = the character
    uint8_t read_key_raw();                 // 07h
    uint8_t read_key();                     // 08h
    void display_string(const char* text);  // 09h: up to, not including, "$"
    // 0Ah: buffer[0] is the size N; at most N - 1 characters are read, then the CR. On return
    // buffer[1] holds the count and the text followed by CR starts at buffer[2].
    void buffered_input(uint8_t* buffer);
    bool key_available();  // 0Bh
    void flush_keys();     // 0Ch with AL = 0: the keys typed ahead are dropped

    // The Ctrl-Break handler (INT 23h). It is expected not to return (it continues the
    // program elsewhere); if it does return, the function starts again as MS-DOS restarts it:
    // 01h and 08h wait for another key, 0Ah begins the line anew.
    using BreakHandler = void (*)(void* context);
    void set_break_handler(BreakHandler handler, void* context) {
        break_handler_ = handler;
        break_context_ = context;
    }

    // The command tail as MS-DOS keeps it: a blank and the arguments, or empty.
    std::string_view command_tail() const { return command_tail_; }
    void set_command_tail(std::string tail) { command_tail_ = std::move(tail); }

    DosFileSystem& files() { return files_; }

  private:
    bool break_taken(uint8_t ch);
    void echo(uint8_t ch);

    Machine& machine_;
    DosFileSystem& files_;
    BreakHandler break_handler_ = nullptr;
    void* break_context_ = nullptr;
    std::string command_tail_;
};

}  // namespace kestrel
