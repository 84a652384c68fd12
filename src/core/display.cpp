// The display routines for received text, the hold-screen stop at the bottom line and the
// printer copy.
#include "core/control_glyphs.h"
#include "core/program.h"
#include "platform/ascii.h"

namespace kestrel {

namespace {
constexpr int kPrinterColumn = 70;
}  // namespace

// After the console has taken a CR or LF: the hold at the bottom line, and the LF the host does
// not send when Receiving Linefeeds is No.
void Program::console_line_end(uint8_t ch) {
    if (ch == kCr) {
        if (rec_[Field::rx_linefeeds] == 0) {
            hold_screen();
            m_.con_put(kLf);
        }
    } else {
        hold_screen();
    }
}

uint8_t Program::visible_display(uint8_t ch) {
    const bool high = ch & 0x80;
    const uint8_t low = ch & 0x7F;
    if (high) print_text("\x1Bp");
    if (low < 0x20) {
        put_glyph(low);
        if (cr_breaks_line_ && ch == kCr) {
            m_.con_put(kCr);
            m_.con_put(kLf);
        }
    } else if (low == 0x7F) {
        put_glyph(32);
    } else {
        m_.con_put(low);
    }
    if (high) print_text("\x1Bq");
    return ch;
}

void Program::put_glyph(int n) {
    const GlyphTable* kept = m_.font_base();
    m_.set_font_base(&kControlGlyphTable);
    m_.con_put(static_cast<uint8_t>(0x20 + n));
    m_.set_font_base(kept);
}

void Program::hold_screen() {
    if (!rec_[Field::hold_vt52]) return;
    if (m_.cursor_row() < 23) return;
    send_xoff();
    if (m_.con_peek() == kXon) m_.con_get();
    print_text(
        "\x1B"
        "E");
}

// A printer that fails while printer copy is on does not take the received character away:
// it still goes on to the screen, printer copy ends, and the error is reported at the start of
// the next pass (main_loop.cpp).
uint8_t Program::printer_copy_out(uint8_t ch) {
    if (print_char(ch) && (ch != kCr || !rec_[Field::send_linefeeds_now] || print_char(kLf)))
        return ch;
    rec_.set_hook(Slot::printer_copy, Routine::no_op);
    pass_.printer_failed = true;
    return ch;
}

void Program::printer_out(uint8_t ch) {
    if (print_char(ch)) return;
    printer_copy_off();
    jump(Entry::IoError);
}

bool Program::print_char(uint8_t ch) {
    for (;;) {
        uint8_t status = m_.printer_status();
        if (status & kStatusDeviceError) return false;
        if (status & kStatusOutputReady) break;
        poll_line();
        device_wait(WaitKind::Output);
    }
    m_.printer_put(ch);
    return true;
}

Entry Program::printer_copy_on() {
    rec_.set_hook(Slot::printer_copy, Routine::printer_copy_out);
    status_field(kPrinterColumn, "Printer");
    return Entry::LoopTop;
}

Entry Program::printer_copy_off() {
    rec_.set_hook(Slot::printer_copy, Routine::no_op);
    status_field(kPrinterColumn, "       ");
    return Entry::LoopTop;
}

}  // namespace kestrel
