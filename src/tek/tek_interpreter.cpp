// The 4010 interpreter: control characters, escape sequences and graph-mode address bytes of
// the host's stream, drawn through the renderer as they complete.
#include "core/program.h"
#include "platform/ascii.h"
#include "tek/tek.h"
#include "tek/tek_render.h"

namespace kestrel {

void Tek::tek_display(uint8_t ch) {
    if (ch >= 0x20) {
        if (s_.alpha_mode)
            tek_alpha_char(s_, p_.machine().video(), ch);
        else
            graph_byte(ch);
        return;
    }
    switch (ch) {
        case kGs:
            s_.alpha_mode = false;
            s_.dark_next = true;
            s_.ignore_input = false;
            return;
        case kUs:
            s_.alpha_mode = true;
            s_.expect_hi_y = true;
            s_.ignore_input = false;
            return;
        case kCr:
            if (s_.ignore_input) return;
            s_.beam_x = 0;
            s_.alpha_mode = true;
            s_.drawing = true;
            return;
        case kLf:
            hold_at_line_feed();
            s_.ignore_input = false;
            tek_line_advance(s_);
            return;
        case kBs:
            if (s_.beam_x >= 8) s_.beam_x = static_cast<int16_t>(s_.beam_x - 8);
            return;
        case kEsc:
            escape();
            return;
        case kHt:
            s_.beam_x = static_cast<int16_t>((s_.beam_x & ~0x3F) + 64);
            return;
        default:
            return;
    }
}

// A run stops before the bytes that need more than the stream: ESC, whose command is read from
// the line and may wait or reply, and a LF that holds at the bottom line.
size_t Tek::tek_display_run(const uint8_t* data, size_t n) {
    const bool hold = p_.record()[Field::hold_4010] != 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t ch = data[i];
        if (ch == kEsc || (ch == kLf && hold && s_.beam_y <= 2)) return i;
        tek_display(ch);
    }
    return n;
}

void Tek::hold_at_line_feed() {
    if (s_.beam_y > 2 || !p_.record()[Field::hold_4010]) return;
    Machine& m = p_.machine();
    p_.send_xoff();
    while (!m.con_ready()) {
    }
    if (m.con_peek() == kXon) m.con_get();
}

// The character after ESC comes straight from the line: of the receive hooks only the
// recording sees it.
void Tek::escape() {
    switch (p_.wait_line_char()) {
        case kFf:
            p_.send_xoff();
            p_.delay(4);
            tek_clear_screen();
            return;
        case kSub: {
            put("\x1By?");
            // CTRL-C leaves the crosshair input by a jump: the keys are given back to the
            // keyboard on that way out too, or the cursor keys would go on sending the
            // crosshair's single bytes.
            struct KeysBack {
                Tek& tek;
                ~KeysBack() { tek.put("\x1Bx?"); }
            } keys_back{*this};
            tek_crosshair();
            return;
        }
        case kEnq:
            tek_status_report();
            return;
        case kDel:
            s_.drawing = false;
            return;
        case 'a':
            s_.drawing = true;
            return;
        default:
            return;
    }
}

// Bits 6 and 5 tell the byte's kind; bit 7 is not looked at.
void Tek::graph_byte(uint8_t ch) {
    if (s_.ignore_input) return;
    const uint16_t low = ch & 0x1F;
    switch (ch & 0x60) {
        case 0x20:
            if (s_.expect_hi_y)
                s_.tek_y = static_cast<uint16_t>(low << 5 | (s_.tek_y & 0x1F));
            else
                s_.tek_x = static_cast<uint16_t>(low << 5 | (s_.tek_x & 0x1F));
            s_.expect_hi_y = false;
            return;
        case 0x60:
            s_.tek_y = static_cast<uint16_t>((s_.tek_y & 0x3E0) | low);
            s_.expect_hi_y = false;
            return;
        case 0x40:
            s_.tek_x = static_cast<uint16_t>((s_.tek_x & 0x3E0) | low);
            complete_point();
            return;
        default:  // 80h-9Fh
            return;
    }
}

void Tek::complete_point() {
    const ScreenPoint beam = tek_scale(s_.tek_x, s_.tek_y);
    s_.beam_x = beam.x;
    s_.beam_y = beam.y;
    if (!s_.dark_next)
        tek_draw_vector(p_.machine().video(), s_.last_x, s_.last_y, beam.x, beam.y, s_.drawing);
    s_.expect_hi_y = true;
    s_.dark_next = false;
    s_.last_x = beam.x;
    s_.last_y = beam.y;
}

void Tek::put(std::string_view text) {
    p_.print(text);
}

}  // namespace kestrel
