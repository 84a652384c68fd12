#pragma once
// The Z19's grammar in Heath mode: the bytes from the host or the program become screen
// operations (screen_operations.h). Printable characters go to the screen in runs; control
// codes, escape sequences and their arguments are read a byte at a time, and a sequence may
// end in a later call than it began.
//
// In the ANSI mode the grammar also reads what programs of today send whatever terminal they are
// told of: the control sequences of ESC [ (CSI) and the operating system commands of ESC ]
// (OSC), as whole sequences, and characters in UTF-8. An ESC [ that forms no control sequence,
// and bytes 80h-FFh that form no UTF-8 character, keep their Z19 meaning.
//
// A template over the operations: the console's own screen, a final class, is called directly
// on the path of every received character; any other ScreenOperations (the tests' recording
// screen) is driven through the interface. The console instantiates it once (console.cpp).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ansi_sequences.h"
#include "platform/ascii.h"
#include "platform/nearest_glyph.h"
#include "platform/screen_operations.h"

namespace kestrel {

namespace z19 {

// 20h-7Eh and 80h-FFh: bytes 80h-FFh from an 8-bit host are characters of their own, never
// control codes.
constexpr bool printable(uint8_t ch) {
    return static_cast<uint8_t>(ch - 0x20) < 0x5F || ch >= 0x80;
}

// Which bytes are drawn as they are, one table for each grammar: in the ANSI mode bytes
// 80h-FFh are UTF-8 and go to its decoding.
struct PrintableBytes {
    bool of[256];
};
constexpr PrintableBytes make_printable(bool eight_bit) {
    PrintableBytes t{};
    for (int ch = 0; ch < 256; ++ch)
        t.of[ch] = ch < 0x80 ? printable(static_cast<uint8_t>(ch)) : eight_bit;
    return t;
}
inline constexpr PrintableBytes kPrintableZ19 = make_printable(true);
inline constexpr PrintableBytes kPrintableAnsi = make_printable(false);

// How many bytes from the start are printable: with `kEightBit`, bytes 80h-FFh are (the Z19's
// grammar); without, they are not (the ANSI mode's). Eight bytes at a time: in each word, the
// high bit of a byte is set when that byte lies below 20h or equals 7Fh (or, without
// `kEightBit`, has its own high bit set), exactly so for the first such byte (later ones may be
// marked by a borrow or a carry from it).
template <bool kEightBit>
inline size_t printable_run(const uint8_t* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        uint64_t marks;
        if constexpr (kEightBit) {
            const uint64_t del = x ^ (kOnes * 0x7F);
            marks = (((x - kOnes * 0x20) & ~x) | ((del - kOnes) & ~del)) & kHigh;
        } else {
            // 7Fh-FEh carry into the high bit when 01h is added, FFh has it already.
            marks = (((x - kOnes * 0x20) & ~x) | x | (x + kOnes)) & kHigh;
        }
        if (marks != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<size_t>(__builtin_ctzll(marks) >> 3);
            else
                return i + static_cast<size_t>(__builtin_clzll(marks) >> 3);
        }
    }
    while (i < n && (kEightBit ? printable(p[i]) : static_cast<uint8_t>(p[i] - 0x20) < 0x5F))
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
    // `ansi`: the ANSI mode's grammar on top of the Z19's.
    explicit Z19Parser(Operations& screen, bool ansi = false)
        : screen_(screen),
          printable_(ansi ? z19::kPrintableAnsi : z19::kPrintableZ19),
          ansi_(ansi) {}

    bool ansi() const { return ansi_; }

    // One byte. Inside a Z19 escape sequence bit 7 is ignored.
    void put(uint8_t ch) {
        if (state_ == State::Normal && printable_.of[ch]) {
            screen_.put_glyph(ch);
        } else {
            put_other(ch);
        }
    }
    // The same as put() for each byte, up to the first byte after which a reply of the
    // console went into the keyboard queue (ESC Z, ESC n), and, when asked, up to the first CR
    // or LF, which it leaves. Returns how many bytes it took.
    size_t write_run(const uint8_t* data, size_t n, bool stop_at_line_end) {
        return ansi_ ? write_run_in<true>(data, n, stop_at_line_end)
                     : write_run_in<false>(data, n, stop_at_line_end);
    }

