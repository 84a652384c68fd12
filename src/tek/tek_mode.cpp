// Entering and leaving 4010 mode, and the two screen clears of the 4010.
#include "core/program.h"
#include "tek/tek.h"
#include "tek/tek_render.h"

namespace kestrel {

namespace {
// 25th line on, cursor off, clear screen, erase the 25th line, cursor home.
constexpr std::string_view kScreenSetup =
    "\x1Bx1\x1Bx5\x1B"
    "E\x1BY8 \x1BK\x1BY  ";
// Clear as on entry, then 25th line off, cursor on.
constexpr std::string_view kScreenRestore =
    "\x1B"
    "E\x1BY8 \x1BK\x1BY  \x1By1\x1By5";
constexpr std::string_view kClearScreen =
    "\x1B"
    "E\x1BY8 \x1BK\x1BY  ";
// Row 24, column 60 of the status line, the cursor saved and restored around it.
constexpr std::string_view kIndicatorOn = "\x1Bj\x1Bx1\x1BY8\\4010\x1Bk";
constexpr std::string_view kIndicatorOff = "\x1Bj\x1Bx1\x1BY8\\    \x1Bk";
}  // namespace

Entry Tek::tek_enter() {
    if (p_.tek_mode()) return Entry::KeyStage;
    p_.record().set_hook(Slot::display, Routine::tek_display);
    tek_screen_setup();
    put(kIndicatorOn);
    return Entry::KeyStage;
}

Entry Tek::tek_leave() {
    if (!p_.tek_mode()) return Entry::KeyStage;
    tek_leave_quiet();
    put(kIndicatorOff);
    return Entry::KeyStage;
}

void Tek::tek_leave_quiet() {
    if (!p_.tek_mode()) return;
    p_.record().set_hook(Slot::display, p_.record().hook(Slot::saved_display));
    tek_screen_restore();
}

void Tek::tek_screen_setup() {
    put(kScreenSetup);
    Machine& m = p_.machine();
    kept_video_control_ = m.port_in(Machine::kVideoControlPort);
    m.port_out(Machine::kVideoControlPort, kept_video_control_ & 0x0F);
    s_.alpha_mode = true;
    s_.dark_next = false;
    s_.expect_hi_y = true;
    s_.ignore_input = false;
    s_.drawing = true;
    s_.beam_x = 0;
    s_.beam_y = kTekTopTextLine;
    s_.last_x = 0;
    s_.last_y = kTekTopTextLine;
}

void Tek::tek_screen_restore() {
    p_.machine().port_out(Machine::kVideoControlPort, kept_video_control_);
    put(kScreenRestore);
}

// The console's clear screen clears the plane too.
void Tek::tek_clear_screen() {
    put(kClearScreen);
}

void Tek::tek_clear_home() {
    tek_clear_screen();
    s_.beam_x = 0;
    s_.beam_y = kTekTopTextLine;
}

}  // namespace kestrel
