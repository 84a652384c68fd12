// kestrel --ui web under a flood from the line while 50 pages come and go: every frame a page
// puts together shows whole rows (each row one line of the flood, or the start of one, never
// parts of two and never half a frame), and kestrel's memory stays bounded.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen.h"
#include "platform/video_memory.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/web_client.h"
#include "ui/picture/screen_picture.h"
#include "ui/web/web_wire.h"

namespace kestrel::testing {
namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kCellLines = 9;
constexpr int kTextCols = 79;  // the flood's lines, short of the last column

using CellBits = std::array<uint8_t, kCellLines>;

CellBits cell_bits(const ScreenPicture& picture, int row, int col) {
    CellBits bits;
    for (int s = 0; s < kCellLines; ++s)
        bits[s] = picture.line(row * kCellLines + s)[col];
    return bits;
}

// The glyphs of the flood's letters.
std::set<CellBits> letter_glyphs() {
    Screen screen;
    for (int i = 0; i < 26; ++i)
        screen.cell(0, i).ch = static_cast<uint8_t>('A' + i);
    static const VideoMemory no_plane;
    ScreenPicture picture;
    compose_screen_picture(screen, nullptr, no_plane, false, picture);
    std::set<CellBits> glyphs;
    for (int i = 0; i < 26; ++i)
        glyphs.insert(cell_bits(picture, 0, i));
    return glyphs;
}

// What is wrong with a row of the picture, empty when it is one letter repeated from the left
// and blank after.
std::string torn(const ScreenPicture& picture, int row, const std::set<CellBits>& glyphs) {
    const CellBits blank{};
    std::optional<CellBits> letter;
    bool ended = false;
    for (int col = 0; col < Screen::kCols; ++col) {
        const CellBits bits = cell_bits(picture, row, col);
        if (bits == blank) {
            ended = true;
            continue;
        }
        if (ended || col >= kTextCols) return "a letter after a blank at " + std::to_string(col);
        if (!glyphs.count(bits)) return "no letter's glyph at " + std::to_string(col);
        if (letter && *letter != bits) return "two letters, the second at " + std::to_string(col);
        letter = bits;
    }
    return {};
}

// kestrel --ui web started beside the test, its address read from standard error.
class WebRun {
  public:
    WebRun(const TempDir& dir, const std::vector<std::string>& args) : dir_(dir) {
        std::vector<std::string> words = {KESTREL_BINARY, "--ui", "web", "--j1", "none"};
        words.insert(words.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            if (!freopen("/dev/null", "r", stdin) ||
                !freopen(dir.file("stderr").c_str(), "w", stderr))
                _exit(127);
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        wait_until(
            [&] {
                const std::string error = dir_.read("stderr");
                const size_t at = error.find("kestrel: open ");
                if (at == std::string::npos || error.find('\n', at) == std::string::npos)
                    return false;
                url_ = error.substr(at + 14, error.find('\n', at) - at - 14);
                return true;
            },
            kTimeoutMs);
    }
    ~WebRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& url() const { return url_; }
    // The most memory it has had, in kilobytes.
    long peak_kb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
    int end() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    const TempDir& dir_;
    pid_t pid_ = -1;
    std::string url_;
};

TEST(WebLoad, PagesComingAndGoingDuringAFloodSeeWholeRows) {
    TempDir dir;
    // Lines of one letter each, A to Z over and over, 1 MB sent again and again until the pages
    // are done. The cursor is off (ESC x 5), so that every cell shows a letter or nothing.
    {
        std::ofstream flood(dir.file("flood.txt"), std::ios::binary);
        flood << "\x1bx5";
        const std::string lines = [] {
            std::string s;
            for (int i = 0; i < 26; ++i)
                s += std::string(kTextCols, static_cast<char>('A' + i)) + "\r\n";
            return s;
        }();
        for (size_t written = 0; written < (1u << 20); written += lines.size())
            flood << lines;
    }
    WebRun run(
        dir,
        {"--j2", "exec:until [ -e stop ]; do cat flood.txt; done; echo > done.txt; exec sleep 60"});
    ASSERT_FALSE(run.url().empty()) << dir.read("stderr");
    const int port = url_port(run.url());
    const std::string cookie = cookie_for(run.url());
    ASSERT_FALSE(cookie.empty());
    const std::set<CellBits> glyphs = letter_glyphs();

    // The flood has scrolled the start screen away once a page sees every row a letter's.
    {
        WebClient probe(port, cookie, page_origin(port));
        ASSERT_EQ(probe.status(), 101);
        ScreenPicture picture;
        bool flooded = false;
        while (!flooded) {
            const std::optional<std::string> m = probe.next(kTimeoutMs);
            ASSERT_TRUE(m) << "the flood never filled the screen";
            if (m->empty() || (*m)[0] != static_cast<char>(WireType::Rows)) continue;
            ASSERT_TRUE(apply_rows_message(*m, picture));
            flooded = true;
            for (int row = 0; row < Screen::kStatusRow && flooded; ++row)
                flooded =
                    torn(picture, row, glyphs).empty() && cell_bits(picture, row, 0) != CellBits{};
        }
    }

    // Five at a time, 50 pages in all: each reads some frames, checking each, and goes; some
    // read slowly, so that kestrel holds frames for them.
    std::atomic<int> pages{0}, frames{0};
    std::vector<std::string> problems;
    std::mutex problems_mutex;
    auto page = [&](int n) {
        WebClient client(port, cookie, page_origin(port));
        if (client.status() != 101) {
            std::lock_guard lock(problems_mutex);
            problems.push_back("page " + std::to_string(n) + " refused");
            return;
        }
        ++pages;
        ScreenPicture picture;
        for (int i = 0; i < 40; ++i) {
            const std::optional<std::string> m = client.next(kTimeoutMs);
            if (!m) break;
            if (m->empty() || (*m)[0] != static_cast<char>(WireType::Rows)) continue;
            if (!apply_rows_message(*m, picture)) {
                std::lock_guard lock(problems_mutex);
                problems.push_back("a malformed frame");
                return;
            }
            ++frames;
            for (int row = 0; row < Screen::kStatusRow; ++row) {
                const std::string why = torn(picture, row, glyphs);
                if (!why.empty()) {
                    std::lock_guard lock(problems_mutex);
                    problems.push_back("page " + std::to_string(n) + ", row " +
                                       std::to_string(row) + ": " + why);
                    return;
                }
            }
            if (n % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    for (int batch = 0; batch < 10; ++batch) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 5; ++i)
            threads.emplace_back(page, batch * 5 + i);
        for (std::thread& t : threads)
            t.join();
    }
    std::ofstream(dir.file("stop")) << "\n";
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(pages, 50);
    EXPECT_GT(frames, 50);
    EXPECT_TRUE(wait_until([&] { return dir.exists("done.txt"); }, kTimeoutMs))
        << "the flood never ended";
    const long peak = run.peak_kb();
    EXPECT_GT(peak, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps what is freed for a while, up to hundreds of megabytes.)
    EXPECT_LT(peak, 64 * 1024) << "kB at most";
#endif
    EXPECT_EQ(run.end(), 143 << 8) << dir.read("stderr");
}

}  // namespace
}  // namespace kestrel::testing
