/*
 * Replays recorded bytes through the program and writes the final screen to one or more files.
 * render_command first parses and checks the options, then lets a Replay pull the recording
 * through InputBytes, and last hands the replayed machine to write_output once for each output.
 * Failures in the first stage give exit status 2, and those in the replay or the writing give 1.
 * Output names are checked in the first stage, so a bad ending is reported before anything is
 * replayed or written.
 */
#include "app/render_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/replay.h"
#include "ui/picture/picture_files.h"
#include "ui/picture/screen_picture.h"

namespace kestrel {

namespace {

enum class OutputKind { Pbm, Png, Txt };

bool ends_with(const std::string& s, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a name shorter than
    // the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Judges by a lower-case copy, so Shot.PNG is a PNG, while the error shows the name as typed. It
// serves both to check the names early and to choose the writer later.
OutputKind output_kind(const std::string& path) {
    std::string lower;
    for (char c : path)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ends_with(lower, ".pbm")) return OutputKind::Pbm;
    if (ends_with(lower, ".png")) return OutputKind::Png;
    if (ends_with(lower, ".txt")) return OutputKind::Txt;
    throw std::runtime_error("-o " + path + ": the name must end in .pbm, .png or .txt");
}

// The bytes of IN, read a block at a time as the replay takes them.
class InputBytes final : public ReceivedBytes {
  public:
    explicit InputBytes(const std::string& path) : path_(path) {
        if (path != "-") {
            fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) throw cannot_read();
            // Only a descriptor opened here is closed; standard input is left open.
            owned_ = true;
        }
        struct stat st {};
        // open() accepts a directory for reading, so it is turned away here rather than at the
        // first read.
        if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
            // A constructor that throws gets no destructor call, so the descriptor must be closed
            // by hand.
            close_owned();
            throw cannot_read();
        }
    }
    ~InputBytes() override { close_owned(); }
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    // May give fewer than `n` bytes, as a pipe does; only 0 means the end. Interrupted and
    // would-block reads are therefore tried again, never returned as 0, which would end the replay
    // early.
    size_t read(uint8_t* buf, size_t n) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buf, n);
            if (got >= 0) return static_cast<size_t>(got);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking standard input
                pollfd p{fd_, POLLIN, 0};
                // Waits without a time limit. The result is not needed, because the next read
                // shows whether there are bytes, an end or an error.
                poll(&p, 1, -1);
                continue;
            }
            throw cannot_read();
        }
    }

  private:
    std::runtime_error cannot_read() const { return std::runtime_error("cannot read " + path_); }
    void close_owned() {
        if (owned_) close(fd_);
        owned_ = false;
    }

    std::string path_;
    int fd_ = STDIN_FILENO;
    bool owned_ = false;
};

bool write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

// The PBM is made from the video alone, the text from the console's screen, and the PNG from both.
// The PNG writer opens its own file and supplies its own message on failure.
void write_output(const std::string& path, const Machine& machine) {
    ScreenPicture picture;
    switch (output_kind(path)) {
        case OutputKind::Pbm:
            plane_picture(machine.video(), picture);
            if (!write_file(path, pbm_image(picture)))
                throw std::runtime_error("cannot write " + path);
            return;
        case OutputKind::Png: {
            std::string error;
            if (!write_screen_png(path, machine.console(), machine.video(), error))
                throw std::runtime_error(error);
            return;
        }
        case OutputKind::Txt:
            if (!write_file(path, screen_text(machine.console().screen())))
                throw std::runtime_error("cannot write " + path);
            return;
    }
}

}  // namespace

int render_command(int argc, const char* const* argv) {
    CLI::App app(
        "kestrel render: replays a file of received bytes (IN, or - for standard input)\n"
        "through the program, with the setup file as for a run, and writes what the screen\n"
        "then shows.",
        "kestrel render");
    app.footer(
        "A replay stops once every byte is taken, or where the program would wait for a key\n"
        "(a hold screen, the crosshair). Printer copy prints nowhere.\n");
    ReplayOptions options;
    std::vector<std::string> files;
    std::vector<std::string> outputs;
    std::string machine = "z100";
    std::vector<std::string> drives;
    // With one name it is the bytes; with two the first is the setup file. Either way files.back()
    // is the bytes.
    app.add_option("IN", files, "The setup file (default KSTKEY.DAT), then the bytes")
        ->expected(1, 2)
        ->required()
        ->type_name("");
    app.add_option("-o,--output", outputs,
                   "What to write, by the name's ending (may be given more than once):\n"
                   "  .pbm the graphics plane, 640x225 (P4, what the 4010 drew)\n"
                   "  .png the whole screen with its text, scaled to 4:3\n"
                   "  .txt the 25 rows as text")
        ->required()
        ->type_name("OUT");
    app.add_flag("--tek", options.tek, "Enter 4010 mode first, as Shifted F9 does");
    app.add_option("--machine", machine, "The machine to be (default z100)")
        ->check(CLI::IsMember({"z100", "z200"}))
        ->type_name("z100|z200");
    app.add_option("--drive", drives, "Drive X is the directory DIR; may be given for several")
        ->type_name("X=DIR");
    std::string ansi = "on";
    app.add_option("--ansi", ansi,
                   "on (default): the console reads ANSI sequences and UTF-8 as a run with\n"
                   "--ansi on does; off: the strict Z19")
        ->check(CLI::IsMember({"on", "off"}))
        ->type_name("on|off");
    // The handlers must run from narrow to wide: CallForHelp is a ParseError, which is a
    // std::runtime_error. In another order a request for help would be reported as a failure.
    try {
        app.parse(argc, argv);
        // Called only for its throw; the kind is worked out again when the file is written.
        for (const std::string& out : outputs)
            output_kind(out);
        // IsMember has limited both texts to two values, so one comparison each is enough.
        options.machine = machine == "z200" ? MachineType::Z200 : MachineType::Z100;
        options.console_grammar = ansi == "on" ? ConsoleGrammar::ansi : ConsoleGrammar::z19;
        for (const std::string& d : drives)
            options.drives.push_back(drive_mapping(d));
        if (files.size() == 2) options.setup_file = files[0];
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "kestrel render: %s\nRun kestrel render --help for the options.\n",
                     e.what());
        return 2;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "kestrel render: %s\n", e.what());
        return 2;
    }
    // The input is opened here, not while parsing, so a recording that cannot be read gives status
    // 1.
    try {
        Replay replay(options, std::make_unique<InputBytes>(files.back()));
        replay.run();
        // Written in the order given; when one fails, those before it stay on disk and those after
        // it are not tried.
        for (const std::string& out : outputs)
            write_output(out, replay.machine());
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "kestrel render: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace kestrel
