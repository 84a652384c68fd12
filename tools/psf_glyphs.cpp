// Build tool: turns a PSF console font (version 1 or 2, 8 pixels wide, at most 9 rows, with a
// Unicode table) into the C++ table of the screen font, one entry per Unicode character of the
// Basic Multilingual Plane, sorted by code.
//
//   psf_glyphs FONT.psf NAME OUT.cpp
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// main reads the whole font into memory and tries the two parsers in turn; the one whose signature
// matches fills a Font with the glyph layout and the character map. Font holds offsets into those
// bytes, not glyph data, so the bytes must stay alive until the table is written. The output is
// opened only after the checks, so a rejected font leaves an earlier output untouched.
struct Font {
    size_t count = 0;
    size_t height = 0;
    size_t glyph_size = 0;
    size_t glyphs_at = 0;
    std::map<uint32_t, size_t> codes;  // Unicode character to glyph
};

// The caller must make sure that four bytes are there. The top byte is cast first because shifting
// it as an int could reach the sign bit.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

bool parse_psf1(const std::vector<uint8_t>& d, Font& f) {
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) return false;
    const uint8_t mode = d[2];
    f.count = (mode & 1) ? 512 : 256;
    f.height = d[3];
    f.glyph_size = f.height;
    f.glyphs_at = 4;
    if (!(mode & 2)) return false;  // no Unicode table
    size_t at = f.glyphs_at + f.count * f.glyph_size;
    // Each glyph's list of 16-bit codes ends with 0xFFFF: bytes 41 00 FF FF map U+0041 to glyph g,
    // then move on to the next glyph.
    for (size_t g = 0; g < f.count && at + 1 < d.size(); at += 2) {
        const uint32_t u = d[at] | d[at + 1] << 8;
        if (u == 0xFFFF)
            ++g;
        else if (u != 0xFFFE)
            f.codes.emplace(u, g);  // the first glyph a character is listed for wins
    }
    return true;
}

// A UTF-8 sequence of the table; 0 when it is not one.
uint32_t utf8(const std::vector<uint8_t>& d, size_t& at) {
    const uint8_t b = d[at++];
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
    // The mask drops the length bits of the first byte. C3 A9 gives 3, then 3 << 6 | 0x29, which
    // is U+00E9.
    uint32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (; extra > 0 && at < d.size(); --extra)
        u = u << 6 | (d[at++] & 0x3F);
    return u;
}

bool parse_psf2(const std::vector<uint8_t>& d, Font& f) {
    if (d.size() < 32 || le32(d, 0) != 0x864AB572u) return false;
    f.glyphs_at = le32(d, 8);
    const uint32_t flags = le32(d, 12);
    f.count = le32(d, 16);
    f.glyph_size = le32(d, 20);
    f.height = le32(d, 24);
    if (le32(d, 28) != 8 || !(flags & 1)) return false;
    size_t at = f.glyphs_at + f.count * f.glyph_size;
    for (size_t g = 0; g < f.count && at < d.size();) {
        if (d[at] == 0xFF) {
            ++g;
            ++at;
        } else if (d[at] == 0xFE) {  // sequences of several characters: skipped
            // Stops on the 0xFF without consuming it, so that the next pass counts the end of this
            // glyph.
            while (at < d.size() && d[at] != 0xFF)
                ++at;
        } else {
            f.codes.emplace(utf8(d, at), g);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: psf_glyphs FONT.psf NAME OUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
    Font f;
    if (!parse_psf1(d, f) && !parse_psf2(d, f)) {
        std::fprintf(stderr, "psf_glyphs: %s is no PSF font 8 pixels wide with a Unicode table\n",
                     argv[1]);
        return 1;
    }
    // Must come before the glyph bytes are read below. A version 1 font of 256 glyphs with 8 rows
    // needs at least 4 + 2048 bytes.
    if (f.height > 9 || f.glyphs_at + f.count * f.glyph_size > d.size()) {
        std::fprintf(stderr, "psf_glyphs: %s has glyphs taller than 9 rows or is cut short\n",
                     argv[1]);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::trunc);
    out << "// Generated at build time from the console font " << argv[2] << ".\n"
        << "#include \"ui/picture/screen_font.h\"\n\nnamespace kestrel {\n\n"
        << "const char kScreenFontName[] = \"" << argv[2] << "\";\n"
        << "const int kScreenFontHeight = " << f.height << ";\n\n"
        << "const ScreenFontGlyph kScreenFontGlyphs[] = {\n";
    size_t n = 0;
    // The map yields its keys in ascending order, which is what sorts the table.
    for (const auto& [code, glyph] : f.codes) {
        if (code > 0xFFFF) continue;
        char line[96];
        std::snprintf(line, sizeof line, "    {0x%04X, {", code);
        out << line;
        for (size_t row = 0; row < 9; ++row) {
            // Entries have nine rows each: a font of 8 rows gets 0x00 as the ninth, while
            // kScreenFontHeight keeps the real 8.
            const unsigned bits = row < f.height ? d[f.glyphs_at + glyph * f.glyph_size + row] : 0;
            std::snprintf(line, sizeof line, "%s0x%02X", row ? ", " : "", bits);
            out << line;
        }
        out << "}},\n";
        ++n;
    }
    out << "};\nconst size_t kScreenFontGlyphCount = " << n << ";\n\n}  // namespace kestrel\n";
    return out ? 0 : 1;
}
