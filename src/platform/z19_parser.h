#pragma once
// The Z19's grammar in Heath mode: the bytes from the host or the program become screen
// operations (screen_operations.h). Printable characters go to the screen in runs; control
// codes, escape sequences and their arguments are read a byte at a time, and a sequence may
// end in a later call than it began.
//
// A template over the operations: the console's own screen, a final class, is called directly
// on the path of every received character; any other ScreenOperations (the tests' recording
// screen) is driven through the interface. The console instantiates it once (console.cpp).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ascii.h"
#include "platform/screen_operations.h"

namespace kestrel {

namespace z19 {

// 20h-7Eh and 80h-FFh: bytes 80h-FFh from an 8-bit host are characters of their own, never
// control codes.
inline bool printable(uint8_t ch) {
    return static_cast<uint8_t>(ch - 0x20) < 0x5F || ch >= 0x80;
}

// How many bytes from the start are printable. Eight bytes at a time: in each word, the high
// bit of a byte is set when that byte lies below 20h or equals 7Fh, exactly so for the first
// such byte (later ones may be marked by a borrow from it).
inline size_t printable_run(const uint8_t* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        const uint64_t del = x ^ (kOnes * 0x7F);
        const uint64_t marks = (((x - kOnes * 0x20) & ~x) | ((del - kOnes) & ~del)) & kHigh;
        if (marks != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<size_t>(__builtin_ctzll(marks) >> 3);
            else
                return i + static_cast<size_t>(__builtin_clzll(marks) >> 3);
        }
    }
    while (i < n && printable(p[i]))
        ++i;
    return i;
}

constexpr uint8_t kArgBias = 0x20;  // of the row and column of ESC Y and its report

inline bool cancels(uint8_t ch) {
    return ch == kCan || ch == kSub;
}

}  // namespace z19

template <class Operations>
class Z19Parser {
  public:
    explicit Z19Parser(Operations& screen) : screen_(screen) {}

    // One byte. Inside an escape sequence bit 7 is ignored.
    void put(uint8_t ch) {
        if (state_ == State::Normal && z19::printable(ch)) {
            screen_.put_glyph(ch);
        } else {
            put_other(ch & 0x7F);
        }
    }
    // The same as put() for each byte, up to the first byte after which a reply of the
    // console went into the keyboard queue (ESC Z, ESC n), and, when asked, up to the first CR
    // or LF, which it leaves. Returns how many bytes it took.
    size_t write_run(const uint8_t* data, size_t n, bool stop_at_line_end);

    // An escape sequence begun and not finished: its state (0: none) and the row byte of an
    // ESC Y already taken, to keep aside and put back with the console's modes.
    uint8_t sequence() const { return static_cast<uint8_t>(state_); }
    uint8_t sequence_row() const { return state_ == State::ColArg ? pending_row_ : 0; }
    void set_sequence(uint8_t sequence, uint8_t row) {
        state_ = sequence <= static_cast<uint8_t>(State::Colour2) ? static_cast<State>(sequence)
                                                                  : State::Normal;
        pending_row_ = row;
    }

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

    void put_other(uint8_t ch);
    void control(uint8_t ch);
    void escape(uint8_t ch);
    void set_mode(uint8_t mode, bool on);
    void reply(const uint8_t* bytes, size_t n) {
        if (screen_.reply(bytes, n)) replied_ = true;
    }

    Operations& screen_;
    State state_ = State::Normal;
    uint8_t pending_row_ = 0;
    bool replied_ = false;  // since write_run began
};

template <class Operations>
size_t Z19Parser<Operations>::write_run(const uint8_t* data, size_t n, bool stop_at_line_end) {
    replied_ = false;
    size_t i = 0;
    while (i < n) {
        const uint8_t ch = data[i];
        if (state_ == State::Normal && z19::printable(ch)) {
            const size_t run = 1 + z19::printable_run(data + i + 1, n - i - 1);
            screen_.put_glyphs(data + i, run);
            i += run;
            continue;
        }
        if (stop_at_line_end && (ch == kCr || ch == kLf)) break;
        if (ch == kEsc && state_ == State::Normal && i + 1 < n &&
            !(stop_at_line_end && (data[i + 1] == kCr || data[i + 1] == kLf))) {
            // ESC and the code after it, as put() takes the two.
            escape(data[i + 1] & 0x7F);
            i += 2;
        } else {
            put(ch);
            ++i;
        }
        if (replied_) break;  // whoever reads the keys sees the reply now
    }
    return i;
}

template <class Operations>
void Z19Parser<Operations>::put_other(uint8_t ch) {
    switch (state_) {
        case State::Normal:
            control(ch);
            break;
        case State::Escape:
            state_ = State::Normal;
            escape(ch);
            break;
        case State::RowArg:
            pending_row_ = ch;
            state_ = z19::cancels(ch) ? State::Normal : State::ColArg;
            break;
        case State::ColArg:
            state_ = State::Normal;
            if (!z19::cancels(ch))
                screen_.move_to(static_cast<uint8_t>(pending_row_ - z19::kArgBias),
                                static_cast<uint8_t>(ch - z19::kArgBias));
            break;
        case State::SetMode:
        case State::ResetMode: {
            const bool on = state_ == State::SetMode;
            state_ = State::Normal;
            if (!z19::cancels(ch)) set_mode(ch, on);
            break;
        }
        case State::Colour1:
            state_ = z19::cancels(ch) ? State::Normal : State::Colour2;
            break;
        case State::Colour2:
            state_ = State::Normal;
            break;
    }
}

