#pragma once
// Turns the bytes an xterm-style terminal sends for a person's keys into the key codes of the
// Z-100 keyboard: it recognises the key in the CSI, SS3, VT220, rxvt and Linux console forms
// with their Shift, Alt and Ctrl modifiers (Meta counts as Alt), and the key table (key_table.h)
// says what the key gives. Pure logic: bytes go in with their arrival time, key codes come out.
//
// Alt with a character arrives as ESC and the character; a lone ESC is the ESC key once 25 ms
// pass with nothing after it, and comes out as kEscAlone, so that the console can tell it from
// the ESC that starts a function key's sequence. Sequences the table has no key for are
// dropped. The application keypad's sequences are the keypad's keys, so that the console's
// alternate keypad mode applies to them.
//
// A terminal that sends Alt as the eighth bit (xterm with metaSendsEscape off) sends Alt and a
// character as that character plus 80h, encoded in UTF-8 in a UTF-8 locale: U+0080-U+00FF is
// Alt and the character of its low seven bits (C2 BF is Alt ?, C3 A9 Alt i). A byte 80h-FFh
// that does not begin a whole UTF-8 character (a lead byte followed by no continuation within
// 25 ms, a continuation byte alone, C0, C1, F5h-FFh) is such a key as the raw byte of a terminal
// that does not encode it. Characters above U+00FF are dropped.

#include <cstdint>
#include <string>

#include "platform/environment.h"
#include "ui/key_table.h"
#include "ui/view_keys.h"

namespace kestrel {

class KeyDecoder {
  public:
    static constexpr uint64_t kEscTimeoutUs = 25000;
    static constexpr char kEscAlone = kestrel::kEscAlone;

    // The console's crosshair mode, as it stands for the bytes fed next.
    void set_crosshair(bool on) { crosshair_ = on; }
    // The console's alternate keypad mode (ESC =), see key_table.h.
    void set_alternate_keypad(bool on) { alternate_keypad_ = on; }
    // Whether the terminal's Backspace gives DELETE (7Fh), so that its Delete key gives a code
    // of its own (key_table.h); true unless told.
    void set_backspace_is_delete(bool on) { backspace_is_delete_ = on; }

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

    // The keys of kestrel's own view (view_keys.h) decoded since the last take_view_keys(), each
    // with the length `keys` had when it came; they give no key codes.
    ViewKeys take_view_keys() { return std::move(view_keys_); }

    // When a sequence is left unfinished: the time at which expire() settles it.
    uint64_t deadline_us() const;
    // Settles an unfinished sequence whose time is up: a lone ESC becomes the ESC key.
    void expire(uint64_t now_us, std::string& keys);

  private:
    enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFKey, Paste, Utf8 };
    static constexpr int kMaxParams = 4;

    void ground(uint8_t byte, std::string& keys);
    void in_utf8(uint8_t byte, std::string& keys);
    void meta_bytes(std::string& keys);
    void meta_codes(uint8_t byte, std::string& keys);
    void after_escape(uint8_t byte, std::string& keys);
    void in_sequence(uint8_t byte, std::string& keys);
    void in_paste(uint8_t byte, std::string& keys);
    void start_sequence(State state);
    void finish_csi(uint8_t final_byte, std::string& keys);
    void finish_ss3(uint8_t final_byte, std::string& keys);
    void in_attributes(uint8_t byte);
    KeyModes modes() const { return KeyModes{crosshair_, alternate_keypad_, backspace_is_delete_}; }
    void view_key(ViewKey key, const std::string& keys) {
        view_keys_.push_back({key, keys.size()});
    }

    State state_ = State::Ground;
    bool crosshair_ = false;
    bool alternate_keypad_ = false;
    bool backspace_is_delete_ = true;
    uint64_t now_us_ = 0;      // arrival of the byte being fed
    uint64_t started_us_ = 0;  // arrival of the ESC or lead byte that began the unfinished one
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
    uint8_t utf8_[4] = {};  // the bytes of an unfinished UTF-8 character
    int utf8_have_ = 0;
    int utf8_length_ = 0;
    ViewKeys view_keys_;
};

}  // namespace kestrel
