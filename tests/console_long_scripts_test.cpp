// Long scripted inputs pinned to the screens they leave on the Z19 console: text, attributes,
// cursor, text shadow and the whole plane, as one digest each. The digests were taken with the
// screen rows laid out one after the other in memory, so any change in how rows are kept or moved
// that a user or the program could see shows here. Each script is also written in runs of random
// lengths, which must leave the same, and so must it in the ANSI mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/video_memory.h"
#include "support/busy_host.h"

namespace kestrel {
namespace {

using testing::busy_host_script;
using testing::ScriptRandom;

struct Term {
    explicit Term(ConsoleGrammar grammar) : con(video, grammar) {}
    VideoMemory video;
    Console con;
};

// Pixels in every scan line of every text row, as a 4010 picture would leave them; the text
// shadow and the bytes between the scan lines are left alone.
void draw_pattern(VideoMemory& video, uint32_t seed) {
    constexpr size_t kPixelBytes = VideoMemory::kScanLinesPerRow * VideoMemory::kScanLineStride;
    uint8_t* plane = video.plane();
    for (size_t i = 0; i < VideoMemory::kTextRows * size_t{VideoMemory::kRowStride}; ++i)
        if (i % VideoMemory::kRowStride < kPixelBytes &&
            i % VideoMemory::kScanLineStride < VideoMemory::kTextCols)
            plane[i] = static_cast<uint8_t>(i * 37 + seed);
    ++video.graphics_changes;
}

uint64_t fnv(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

struct Digests {
    uint64_t cells = 0xCBF29CE484222325ull;
    uint64_t shadow = 0xCBF29CE484222325ull;
    uint64_t picture = 0xCBF29CE484222325ull;
    uint64_t plane = 0xCBF29CE484222325ull;
};

// Adds what the screen shows now to the digests: the cells and the cursor, the text shadow and
// the scan lines as front ends and the program read them and, when asked, the plane as a raw
// reader (the 4010) sees it.
void add_screen(Term& t, Digests& d, bool raw_plane) {
    const Screen& s = t.con.screen();
    for (int r = 0; r < Screen::kRows; ++r) {
        for (int c = 0; c < Screen::kCols; ++c) {
            const uint8_t cell[2] = {s.row(r)[c].ch, s.row(r)[c].flags};
            d.cells = fnv(d.cells, cell, 2);
        }
        d.shadow = fnv(d.shadow, t.video.text_shadow(r), Screen::kCols);
    }
    const uint8_t cursor[2] = {s.cursor_row, s.cursor_col};
    d.cells = fnv(d.cells, cursor, 2);
    for (int y = 0; y < VideoMemory::kTextRows * VideoMemory::kScanLinesPerRow; ++y)
        d.picture = fnv(d.picture, t.video.scan_line(y), VideoMemory::kTextCols);
    if (raw_plane) d.plane = fnv(d.plane, t.video.plane(), VideoMemory::kPlaneSize);
}

struct PinnedScript {
    uint32_t seed;
    bool pixels;   // the plane starts with pixels
    bool redraws;  // a new pattern is drawn every third chunk, while rows have moved
    Digests pinned;
};

// Feeds the script in 40 chunks, byte by byte or in runs, and takes the screen after each.
Digests feed(Term& t, const PinnedScript& p, bool runs) {
    ScriptRandom cut{p.seed ^ 0x5A5A};
    Digests d;
    if (p.pixels) draw_pattern(t.video, p.seed);
    for (uint32_t chunk = 0; chunk < 40; ++chunk) {
        const std::string bytes = busy_host_script(p.seed * 100 + chunk, 100);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (runs) {
            for (size_t i = 0; i < bytes.size();) {
                const size_t n = std::min<size_t>(1 + cut.next(300), bytes.size() - i);
                t.con.write(data + i, n);
                i += n;
            }
        } else {
            for (uint8_t b : bytes)
                t.con.put(b);
        }
        add_screen(t, d, chunk % 5 == 4);
        if (p.redraws && chunk % 3 == 1) draw_pattern(t.video, p.seed + chunk);
    }
    return d;
}

std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(v));
    return buf;
}

TEST(ConsoleLongScripts, ScreensStayAsPinned) {
    const PinnedScript scripts[] = {
        {1,
         false,
         false,
         {0x931C985054150C1Full, 0x0927CB23B1886B17ull, 0x4B0C752FCB329D25ull,
          0xC3291B03D736DCE3ull}},
        {2,
         false,
         false,
         {0x11D90D36AB6BFB9Full, 0x9ADADB8208C8CF3Dull, 0x4B0C752FCB329D25ull,
          0x63800F665F685566ull}},
        {3,
         true,
         false,
         {0x562C943C2917689Bull, 0xF2F69DE4A7EE7BCEull, 0xAA6B337DB3E2116Dull,
          0x32B3C619422B1F14ull}},
        {4,
         true,
         true,
         {0x9D0F2212C7DE766Full, 0x57F5B7CA28DB3D36ull, 0x8DC52DC03ACA3FA1ull,
          0x7DCD321CFA0AC206ull}},
        {5,
         true,
         true,
         {0x9B9692092768E343ull, 0x81DE521C658DBCCAull, 0xF3F1DF1B778145F2ull,
          0x804234599FC640B3ull}},
        {6,
         false,
         true,
         {0xAB0527A4D3EA03B3ull, 0xF0941ECE65248287ull, 0xFC957ECB6E6BD4D2ull,
          0xEBCCFA24CF59C39Eull}},
    };
    for (const PinnedScript& p : scripts) {
        SCOPED_TRACE("script " + std::to_string(p.seed));
        for (bool runs : {false, true}) {
            SCOPED_TRACE(runs ? "in runs" : "byte by byte");
            auto t = std::make_unique<Term>(ConsoleGrammar::z19);
            const Digests d = feed(*t, p, runs);
            EXPECT_EQ(hex(d.cells), hex(p.pinned.cells)) << "text, attributes or cursor";
            EXPECT_EQ(hex(d.shadow), hex(p.pinned.shadow)) << "text shadow";
            EXPECT_EQ(hex(d.picture), hex(p.pinned.picture)) << "scan lines shown";
            EXPECT_EQ(hex(d.plane), hex(p.pinned.plane)) << "the plane as the program sees it";
        }
        auto bytewise = std::make_unique<Term>(ConsoleGrammar::ansi);
        auto in_runs = std::make_unique<Term>(ConsoleGrammar::ansi);
        const Digests one = feed(*bytewise, p, false), bulk = feed(*in_runs, p, true);
        EXPECT_EQ(hex(bulk.cells), hex(one.cells)) << "ANSI mode: text, attributes or cursor";
        EXPECT_EQ(hex(bulk.shadow), hex(one.shadow)) << "ANSI mode: text shadow";
        EXPECT_EQ(hex(bulk.plane), hex(one.plane)) << "ANSI mode: the plane";
    }
}

}  // namespace
}  // namespace kestrel
