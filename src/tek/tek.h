#pragma once
// 4010 mode: the interpreter of the host's 4010 stream (the `display` routine tek_display),
// entering and leaving the mode, the screen clears, the crosshair input and the status report.
// The program owns one Tek and hands it the routine tek_display; the key commands reach it
// through the program.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/flow.h"
#include "core/routine.h"
#include "tek/tek_state.h"

namespace kestrel {

class Program;

class Tek {
  public:
    explicit Tek(Program& program) : p_(program) {}

    TekState& state() { return s_; }
    const TekState& state() const { return s_; }

    // The `display` routine of 4010 mode: one received character.
    void tek_display(uint8_t ch);
    // tek_display for each byte of a run received while no other hook needs them, up to the
    // first that must come through a pass of its own; returns how many it took.
    size_t tek_display_run(const uint8_t* data, size_t n);

    // Shift F9 and F9; both continue at the key stage.
    Entry tek_enter();
    Entry tek_leave();
    // Leaves 4010 mode, if it is on, without touching the status line.
    void tek_leave_quiet();
    void tek_screen_setup();
    void tek_screen_restore();

    // Clear the screen keeping the beam; clear it and put the beam at the top left.
    void tek_clear_screen();
    void tek_clear_home();

    void tek_crosshair();
    void tek_status_report();
    void tek_send_coords(uint16_t x, uint16_t y);

  private:
    KESTREL_RUNS_ROUTINES;
    void escape();
    void graph_byte(uint8_t ch);
    // Out of line, so that the address bytes before it stay inline in the interpreter.
    [[gnu::noinline]] void complete_point();
    void hold_at_line_feed();
    // Moves the crosshair for one key; false when the key ends the input.
    bool move_crosshair(uint8_t key);
    void crosshair_step(int rows, int cols);
    void put(std::string_view text);

    Program& p_;
    TekState s_;
    uint8_t kept_video_control_ = 0;
};

}  // namespace kestrel
