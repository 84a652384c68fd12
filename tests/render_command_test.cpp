// `kestrel render` as a user runs it: the bytes from a file or standard input, the setup file
// as for a run, what each output holds, the memory a long stream costs, and the mistakes it
// refuses.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/setup_record.h"
#include "platform/backends/child_process.h"
#include "support/temp_dir.h"
#include "ui/picture/picture_files.h"

namespace kestrel::testing {
namespace {

int kestrel_in(const TempDir& dir, const std::string& arguments) {
    const std::string command =
        "cd '" + dir.path() + "' && " + KESTREL_BINARY + " render " + arguments + " 2>errors";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(RenderCommand, TextFromStandardInputAndTheSetupFileAsForARun) {
    TempDir dir;
    dir.write("in.bin",
              "\x1B"
              "Ehello\r\n");
    ASSERT_EQ(kestrel_in(dir, "- -o screen.txt < in.bin"), 0) << dir.read("errors");
    EXPECT_EQ(first_line(dir.read("screen.txt")), "hello");
    // Nothing received: the screen as the program starts.
    dir.write("empty.bin", "");
    ASSERT_EQ(kestrel_in(dir, "empty.bin -o start.txt"), 0) << dir.read("errors");
    EXPECT_NE(dir.read("start.txt").find("INSTRUCTIONS"), std::string::npos);
    // A setup file with the control characters visible shows ESC and CR as their glyphs.
    SetupRecord visible;
    visible[Field::ctrl_visible] = 1;
    dir.write("VISIBLE.DAT",
              std::string(reinterpret_cast<const char*>(visible.data()), SetupRecord::kSize));
    ASSERT_EQ(kestrel_in(dir, "VISIBLE.DAT in.bin -o screen.txt -o screen.pbm"), 0);
    EXPECT_NE(dir.read("screen.txt")
                  .find("\u241B"
                        "Ehello\u240D"),
              std::string::npos);
    ScreenPicture plane;
    ASSERT_TRUE(read_pbm_image(dir.read("screen.pbm"), plane));
    EXPECT_EQ(plane, ScreenPicture{});  // text is not in the plane
}

TEST(RenderCommand, InFourTenModeTheStreamIsDrawnNotShownAsText) {
    TempDir dir;
    dir.write("in.tek",
              "\x1D"
              "\x20\x60\x20\x40"
              "\x3F\x7F\x3F\x5F");  // (0, 0) to (1023, 1023)
    ASSERT_EQ(kestrel_in(dir, "in.tek -o text.txt"), 0);
    EXPECT_NE(dir.read("text.txt").find("?"), std::string::npos);
    ASSERT_EQ(kestrel_in(dir, "--tek in.tek -o tek.pbm -o tek.txt -o tek.png"), 0);
    ScreenPicture plane;
    ASSERT_TRUE(read_pbm_image(dir.read("tek.pbm"), plane));
    EXPECT_TRUE(plane.lit(0, 224));   // the bottom left corner, top scan line last
    EXPECT_FALSE(plane.lit(639, 0));  // the top right is above the screen: clipped
    EXPECT_EQ(dir.read("tek.txt").find("?"), std::string::npos);
    EXPECT_EQ(dir.read("tek.png").substr(1, 3), "PNG");
}

// `kestrel render - -o screen.txt` in a directory, with zero bytes on its standard input as
// /dev/zero gives them, for as long as the test feeds it. Its peak memory is read while it
// runs: the usage of a reaped child would count the test's own memory, which the child had
// between fork and exec.
class ZeroFedRender {
  public:
    explicit ZeroFedRender(const TempDir& dir) : dir_(dir) {
        ignore_sigpipe();
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.path().c_str()) == 0 && dup2(in[0], STDIN_FILENO) >= 0 &&
                dup2(open("errors", O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO) >= 0)
                execl(KESTREL_BINARY, KESTREL_BINARY, "render", "-", "-o", "screen.txt", nullptr);
            _exit(127);
        }
        close(in[0]);
        input_ = in[1];
    }
    ~ZeroFedRender() {
        close_input();
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ZeroFedRender(const ZeroFedRender&) = delete;
    ZeroFedRender& operator=(const ZeroFedRender&) = delete;

    // Feeds `bytes` more zeros and waits until render has read them all; false when it has
    // not within a generous time (or has ended).
    bool feed(size_t bytes) {
        const std::vector<char> zeros(1 << 16);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (bytes > 0) {
            pollfd p{input_, POLLOUT, 0};
            if (poll(&p, 1, 100) < 0 || std::chrono::steady_clock::now() > deadline) return false;
            if (!(p.revents & POLLOUT)) continue;
            const ssize_t w = write(input_, zeros.data(), std::min(zeros.size(), bytes));
            if (w <= 0) return false;
            bytes -= static_cast<size_t>(w);
        }
        for (int unread = 1; ioctl(input_, FIONREAD, &unread) == 0 && unread > 0;) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The most resident memory it has had, in kilobytes.
    long peak_kb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
    // Ends its input; its exit status once it has ended by itself, -1 when it did not.
    int end() {
        close_input();
        int status = 0;
        if (!wait_for_child(pid_, 60000, status)) return -1;
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() const { return dir_.read("errors"); }

  private:
    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    const TempDir& dir_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool ended_ = false;
};

// The input is read a block at a time as the program takes it: 64 MB of it, twice the
// bound, cost no more memory than the first 64 KB. The stream is fed to a given length rather
// than for a given time, so that the same bytes pass whatever the machine's speed; the peak
// is the kernel's high-water mark, which no sampling can miss.
TEST(RenderCommand, ALongStreamIsRenderedInBoundedMemory) {
    TempDir dir;
    ZeroFedRender render(dir);
    ASSERT_TRUE(render.feed(size_t{64} << 10)) << render.errors();
    const long started_kb = render.peak_kb();
    ASSERT_TRUE(render.feed(size_t{64} << 20)) << render.errors();
    const long peak_kb = render.peak_kb();
    ASSERT_GT(started_kb, 0);
    EXPECT_LT(peak_kb - started_kb, 4 * 1024);
#ifndef __SANITIZE_ADDRESS__  // whose shadow memory alone is more
    EXPECT_LT(peak_kb, 32 * 1024);
#endif
    EXPECT_EQ(render.end(), 0) << render.errors();
    EXPECT_NE(dir.read("screen.txt").find("INSTRUCTIONS"), std::string::npos);
}

TEST(RenderCommand, Mistakes) {
    struct Case {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"in.bin -o out.gif", 2, "must end in .pbm, .png or .txt"},
        {"in.bin", 2, "--output is required"},
        {"-o out.txt", 2, "IN is required"},
        {"missing.bin -o out.txt", 1, "cannot read missing.bin"},
        {"adir -o out.txt", 1, "cannot read adir"},
        {"in.bin -o no/such/dir/out.txt", 1, "cannot write no/such/dir/out.txt"},
    };
    TempDir dir;
    dir.write("in.bin", "x");
    std::filesystem::create_directory(dir.file("adir"));
    for (const Case& c : cases) {
        EXPECT_EQ(kestrel_in(dir, c.arguments), c.status) << c.arguments;
        EXPECT_NE(dir.read("errors").find(c.message), std::string::npos)
            << c.arguments << ": " << dir.read("errors");
    }
}

}  // namespace
}  // namespace kestrel::testing
