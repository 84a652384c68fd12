// kestrel --ui window on a private X server (Xvfb): the window found with xdotool, what it shows
// compared with what kestrel render draws of the same state, keys typed and text pasted into
// it reaching a shell, a 4010 plot from a host, resizing it and closing it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/child_process.h"
#include "support/headless_run.h"
#include "support/loopback_listener.h"
#include "support/mapped_libraries.h"
#include "support/row_listing.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/window_pixels.h"
#include "support/xvfb_display.h"
#include "ui/picture/picture_files.h"

extern char** environ;

namespace kestrel::testing {
namespace {

constexpr int kTimeoutMs = 30000;
constexpr uint32_t kWhite = 0xFFFFFF;

using Cells = std::set<std::pair<int, int>>;  // (row, column) of the console's cells

// The cells where the window's picture differs from `expected`, a picture of the same size
// lit white on black.
Cells differing_cells(const RgbImage& shown, const WindowLayout& layout, const RgbImage& expected) {
    Cells cells;
    if (shown.width != layout.width || shown.height != layout.height ||
        expected.width != layout.picture_width || expected.height != layout.picture_height)
        return {{-1, -1}, {-2, -2}};
    for (int y = 0; y < layout.picture_height; ++y) {
        for (int x = 0; x < layout.picture_width; ++x) {
            const uint32_t want = expected.at(x, y) != 0 ? kWhite : 0;
            if (shown.at(layout.x + x, layout.y + y) == want) continue;
            const int sx = x * ScreenPicture::kWidth / layout.picture_width;
            const int sy = y * ScreenPicture::kHeight / layout.picture_height;
            cells.emplace(sy / 9, sx / 8);
        }
    }
    return cells;
}

// The picture scaled as a window of that layout shows it, as an image.
RgbImage scaled(const ScreenPicture& picture, const WindowLayout& layout) {
    GrayImage gray;
    scale_picture(picture, layout.picture_width, layout.picture_height, gray);
    RgbImage image{gray.width, gray.height, {}};
    for (uint8_t g : gray.pixels)
        image.rgb.insert(image.rgb.end(), 3, g);
    return image;
}

// Whether everything of the window outside the picture and its strip is black.
bool dark_around(const RgbImage& shown, const WindowLayout& layout) {
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const bool inside = x >= layout.x && x < layout.x + layout.picture_width &&
                                y >= layout.y &&
                                y < layout.y + layout.picture_height + layout.strip_height;
            if (!inside && shown.at(x, y) != 0) return false;
        }
    }
    return true;
}

bool has_whole_row(const std::vector<std::string>& rows, const std::string& text) {
    return std::find(rows.begin(), rows.end(), text) != rows.end();
}

