#pragma once
// Turns the bytes an xterm-style terminal sends for a person's keys into the key codes of the
// Z-100 keyboard. Pure logic: bytes go in with their arrival time, key codes come out.
//
//   Key on the user's keyboard      Z-100 key              Code
//   F1-F5, F6-F8                    F1-F5, F6-F8           ESC S..W, ESC P Q R
//   F9, F10, F11, F12               F9, F10, F11, F12      ESC 0 I, J, K, L
//   Shift F1 ... Shift F12          Shifted F1 ... F12     ESC 1 A ... L
//   Alt F10                         F0 (key editor)        ESC J
//   Ctrl F10                        Shifted F0 (EXIT)      ESC E
//   Alt F1                          F11 (special menu)     ESC 0 K
//   Ctrl F1                         Shifted F11 (setup)    ESC 1 K
//   Alt ? and Alt /                 HELP                   ESC ~
//   Home                            HOME                   ESC H
//   Insert                          ICHR                   ESC @
//   Up, Down, Right, Left           arrows                 ESC A, B, C, D
//   Alt B (and Ctrl Break, where    Shifted BREAK          ESC |
//     the terminal sends it)
//   Delete                          DELETE                 7Fh
//   Backspace                       as the terminal sends it (08h or 7Fh)
//   Enter, Tab, Ctrl letters        themselves             0Dh, 09h, 01h-1Ah
//
// Alt with any other key gives ESC and then the key; a lone ESC is the ESC key once 25 ms pass
// with nothing after it, and comes out as kEscAlone, so that the console can tell it from the
// ESC that starts a function key's sequence. Other modified function keys, End, PgUp, PgDn, the
// keypad 5 and sequences this table does not know are dropped; so are characters outside ASCII.
//
// In the console's alternate keypad mode the keypad gives ESC ? and a letter (see
// set_alternate_keypad).
//
// While the console's crosshair mode is on, the cursor and keypad keys give one byte each:
// up A5h, down A6h, right A7h, left A8h, Home A9h, keypad 1-9 B1h-B9h (End 1, PgDn 3, the
// keypad 5, PgUp 9), each plus 40h with Shift held.

#include <cstdint>
#include <string>

#include "platform/environment.h"

namespace kestrel {

class KeyDecoder {
  public:
    static constexpr uint64_t kEscTimeoutUs = 25000;
    // In the decoded keys: the ESC key typed alone (no key of the table gives 80h).
    static constexpr char kEscAlone = '\x80';

    // The console's crosshair mode, as it stands for the bytes fed next.
    void set_crosshair(bool on) { crosshair_ = on; }
    // The console's alternate keypad mode (ESC =): the keypad's digits, point, comma, minus
    // and Enter give ESC ? and the letter of the VT52 and H19 alternate keypad (0 is ESC ? p,
    // 9 ESC ? y, the point ESC ? n, Enter ESC ? M), which is the final byte of the
    // application keypad's SS3 sequence that the terminal sends for them.
    void set_alternate_keypad(bool on) { alternate_keypad_ = on; }

    // One byte from the terminal that arrived at `now_us`; appends the key codes it completes.
    void feed(uint8_t byte, uint64_t now_us, std::string& keys);
    void feed(const uint8_t* data, size_t n, uint64_t now_us, std::string& keys) {
        for (size_t i = 0; i < n; ++i)
            feed(data[i], now_us, keys);
    }

    // The terminal's answer to the primary device attributes query (CSI ? Ps ; ... c), which
    // comes in with the keys and is taken out of them: whether it came, and its parameters
    // below 64 (4: the terminal draws sixel graphics).
    bool attributes_answered() const { return attributes_answered_; }
    bool has_attribute(int n) const { return n >= 0 && n < 64 && (attributes_ >> n & 1); }

    // When a sequence is left unfinished: the time at which expire() settles it.
    uint64_t deadline_us() const;
    // Settles an unfinished sequence whose time is up: a lone ESC becomes the ESC key.
    void expire(uint64_t now_us, std::string& keys);

  private:
    enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFKey, Paste };
    static constexpr int kMaxParams = 4;

    void ground(uint8_t byte, std::string& keys);
    void after_escape(uint8_t byte, std::string& keys);
    void in_sequence(uint8_t byte, std::string& keys);
    void in_paste(uint8_t byte, std::string& keys);
    void start_sequence(State state);
    void finish_csi(uint8_t final_byte, std::string& keys);
    void finish_ss3(uint8_t final_byte, std::string& keys);
    void in_attributes(uint8_t byte);

    State state_ = State::Ground;
    bool crosshair_ = false;
    bool alternate_keypad_ = false;
    uint64_t started_us_ = 0;  // arrival of the ESC that began the unfinished sequence
    uint16_t params_[kMaxParams] = {};
    int param_count_ = 0;
    int seq_bytes_ = 0;           // bytes after the introducer ESC [ or ESC O
    bool malformed_ = false;      // private markers, intermediates or too many parameters
    int paste_match_ = 0;         // bytes of the paste terminator seen so far
    bool in_attributes_ = false;  // inside CSI ? ... (a device attributes answer)
    uint16_t attribute_ = 0;      // the parameter being read
    uint64_t attributes_seen_ = 0;
    uint64_t attributes_ = 0;
    bool attributes_answered_ = false;
};

}  // namespace kestrel
