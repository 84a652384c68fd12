#pragma once
// The console's screen: carries out the screen operations on the screen model (screen.h) and
// keeps the text shadow and pixels of video memory in step with the cells. The keyboard's
// modes and the console's replies go to the keyboard.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/glyph_table.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/screen_operations.h"
#include "platform/video_memory.h"

namespace kestrel {

// Told of each row that scrolls off the top of the screen (a line feed on the last row), while
// its cells still hold what it showed: a front end's scrollback keeps them.
class RowsLeavingTop {
  public:
    virtual void row_left_top(const Cell* cells) = 0;

  protected:
    ~RowsLeavingTop() = default;
};

class ConsoleScreen final : public ScreenOperations {
  public:
    ConsoleScreen(VideoMemory& video, Keyboard& keyboard);

    const Screen& screen() const { return screen_; }
    // Raises the count that tells front ends the screen may have changed (screen.h).
    void count_changes(uint64_t n) { screen_.changes += n; }
    // Who is told of the rows that scroll off the top; nullptr for none.
    void set_rows_leaving_top(RowsLeavingTop* listener) { rows_leaving_top_ = listener; }

    // The glyph table the next characters are drawn from (console driver data).
    const GlyphTable* font_base() const { return font_base_; }
    void set_font_base(const GlyphTable* table) {
        font_base_ = table;
        if (table != &kNormalFont) control_glyphs_ = table;
        update_attributes();
    }
    // The table that cells marked kCellControlGlyph were drawn from; nullptr before any.
    const GlyphTable* control_glyph_table() const { return control_glyphs_; }

    bool mode(ConsoleMode mode) const;
    uint8_t saved_row() const { return saved_row_; }
    uint8_t saved_col() const { return saved_col_; }
    void set_saved_cursor(uint8_t row, uint8_t col) {
        saved_row_ = row;
        saved_col_ = col;
    }

    // console_screen.cpp: characters, the cursor, modes.
    void put_glyph(uint8_t ch) override;
    // Inline for a run that ends on the cursor's row, without insert mode or graphics: most
    // runs of text between escape sequences.
    void put_glyphs(const uint8_t* chars, size_t n) override {
        const int col = screen_.cursor_col;
        if (n < static_cast<size_t>(Screen::kCols - col) && !insert_chars_ &&
            graphics_from_ == kNoGraphics) {
            write_text_cells(screen_.cursor_row, col, chars, n);
            screen_.cursor_col = static_cast<uint8_t>(col + static_cast<int>(n));
            return;
        }
        put_glyphs_across(chars, n);
    }
    void put_character(uint8_t ch, bool graphic) override {
        const uint8_t mode = graphics_from_;
        graphics_from_ = graphic ? kGraphicsFirst : kNoGraphics;
        put_glyph(ch);
        graphics_from_ = mode;
    }
    void bell() override { ++screen_.bell_count; }
    void cursor_up() override;
    void cursor_down() override;
    void cursor_right() override;
    void cursor_left() override;
    void cursor_home() override;
    void tab() override;
    void line_feed() override;
    void carriage_return() override;
    void reverse_line_feed() override;
    void move_to(int row, int col) override;
    void save_cursor() override;
    void restore_cursor() override;
    uint8_t cursor_row() const override { return screen_.cursor_row; }
    uint8_t cursor_col() const override { return screen_.cursor_col; }
    // Inline, so that a grammar naming the mode reaches it with no switch.
    void set_mode(ConsoleMode mode, bool on) override {
        switch (mode) {
            case ConsoleMode::wrap:
                screen_.wrap = on;
                break;
            case ConsoleMode::reverse:
                reverse_ = on;
                update_attributes();
                break;
            case ConsoleMode::graphics:
                graphics_from_ = on ? kGraphicsFirst : kNoGraphics;
                break;
            case ConsoleMode::insert_chars:
                insert_chars_ = on;
                break;
            case ConsoleMode::lf_after_cr:
                lf_after_cr_ = on;
                break;
            case ConsoleMode::cr_after_lf:
                cr_after_lf_ = on;
                break;
            case ConsoleMode::line25:
                set_line25(on);
                break;
            case ConsoleMode::block_cursor:
                screen_.block_cursor = on;
                break;
            case ConsoleMode::cursor_visible:
                screen_.cursor_visible = on;
                break;
            case ConsoleMode::insert_indicator:
                screen_.insert_indicator = on;
                break;
            case ConsoleMode::keypad_shifted:
                keyboard_.encoding.keypad_shifted = on;
                break;
            case ConsoleMode::alternate_keypad:
                keyboard_.encoding.alternate_keypad = on;
                break;
            case ConsoleMode::crosshair_keys:
                keyboard_.encoding.crosshair_keys = on;
                break;
            case ConsoleMode::keyboard_enabled:
                keyboard_.set_enabled(on);
                break;
        }
    }
    bool reply(const uint8_t* bytes, size_t n) override { return keyboard_.push_reply(bytes, n); }
    void reset() override;

