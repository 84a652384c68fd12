#pragma once
// Setup and persistence: the setup file loaded at start-up and saved with Shift F1, the
// communications and options setup screen (Ctrl F1, Shift F11) and the editor of the control
// code filter table (Shift F2), and the filter itself in the receive stage. The setup record
// they read and write is the program's (core/setup_record.h).

#include <cstdint>
#include <string>

#include "core/flow.h"
#include "core/routine.h"
#include "platform/dos_files.h"

namespace kestrel {

struct LineState;
class Machine;
class Program;
class SetupRecord;
struct SetupMenu;

// The setup file: its name, fixed at start-up from the command line, and the handle while
// start-up reads it.
enum class SetupOpen : uint8_t { Found, NotFound, Unusable };

// What loading made of a file that was found: the current layout, an older one whose key
// messages were taken over, the oldest one (nothing taken over), a file that holds no setup
// record at all (nothing taken over), or a read error (the program ends).
enum class SetupLoad : uint8_t { Current, KeysOnly, Oldest, NotSetupFile, ReadError };

struct SetupFileState {
    std::string name = "KSTKEY.DAT";
    uint16_t handle = 0;
    uint32_t size = 0;    // of the file found, as a seek to its end gives it
    uint16_t loaded = 0;  // bytes of the record that the file held
    // How start-up fared with it, for the user once the program has ended.
    SetupOpen opened = SetupOpen::NotFound;
    DosError open_error = DosError::None;
    SetupLoad load = SetupLoad::Current;
    std::string held;  // with NotSetupFile: what the file holds instead ("it holds 9 bytes ...")
    bool read_failed = false;
};

class Setup {
  public:
    explicit Setup(Program& program);
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // Start-up: the setup file named on the command line (or KSTKEY.DAT) loaded, or the
    // default line configuration applied.
    void load_setup_at_start();
    SetupOpen open_setup_file();
    SetupLoad load_setup();
    const std::string& file_name() const { return file_.name; }
    const SetupFileState& file() const { return file_; }

    // Shift F1, the setup screen's key, Shift F2; each ends at an entry point of the main loop.
    Entry save_setup();
    Entry setup_command();
    Entry filter_editor();
    void setup_screen(const SetupMenu& menu);

  private:
    KESTREL_RUNS_ROUTINES;
    // The rx_filter routine.
    Flow ctrl_filter(uint8_t ch);
    void wait_for_key_at_start();
    void start_with_loaded_setup();
    void check_loaded_record();

    Program& p_;
    SetupRecord& rec_;
    Machine& m_;
    LineState& line_;
    SetupFileState file_;
};

}  // namespace kestrel
