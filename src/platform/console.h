#pragma once
// The Z19 console: takes bytes with con_put and has the Z19 parser (z19_parser.h) turn them
// into operations on the console's screen (console_screen.h), which keeps the screen model and
// video memory in step; its keyboard (keyboard.h) holds the queue that con_get reads.
// Escape sequences and modes are those of the Heath/Zenith H19 in Heath mode; in the ANSI mode
// the console also reads the control sequences, operating system commands and UTF-8 that
// today's programs send (z19_parser.h).

#include <cstddef>
#include <cstdint>

#include "platform/console_grammar.h"
#include "platform/console_modes.h"
#include "platform/console_screen.h"
#include "platform/glyph_table.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/video_memory.h"
#include "platform/z19_parser.h"

namespace kestrel {

extern template class Z19Parser<ConsoleScreen>;

class Console {
  public:
    explicit Console(VideoMemory& video, ConsoleGrammar grammar = ConsoleGrammar::ansi);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    ConsoleGrammar grammar() const {
        return parser_.ansi() ? ConsoleGrammar::ansi : ConsoleGrammar::z19;
    }

    // con_put: one byte from the program or the host. Bit 7 is dropped, as on the H19 (in the
    // ANSI mode, bytes 80h-FFh are UTF-8).
    void put(uint8_t ch) {
        screen_.count_changes(1);
        parser_.put(ch);
    }
    // The same as put() for each byte, with runs of printable characters written in bulk.
    void write(const uint8_t* data, size_t n);
    // write() up to the first byte after which the console has put a reply in the keyboard
    // queue (ESC Z, ESC n), and, when asked, up to the first CR or LF, which it leaves.
    // Returns how many bytes it took.
    size_t write_run(const uint8_t* data, size_t n, bool stop_at_line_end) {
        const size_t taken = parser_.write_run(data, n, stop_at_line_end);
        screen_.count_changes(taken);
        return taken;
    }

    const Screen& screen() const { return screen_.screen(); }
    uint8_t cursor_row() const { return screen().cursor_row; }
    uint8_t cursor_col() const { return screen().cursor_col; }
    // The screen operations, for a routine that draws on the screen itself; it raises the
    // change count (count_changes) for the front ends to look again.
    ConsoleScreen& operations() { return screen_; }
    // Who is told of the rows that scroll off the top of the screen (a front end's
    // scrollback); nullptr for none.
    void set_rows_leaving_top(RowsLeavingTop* listener) { screen_.set_rows_leaving_top(listener); }

    // The glyph table the next characters are drawn from (console driver data).
    const GlyphTable* font_base() const { return screen_.font_base(); }
    void set_font_base(const GlyphTable* table) { screen_.set_font_base(table); }
    // The table that cells marked kCellControlGlyph were drawn from; nullptr before any.
    const GlyphTable* control_glyph_table() const { return screen_.control_glyph_table(); }

    Keyboard& keyboard() { return keyboard_; }
    const Keyboard& keyboard() const { return keyboard_; }
    // The keyboard's calls (keyboard.h), made on the console.
    bool key_ready() const { return keyboard_.key_ready(); }
    uint8_t peek_key() const { return keyboard_.peek_key(); }
    uint8_t take_key() { return keyboard_.take_key(); }
    bool push_key(uint8_t code) { return keyboard_.push_key(code); }
    bool push_escape_alone() { return keyboard_.push_escape_alone(); }
    bool last_key_alone() const { return keyboard_.last_key_alone(); }
    size_t key_room() const { return keyboard_.key_room(); }
    void end_keyboard() { keyboard_.end(); }
    bool keyboard_ended() const { return keyboard_.ended(); }
    bool exit_key_waiting() const { return keyboard_.exit_key_waiting(); }
    void drop_keys_before_exit() { keyboard_.drop_keys_before_exit(); }
    bool crosshair_keys() const { return keyboard_.encoding.crosshair_keys; }  // mode '?' reset
    bool keypad_shifted() const { return keyboard_.encoding.keypad_shifted; }
    bool alternate_keypad() const { return keyboard_.encoding.alternate_keypad; }
    bool keyboard_enabled() const { return keyboard_.enabled(); }

    // The modes (console_modes.h), to keep aside and put back; the keyboard lock is not one.
    ConsoleModes modes() const;
    void set_modes(const ConsoleModes& m);

  private:
    Keyboard keyboard_;
    ConsoleScreen screen_;
    Z19Parser<ConsoleScreen> parser_;
};

}  // namespace kestrel