class WindowOnXvfb : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { display_ = new XvfbDisplay(1600, 1200); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        x_ = display_;
        if (!x_->running()) GTEST_SKIP() << "Xvfb cannot start: " << x_->error();
    }

    void TearDown() override {
        if (pid_ > 0) hang_up_child(pid_, 2000);
    }

    // Starts kestrel --ui window with `args` in the test's directory and finds its window.
    void start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> words = {KESTREL_BINARY, "--ui", "window"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string var = *e;
            if (var.rfind("DISPLAY=", 0) != 0 && var.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                var.rfind("ENV=", 0) != 0 && var.rfind("LSAN_OPTIONS=", 0) != 0)
                environment.push_back(var);
        }
        environment.push_back("DISPLAY=" + x_->name());
        environment.push_back("LSAN_OPTIONS=suppressions=" + std::string(KESTREL_SOURCE_DIR) +
                              "/tests/data/lsan-suppressions.txt:print_suppressions=0");
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> argv, envp;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string errors = dir_.file(".stderr");

        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (chdir(dir_.path().c_str()) == 0 && null >= 0 && err >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                dup2(err, STDERR_FILENO);
                execve(argv[0], argv.data(), envp.data());
            }
            _exit(127);
        }
        ASSERT_TRUE(wait_until(
            [this] {
                std::istringstream ids(x_->run("xdotool search --onlyvisible --pid " +
                                               std::to_string(pid_) + " 2>/dev/null"));
                return static_cast<bool>(ids >> window_);
            },
            kTimeoutMs))
            << "no window of kestrel appeared\n"
            << dir_.read(".stderr");
        xdotool("windowfocus --sync " + window_);
    }

    void xdotool(const std::string& args) const { x_->run("xdotool " + args); }

    // Gives the X selection `name` the text, and waits until it holds it: xclip leaves the
    // owning to a child of its own, which may not have taken the selection when xclip returns.
    void own_selection(const std::string& name, const std::string& text) const {
        x_->run("printf '%s' " + shell_quote(text) + " | xclip -selection " + name +
                " >/dev/null 2>&1");
        ASSERT_TRUE(wait_until(
            [&] { return x_->run("xclip -o -selection " + name + " 2>/dev/null") == text; },
            kTimeoutMs));
    }

    RgbImage capture() const {
        return parse_ppm(x_->run("xwd -silent -id " + window_ +
                                 " 2>/dev/null | convert xwd:- -depth 8 ppm:- 2>/dev/null"));
    }

    // Captures the window until `done` holds for what it shows.
    bool shows(const std::function<bool(const RgbImage&)>& done, RgbImage& shown) const {
        return wait_until(
            [&] {
                shown = capture();
                return shown.width > 0 && done(shown);
            },
            kTimeoutMs);
    }

    std::vector<std::string> rows_shown(const RgbImage& shown) const {
        return rows_in(picture_in(shown, window_layout(shown.width, shown.height)));
    }

    // Closes the window as its close button does; kestrel's exit status.
    int close_window() {
        x_->run("python3 " + test_program("close_window.py") + " " + window_);
        int status = 0;
        if (!wait_for_child(pid_, kTimeoutMs, status)) return -1;
        pid_ = -1;
        return shell_exit_status(status);
    }

    // The PNG that kestrel render draws of `input` (bytes the host sent) with `args`.
    RgbImage render(const std::vector<std::string>& args, const std::string& input) const {
        dir_.write(".render-in", input);
        std::string command = std::string(KESTREL_BINARY) + " render";
        for (const std::string& a : args)
            command += " " + shell_quote(a);
        command += " -o " + shell_quote(dir_.file(".render.png")) + " " +
                   shell_quote(dir_.file(".render-in"));
        run_shell(command);
        return read_image(dir_.file(".render.png"));
    }

    static XvfbDisplay* display_;  // the suite's
    XvfbDisplay* x_ = nullptr;     // the test's
    TempDir dir_;
    pid_t pid_ = -1;
    std::string window_;
};

XvfbDisplay* WindowOnXvfb::display_ = nullptr;

// On a display of the test's own, which the test may end.
class WindowOnAnXvfbOfItsOwn : public WindowOnXvfb {
  protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}

    void SetUp() override {
        own_ = std::make_unique<XvfbDisplay>(1600, 1200);
        x_ = own_.get();
        if (!x_->running()) GTEST_SKIP() << "Xvfb cannot start: " << x_->error();
    }

    std::unique_ptr<XvfbDisplay> own_;
};

