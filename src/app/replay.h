#pragma once
// The program on a headless machine whose line is a recording of received bytes: it starts as
// a run does (the setup file, the start screen), enters 4010 mode first when asked (as Shift F9
// does), then receives every byte through the receive path, and stops once it has taken them
// all and waits, or waits for a key (no one types during a replay). Time is virtual: delays
// cost nothing. The bytes are taken from their source as the program reads them, a block at
// a time: a stream of any length costs no more memory than a short one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/machine.h"

namespace kestrel {

struct ReplayOptions {
    std::string setup_file;  // empty: the default name
    bool tek = false;
    MachineType machine = MachineType::Z100;
    std::vector<DriveMapping> drives;
    ConsoleGrammar console_grammar = ConsoleGrammar::ansi;  // as a run's --ansi
};

// Where a replay's bytes come from: read() gives at most `n` of the next ones, 0 once there
// are no more.
class ReceivedBytes {
  public:
    virtual ~ReceivedBytes() = default;
    virtual size_t read(uint8_t* buf, size_t n) = 0;
};

class Replay {
  public:
    Replay(const ReplayOptions& options, std::unique_ptr<ReceivedBytes> received);
    // The bytes held in memory.
    Replay(const ReplayOptions& options, std::vector<uint8_t> received);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Runs the program over the bytes.
    void run();

    const Machine& machine() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kestrel
