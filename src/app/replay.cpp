#include "app/replay.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/program.h"
#include "platform/memory_backends.h"

namespace kestrel {

namespace {

class BytesInMemory final : public ReceivedBytes {
  public:
    explicit BytesInMemory(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t read(uint8_t* buf, size_t n) override {
        n = std::min(n, bytes_.size() - pos_);
        if (n == 0) return 0;  // an empty stream has no bytes to copy from
        std::memcpy(buf, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

  private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// The received bytes and how many of them the program has taken. Both ports read from it, so
// that the line is the recording whichever port the setup file chooses.
struct ReceivedStream {
    std::unique_ptr<ReceivedBytes> source;
    size_t taken = 0;
    bool open = false;   // nothing arrives before the program is ready for it
    bool ended = false;  // the source has no more
};

class ReplayLine final : public LineBackend {
  public:
    explicit ReplayLine(ReceivedStream& stream) : stream_(stream) {}
    size_t read(uint8_t* buf, size_t n) override {
        if (!stream_.open || stream_.ended) return 0;
        n = stream_.source->read(buf, n);
        if (n == 0) stream_.ended = true;
        stream_.taken += n;
        return n;
    }
    size_t write(const uint8_t*, size_t n) override { return n; }

  private:
    ReceivedStream& stream_;
};

// The program has taken what there is to take.
struct ReplayDone {};

class ReplayEnvironment final : public Environment {
  public:
    ReplayEnvironment(VirtualClock& clock, ReceivedStream& stream, bool tek)
        : clock_(clock), stream_(stream), tek_(tek) {}
    void set_console(Console* console) { console_ = console; }

    void wait(WaitKind kind, uint64_t max_us) override {
        switch (kind) {
            case WaitKind::Sleep:
                clock_.advance_us(max_us == kForever ? 0 : max_us);
                return;
            case WaitKind::Service:
                return;
            case WaitKind::Key:
                throw ReplayDone{};
            default:
                break;
        }
        if (phase_ == Phase::Starting) {
            // The program is up and idle: the keys of Shift F9, then the bytes.
            if (tek_)
                for (char k : {'\x1B', '1', 'I'})
                    console_->push_key(static_cast<uint8_t>(k));
            phase_ = Phase::Entering;
            return;
        }
        if (phase_ == Phase::Entering) {
            stream_.open = true;
            phase_ = Phase::Receiving;
            return;
        }
        // A wait in which nothing more was read: the bytes are used up, or the program waits
        // for something else than the line (a key at a hold screen).
        if (stream_.ended || stream_.taken == taken_at_last_wait_) throw ReplayDone{};
        taken_at_last_wait_ = stream_.taken;
    }

  private:
    enum class Phase : uint8_t { Starting, Entering, Receiving };
    VirtualClock& clock_;
    ReceivedStream& stream_;
    bool tek_;
    Console* console_ = nullptr;
    Phase phase_ = Phase::Starting;
    size_t taken_at_last_wait_ = SIZE_MAX;
};

std::string working_directory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

struct Replay::Parts {
    Parts(const ReplayOptions& o, std::unique_ptr<ReceivedBytes> received)
        : environment(clock, stream, o.tek),
          files(working_directory()),
          j1(stream),
          j2(stream),
          machine(
              MachineConfig{
                  .type = o.machine, .delay_unit_us = 100000, .console_grammar = o.console_grammar},
              clock, environment, files, &j1, &j2, &printer) {
        stream.source = std::move(received);
        environment.set_console(&machine.console());
        for (const DriveMapping& d : o.drives)
            files.add_drive(d.letter, d.directory);
        machine.dos().set_command_tail(o.setup_file.empty() ? std::string() : " " + o.setup_file);
        program = std::make_unique<Program>(machine);
    }
    VirtualClock clock;
    ReceivedStream stream;
    ReplayEnvironment environment;
    DosFileSystem files;
    ReplayLine j1;
    ReplayLine j2;
    NullPrinter printer;
    Machine machine;
    std::unique_ptr<Program> program;
};

Replay::Replay(const ReplayOptions& options, std::unique_ptr<ReceivedBytes> received)
    : parts_(std::make_unique<Parts>(options, std::move(received))) {}

Replay::Replay(const ReplayOptions& options, std::vector<uint8_t> received)
    : Replay(options, std::make_unique<BytesInMemory>(std::move(received))) {}

Replay::~Replay() = default;

void Replay::run() {
    try {
        parts_->program->run();
    } catch (const ReplayDone&) {
    }
}

const Machine& Replay::machine() const {
    return parts_->machine;
}

}  // namespace kestrel