TEST_F(WindowOnXvfb, StartScreenIsWhatRenderDrawsAndStaysWholeWhenResized) {
    start({"--j2", "none"});
    const RgbImage png = render({}, "");
    ASSERT_EQ(png.width, kScreenPngWidth);
    const WindowLayout full = window_layout_for_scale(2);
    ASSERT_EQ(full.picture_width, png.width);
    ASSERT_EQ(full.picture_height, png.height);

    // The picture pixel for pixel, but for the cell of the cursor, which blinks.
    RgbImage shown;
    EXPECT_TRUE(shows(
        [&](const RgbImage& s) {
            return s.width == full.width && s.height == full.height &&
                   differing_cells(s, full, png).size() <= 1;
        },
        shown))
        << listing(rows_shown(shown));
    EXPECT_EQ(strip_text_in(shown, full), "kestrel  J1 none  J2 none");
    // The window module brought SDL2 and X11 (which a run without a window does not map).
    const std::set<std::string> mapped = mapped_libraries(pid_);
    EXPECT_FALSE(among(mapped, {"libSDL2"}).empty());
    EXPECT_FALSE(among(mapped, {"libX11.so"}).empty());

    // Ctrl Shift S: the same PNG as render's, in the working directory, and the strip says so.
    xdotool("key ctrl+shift+s");
    std::string saved;
    ASSERT_TRUE(wait_until(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("kestrel-", 0) == 0 && entry.path().extension() == ".png" &&
                    read_image(entry.path().string()).width == png.width)
                    saved = name;
            }
            return !saved.empty();
        },
        kTimeoutMs));
    EXPECT_EQ(read_image(dir_.file(saved)).rgb, png.rgb);
    EXPECT_TRUE(shows(
        [&](const RgbImage& s) { return strip_text_in(s, full) == "Screen saved in " + saved; },
        shown))
        << strip_text_in(shown, full);

    // Resized, the picture stays 4:3 and whole: 640 wide where that fits, else as large as fits.
    const ScreenPicture source = picture_in(png, full);
    struct Size {
        int width, height, picture_width;
    };
    for (const Size size : {Size{1000, 700, 640}, Size{600, 450, 576}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        xdotool("windowsize " + window_ + " " + std::to_string(size.width) + " " +
                std::to_string(size.height));
        const WindowLayout layout = window_layout(size.width, size.height);
        EXPECT_EQ(layout.picture_width, size.picture_width);
        EXPECT_EQ(layout.picture_height * 4, layout.picture_width * 3);
        const RgbImage expected = scaled(source, layout);
        EXPECT_TRUE(shows(
            [&](const RgbImage& s) {
                return s.width == size.width && s.height == size.height &&
                       differing_cells(s, layout, expected).size() <= 1 && dark_around(s, layout);
            },
            shown))
            << shown.width << "x" << shown.height << "\n"
            << listing(rows_shown(shown));
    }

    EXPECT_EQ(close_window(), 0) << dir_.read(".stderr");
}

TEST_F(WindowOnXvfb, TypedAndPastedKeysReachAShellOnThePty) {
    start({"--j2", "exec:/bin/sh"}, {"PS1=$ "});
    RgbImage shown;
    ASSERT_TRUE(shows([&](const RgbImage& s) { return rows_shown(s)[23] == "$"; }, shown))
        << listing(rows_shown(shown));

    xdotool("type --delay 20 'echo $((6*7))xyz'");
    xdotool("key Return");
    EXPECT_TRUE(
        shows([&](const RgbImage& s) { return has_whole_row(rows_shown(s), "42xyz"); }, shown))
        << listing(rows_shown(shown));

    // Shift Insert pastes the clipboard, the middle button the selection, as typed keys.
    own_selection("clipboard", "echo pasted\n");
    xdotool("key shift+Insert");
    EXPECT_TRUE(
        shows([&](const RgbImage& s) { return has_whole_row(rows_shown(s), "pasted"); }, shown))
        << listing(rows_shown(shown));
    own_selection("primary", "echo selected");
    xdotool("mousemove --window " + window_ + " 100 100 click 2");
    xdotool("key Return");
    EXPECT_TRUE(
        shows([&](const RgbImage& s) { return has_whole_row(rows_shown(s), "selected"); }, shown))
        << listing(rows_shown(shown));

    EXPECT_EQ(close_window(), 0) << dir_.read(".stderr");
}

