#pragma once
// The console's screen operations: what a grammar of escape sequences (the Z19's, another
// terminal's) or a routine that draws on the screen itself asks the console for. Rows are 0-24
// and columns 0-79; rows 0-23 scroll, and the 25th line (row 24) never moves and takes the
// cursor only while it is enabled. Every operation keeps the cells and video memory in step.
//
// The console's own screen (console_screen.h) is a final class, so that a grammar made for it
// calls it directly; other drivers and the tests' recording screens go through this interface.

#include <cstddef>
#include <cstdint>

namespace kestrel {

// The modes an operation sets on or off.
enum class ConsoleMode : uint8_t {
    wrap,          // characters past column 79 go on on the next row
    reverse,       // new characters in reverse video
    graphics,      // new characters 5Eh-7Eh drawn as graphics characters
    insert_chars,  // a new character pushes the rest of its row right
    lf_after_cr,   // every CR also moves down a row
    cr_after_lf,   // every LF also goes to column 0
    line25,        // the 25th line is enabled; turned off, it is blanked
    block_cursor,  // a block cursor, an underline otherwise
    cursor_visible,
    insert_indicator,  // the line editor's insert mode is shown
    keypad_shifted,    // the keyboard's encoding: the keypad as shifted
    alternate_keypad,  // the keyboard's encoding: the keypad's own codes
    crosshair_keys,    // the keyboard's encoding: cursor and keypad keys as the 4010 crosshair's
    keyboard_enabled,  // the user's keys get into the keyboard queue
};

// What an erase blanks, the cursor's cell included. The "screen" is rows 0-23 (the 25th line
// left alone), or on the 25th line that line alone.
enum class EraseRange : uint8_t {
    to_end_of_line,
    from_start_of_line,
    line,
    to_end_of_screen,
    from_start_of_screen,
};

class ScreenOperations {
  public:
    // Characters at the cursor, drawn as the modes say; the cursor moves on past them.
    virtual void put_glyph(uint8_t ch) = 0;
    virtual void put_glyphs(const uint8_t* chars, size_t n) = 0;  // as put_glyph for each
    // A character that came in another encoding than the Z19's: the glyph `ch` of the graphics
    // characters when `graphic`, of the letters and signs otherwise, whatever the graphics mode.
    virtual void put_character(uint8_t ch, bool graphic) = 0;
    virtual void bell() = 0;

    // The cursor. Single steps stop at the edges; up and down leave the 25th line alone.
    virtual void cursor_up() = 0;
    virtual void cursor_down() = 0;
    virtual void cursor_right() = 0;
    virtual void cursor_left() = 0;
    virtual void cursor_home() = 0;
    virtual void tab() = 0;                // to the next multiple of 8, never past column 79
    virtual void line_feed() = 0;          // down a row; at row 23 rows 0-23 scroll up
    virtual void carriage_return() = 0;    // to column 0
    virtual void reverse_line_feed() = 0;  // up a row; at row 0 rows 0-23 scroll down
    // Each axis moves only when its value is on the screen.
    virtual void move_to(int row, int col) = 0;
    virtual void save_cursor() = 0;
    virtual void restore_cursor() = 0;
    virtual uint8_t cursor_row() const = 0;
    virtual uint8_t cursor_col() const = 0;

    // Erasing and moving text.
    virtual void clear_screen() = 0;  // rows 0-23 and the whole plane blank, the cursor home
    virtual void erase(EraseRange range) = 0;
    virtual void scroll_up() = 0;  // rows 0-23, a blank row coming in at the bottom
    virtual void scroll_down() = 0;
    // The rows from the cursor's down to row 23 move down (insert) or up (delete) a row; the
    // cursor goes to column 0. On the 25th line they blank that line.
    virtual void insert_line() = 0;
    virtual void delete_line() = 0;
    virtual void delete_char() = 0;  // the cells right of the cursor move left one

    virtual void set_mode(ConsoleMode mode, bool on) = 0;
    // A reply of the console to the host (ESC n, ESC Z): into the keyboard queue whole or not
    // at all. True when it went in.
    virtual bool reply(const uint8_t* bytes, size_t n) = 0;
    // The power-up state: the screen cleared, every mode as at power-up; the queued keys stay.
    virtual void reset() = 0;

  protected:
    ~ScreenOperations() = default;
};

}  // namespace kestrel
