// Console throughput: bytes per second through Console::put for the text a host sends, with the
// ANSI mode (/ansi:1, the default) and the strict Z19 (/ansi:0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/video_memory.h"
#include "ui/scrollback.h"

namespace kestrel {
namespace {

// Lines of 80 printable characters, each ended by CR LF, so that the screen keeps scrolling:
// two screenfuls.
std::string plain_text() {
    std::string out;
    for (int line = 0; line < 48; ++line) {
        for (int c = 0; c < 80; ++c)
            out += static_cast<char>(0x21 + (line + c) % 94);
        out += "\r\n";
    }
    return out;
}

std::string at(int row, int col) {
    return std::string{"\033Y"} + static_cast<char>(0x20 + row) + static_cast<char>(0x20 + col);
}

// What a full-screen editor sends: cursor addressing, erase to end of line, short runs of
// text, highlighted words, lines inserted and deleted, a status line kept up to date.
std::string editor_output() {
    std::string out = "\033E\033x1\033v";
    for (int pass = 0; pass < 40; ++pass) {
        for (int row = 0; row < 24; ++row) {
            out += at(row, 0) + "\033K";
            out += "int value_" + std::to_string(row) + " = ";
            out += "\033p" + std::to_string(pass * row) + "\033q;";
            out += at(row, 40) + "// note";
        }
        out += at(5 + pass % 10, 0) + "\033L" + at(20, 0) + "\033M";
        out += "\033j" + at(24, 0) + "\033K\033p line " + std::to_string(pass) + " \033q\033k";
        out += at(10, 12) + "\033N\033N\033@xy\033O" + at(3, 0) + "\033l";
    }
    return out;
}

// What programs of today send whatever TERM says: SGR around words, UTF-8 letters and box
// drawing, a title and bracketed paste around each prompt.
std::string program_output() {
    std::string out;
    for (int line = 0; line < 48; ++line) {
        out += "\033[33m" + std::to_string(1000000 + line) +
               "\033[m \033[1;36mHEAD\033[m caf\303\251 ";
        out += "\342\224\202 na\303\257ve \342\224\200\342\224\200 \033[7mrev\033[27m";
        out += line % 8 == 0 ? "\033]0;title\007\033[?2004h$ \033[?2004l" : "";
        out += " text that follows it\r\n";
    }
    return out;
}

ConsoleGrammar grammar_of(const benchmark::State& state) {
    return state.range(0) ? ConsoleGrammar::ansi : ConsoleGrammar::z19;
}

// With `graphics`, a picture fills the whole plane again before each pass of the bytes (not
// timed), so that every pass scrolls its rows of pixels away. With `scrollback`, the rows
// that scroll off the top are kept as a front end keeps them.
void feed(benchmark::State& state, const std::string& bytes, bool graphics,
          bool scrollback = false) {
    auto video = std::make_unique<VideoMemory>();
    auto console = std::make_unique<Console>(*video, grammar_of(state));
    auto kept = std::make_unique<Scrollback>(Scrollback::kDefaultRows);
    if (scrollback) console->set_rows_leaving_top(kept.get());
    auto picture = std::make_unique<uint8_t[]>(VideoMemory::kPlaneSize);
    for (size_t i = 0; i < VideoMemory::kPlaneSize; i += 7)
        picture[i] = 0x55;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (auto _ : state) {
        if (graphics) {
            state.PauseTiming();
            std::memcpy(video->plane(), picture.get(), VideoMemory::kPlaneSize);
            ++video->graphics_changes;
            state.ResumeTiming();
        }
        console->write(data, bytes.size());
        benchmark::DoNotOptimize(console->screen().row(0)[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ConsolePlainText(benchmark::State& state) {
    feed(state, plain_text(), false);
}
BENCHMARK(BM_ConsolePlainText)->ArgName("ansi")->Arg(1)->Arg(0);

// The same text with the scrollback keeping every row that leaves the top.
void BM_ConsolePlainTextKeptInScrollback(benchmark::State& state) {
    feed(state, plain_text(), false, true);
}
BENCHMARK(BM_ConsolePlainTextKeptInScrollback)->ArgName("ansi")->Arg(1);

// The same text over a 4010 picture on the whole plane: pixels are cleared and rows move whole.
void BM_ConsolePlainTextOverGraphics(benchmark::State& state) {
    feed(state, plain_text(), true);
}
BENCHMARK(BM_ConsolePlainTextOverGraphics)->ArgName("ansi")->Arg(1)->Arg(0);

void BM_ConsoleEditorOutput(benchmark::State& state) {
    feed(state, editor_output(), false);
}
BENCHMARK(BM_ConsoleEditorOutput)->ArgName("ansi")->Arg(1)->Arg(0);

void BM_ConsoleProgramOutput(benchmark::State& state) {
    feed(state, program_output(), false);
}
BENCHMARK(BM_ConsoleProgramOutput)->ArgName("ansi")->Arg(1);

// Numbers a line each, as seq prints them: a scroll every 8 bytes.
std::string short_lines() {
    std::string out;
    for (int n = 1000000; n < 1000500; ++n)
        out += std::to_string(n) + "\n";
    return out;
}

// Text through the ANSI mode and the strict Z19 in turn, each iteration one pass of each in an
// order that alternates: the ratio of their times (ansi/z19), which is to stay within 1.05.
void ansi_over_z19(benchmark::State& state, const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    auto video_ansi = std::make_unique<VideoMemory>(), video_z19 = std::make_unique<VideoMemory>();
    auto ansi = std::make_unique<Console>(*video_ansi, ConsoleGrammar::ansi);
    auto z19 = std::make_unique<Console>(*video_z19, ConsoleGrammar::z19);
    using Clock = std::chrono::steady_clock;
    Clock::duration in_ansi{}, in_z19{};
    bool ansi_first = true;
    auto pass = [&](Console& console, Clock::duration& total) {
        const auto start = Clock::now();
        console.write(data, bytes.size());
        benchmark::DoNotOptimize(console.screen().row(0)[0]);
        total += Clock::now() - start;
    };
    for (auto _ : state) {
        if (ansi_first) {
            pass(*ansi, in_ansi);
            pass(*z19, in_z19);
        } else {
            pass(*z19, in_z19);
            pass(*ansi, in_ansi);
        }
        ansi_first = !ansi_first;
    }
    state.counters["ansi/z19"] = static_cast<double>(in_ansi.count()) / in_z19.count();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * bytes.size()));
}
void BM_ConsolePlainTextAnsiOverZ19(benchmark::State& state) {
    ansi_over_z19(state, plain_text());
}
BENCHMARK(BM_ConsolePlainTextAnsiOverZ19);

void BM_ConsoleShortLinesAnsiOverZ19(benchmark::State& state) {
    ansi_over_z19(state, short_lines());
}
BENCHMARK(BM_ConsoleShortLinesAnsiOverZ19);

}  // namespace
}  // namespace kestrel