// seq's 1,000 lines and six more leave 984 to 1000 and the six on the screen: Shift PgUp shows
// 960 to 983 and the strip says where the view stands; the wheel moves it three rows; a typed
// key brings the live screen back and reaches no one.
TEST_F(WindowOnXvfb, ShiftPgUpAndTheWheelShowTheRowsAboveTheScreen) {
    start({"--j2", "exec:/bin/sh"}, {"PS1=$ "});
    RgbImage shown;
    ASSERT_TRUE(shows([&](const RgbImage& s) { return rows_shown(s)[23] == "$"; }, shown))
        << listing(rows_shown(shown));
    xdotool("type --delay 20 \"seq 1000; printf 'a\\nb\\nc\\nd\\ne\\nf\\n'\"");
    xdotool("key Return");
    const auto rows_from = [&](int first) {
        return [&, first](const RgbImage& s) {
            const std::vector<std::string> rows = rows_shown(s);
            for (int r = 0; r < 24; ++r)
                if (rows[static_cast<size_t>(r)] != std::to_string(first + r)) return false;
            return true;
        };
    };
    const auto live = [&](const RgbImage& s) {
        const std::vector<std::string> rows = rows_shown(s);
        return rows[0] == "984" && rows[16] == "1000" && rows[22] == "f" && rows[23] == "$";
    };
    ASSERT_TRUE(shows(live, shown)) << listing(rows_shown(shown));

    xdotool("key shift+Prior");
    ASSERT_TRUE(shows(rows_from(960), shown)) << listing(rows_shown(shown));
    const WindowLayout layout = window_layout(shown.width, shown.height);
    EXPECT_EQ(strip_text_in(shown, layout).rfind("scrollback: 24 of ", 0), 0u)
        << strip_text_in(shown, layout);
    xdotool("click --window " + window_ + " 4");  // the wheel, up
    EXPECT_TRUE(shows(rows_from(957), shown)) << listing(rows_shown(shown));
    xdotool("click --window " + window_ + " 5");
    EXPECT_TRUE(shows(rows_from(960), shown)) << listing(rows_shown(shown));

    xdotool("key x");
    ASSERT_TRUE(shows(live, shown)) << listing(rows_shown(shown));
    xdotool("type --delay 20 'echo typed'");
    xdotool("key Return");
    EXPECT_TRUE(shows(
        [&](const RgbImage& s) {
            const std::vector<std::string> rows = rows_shown(s);
            return rows[21] == "$ echo typed" && rows[22] == "typed";
        },
        shown))
        << listing(rows_shown(shown));
    EXPECT_EQ(close_window(), 0) << dir_.read(".stderr");
}

// Ctrl Alt H: the monitor of the line in place of the screen (its rows read back through the
// screen font, sent ones in reverse video), typing going on to the shell, and the same key
// bringing back the screen as the shell has drawn it meanwhile.
TEST_F(WindowOnXvfb, CtrlAltHShowsTheMonitorOfTheLineAndBringsBackTheScreen) {
    start({"--j2", "exec:/bin/sh"}, {"PS1=$ "});
    RgbImage shown;
    ASSERT_TRUE(shows([&](const RgbImage& s) { return rows_shown(s)[23] == "$"; }, shown))
        << listing(rows_shown(shown));
    xdotool("type --delay 20 'echo one'");
    xdotool("key Return");
    ASSERT_TRUE(
        shows([&](const RgbImage& s) { return has_whole_row(rows_shown(s), "one"); }, shown))
        << listing(rows_shown(shown));

    xdotool("key ctrl+alt+h");
    const std::regex sent(R"(\d\d:\d\d:\d\d\.\d\d\d > 0D {47}\.)");
    const std::regex received(
        R"(\d\d:\d\d:\d\d\.\d\d\d < 0D 0A 6F 6E 65 0D 0A 24 20 {23}\.\.one\.\.\$)");
    auto monitor_shows = [&](const RgbImage& s) {
        const std::vector<std::string> rows = rows_shown(s);
        bool has_sent = false, has_received = false;
        for (const std::string& row : rows) {
            has_sent = has_sent || std::regex_match(row, sent);
            has_received = has_received || std::regex_match(row, received);
        }
        return has_sent && has_received && rows[24].rfind(" Line monitor  < received", 0) == 0;
    };
    EXPECT_TRUE(shows(monitor_shows, shown)) << listing(rows_shown(shown));

    xdotool("type --delay 20 'echo two'");
    xdotool("key Return");
    xdotool("key ctrl+alt+h");
    EXPECT_TRUE(shows(
        [&](const RgbImage& s) {
            const std::vector<std::string> rows = rows_shown(s);
            return rows[21] == "$ echo two" && rows[22] == "two" && rows[23] == "$";
        },
        shown))
        << listing(rows_shown(shown));

    EXPECT_EQ(close_window(), 0) << dir_.read(".stderr");
}

