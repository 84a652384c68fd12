#include "app/session.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/crash_trigger.h"
#include "app/end_report.h"
#include "app/line_status_row.h"
#include "app/stop_signals.h"
#include "core/program.h"
#include "platform/backends/backend_factory.h"
#include "platform/machine.h"
#include "platform/poll_environment.h"
#include "ui/headless/headless_frontend.h"
#include "ui/screen_dump.h"
#include "ui/tty/terminal_mode.h"
#include "ui/tty/tty_frontend.h"
#include "ui/window/window_frontend.h"

namespace kestrel {

namespace {

std::string working_directory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool write_screen_dump(const std::string& path, const Screen& screen) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << dump_screen(screen);
    return static_cast<bool>(out);
}

}  // namespace

int run_session(const Options& o) {
    std::signal(SIGPIPE, SIG_IGN);

    LineOptions line_options;
    line_options.term = o.term;
    std::unique_ptr<LineBackend> j1, j2;
    std::unique_ptr<PrinterBackend> printer;
    try {
        j1 = make_line_backend(o.j1.spec, line_options);
        j2 = make_line_backend(o.j2.spec, line_options);
        printer = make_printer_backend(o.printer);
    } catch (const BackendError& e) {
        std::fprintf(stderr, "kestrel: %s\n", e.what());
        return 1;
    }

    WallClock clock;
    PollEnvironment environment(clock);
    DosFileSystem files(working_directory());
    for (const DriveMapping& d : o.drives)
        files.add_drive(d.letter, d.directory);

    MachineConfig config;
    config.type = o.machine;
    config.delay_unit_us = o.delay_unit_ms * 1000;
    Machine machine(config, clock, environment, files, j1.get(), j2.get(), printer.get());
    machine.dos().set_command_tail(o.setup_file.empty() ? std::string() : " " + o.setup_file);
    machine.set_exit_on_hangup(PortId::J1, o.j1.hangup == HangupPolicy::Exit);
    machine.set_exit_on_hangup(PortId::J2, o.j2.hangup == HangupPolicy::Exit);
    environment.add(&machine.port(PortId::J1));
    environment.add(&machine.port(PortId::J2));
    environment.add(&machine.printer());

    std::unique_ptr<TerminalMode> terminal;
    std::unique_ptr<TtyFrontend> tty;
    std::unique_ptr<LineStatusRow> status_row;
    std::unique_ptr<WindowFrontend> window;
    std::unique_ptr<HeadlessFrontend> headless;
    std::unique_ptr<StopSignals> stop_signals;
    if (o.ui == UiKind::Tty) {
        try {
            terminal = std::make_unique<TerminalMode>(STDIN_FILENO, STDOUT_FILENO);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kestrel: cannot use this terminal (%s); try --ui none\n",
                         e.what());
            return 1;
        }
        tty = std::make_unique<TtyFrontend>(machine.console(), *terminal);
        tty->on_stop([&machine](int sig) { machine.request_exit(128 + sig); });
        tty->show_pictures(&machine.video());
        tty->show_progress(&machine.progress());
        status_row = std::make_unique<LineStatusRow>(
            machine, [&tty](std::string_view text) { tty->set_status(text); }, o.j1.spec,
            o.j2.spec);
        environment.add(tty.get());
        environment.add(status_row.get());
    } else if (o.ui == UiKind::Window) {
        try {
            window = std::make_unique<WindowFrontend>(machine.console(), machine.video(), o.colour,
                                                      clock.now_us());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kestrel: cannot open a window (%s); try --ui tty or --ui none\n",
                         e.what());
            return 1;
        }
        // Closing the window is EXIT answered with Y, and so is the loss of its display.
        window->on_close([&machine] { machine.request_exit(0); });
        window->show_progress(&machine.progress());
        status_row = std::make_unique<LineStatusRow>(
            machine, [&window](std::string_view text) { window->set_status(text); }, o.j1.spec,
            o.j2.spec);
        stop_signals = std::make_unique<StopSignals>(machine);
        environment.set_descriptor_wait(window->event_wait());
        environment.add(window.get());
        environment.add(status_row.get());
        environment.add(stop_signals.get());
    } else {
        headless = std::make_unique<HeadlessFrontend>(machine.console(), STDIN_FILENO);
        stop_signals = std::make_unique<StopSignals>(machine);
        environment.add(headless.get());
        environment.add(stop_signals.get());
    }
    std::unique_ptr<CrashTrigger> crash = CrashTrigger::from_environment(clock.now_us());
    if (crash) environment.add(crash.get());

    auto program = std::make_unique<Program>(machine);
    if (o.protocol) program->set_start_protocol(*o.protocol);
    const int status = program->run();

    printer->flush();
    for (PortId id : {PortId::J1, PortId::J2})
        machine.port(id).flush();
    if (terminal) terminal->restore();
    std::string lost_display;
    if (window) {
        lost_display = window->lost_display();
        environment.set_descriptor_wait(nullptr);
        environment.remove(status_row.get());
        environment.remove(window.get());
        window.reset();
    }
    const Screen& screen = machine.console().screen();
    if (!o.dump_screen.empty() && !write_screen_dump(o.dump_screen, screen)) {
        std::fprintf(stderr, "kestrel: cannot write the screen to %s\n", o.dump_screen.c_str());
    }
    if (!lost_display.empty()) {
        std::fprintf(stderr,
                     "kestrel: the connection to the display %s was lost; kestrel ended as when "
                     "its window is closed\n",
                     lost_display.c_str());
    }
    std::fputs(setup_file_report(program->setup().file()).c_str(), stderr);
    std::fputs(note_report(machine.progress().note).c_str(), stderr);
    if (const auto& wait = machine.ended_key_wait())
        std::fputs(ended_key_wait_report(wait->at_start_up, wait->prompt).c_str(), stderr);
    if (std::optional<PortId> id = machine.ended_by_hangup()) {
        const std::string& spec = *id == PortId::J1 ? o.j1.spec : o.j2.spec;
        std::fputs(
            hangup_report(spec, machine.port(*id).backend().ending(), status, screen).c_str(),
            stderr);
    }
    return status;
}

}  // namespace kestrel
