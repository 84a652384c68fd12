#pragma once
// A small model of an xterm-compatible terminal for the renderer's tests: it interprets the
// subset the front end sends (text in UTF-8, CUP, SGR 0/2/7, ED 2, EL 0, DECTCEM, DECSCUSR,
// BEL, the private modes of the terminal setup, the title (OSC 2 ending in BEL) and xterm's
// title stack) and records anything else as unknown.

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::testing {

class TerminalModel {
  public:
    TerminalModel(int cols, int rows);

    void feed(std::string_view bytes);

    // A row's glyphs with trailing blanks trimmed.
    std::string text(int row) const;
    bool reverse(int row, int col) const { return cell(row, col).reverse; }
    bool dim(int row, int col) const { return cell(row, col).dim; }

    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = true;
    int cursor_shape = 0;  // the DECSCUSR parameter last seen
    int bells = 0;
    std::string title = "the terminal's own";
    std::vector<std::string> unknown;  // sequences the model does not know

  private:
    struct Cell {
        std::string glyph = " ";
        bool reverse = false;
        bool dim = false;
    };
    const Cell& cell(int row, int col) const { return cells_[row * cols_ + col]; }
    void put(std::string glyph);
    void csi(std::string_view params, char final_byte);
    void osc(std::string_view body);

    int cols_;
    int rows_;
    std::vector<Cell> cells_;
    bool reverse_ = false;
    bool dim_ = false;
    std::string pending_;  // an unfinished escape sequence or UTF-8 character
    std::vector<std::string> titles_;
};

}  // namespace kestrel::testing
