// The console's character path: printable characters, control codes and the escape sequence
// state machine.
#include "platform/console.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/ascii.h"

namespace kestrel {

namespace {

bool cancels(uint8_t ch) {
    return ch == kCan || ch == kSub;
}
}  // namespace

const GlyphTable kNormalFont{nullptr, 95};

Console::Console(VideoMemory& video) : video_(video) {
    reset();
}

void Console::put_printable(uint8_t ch) {
    // Everything is read before the first store: byte stores may alias any member.
    const int row = screen_.cursor_row, col = screen_.cursor_col;
    uint8_t* shadow = video_.text_shadow(row);
    const Cell cell{ch, static_cast<uint8_t>(
                            attributes_ | (ch >= graphics_from_ && ch < 0x7F ? kCellGraphics : 0))};
    if (insert_chars_) insert_char(row, col);
    screen_.row(row)[col] = cell;
    shadow[col] = static_cast<uint8_t>(ch - 0x20);
    video_.clear_cell(row, col);
    if (col < kLastCol) {
        screen_.cursor_col = static_cast<uint8_t>(col + 1);
    } else if (screen_.wrap) {
        screen_.cursor_col = 0;
        down_or_scroll();
    }
}

namespace {
bool printable(uint8_t ch) {
    return static_cast<uint8_t>(ch - 0x20) < 0x5F || ch >= 0x80;
}

// How many bytes from the start are printable: everything but 00h-1Fh and 7Fh. Eight bytes at
// a time: in each word, the high bit of a byte is set when that byte lies below 20h or equals
// 7Fh, exactly so for the first such byte (later ones may be marked by a borrow from it).
size_t printable_run(const uint8_t* p, size_t n) {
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
}  // namespace

void Console::write(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n;)
        i += write_run(data + i, n - i, false);
}

size_t Console::write_run(const uint8_t* data, size_t n, bool stop_at_line_end) {
    const size_t queued = key_count_;
    size_t i = 0;
    while (i < n) {
        const uint8_t ch = data[i];
        if (state_ == State::Normal && !insert_chars_ && printable(ch)) {
            const size_t run = 1 + printable_run(data + i + 1, n - i - 1);
            put_printables(data + i, run);
            i += run;
            continue;
        }
        if (stop_at_line_end && (ch == kCr || ch == kLf)) break;
        if (ch == kEsc && state_ == State::Normal && i + 1 < n &&
            !(stop_at_line_end && (data[i + 1] == kCr || data[i + 1] == kLf))) {
            // ESC and the code after it, as put() takes the two.
            screen_.changes += 2;
            escape(data[i + 1] & 0x7F);
            i += 2;
        } else {
            put(ch);
            ++i;
        }
        if (key_count_ != queued) break;  // a reply: whoever reads the keys sees it now
    }
    return i;
}

// Printable characters in Normal state without insert mode, as put_printable writes them one
// by one.
void Console::put_printables(const uint8_t* p, size_t n) {
    screen_.changes += n;
    while (n > 0) {
        const int row = screen_.cursor_row, col = screen_.cursor_col;
        const size_t room = static_cast<size_t>(Screen::kCols - col);
        if (n >= room && !screen_.wrap) {
            // Past the right edge every character overwrites column 79: the last one stays.
            write_cells(row, col, p, room - 1);
            write_cells(row, kLastCol, p + n - 1, 1);
            screen_.cursor_col = kLastCol;
            return;
        }
        const size_t m = n < room ? n : room;
        write_cells(row, col, p, m);
        p += m;
        n -= m;
        if (m == room) {
            screen_.cursor_col = 0;
            down_or_scroll();
        } else {
            screen_.cursor_col = static_cast<uint8_t>(col + m);
        }
    }
}

void Console::write_cells(int row, int col, const uint8_t* p, size_t n) {
    if (n == 0) return;
    Cell* cells = screen_.row(row) + col;
    uint8_t* shadow = video_.text_shadow(row) + col;
    const uint8_t attributes = attributes_;
    if (graphics_from_ == kNoGraphics) {
        for (size_t i = 0; i < n; ++i) {
            cells[i] = Cell{p[i], attributes};
            shadow[i] = static_cast<uint8_t>(p[i] - 0x20);
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            const bool graphics = p[i] >= graphics_from_ && p[i] < 0x7F;
            cells[i] =
                Cell{p[i], static_cast<uint8_t>(attributes | (graphics ? kCellGraphics : 0))};
            shadow[i] = static_cast<uint8_t>(p[i] - 0x20);
        }
    }
    video_.clear_cells(row, col, col + static_cast<int>(n));
}

void Console::put_other(uint8_t ch) {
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
            state_ = cancels(ch) ? State::Normal : State::ColArg;
            break;
        case State::ColArg:
            state_ = State::Normal;
            if (!cancels(ch)) address(pending_row_, ch);
            break;
        case State::SetMode:
        case State::ResetMode: {
            const bool on = state_ == State::SetMode;
            state_ = State::Normal;
            if (!cancels(ch)) set_mode(ch, on);
            break;
        }
        case State::Colour1:
            state_ = cancels(ch) ? State::Normal : State::Colour2;
            break;
        case State::Colour2:
            state_ = State::Normal;
            break;
    }
}

void Console::control(uint8_t ch) {
    switch (ch) {
        case kBel:
            ++screen_.bell_count;
            break;
        case kBs:
            if (screen_.cursor_col > 0) --screen_.cursor_col;
            break;
        case kHt:
            screen_.cursor_col =
                static_cast<uint8_t>(std::min((screen_.cursor_col | 7) + 1, kLastCol));
            break;
        case kLf:
            down_or_scroll();
            if (cr_after_lf_) screen_.cursor_col = 0;
            break;
        case kCr:
            screen_.cursor_col = 0;
            if (lf_after_cr_) down_or_scroll();
            break;
        case kEsc:
            state_ = State::Escape;
            break;
        default:  // NUL, DEL, CAN and SUB outside a sequence, and the rest
            break;
    }
}

// A line feed's move: down a row, scrolling at the last row; the 25th line stays put.
void Console::down_or_scroll() {
    if (screen_.cursor_row < kLastScrollRow) {
        ++screen_.cursor_row;
    } else if (screen_.cursor_row == kLastScrollRow) {
        scroll_up();
    }
}

void Console::reset() {
    state_ = State::Normal;
    clear_video_memory();
    const uint32_t bells = screen_.bell_count;
    const uint64_t changes = screen_.changes;
    screen_ = Screen{};
    screen_.bell_count = bells;
    screen_.changes = changes;
    saved_row_ = saved_col_ = 0;
    reverse_ = false;
    graphics_from_ = kNoGraphics;
    insert_chars_ = false;
    lf_after_cr_ = cr_after_lf_ = false;
    crosshair_keys_ = false;
    keypad_shifted_ = alternate_keypad_ = false;
    keyboard_enabled_ = true;
    update_attributes();
}

}  // namespace kestrel