    // console_screen_edit.cpp: changes to the cells that keep video memory in step.
    void clear_screen() override;
    // Inline, as set_mode.
    void erase(EraseRange range) override {
        const int row = screen_.cursor_row, col = screen_.cursor_col;
        switch (range) {
            case EraseRange::to_end_of_line:
                erase_cells(row, col, Screen::kCols);
                break;
            case EraseRange::from_start_of_line:
                erase_cells(row, 0, col + 1);
                break;
            case EraseRange::line:
                erase_row(row);
                break;
            case EraseRange::to_end_of_screen:
                erase_to_end_of_screen();
                break;
            case EraseRange::from_start_of_screen:
                erase_from_start_of_screen();
                break;
        }
    }
    void scroll_up() override;
    void scroll_down() override;
    void insert_line() override;
    void delete_line() override;
    void delete_char() override;

  private:
    static constexpr int kLastScrollRow = 23;
    static constexpr int kLastCol = Screen::kCols - 1;
    static constexpr uint8_t kGraphicsFirst = 0x5E;
    static constexpr uint8_t kNoGraphics = 0xFF;  // above every printable code

    void put_glyphs_across(const uint8_t* p, size_t n);
    void write_cells(int row, int col, const uint8_t* p, size_t n);
    // write_cells without graphics characters, eight, four, two and one characters at a time:
    // the shadow holds each code less 20h, and no printable code lies below, so a word less
    // 20h in every byte borrows nowhere; on a little-endian machine cells are the codes spread
    // to the low bytes of 16-bit lanes, with the attributes in the high ones.
    void write_text_cells(int row, int col, const uint8_t* p, size_t n) {
        Cell* cells = screen_.row(row) + col;
        uint8_t* shadow = video_.text_shadow(row) + col;
        const uint8_t attributes = attributes_;
        if constexpr (std::endian::native == std::endian::little) {
            const uint64_t high = attributes * 0x0100010001000100ull;
            auto four = [&](size_t at) {
                uint32_t codes;
                std::memcpy(&codes, p + at, 4);
                const uint32_t less = codes - 0x20202020u;
                std::memcpy(shadow + at, &less, 4);
                uint64_t lanes = codes;
                lanes = (lanes | lanes << 16) & 0x0000FFFF0000FFFFull;
                lanes = (lanes | lanes << 8) & 0x00FF00FF00FF00FFull;
                lanes |= high;
                std::memcpy(static_cast<void*>(cells + at), &lanes, 8);
            };
            size_t i = 0;
#if defined(__SSE2__)
            // Sixteen at a time, in the lanes of the vector registers every x86-64 has.
            const __m128i spaces = _mm_set1_epi8(0x20);
            const __m128i looks = _mm_set1_epi8(static_cast<char>(attributes));
            for (; i + 16 <= n; i += 16) {
                const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(shadow + i),
                                 _mm_sub_epi8(codes, spaces));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i),
                                 _mm_unpacklo_epi8(codes, looks));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i + 8),
                                 _mm_unpackhi_epi8(codes, looks));
            }
#endif
            for (; i + 8 <= n; i += 8) {
                four(i);
                four(i + 4);
            }
            if (n & 4) {
                four(i);
                i += 4;
            }
            if (n & 2) {
                const uint16_t codes = static_cast<uint16_t>(p[i] | p[i + 1] << 8);
                const uint16_t less = static_cast<uint16_t>(codes - 0x2020u);
                std::memcpy(shadow + i, &less, 2);
                const uint32_t lanes =
                    static_cast<uint32_t>((p[i] | p[i + 1] << 16) | (high & 0xFFFFFFFFu));
                std::memcpy(static_cast<void*>(cells + i), &lanes, 4);
                i += 2;
            }
            if (n & 1) {
                cells[i] = Cell{p[i], attributes};
                shadow[i] = static_cast<uint8_t>(p[i] - 0x20);
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                cells[i] = Cell{p[i], attributes};
                shadow[i] = static_cast<uint8_t>(p[i] - 0x20);
            }
        }
        video_.clear_cells(row, col, col + static_cast<int>(n));
    }
    void down_or_scroll();
    void set_line25(bool on);
    bool row_usable(int row) const {
        return row <= kLastScrollRow || (row == Screen::kStatusRow && screen_.line25_enabled);
    }
    void update_attributes() {
        attributes_ = static_cast<uint8_t>((reverse_ ? kCellReverse : 0) |
                                           (font_base_ != &kNormalFont ? kCellControlGlyph : 0));
    }

    void erase_cells(int row, int col0, int col1);
    void erase_row(int row);
    void erase_rows(int row0, int row1);
    void erase_to_end_of_screen();
    void erase_from_start_of_screen();
    void turn_rows_up(int first);
    void turn_rows_down(int first);
    void insert_char(int row, int col);

    VideoMemory& video_;
    Keyboard& keyboard_;
    Screen screen_;
    RowsLeavingTop* rows_leaving_top_ = nullptr;
    const GlyphTable* font_base_ = &kNormalFont;
    const GlyphTable* control_glyphs_ = nullptr;
    uint8_t attributes_ = 0;               // flags every printed cell gets (reverse, glyph table)
    uint8_t graphics_from_ = kNoGraphics;  // the first code drawn as a graphics character
    uint8_t saved_row_ = 0;
    uint8_t saved_col_ = 0;
    bool reverse_ = false;
    bool insert_chars_ = false;
    bool lf_after_cr_ = false;
    bool cr_after_lf_ = false;
};

}  // namespace kestrel
