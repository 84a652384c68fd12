// The Z19 console on any bytes from a host. The first byte chooses whether the plane starts
// with pixels, whether the console reads the ANSI mode's grammar on top of the Z19's, and how
// the rest is cut into the runs of Console::write. Checked after the input:
// the cursor and the saved cursor lie on the screen, the text shadow follows the cells, the
// keyboard queue holds nothing but whole replies of the console, writing in runs gives the
// same screen, shadow and plane as writing one byte at a time, and what the user's terminal is
// sent to show the screen holds nothing but text, glyphs and kestrel's own sequences. In the
// ANSI mode no cell holds a byte that begins a UTF-8 character, so that the program, putting
// text it saved back on the screen, draws the same cells again.
#include <cstring>
#include <memory>
#include <string>

#include "screen_checks.h"
#include "support/terminal_output_check.h"
#include "ui/tty/renderer.h"

namespace {

using kestrel::Console;
using kestrel::Screen;
using kestrel::VideoMemory;

struct Terminal {
    explicit Terminal(kestrel::ConsoleGrammar grammar) : console(video, grammar) {}
    VideoMemory video;
    Console console;
};

// Pixels in every scan line of every text row, the text shadow left as it is.
void fill_plane(VideoMemory& video) {
    constexpr size_t kPixelBytes = VideoMemory::kScanLinesPerRow * VideoMemory::kScanLineStride;
    for (size_t i = 0; i < VideoMemory::kPlaneSize; ++i)
        if (i % VideoMemory::kRowStride < kPixelBytes)
            video.plane()[i] = static_cast<uint8_t>(i * 37 + 11);
    ++video.graphics_changes;
}

// Everything in the keyboard queue is a whole reply of the console.
void check_replies(Console& console) {
    std::string keys;
    while (console.key_ready())
        keys += static_cast<char>(console.take_key());
    for (std::string_view rest = keys; !rest.empty();)
        rest = kestrel::fuzz::take_reply(rest);
}

bool same_cells(const Screen& a, const Screen& b) {
    for (int r = 0; r < Screen::kRows; ++r)
        if (std::memcmp(a.row(r), b.row(r), Screen::kCols * sizeof(kestrel::Cell)) != 0)
            return false;
    return true;
}

bool same_screen(const Screen& a, const Screen& b) {
    return same_cells(a, b) && a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col &&
           a.cursor_visible == b.cursor_visible && a.block_cursor == b.block_cursor &&
           a.line25_enabled == b.line25_enabled && a.wrap == b.wrap &&
           a.insert_indicator == b.insert_indicator && a.bell_count == b.bell_count &&
           a.changes == b.changes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    ++data;
    --size;
    const auto grammar =
        options & 0x40 ? kestrel::ConsoleGrammar::ansi : kestrel::ConsoleGrammar::z19;
    auto bulk = std::make_unique<Terminal>(grammar);
    auto bytewise = std::make_unique<Terminal>(grammar);
    if (options & 0x01) {
        fill_plane(bulk->video);
        fill_plane(bytewise->video);
    }
    // Runs of 1 to 16 bytes, or the whole input at once.
    const size_t run = options & 0x80 ? size : ((options >> 1) & 0x0F) + 1;
    // The user's terminal is drawn every 64 bytes or so and at the end: it gets nothing but
    // kestrel's own bytes.
    kestrel::Renderer renderer;
    renderer.resize(80, 26);
    std::string drawn;
    for (size_t i = 0; i < size; i += run) {
        bulk->console.write(data + i, std::min(run, size - i));
        if (i % 64 < run) renderer.draw(bulk->console.screen(), drawn);
    }
    renderer.draw(bulk->console.screen(), drawn);
    FUZZ_CHECK(kestrel::testing::first_foreign(drawn).empty());
    for (size_t i = 0; i < size; ++i)
        bytewise->console.put(data[i]);

    FUZZ_CHECK(same_screen(bulk->console.screen(), bytewise->console.screen()));
    FUZZ_CHECK(std::memcmp(bulk->video.plane(), bytewise->video.plane(), VideoMemory::kPlaneSize) ==
               0);
    kestrel::fuzz::check_cursor(bulk->console.screen());
    kestrel::fuzz::check_shadow(bulk->console.screen(), bulk->video);
    check_replies(bulk->console);
    if (grammar == kestrel::ConsoleGrammar::ansi) {
        const Screen& screen = bulk->console.screen();
        for (int r = 0; r < Screen::kRows; ++r)
            for (int c = 0; c < Screen::kCols; ++c)
                FUZZ_CHECK(screen.row(r)[c].ch < 0xC2 || screen.row(r)[c].ch > 0xF4);
    }

    // The saved cursor: cancel any sequence, then restore it.
    const uint8_t restore[] = {0x18, 0x1B, 'k'};
    bulk->console.write(restore, sizeof restore);
    kestrel::fuzz::check_cursor(bulk->console.screen());
    return 0;
}
