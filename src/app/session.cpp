/*
 * Runs one session from start to finish. It opens the line and printer backends, builds the
 * machine on them, and hangs the log, the monitor and the scripts on one shared tap of the line.
 * The front end, the status row, the ports and the scripts are event sources of one environment,
 * so they get their turns while the program runs. Afterwards the parts are detached, the front end
 * is ended, and only then are the reports written to standard error.
 */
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
#include "app/line_keys.h"
#include "app/line_log.h"
#include "app/line_status_row.h"
#include "app/make_front_end.h"
#include "app/phone_book.h"
#include "app/script_files.h"
#include "app/script_menu.h"
#include "app/session_scripts.h"
#include "core/program.h"
#include "platform/backends/backend_factory.h"
#include "platform/line_tap.h"
#include "platform/line_traffic.h"
#include "platform/machine.h"
#include "platform/poll_environment.h"
#include "ui/front_end.h"
#include "ui/line_monitor.h"
#include "ui/screen_dump.h"

namespace kestrel {

namespace {

// Falls back to "." when getcwd fails, for instance because the path does not fit in PATH_MAX or
// the directory has been removed.
std::string working_directory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The seconds are widened to 64 bits before the multiplication, so a 32-bit time_t could not
// overflow it. 5 s and 1500 ns give 5000001.
int64_t epoch_now_us() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A path that cannot be opened leaves the stream failed, the output then does nothing, and the
// result is false.
bool write_screen_dump(const std::string& path, const Screen& screen) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << dump_screen(screen);
    return static_cast<bool>(out);
}

}  // namespace