    // An escape sequence begun and not finished: its state (0: none) and the row byte of an
    // ESC Y already taken, to keep aside and put back with the console's modes. The bytes of a
    // control sequence or a UTF-8 character begun stay in the parser meanwhile.
    uint8_t sequence() const { return static_cast<uint8_t>(state_); }
    uint8_t sequence_row() const { return state_ == State::ColArg ? pending_row_ : 0; }
    void set_sequence(uint8_t sequence, uint8_t row) {
        const auto last = static_cast<uint8_t>(ansi_ ? State::Utf8 : State::Colour2);
        state_ = sequence <= last ? static_cast<State>(sequence) : State::Normal;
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
        Colour2,
        // The ANSI mode's.
        ControlSequence,  // after ESC [
        Command,          // after ESC ]: an operating system command up to BEL or ESC backslash
        CommandEscape,    // an ESC inside the command
        Utf8,             // a UTF-8 character begun
    };

    // write_run for one grammar, so that the path of plain text asks for it once a call.
    template <bool kAnsi>
    size_t write_run_in(const uint8_t* data, size_t n, bool stop_at_line_end);
    void put_other(uint8_t ch);
    void control(uint8_t ch);
    // Inline: most of escape-heavy text is two-byte sequences, taken in write_run_in.
    [[gnu::always_inline]] inline void escape(uint8_t ch);
    void set_mode(uint8_t mode, bool on);
    void reply(const uint8_t* bytes, size_t n) {
        if (screen_.reply(bytes, n)) replied_ = true;
    }
    // The ANSI mode's (below), out of line, so that the Z19's path through put() stays short.
    [[gnu::noinline]] void sequence_byte(uint8_t ch);
    [[gnu::noinline]] void command_byte(uint8_t ch);
    [[gnu::noinline]] void command_escape(uint8_t ch);
    [[gnu::noinline]] void utf8_start(uint8_t ch);
    [[gnu::noinline]] void utf8_byte(uint8_t ch);
    void perform_sequence(uint8_t final_byte);
    void select_rendition();
    void set_dec_modes(bool on);
    void put_z19_byte(uint8_t ch);

