#pragma once
// Draws the composed screen picture on the user's terminal, keeping the Z-100's 4:3 screen:
// as a sixel image where the terminal draws sixel graphics, otherwise as Unicode braille
// characters (2x4 dots a cell). Braille is too coarse for the console's text, so the rows of
// the screen that hold text (a dialogue, the 25th line) are shown as text over the braille,
// with the cursor when it is on one of them. The row below the picture, when the terminal has
// one, shows the status text. Pure logic: it makes bytes, the caller writes them.

#include <string>
#include <string_view>
#include <vector>

#include "ui/picture/screen_picture.h"

namespace kestrel {

class PictureRenderer {
  public:
    enum class Kind { Braille, Sixel };

    // Where the picture goes and how big it is: in dots for braille, in pixels for sixel.
    struct Layout {
        int width = 0;
        int height = 0;
        int cols = 0;  // the terminal cells it covers
        int rows = 0;
    };

    // Sixel is shown while the sixel module (libsixel) can be had, braille otherwise.
    void set_kind(Kind kind);
    Kind kind() const { return kind_; }
    // The terminal's size in cells, and in pixels when the terminal tells (0 otherwise).
    void resize(int cols, int rows, int width_px, int height_px);
    // The next frame redraws everything.
    void invalidate() { valid_ = false; }

    Layout layout() const;
    // The picture as the terminal shows it, a byte a dot or pixel (0 or 255).
    void scale(const ScreenPicture& picture, GrayImage& out) const;

    // Text for the row below the picture.
    void set_status(std::string_view text) { status_ = text; }

    // Appends the bytes that show `picture` of `screen`; for braille only the rows that changed.
    void draw(const ScreenPicture& picture, const Screen& screen, std::string& out);
    // Appends the bytes that take the picture away again (the text front end redraws next).
    void leave(std::string& out);

    // The braille characters of a scaled picture, a row of UTF-8 for each terminal row.
    static std::vector<std::string> braille_rows(const GrayImage& image, const Layout& layout);
    // The terminal row of the picture where text row `row` of the screen is shown: the one
    // that holds the row's middle scan line.
    static int text_row(int row, const Layout& layout);

  private:
    bool sixel_shown() const;
    void draw_braille(const GrayImage& image, const Screen& screen, const Layout& layout,
                      std::string& out);
    void draw_braille_cursor(const Screen& screen, const Layout& layout, std::string& out);
    void draw_sixel(const GrayImage& image, std::string& out);
    void draw_status(const Layout& layout, std::string& out);

    Kind kind_ = Kind::Braille;
    int cols_ = 80;
    int rows_ = 25;
    int width_px_ = 0;
    int height_px_ = 0;
    bool valid_ = false;
    std::vector<std::string> drawn_rows_;  // braille rows as last drawn
    bool cursor_shown_ = false;            // the terminal's cursor is visible
    int cursor_at_ = -1;  // where it stands, as row * cols + col; -1 when not known
    std::string status_;
    std::string drawn_status_;
};

}  // namespace kestrel