template <class Operations>
void Z19Parser<Operations>::control(uint8_t ch) {
    switch (ch) {
        case kBel:
            screen_.bell();
            break;
        case kBs:
            screen_.cursor_left();
            break;
        case kHt:
            screen_.tab();
            break;
        case kLf:
            screen_.line_feed();
            break;
        case kCr:
            screen_.carriage_return();
            break;
        case kEsc:
            state_ = State::Escape;
            break;
        default:  // NUL, DEL, CAN and SUB outside a sequence, and the rest
            break;
    }
}

template <class Operations>
void Z19Parser<Operations>::escape(uint8_t ch) {
    Operations& s = screen_;
    switch (ch) {
        case 'A':
            s.cursor_up();
            break;
        case 'B':
            s.cursor_down();
            break;
        case 'C':
            s.cursor_right();
            break;
        case 'D':
            s.cursor_left();
            break;
        case 'H':
            s.cursor_home();
            break;
        case 'I':
            s.reverse_line_feed();
            break;
        case 'Y':
            state_ = State::RowArg;
            break;
        case 'j':
            s.save_cursor();
            break;
        case 'k':
            s.restore_cursor();
            break;
        case 'n': {
            const uint8_t report[] = {kEsc, 'Y',
                                      static_cast<uint8_t>(s.cursor_row() + z19::kArgBias),
                                      static_cast<uint8_t>(s.cursor_col() + z19::kArgBias)};
            reply(report, sizeof report);
            break;
        }
        case 'Z': {
            static constexpr uint8_t kIdentify[] = {kEsc, '/', 'K'};
            reply(kIdentify, sizeof kIdentify);
            break;
        }
        case 'E':
            s.clear_screen();
            break;
        case 'J':
            s.erase(EraseRange::to_end_of_screen);
            break;
        case 'b':
            s.erase(EraseRange::from_start_of_screen);
            break;
        case 'K':
            s.erase(EraseRange::to_end_of_line);
            break;
        case 'l':
            s.erase(EraseRange::line);
            break;
        case 'o':
            s.erase(EraseRange::from_start_of_line);
            break;
        case 'L':
            s.insert_line();
            break;
        case 'M':
            s.delete_line();
            break;
        case 'N':
            s.delete_char();
            break;
        case '@':
        case 'O':
            s.set_mode(ConsoleMode::insert_chars, ch == '@');
            break;
        case 'p':
        case 'q':
            s.set_mode(ConsoleMode::reverse, ch == 'p');
            break;
        case 'F':
        case 'G':
            s.set_mode(ConsoleMode::graphics, ch == 'F');
            break;
        case 'x':
            state_ = State::SetMode;
            break;
        case 'y':
            state_ = State::ResetMode;
            break;
        case 'v':
        case 'w':
            s.set_mode(ConsoleMode::wrap, ch == 'v');
            break;
        case 't':
        case 'u':
            s.set_mode(ConsoleMode::keypad_shifted, ch == 't');
            break;
        case '=':
        case '>':
            s.set_mode(ConsoleMode::alternate_keypad, ch == '=');
            break;
        case '[':
        case '\\':
            break;  // hold-screen mode: the program holds the screen itself
        case '{':
        case '}':
            s.set_mode(ConsoleMode::keyboard_enabled, ch == '{');
            break;
        case 'z':
            s.reset();
            break;
        case 'm':
            state_ = State::Colour1;
            break;
        default:
            break;
    }
}

// The modes of ESC x and ESC y. ESC x5 hides the cursor and ESC y? turns the crosshair keys on:
// those two are the others' way round.
template <class Operations>
void Z19Parser<Operations>::set_mode(uint8_t mode, bool on) {
    Operations& s = screen_;
    switch (mode) {
        case '1':
            s.set_mode(ConsoleMode::line25, on);
            break;
        case '4':
            s.set_mode(ConsoleMode::block_cursor, on);
            break;
        case '5':
            s.set_mode(ConsoleMode::cursor_visible, !on);
            break;
        case '6':
            s.set_mode(ConsoleMode::keypad_shifted, on);
            break;
        case '7':
            s.set_mode(ConsoleMode::alternate_keypad, on);
            break;
        case '8':
            s.set_mode(ConsoleMode::lf_after_cr, on);
            break;
        case '9':
            s.set_mode(ConsoleMode::cr_after_lf, on);
            break;
        case '?':
            s.set_mode(ConsoleMode::crosshair_keys, !on);
            break;
        case ';':
            s.set_mode(ConsoleMode::insert_indicator, on);
            break;
        default:  // 2 (key click) and 3 (hold screen) have nothing to do here
            break;
    }
}

}  // namespace kestrel
