#include "ui/tty/picture_renderer.h"

#include <algorithm>

#include "ui/cell_glyph.h"
#include "ui/module.h"
#include "ui/sixel/sixel_encoder.h"

namespace kestrel {

namespace {

// Without the terminal's size in pixels: a cell twice as tall as wide (braille dots are then
// square), and for sixel a cell of 10x20 pixels.
constexpr int kBrailleCellWidth = 1, kBrailleCellHeight = 2;
constexpr int kSixelCellWidth = 10, kSixelCellHeight = 20;

// The dot of each bit of a braille character, as (column, row) in its 2x4 cell.
constexpr int kBrailleDots[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}};

void append_utf8(uint32_t code, std::string& out) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

// The sixel module, opened at the first sixel image; none when it cannot be had (libsixel is
// missing), and braille serves instead.
const SixelEncoder* sixel_encoder() {
    static const SixelEncoder* const encoder = []() -> const SixelEncoder* {
        try {
            return &module_entry<SixelEncoder>("sixel");
        } catch (const ModuleError&) {
            return nullptr;
        }
    }();
    return encoder;
}

}  // namespace

void PictureRenderer::set_kind(Kind kind) {
    if (kind != kind_) valid_ = false;
    kind_ = kind;
}

bool PictureRenderer::sixel_shown() const {
    return kind_ == Kind::Sixel && sixel_encoder() != nullptr;
}

void PictureRenderer::resize(int cols, int rows, int width_px, int height_px) {
    cols_ = std::max(cols, 1);
    rows_ = std::max(rows, 1);
    width_px_ = width_px;
    height_px_ = height_px;
    valid_ = false;
}

// The biggest 4:3 area of the terminal; a sixel image leaves the last row free, so that
// drawing it never scrolls the terminal, and braille leaves a 26th row for the status text.
PictureRenderer::Layout PictureRenderer::layout() const {
    const bool sixel = sixel_shown();
    const bool known = width_px_ > 0 && height_px_ > 0;
    const int cw =
        known ? std::max(width_px_ / cols_, 1) : (sixel ? kSixelCellWidth : kBrailleCellWidth);
    const int ch =
        known ? std::max(height_px_ / rows_, 1) : (sixel ? kSixelCellHeight : kBrailleCellHeight);
    const int rows = sixel || rows_ > Screen::kRows ? std::max(rows_ - 1, 1) : rows_;
    const int pw = std::max(std::min(cols_ * cw, rows * ch * 4 / 3), 4);
    const int ph = pw * 3 / 4;
    Layout l;
    if (sixel) {
        l.width = pw;
        l.height = ph;
        l.cols = (pw + cw - 1) / cw;
        l.rows = (ph + ch - 1) / ch;
    } else {
        l.width = std::min(2 * pw / cw, 2 * cols_);
        l.height = std::min(4 * ph / ch, 4 * rows_);
        l.cols = (l.width + 1) / 2;
        l.rows = (l.height + 3) / 4;
    }
    return l;
}

void PictureRenderer::scale(const ScreenPicture& picture, GrayImage& out) const {
    const Layout l = layout();
    scale_picture(picture, l.width, l.height, out);
}

void PictureRenderer::draw(const ScreenPicture& picture, const Screen& screen, std::string& out) {
    const Layout l = layout();
    GrayImage image;
    scale_picture(picture, l.width, l.height, image);
    if (!valid_) {
        out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
        if (sixel_shown()) out += "\x1b[?80h";
        drawn_rows_.assign(static_cast<size_t>(l.rows), std::string());
        cursor_shown_ = false;
        cursor_at_ = -1;
        drawn_status_.clear();
        valid_ = true;
    }
    if (sixel_shown()) {
        draw_sixel(image, out);
    } else {
        draw_braille(image, screen, l, out);
        draw_braille_cursor(screen, l, out);
    }
    draw_status(l, out);
}

int PictureRenderer::text_row(int row, const Layout& layout) {
    const int middle = row * VideoMemory::kScanLinesPerRow + VideoMemory::kScanLinesPerRow / 2;
    return middle * layout.height / ScreenPicture::kHeight / 4;
}