// The order of the locals matters: they are destroyed in reverse, and the machine is given raw
// pointers to the backends and the taps, so those are declared before it. A backend or front end
// that cannot be made ends the run with status 1 before the program starts.
int run_session(const Options& o, std::string* next_profile) {
    // With SIGPIPE ignored, a write to a pipe or socket whose other end has closed fails with
    // EPIPE instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    LineOptions line_options;
    line_options.term = o.term;
    line_options.device = o.device;
    line_options.console = o.console_grammar;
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
    // What the line carries goes to the log and, for a front end with a screen, to the monitor
    // of the line.
    LineTaps taps;
    std::unique_ptr<LineLog> log;
    if (!o.log.file.empty()) {
        LogOptions log_options = o.log;
        log_options.grammar = o.console_grammar;  // the text as the console reads it
        log = std::make_unique<LineLog>(log_options,
                                        LogStamp(o.log.time, clock.now_us(), epoch_now_us()));
        taps.add(log.get());
    }
    std::unique_ptr<LineTraffic> traffic;
    if (o.ui != UiKind::None) {
        traffic = std::make_unique<LineTraffic>();
        taps.add(traffic.get());
    }
    PollEnvironment environment(clock);
    DosFileSystem files(working_directory());
    for (const DriveMapping& d : o.drives)
        files.add_drive(d.letter, d.directory);

    MachineConfig config;
    config.type = o.machine;
    // Milliseconds become microseconds: a unit of 2 is passed on as 2000.
    config.delay_unit_us = o.delay_unit_ms * 1000;
    config.console_grammar = o.console_grammar;
    Machine machine(config, clock, environment, files, j1.get(), j2.get(), printer.get());
    machine.set_line_programs({o.send_cmd, o.receive_cmd});
    // The tail starts with a space, as DOS passes it: a setup file A.SET gives " A.SET". Without a
    // setup file the tail is empty, with no lone space.
    machine.dos().set_command_tail(o.setup_file.empty() ? std::string() : " " + o.setup_file);
    machine.set_exit_on_hangup(PortId::J1, o.j1.hangup == HangupPolicy::Exit);
    machine.set_exit_on_hangup(PortId::J2, o.j2.hangup == HangupPolicy::Exit);
    environment.add(&machine.port(PortId::J1));
    environment.add(&machine.port(PortId::J2));
    environment.add(&machine.printer());
    // Without a log or a monitor nothing listens yet, so the tap stays unset until the scripts
    // join it below.
    if (!taps.empty()) machine.set_line_tap(&taps);

    std::unique_ptr<FrontEnd> front_end;
    try {
        front_end = make_front_end(o, machine, clock.now_us());
    } catch (const FrontEndError& e) {
        std::fprintf(stderr, "kestrel: %s\n", e.what());
        return 1;
    }
    if (traffic)
        front_end->set_line_monitor(
            std::make_unique<LineMonitor>(*traffic, LineMonitor::local_time(clock.now_us())));
    // The callback holds a reference to the front_end pointer, so the row must not outlive it;
    // being declared later, it is destroyed first.
    LineStatusRow status_row(
        machine, [&front_end](std::string_view text) { front_end->set_status(text); }, o.j1.spec,
        o.j2.spec);
    status_row.follow_log(log.get());
    status_row.set_profile(o.profile);
    std::string chosen_profile;
    // Choosing a profile does not start it here: the name is kept and the machine is asked to end
    // with status 0, and the name is handed to the caller at the very end. The function needs its
    // `kestrel::` prefix because the variable being declared hides it; script_menu is the same.
    RowMenu phone_book =
        kestrel::phone_book(o.profiles, o.profile, status_row, [&](const std::string& name) {
            chosen_profile = name;
            machine.request_exit(0);
        });
    phone_book.on_open([&front_end](bool open) { front_end->hold_status(open); });
    // The session's scripts, made once the program is.
    std::optional<SessionScripts> scripts;
    RowMenu script_menu =
        kestrel::script_menu(o.scripts_dir, status_row, [&](const std::string& file) {
            if (scripts) scripts->start(file, {}, false);
        });
    script_menu.on_open([&front_end](bool open) { front_end->hold_status(open); });
    // The phone book is offered the key first, and the script menu sees it only if the phone book
    // did not take it.
    front_end->filter_keys([&](char key) {
        return phone_book.take(key, clock.now_us()) || script_menu.take(key, clock.now_us());
    });
    front_end->on_own_key([&](OwnKey key) {
        if (key == OwnKey::PhoneBook)
            phone_book.open(clock.now_us());
        else if (key == OwnKey::Scripts)
            script_menu.open(clock.now_us());
        else
            act_on_line_key(machine, status_row, key, clock.now_us());
    });
    if (o.phone_book && o.ui != UiKind::None) phone_book.open(clock.now_us());
    report_unset_modem_lines(machine, status_row, o.device.dtr || o.device.rts, clock.now_us());
    // Undone after the run, before the front end is ended.
    environment.set_descriptor_wait(front_end->event_wait());
    environment.add(front_end.get());
    environment.add(&status_row);
    std::unique_ptr<CrashTrigger> crash = CrashTrigger::from_environment(clock.now_us());
    if (crash) environment.add(crash.get());

    auto program = std::make_unique<Program>(machine);
    // Start protocol and line are set before run(); with no protocol in the options, the program
    // keeps its own.
    if (o.protocol) program->set_start_protocol(*o.protocol);
    program->set_start_line(o.line);
    scripts.emplace(machine, *program, status_row, log.get(), o.ui == UiKind::None);
    taps.add(&*scripts);
    // Needed even if the tap was set above: with no log and no monitor that call was skipped, and
    // the scripts would receive nothing from the line.
    machine.set_line_tap(&taps);
    environment.add(&*scripts);
    machine.set_message_command([&](std::string_view name) {
        scripts->start(script_path(std::string(name), o.scripts_dir), {}, false);
    });
    // Without a screen the script decides the run, and its end becomes the exit status. With a
    // screen the program goes on after the script ends.
    if (!o.script.empty()) scripts->start(o.script, o.script_args, o.ui == UiKind::None);
    const int status = program->run();
    // From here a key message can no longer start a script, and the environment gives the scripts
    // no more turns.
    machine.set_message_command(nullptr);
    environment.remove(&*scripts);

    // The ports are flushed while the tap is still set. The tap is detached before the log closes,
    // so no line traffic can reach a closed log.
    printer->flush();
    for (PortId id : {PortId::J1, PortId::J2})
        machine.port(id).flush();
    machine.set_line_tap(nullptr);
    if (log) log->close();
    environment.set_descriptor_wait(nullptr);
    environment.remove(&status_row);
    environment.remove(front_end.get());
    // The messages to standard error wait until the front end has ended, so they do not land on
    // its screen. The dump reads the machine's own console screen, which outlives the front end's
    // display.
    const std::string end_note = front_end->end();
    const Screen& screen = machine.console().screen();
    if (!o.dump_screen.empty() && !write_screen_dump(o.dump_screen, screen)) {
        std::fprintf(stderr, "kestrel: cannot write the screen to %s\n", o.dump_screen.c_str());
    }
    if (!end_note.empty()) std::fprintf(stderr, "kestrel: %s\n", end_note.c_str());
    std::fputs(scripts->errors().c_str(), stderr);
    if (log) {
        if (const std::optional<std::string> failure = log->failure())
            std::fprintf(stderr, "kestrel: %s\n", failure->c_str());
    }
    std::fputs(setup_file_report(program->setup().file()).c_str(), stderr);
    std::fputs(note_report(machine.progress().note).c_str(), stderr);
    if (const auto& wait = machine.ended_key_wait())
        std::fputs(ended_key_wait_report(wait->at_start_up, wait->prompt).c_str(), stderr);
    // A chosen profile skips the hangup report. If the caller passed no `next_profile`, the name
    // is dropped and the status is still returned.
    if (!chosen_profile.empty()) {
        if (next_profile) *next_profile = chosen_profile;
        return status;
    }
    // The report quotes the spec of the port that hung up, J1 or else J2.
    if (std::optional<PortId> id = machine.ended_by_hangup()) {
        const std::string& spec = *id == PortId::J1 ? o.j1.spec : o.j2.spec;
        std::fputs(
            hangup_report(spec, machine.port(*id).backend().ending(), status, screen).c_str(),
            stderr);
    }
    return status;
}

}  // namespace kestrel