    Operations& screen_;
    const z19::PrintableBytes& printable_;
    const bool ansi_;
    State state_ = State::Normal;
    uint8_t pending_row_ = 0;
    bool replied_ = false;  // since write_run began
    uint8_t looks_ = 0;     // ansi::Look: what SGR has turned on
    ansi::ControlSequence sequence_;
    ansi::Utf8Character utf8_;
};

template <class Operations>
template <bool kAnsi>
size_t Z19Parser<Operations>::write_run_in(const uint8_t* data, size_t n, bool stop_at_line_end) {
    const z19::PrintableBytes& printable = kAnsi ? z19::kPrintableAnsi : z19::kPrintableZ19;
    replied_ = false;
    size_t i = 0;
    while (i < n) {
        const uint8_t ch = data[i];
        if (state_ == State::Normal && printable.of[ch]) {
            const size_t run = 1 + z19::printable_run<!kAnsi>(data + i + 1, n - i - 1);
            screen_.put_glyphs(data + i, run);
            i += run;
            continue;
        }
        if (ch == kCr || ch == kLf) {
            if (stop_at_line_end) break;
            if (state_ == State::Normal) {
                // The line ends of text in bulk, as control() takes them.
                if (ch == kCr)
                    screen_.carriage_return();
                else
                    screen_.line_feed();
                ++i;
                continue;
            }
        }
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
void Z19Parser<Operations>::put_other(uint8_t raw) {
    const uint8_t ch = raw & 0x7F;
    switch (state_) {
        case State::Normal:
            if (raw >= 0x80) {
                utf8_start(raw);  // the ANSI mode's: in the Z19's these bytes are printable
            } else {
                control(ch);
            }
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
        case State::ControlSequence:
            sequence_byte(raw);
            break;
        case State::Command:
            command_byte(raw);
            break;
        case State::CommandEscape:
            command_escape(raw);
            break;
        case State::Utf8:
            utf8_byte(raw);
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
        // Hold-screen mode on and off: the program holds the screen itself. In the ANSI mode
        // ESC [ begins a control sequence, and keeps its own meaning when it forms none.
        case '[':
            if (ansi_) {
                sequence_.clear();
                state_ = State::ControlSequence;
            }
            break;
        case '\\':
            break;
        case ']':  // dropped, as any other code; in the ANSI mode an operating system command
            if (ansi_) state_ = State::Command;
            break;
        case '{':
        case '}':
            s.set_mode(ConsoleMode::keyboard_enabled, ch == '{');
            break;
        case 'z':
            looks_ = 0;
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

// The ANSI mode. A control sequence takes its parameter and intermediate bytes up to its final
// byte; CAN and SUB cancel it, and DEL inside it is nothing. Any other byte means the bytes
// formed no control sequence: they are shown as the Z19 shows what follows its ESC [, and the
// byte is taken as it comes.
template <class Operations>
void Z19Parser<Operations>::sequence_byte(uint8_t ch) {
    if (ansi::final_byte(ch)) {
        state_ = State::Normal;
        perform_sequence(ch);
    } else if (z19::cancels(ch)) {
        state_ = State::Normal;
    } else if (ch != kDel && (ch >= 0x80 || ch < 0x20 || !sequence_.take(ch))) {
        state_ = State::Normal;
        if (sequence_.size() > 0) screen_.put_glyphs(sequence_.bytes(), sequence_.size());
        put(ch);
    }
}

// SGR's reverse video, bold and underline; the cursor's DEC mode; erase in line. Every other
// sequence (colours, the other modes, cursor reports asked for) is dropped.
template <class Operations>
void Z19Parser<Operations>::perform_sequence(uint8_t final_byte) {
    const uint8_t marker = sequence_.private_marker();
    if (sequence_.has_intermediates()) return;
    if (marker == 0 && final_byte == 'm') {
        select_rendition();
    } else if (marker == '?' && (final_byte == 'h' || final_byte == 'l')) {
        set_dec_modes(final_byte == 'h');
    } else if (marker == 0 && final_byte == 'K') {
        sequence_.for_each_parameter([&](ansi::ControlSequence::Parameter p) {
            if (p.value <= 2)
                screen_.erase(p.value == 0   ? EraseRange::to_end_of_line
                              : p.value == 1 ? EraseRange::from_start_of_line
                                             : EraseRange::line);
        });
    }
}

template <class Operations>
void Z19Parser<Operations>::select_rendition() {
    const ansi::Rendition r = ansi::select_rendition(sequence_, looks_);
    looks_ = r.looks;
    if (r.touched) screen_.set_mode(ConsoleMode::reverse, looks_ != 0);
}

template <class Operations>
void Z19Parser<Operations>::set_dec_modes(bool on) {
    sequence_.for_each_parameter([&](ansi::ControlSequence::Parameter p) {
        if (p.value == 25) screen_.set_mode(ConsoleMode::cursor_visible, on);
    });
}

// An operating system command (a window title, a hyperlink, a colour) is dropped whole. It ends
// at BEL or ESC backslash; CAN and SUB cancel it; ESC and another code end it and begin that
// escape sequence; any other control code ends it and does what it does, so that an ESC ]
// that begins no command takes no more than its line.
template <class Operations>
void Z19Parser<Operations>::command_byte(uint8_t ch) {
    if (ch >= 0x20) return;
    if (ch == kEsc) {
        state_ = State::CommandEscape;
        return;
    }
    state_ = State::Normal;
    if (ch != kBel && !z19::cancels(ch)) control(ch);
}

template <class Operations>
void Z19Parser<Operations>::command_escape(uint8_t ch) {
    state_ = State::Normal;
    if (ch != '\\') escape(ch & 0x7F);
}

// A UTF-8 character is shown as the glyph nearest it; bytes that begin or continue none keep
// the Z19's meaning, and the byte that broke a character off is taken as it comes.
template <class Operations>
void Z19Parser<Operations>::utf8_start(uint8_t ch) {
    if (utf8_.start(ch)) {
        state_ = State::Utf8;
    } else {
        put_z19_byte(ch);
    }
}

template <class Operations>
void Z19Parser<Operations>::utf8_byte(uint8_t ch) {
    if (!utf8_.take(ch)) {
        state_ = State::Normal;
        for (uint8_t i = 0; i < utf8_.size; ++i)
            put_z19_byte(utf8_.bytes[i]);
        put(ch);
        return;
    }
    if (!utf8_.complete()) return;
    state_ = State::Normal;
    const NearestGlyph glyph = nearest_glyph(utf8_.code);
    if (glyph.kind != NearestGlyph::none)
        screen_.put_character(glyph.ch, glyph.kind == NearestGlyph::graphic);
}

// A byte 80h-FFh shown as the Z19 shows it, the glyph of its low seven bits. The cell keeps those
// seven bits where they are printable, so that no cell holds a byte that would begin a UTF-8
// character when the program puts the screen's text back.
template <class Operations>
void Z19Parser<Operations>::put_z19_byte(uint8_t ch) {
    const uint8_t low = ch & 0x7F;
    screen_.put_character(low >= 0x20 && low < 0x7F ? low : ch, false);
}

}  // namespace kestrel