namespace {
bool holds_text(const Cell* row) {
    for (int c = 0; c < Screen::kCols; ++c)
        if (row[c].ch != ' ' || (row[c].flags & kCellReverse)) return true;
    return false;
}

// The cells of a text row as the terminal shows them, up to `width` columns.
std::string text_of(const Cell* row, int width) {
    std::string text;
    bool reverse = false;
    for (int c = 0; c < width; ++c) {
        const bool r = row[c].flags & kCellReverse;
        if (r != reverse) text += r ? "\x1b[7m" : "\x1b[0m";
        reverse = r;
        text += cell_glyph(row[c]);
    }
    if (reverse) text += "\x1b[0m";
    return text;
}
}  // namespace

std::vector<std::string> PictureRenderer::braille_rows(const GrayImage& image,
                                                       const Layout& layout) {
    std::vector<std::string> rows(static_cast<size_t>(layout.rows));
    for (int r = 0; r < layout.rows; ++r) {
        for (int c = 0; c < layout.cols; ++c) {
            uint32_t bits = 0;
            for (int b = 0; b < 8; ++b) {
                const int x = 2 * c + kBrailleDots[b][0], y = 4 * r + kBrailleDots[b][1];
                if (x < image.width && y < image.height && image.at(x, y)) bits |= 1u << b;
            }
            append_utf8(0x2800 + bits, rows[r]);
        }
    }
    return rows;
}

void PictureRenderer::draw_braille(const GrayImage& image, const Screen& screen,
                                   const Layout& layout, std::string& out) {
    std::vector<std::string> rows = braille_rows(image, layout);
    // A braille character is three bytes of UTF-8; text takes the first 80 columns.
    const int width = std::min(Screen::kCols, cols_);
    for (int r = 0; r < Screen::kRows; ++r) {
        const Cell* cells = screen.row(r);
        const int at = text_row(r, layout);
        if (at >= layout.rows || !holds_text(cells)) continue;
        std::string& row = rows[static_cast<size_t>(at)];
        row = text_of(cells, width) + (row.size() > 3u * width ? row.substr(3u * width) : "");
    }
    for (int r = 0; r < layout.rows; ++r) {
        if (rows[r] == drawn_rows_[r]) continue;
        out += "\x1b[" + std::to_string(r + 1) + ";1H";
        out += rows[r];
        drawn_rows_[r] = std::move(rows[r]);
        cursor_at_ = -1;
    }
}

// A two-colour image, black and white, from the top left corner of the screen: the pixels are
// indexes into a palette of the two.
void PictureRenderer::draw_sixel(const GrayImage& image, std::string& out) {
    std::vector<uint8_t> indexes(image.pixels.size());
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = image.pixels[i] ? 1 : 0;
    out += "\x1b[H";
    sixel_encoder()->encode(indexes.data(), image.width, image.height, out);
}

// The cursor shows where a dialogue types when its row is shown as text.
void PictureRenderer::draw_braille_cursor(const Screen& screen, const Layout& layout,
                                          std::string& out) {
    const int row = text_row(screen.cursor_row, layout);
    const bool shown = screen.cursor_visible && row < layout.rows && screen.cursor_col < cols_ &&
                       holds_text(screen.row(screen.cursor_row));
    if (!shown) {
        if (cursor_shown_) out += "\x1b[?25l";
        cursor_shown_ = false;
        return;
    }
    const int at = row * cols_ + screen.cursor_col;
    if (at != cursor_at_)
        out +=
            "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(screen.cursor_col + 1) + "H";
    if (!cursor_shown_) out += "\x1b[?25h";
    cursor_shown_ = true;
    cursor_at_ = at;
}

void PictureRenderer::draw_status(const Layout& layout, std::string& out) {
    if (layout.rows >= rows_) return;
    const std::string_view text = std::string_view(status_).substr(0, static_cast<size_t>(cols_));
    if (text == drawn_status_) return;
    out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[0;2m";
    out += text;
    out += "\x1b[0m\x1b[K";
    drawn_status_ = text;
    cursor_at_ = -1;
}

void PictureRenderer::leave(std::string& out) {
    if (sixel_shown()) out += "\x1b[?80l";
    out += "\x1b[0m\x1b[H\x1b[2J";
    valid_ = false;
    drawn_rows_.clear();
}

}  // namespace kestrel
