#include "core/console_output.h"

#include "core/control_glyphs.h"
#include "platform/ascii.h"

namespace kestrel {

namespace {
constexpr int kFirstPopupRow(int rows) {
    return (24 - rows) / 2;
}
constexpr int kScreenPopupRows = 23;
constexpr int kLastScrollRow = 23;
constexpr uint8_t kGraphicsFirst = 0x5E, kGraphicsLast = 0x7E;

// The modes the program draws its pop-ups and status line in, whatever the host has set: the
// power-up modes with wrap on, which the pop-up's restore relies on.
constexpr ConsoleModes kProgramModes = [] {
    ConsoleModes m;
    m.wrap = true;
    return m;
}();
}  // namespace

void ConsoleOutput::print_dollar(const char* text) {
    for (const char* p = text; *p != '$'; ++p)
        m_.con_put(static_cast<uint8_t>(*p));
}

void ConsoleOutput::print_text(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        m_.con_put(static_cast<uint8_t>(*p));
}

void ConsoleOutput::print(std::string_view text) {
    for (char c : text)
        m_.con_put(static_cast<uint8_t>(c));
}

void ConsoleOutput::dos_print(std::string_view text) {
    for (char c : text)
        m_.dos().display_char(static_cast<uint8_t>(c));
}

void ConsoleOutput::move_cursor(int row, int col) {
    m_.con_put(kEsc);
    m_.con_put('Y');
    m_.con_put(static_cast<uint8_t>(row + 0x20));
    m_.con_put(static_cast<uint8_t>(col + 0x20));
}

// The pop-up and every dialogue in it draw in the program's modes; closing gives the host its
// own back.
void ConsoleOutput::open_popup(int rows, bool ruled) {
    if (popup_.saved_rows != 0) close_popup();
    popup_.host_modes = m_.console_modes();
    m_.set_console_modes(kProgramModes);
    popup_.saved_rows = static_cast<uint8_t>(rows);
    const int first = kFirstPopupRow(rows);
    popup_.restore = {kEsc, 'Y', static_cast<uint8_t>(m_.cursor_row() + 0x20),
                      static_cast<uint8_t>(m_.cursor_col() + 0x20)};
    m_.port_out(Machine::kVideoPortD9,
                static_cast<uint8_t>(m_.port_in(Machine::kVideoPortD9) | 0x02));
    m_.port_out(Machine::kVideoControlPort, 0x78);
    const VideoMemory& video = m_.video();
    for (int i = 0; i < rows; ++i) {
        const int row = first + i;
        const uint8_t* shadow = video.text_shadow(row);
        std::copy(shadow, shadow + 80, popup_.save[i].begin());
        m_.text_looks(row, popup_.looks[i].data());
        move_cursor(row, 0);
        print_text("\x1BK");
        if (i == 0 && ruled)
            for (int c = 0; c < 80; ++c)
                m_.dos().display_char('-');
    }
    if (ruled)
        for (int c = 0; c < 80; ++c)
            m_.dos().display_char('-');
    move_cursor(first + 1, 0);
    print_text("\x1BK");
}

void ConsoleOutput::open_screen_popup() {
    open_popup(kScreenPopupRows, false);
    const uint8_t* shadow = m_.video().text_shadow(kLastScrollRow);
    std::copy(shadow, shadow + 80, popup_.row23.begin());
    m_.text_looks(kLastScrollRow, popup_.row23_looks.data());
    popup_.row23_saved = true;
}

void ConsoleOutput::close_popup() {
    if (popup_.saved_rows == 0) return;
    m_.set_console_modes(kProgramModes);
    move_cursor(kFirstPopupRow(popup_.saved_rows), 0);
    print_text("\x1BK");
    for (int i = 0; i < popup_.saved_rows; ++i)
        put_saved_row(popup_.save[i], popup_.looks[i]);
    if (popup_.row23_saved) {
        // Wrap is off for this row, whose last character would otherwise scroll the screen.
        move_cursor(kLastScrollRow, 0);
        print_text("\x1BK\x1Bw");
        put_saved_row(popup_.row23, popup_.row23_looks);
        print_text("\x1Bv");
        popup_.row23_saved = false;
    }
    for (uint8_t b : popup_.restore)
        m_.con_put(b);
    m_.set_console_modes(popup_.host_modes);
    popup_.saved_rows = 0;
}

// Reverse video and graphics characters are switched on and off around the cells that had
// them, the control-glyph table is chosen for the cells drawn from it; the row ends in the
// looks of plain text.
void ConsoleOutput::put_saved_row(const SavedRow& chars, const SavedRow& looks) {
    const GlyphTable* font = m_.font_base();
    bool reverse = false, graphics = false, glyphs = false;
    for (int c = 0; c < 80; ++c) {
        const uint8_t ch = static_cast<uint8_t>(chars[c] + 0x20);
        const uint8_t look = looks[c];
        if (reverse != static_cast<bool>(look & kCellReverse)) {
            reverse = !reverse;
            print_text(reverse ? "\x1Bp" : "\x1Bq");
        }
        if (ch >= kGraphicsFirst && ch <= kGraphicsLast &&
            graphics != static_cast<bool>(look & kCellGraphics)) {
            graphics = !graphics;
            print_text(graphics ? "\x1B"
                                  "F"
                                : "\x1B"
                                  "G");
        }
        if (glyphs != static_cast<bool>(look & kCellControlGlyph)) {
            glyphs = !glyphs;
            m_.set_font_base(glyphs ? &kControlGlyphTable : font);
        }
        m_.con_put(ch);
    }
    if (reverse) print_text("\x1Bq");
    if (graphics)
        print_text(
            "\x1B"
            "G");
    if (glyphs) m_.set_font_base(font);
}

// A status line field: the cursor is kept, the 25th line turned on. It is drawn in the
// program's modes, and the host's (the place its ESC j saved too) are put back.
void ConsoleOutput::status_field(int column, std::string_view text, bool bell) {
    const ConsoleModes host = m_.console_modes();
    m_.set_console_modes(kProgramModes);
    print_text("\x1Bj\x1Bx1");
    if (bell) m_.con_put(0x07);
    move_cursor(24, column);
    print(text);
    print_text("\x1Bk");
    m_.set_console_modes(host);
}

void ConsoleOutput::press_any_key(int row) {
    m_.con_put(kEsc);
    m_.con_put('Y');
    m_.con_put(static_cast<uint8_t>(row + 0x20));
    m_.con_put('5');
    print_text("Press any key to continue");
    while (!m_.dos().key_available()) {
    }
    drain_line();
    close_popup();
}

// The keys typed before the failure was shown answered questions that will not be asked: they
// go, and the pause waits for a key typed after it. The EXIT key, typed ahead or as that key,
// is left for the main loop to take. A function key is taken whole, with its code.
void ConsoleOutput::failure_pause() {
    print_text("  Press any key to continue");
    Console& console = m_.console();
    if (console.exit_key_waiting()) {
        console.drop_keys_before_exit();
        return;
    }
    m_.dos().flush_keys();
    m_.con_peek();
    if (console.exit_key_waiting()) return;
    const uint8_t key = m_.con_get();
    if (key != kEsc || m_.con_key_alone()) return;
    const uint8_t code = m_.con_get();
    if (code == '0' || code == '1') m_.con_get();
}

void ConsoleOutput::print_spaces() {
    dos_print("    ");
}

void ConsoleOutput::print_bar() {
    dos_print("|    ");
}

void ConsoleOutput::show_caret_char(uint8_t ch) {
    if (ch < 0x20) {
        m_.dos().display_char('^');
        m_.dos().display_char(static_cast<uint8_t>(ch | 0x40));
    } else {
        m_.dos().display_char(' ');
        m_.dos().display_char(ch);
    }
    print_spaces();
}

void ConsoleOutput::show_hex_byte(uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    m_.dos().display_char(static_cast<uint8_t>(kDigits[b >> 4]));
    m_.dos().display_char(static_cast<uint8_t>(kDigits[b & 0x0F]));
    print_spaces();
}

void ConsoleOutput::drain_line() {
    while (m_.line_status() & kStatusInputWaiting)
        m_.line_get();
}

}  // namespace kestrel
