#pragma once
// The commands of the recording: Shift F7 empties the ring of received text and shows
// "Recording", Shift F8 saves it to a file the user names (or discards it).

#include <cstdint>
#include <string_view>

#include "core/flow.h"

namespace kestrel {

class Program;

class RecordingCommands {
  public:
    explicit RecordingCommands(Program& program) : p_(program) {}
    RecordingCommands(const RecordingCommands&) = delete;
    RecordingCommands& operator=(const RecordingCommands&) = delete;

    // Shift F7 and Shift F8; each ends at an entry point of the main loop.
    Entry start_recording();
    Entry save_recording();
    // The save once the name is known.
    Entry save_to(std::string_view name);

  private:
    bool write_held();

    Program& p_;
};

}  // namespace kestrel
