#pragma once
// The console's keyboard: the queue of key codes that con_get reads, filled by a front end
// with the user's keys and by the console with its replies to the host; the lock of ESC };
// and the modes the host sets that change how a front end encodes keys.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace kestrel {

// The keyboard's encoding modes: a front end reads them to turn the user's keys into codes.
struct KeyEncoding {
    bool crosshair_keys = false;  // cursor and keypad keys as the 4010 crosshair's bytes
    bool keypad_shifted = false;
    bool alternate_keypad = false;
};

class Keyboard {
  public:
    // Key codes as the program reads them.
    bool key_ready() const { return key_count_ != 0; }
    uint8_t peek_key() const { return keys_[key_head_]; }  // only when key_ready()
    uint8_t take_key();                                    // only when key_ready()
    // Adds a key from the user; false when the queue is full or the keyboard is disabled. While
    // the host has disabled the keyboard only the EXIT key (ESC E) gets in, and it enables the
    // keyboard again, so that EXIT's question can be answered: a host never locks the user out.
    bool push_key(uint8_t code);
    // Adds the ESC key typed alone (a front end that can tell: nothing came after it soon):
    // ESC, marked as a key of its own rather than the start of a two-key sequence.
    bool push_escape_alone();
    // Whether the key take_key() returned last was ESC typed alone.
    bool last_key_alone() const { return last_key_alone_; }
    // Adds a reply of the console itself (ESC n, ESC Z) whole, or nothing when it does not fit;
    // ignores the keyboard lock. Replies fill at most half the queue, so that a host asking for
    // them without end cannot keep the user's keys out. True when it went in.
    bool push_reply(const uint8_t* reply, size_t n);
    size_t key_room() const { return keys_.size() - key_count_; }
    // The keyboard's input has ended (standard input of a run with no screen): no key will
    // come after those queued.
    void end() { ended_ = true; }
    bool ended() const { return ended_ && !typist_; }
    // Another typist than the input (a script) may still type keys while this is set: the
    // keys have not ended even when the input has.
    void set_typist(bool typing) { typist_ = typing; }
    // True when the EXIT key waits in the queue, the keys read as the key dispatch reads them.
    bool exit_key_waiting() const { return exit_key_at() < key_count_; }
    // Drops the keys queued before the EXIT key, which then is the next key.
    void drop_keys_before_exit();

    // The lock of ESC } and ESC {.
    bool enabled() const { return enabled_; }
    void set_enabled(bool on) { enabled_ = on; }

    KeyEncoding encoding;

  private:
    size_t exit_key_at() const;  // key_count_ when the EXIT key is not there

    std::array<uint8_t, 256> keys_{};
    std::bitset<256> alone_;
    size_t key_head_ = 0;
    size_t key_count_ = 0;
    bool last_key_alone_ = false;
    bool enabled_ = true;
    bool locked_escape_ = false;  // an ESC typed while the keyboard is disabled, held back
    bool ended_ = false;
    bool typist_ = false;
};

}  // namespace kestrel
