#pragma once
// The Z19 console: takes bytes with con_put, keeps the screen model (screen.h) and the text
// shadow and pixels of video memory in step, and owns the keyboard queue that con_get reads.
// Escape sequences and modes are those of the Heath/Zenith H19 in Heath mode.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "platform/console_modes.h"
#include "platform/glyph_table.h"
#include "platform/screen.h"
#include "platform/video_memory.h"

namespace kestrel {

class Console {
  public:
    explicit Console(VideoMemory& video);

    // con_put: one byte from the program or the host. Bit 7 is dropped, as on the H19.
    void put(uint8_t ch) {
        ++screen_.changes;
        // Bytes 80h-FFh from an 8-bit host are characters of their own, never control codes;
        // inside an escape sequence bit 7 is ignored.
        if (state_ == State::Normal && (static_cast<uint8_t>(ch - 0x20) < 0x5F || ch >= 0x80)) {
            put_printable(ch);
        } else {
            put_other(ch & 0x7F);
        }
    }
    // The same as put() for each byte, with runs of printable characters written in bulk.
    void write(const uint8_t* data, size_t n);
    // write() up to the first byte after which the console has put a reply in the keyboard
    // queue (ESC Z, ESC n), and, when asked, up to the first CR or LF, which it leaves.
    // Returns how many bytes it took.
    size_t write_run(const uint8_t* data, size_t n, bool stop_at_line_end);

    const Screen& screen() const { return screen_; }
    uint8_t cursor_row() const { return screen_.cursor_row; }
    uint8_t cursor_col() const { return screen_.cursor_col; }

    // The glyph table the next characters are drawn from (console driver data).
    const GlyphTable* font_base() const { return font_base_; }
    void set_font_base(const GlyphTable* table) {
        font_base_ = table;
        if (table != &kNormalFont) control_glyphs_ = table;
        update_attributes();
    }
    // The table that cells marked kCellControlGlyph were drawn from; nullptr before any.
    const GlyphTable* control_glyph_table() const { return control_glyphs_; }

    // Keyboard queue (console_keys.cpp): key codes as the program reads them.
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
    // them without end cannot keep the user's keys out.
    void push_reply(const uint8_t* reply, size_t n);
    size_t key_room() const { return keys_.size() - key_count_; }
    // The keyboard's input has ended (standard input of a run with no screen): no key will
    // come after those queued.
    void end_keyboard() { keyboard_ended_ = true; }
    bool keyboard_ended() const { return keyboard_ended_; }
    // True when the EXIT key waits in the queue, the keys read as the key dispatch reads them.
    bool exit_key_waiting() const { return exit_key_at() < key_count_; }
    // Drops the keys queued before the EXIT key, which then is the next key.
    void drop_keys_before_exit();

    // Modes that change the keyboard's encoding.
    bool crosshair_keys() const { return crosshair_keys_; }  // mode '?' reset
    bool keypad_shifted() const { return keypad_shifted_; }
    bool alternate_keypad() const { return alternate_keypad_; }
    bool keyboard_enabled() const { return keyboard_enabled_; }

    // ESC z: the power-up state (screen cleared, modes reset); the keyboard queue is kept.
    void reset();

    // The modes (console_modes.h), to keep aside and put back; the keyboard lock is not one.
    ConsoleModes modes() const;
    void set_modes(const ConsoleModes& m);

  private:
    enum class State : uint8_t {
        Normal,
        Escape,
        RowArg,
        ColArg,
        SetMode,
        ResetMode,
        Colour1,
        Colour2
    };

    static constexpr int kLastScrollRow = 23;
    static constexpr int kLastCol = Screen::kCols - 1;
    static constexpr uint8_t kGraphicsFirst = 0x5E;
    static constexpr uint8_t kNoGraphics = 0xFF;  // above every printable code

    // console.cpp: characters, control codes and the sequence state machine.
    void put_printable(uint8_t ch);
    void put_printables(const uint8_t* p, size_t n);
    void write_cells(int row, int col, const uint8_t* p, size_t n);
    void put_other(uint8_t ch);
    void control(uint8_t ch);
    void down_or_scroll();
    void update_attributes() {
        attributes_ = static_cast<uint8_t>((reverse_ ? kCellReverse : 0) |
                                           (font_base_ != &kNormalFont ? kCellControlGlyph : 0));
    }

    // console_escape.cpp: the escape sequences and modes.
    void escape(uint8_t ch);
    void set_mode(uint8_t mode, bool on);
    void address(uint8_t row_byte, uint8_t col_byte);
    bool row_usable(int row) const {
        return row <= kLastScrollRow || (row == Screen::kStatusRow && screen_.line25_enabled);
    }
    void report_cursor();
    size_t exit_key_at() const;  // key_count_ when the EXIT key is not there

    // console_edit.cpp: changes to the cells that keep video memory in step.
    void erase(int row, int col0, int col1);
    void erase_row(int row);
    void erase_rows(int row0, int row1);
    void erase_to_end_of_screen();
    void erase_from_start_of_screen();
    void turn_rows_up(int first);
    void turn_rows_down(int first);
    void scroll_up();
    void scroll_down();
    void insert_line();
    void delete_line();
    void insert_char(int row, int col);
    void delete_char();
    void clear_screen();
    void clear_video_memory();

    VideoMemory& video_;
    Screen screen_;
    const GlyphTable* font_base_ = &kNormalFont;
    const GlyphTable* control_glyphs_ = nullptr;
    State state_ = State::Normal;
    uint8_t attributes_ = 0;               // flags every printed cell gets (reverse, glyph table)
    uint8_t graphics_from_ = kNoGraphics;  // the first code drawn as a graphics character
    uint8_t pending_row_ = 0;
    uint8_t saved_row_ = 0;
    uint8_t saved_col_ = 0;
    bool reverse_ = false;
    bool insert_chars_ = false;
    bool lf_after_cr_ = false;  // mode 8
    bool cr_after_lf_ = false;  // mode 9
    bool crosshair_keys_ = false;
    bool keypad_shifted_ = false;
    bool alternate_keypad_ = false;
    bool keyboard_enabled_ = true;
    bool locked_escape_ = false;  // an ESC typed while the keyboard is disabled, held back
    bool keyboard_ended_ = false;

    std::array<uint8_t, 256> keys_{};
    std::bitset<256> alone_;
    size_t key_head_ = 0;
    size_t key_count_ = 0;
    bool last_key_alone_ = false;
};

}  // namespace kestrel