TEST_F(WindowOnXvfb, FourTenPlotFromAHostIsWhatRenderDraws) {
    std::ifstream in(std::string(KESTREL_SOURCE_DIR) + "/tests/data/tek/gnuplot_sin.tek",
                     std::ios::binary);
    const std::string plot((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(plot.empty());
    LoopbackListener host;
    start({"--j2", "tcp:127.0.0.1:" + host.where().port});
    const int line = host.accept_one(kTimeoutMs);
    ASSERT_GE(line, 0);

    // Shifted F9 enters 4010 mode; the RETURN typed after it tells the host to plot.
    xdotool("key shift+F9 Return");
    std::string typed;
    while (typed.find('\r') == std::string::npos) {
        pollfd p{line, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, kTimeoutMs), 1) << "the host got " << typed.size() << " bytes";
        char buffer[64];
        const ssize_t n = recv(line, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        typed.append(buffer, static_cast<size_t>(n));
    }
    ASSERT_EQ(send(line, plot.data(), plot.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(plot.size()));

    const RgbImage png = render({"--tek"}, plot);
    const WindowLayout full = window_layout_for_scale(2);
    RgbImage shown;
    EXPECT_TRUE(
        shows([&](const RgbImage& s) { return differing_cells(s, full, png).size() <= 1; }, shown))
        << differing_cells(shown, full, png).size() << " cells differ";

    EXPECT_EQ(close_window(), 0) << dir_.read(".stderr");
    close(line);
}

// Whether the window's picture has anything lit above its 25th line: in 4010 mode, with the
// plane blank, only the crosshair.
bool lit_above_the_25th_line(const RgbImage& shown) {
    const WindowLayout layout = window_layout(shown.width, shown.height);
    for (int y = layout.y; y < layout.y + layout.picture_height * 24 / 25; ++y)
        for (int x = layout.x; x < layout.x + layout.picture_width; ++x)
            if (shown.at(x, y) != 0) return true;
    return false;
}

// Keypad 5 is the Z-100's keypad 5 in the crosshair: KP_5 (Num Lock on) and KP_Begin (off)
// each move it from the top left (Home) to the centre before "1" ends it.
TEST_F(WindowOnXvfb, Keypad5IsTheCrosshairsCentreWithNumLockAndWithout) {
    for (const std::string keypad_5 : {"KP_5", "KP_Begin"}) {
        SCOPED_TRACE(keypad_5);
        const std::string reply = "reply-" + keypad_5;
        start(
            {"--j2", "exec:python3 " + test_program("crosshair_host.py") + " " + dir_.file(reply)});
        RgbImage shown;
        ASSERT_TRUE(shows(
            [&](const RgbImage& s) {
                for (const std::string& row : rows_shown(s))
                    if (row.find("INSTRUCTIONS") != std::string::npos) return true;
                return false;
            },
            shown))
            << listing(rows_shown(shown));
        ASSERT_TRUE(wait_until([&] { return dir_.exists(reply + ".ready"); }, kTimeoutMs));
        xdotool("key shift+F9");
        ASSERT_TRUE(shows([](const RgbImage& s) { return !lit_above_the_25th_line(s); }, shown));
        xdotool("key g");
        ASSERT_TRUE(shows(lit_above_the_25th_line, shown)) << "no crosshair";
        xdotool("key Home " + keypad_5 + " 1");
        ASSERT_TRUE(wait_until([&] { return dir_.read(reply).size() >= 6; }, kTimeoutMs));
        EXPECT_EQ(dir_.read(reply), "1/?,%\r");  // "1", X 511, Y 389, CR: the centre
        // The host has ended, and kestrel with it.
        int status = 0;
        ASSERT_TRUE(wait_for_child(pid_, kTimeoutMs, status)) << "kestrel did not end";
        pid_ = -1;
    }
}

// The X server going away during a receive is the window closed: the file keeps what arrived,
// kestrel ends with status 0 and says why.
TEST_F(WindowOnAnXvfbOfItsOwn, LosingTheDisplayDuringAReceiveSavesTheFile) {
    LoopbackListener host;
    start({"--j2", "tcp:127.0.0.1:" + host.where().port});
    const int line = host.accept_one(kTimeoutMs);
    ASSERT_GE(line, 0);
    RgbImage shown;
    const auto showing = [&](const std::string& text) {
        return shows(
            [&](const RgbImage& s) {
                for (const std::string& row : rows_shown(s))
                    if (row.find(text) != std::string::npos) return true;
                return false;
            },
            shown);
    };
    ASSERT_TRUE(showing("INSTRUCTIONS")) << listing(rows_shown(shown));
    // Shifted F4, the file's name, no command string and no End of File string.
    xdotool("key shift+F4");
    xdotool("type --delay 20 IN.TXT");
    xdotool("key Return Return Return");
    ASSERT_TRUE(showing("Waiting for incoming file")) << listing(rows_shown(shown));
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    ASSERT_EQ(send(line, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
    ASSERT_TRUE(showing("line 300")) << listing(rows_shown(shown));

    own_.reset();  // the X server ends
    int status = 0;
    ASSERT_TRUE(wait_for_child(pid_, kTimeoutMs, status)) << "kestrel did not end";
    pid_ = -1;
    EXPECT_EQ(shell_exit_status(status), 0) << dir_.read(".stderr");
    EXPECT_NE(dir_.read("IN.TXT").find(text), std::string::npos)
        << dir_.read("IN.TXT").size() << " bytes saved";
    EXPECT_NE(dir_.read(".stderr").find("the connection to the display"), std::string::npos)
        << dir_.read(".stderr");
    close(line);
}

// With no desktop to open it on, kestrel says so rather than drawing where nobody sees it.
TEST(WindowWithoutADesktop, IsRefusedWithAWord) {
    TempDir dir;
    const std::string out =
        run_shell("cd " + shell_quote(dir.path()) +
                  " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + KESTREL_BINARY +
                  " --ui window --j2 none </dev/null 2>&1; echo status $?");
    EXPECT_EQ(out,
              "kestrel: cannot open a window (no desktop: DISPLAY and WAYLAND_DISPLAY are not "
              "set); try --ui tty or --ui none\nstatus 1\n");
}

// On a window system other than X11 the lines wake the window's wait through a thread of its
// own: a program on the line that prints and ends ends kestrel with its status.
TEST(WindowWithoutX11, TheLineWakesItsWait) {
    TempDir dir;
    const std::string out = run_shell(
        "cd " + shell_quote(dir.path()) + " && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY " +
        "SDL_VIDEODRIVER=offscreen " + KESTREL_BINARY +
        " --ui window --j2 \"exec:sh -c 'sleep 0.5; echo hi; exit 3'\" </dev/null >/dev/null " +
        "2>&1; echo status $?");
    EXPECT_EQ(out, "status 3\n");
}

}  // namespace
}  // namespace kestrel::testing
