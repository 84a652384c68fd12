// A protocol program on the line, kestrel's own: with the protocol "program" the transfer
// commands ask for the file as they always do, send the command string, and then hand the
// line to the program of --send-cmd or --receive-cmd (sz, rz, gkermit, ...) until it ends. The
// main loop and the display wait meanwhile; the program's standard error shows on the row
// under the status line, and its exit status says whether the file moved.
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/texts.h"
#include "platform/ascii.h"
#include "platform/line_program.h"
#include "transfer/transfer.h"

namespace kestrel {

namespace {

// The longest wait between two looks at the keyboard while nothing moves.
constexpr uint64_t kQuietWaitUs = 20000;

const char* option_of(bool send) {
    return send ? "--send-cmd" : "--receive-cmd";
}

// The name the program is given: the file's host name when it lies in the directory the
// program runs in, else its whole host path.
std::string program_argument(const std::string& host_path, const std::string& dir) {
    if (host_path.size() > dir.size() + 1 && host_path.compare(0, dir.size(), dir) == 0 &&
        host_path[dir.size()] == '/' && host_path.find('/', dir.size() + 1) == std::string::npos)
        return host_path.substr(dir.size() + 1);
    return host_path;
}

enum class Stop { None, Exit, Key };

}  // namespace

bool Transfer::program_missing(bool send) {
    const LinePrograms& programs = p_.machine().line_programs();
    if (!(send ? programs.send : programs.receive).empty()) return false;
    p_.machine().progress().set_note(std::string("the protocol program has no ") + option_of(send) +
                                     " command");
    p_.print_text("\r\nCommand aborted\r\n\n");
    return true;
}

Entry Transfer::run_program(bool send, std::string_view name) {
    Machine& m = p_.machine();
    const char* option = option_of(send);
    const std::string& command = send ? m.line_programs().send : m.line_programs().receive;
    const std::string dir = m.files().current_directory();
    const std::string host = m.files().host_path(name);
    p_.close_popup();
    if (host.empty()) {
        p_.print_text("\r\nIncorrect file name\r\n");
        return Entry::Restart;
    }
    if (send) {
        p_.print(size_report());
        p_.files().close_file();  // the program reads it
    } else {
        p_.print_text("\r\nWaiting for incoming file . . .\r\n\n");
    }
    p_.files().set_in_use(FileUse::none);
    xmodem_line_format();
    if (s_.command.given) {
        for (uint16_t i = 0; i < s_.command.length; ++i)
            p_.line_out(s_.command.bytes[i]);
        p_.line_out(kCr);
    }

    SerialPort* port = m.line_device_port();
    if (!port) {
        m.progress().set_note(std::string(option) + ": no serial port at the line's address");
        return Entry::NoAckAbort;
    }
    std::optional<LineProgram> program;
    LineProgram& run = program.emplace(*port, m.environment());
    std::string error;
    if (!run.start(command, {program_argument(host, dir)}, dir, error)) {
        m.progress().set_note(std::string(option) + " could not be started: " + error);
        return Entry::NoAckAbort;
    }
    m.progress().set_note(std::string(option) + " running (Ctrl C ends it): " + command);
    Stop stop = Stop::None;
    uint32_t shown = 0;
    try {
        while (!run.finished()) {
            const bool moved = run.pump(m.clock().now_us());
            if (run.error_lines() != shown) {
                shown = run.error_lines();
                m.progress().set_note(run.error_line());
            }
            if (run.finished()) break;
            // EXIT ends the program and then asks as always; CTRL-C, CTRL-X or CTRL-Z end it;
            // other keys have nowhere to go while the program has the line.
            while (stop == Stop::None && run.running() && m.keyboard().key_ready()) {
                const uint8_t key = m.con_get();
                if (key == kEsc && !m.con_key_alone() && m.keyboard().key_ready() &&
                    m.con_get() == 'E')
                    stop = Stop::Exit;
                else if (key == kCtrlC || key == kCan || key == kCtrlZ)
                    stop = Stop::Key;
            }
            if (stop != Stop::None) {
                run.stop();
                break;
            }
            // While bytes move the devices are still served (the keys, the front end, a
            // signal); when nothing moves the wait lasts until something does.
            if (moved)
                m.wait(WaitKind::Service, 0);
            else
                m.wait(WaitKind::IdleArmed, kQuietWaitUs);
        }
    } catch (const ExitRequested&) {
        // A signal, or the line's hangup when that ends kestrel.
        run.stop();
        m.progress().set_note(std::string(option) + (run.line_lost()
                                                         ? " stopped: the line has gone"
                                                         : " stopped: kestrel is ending"));
        throw;
    }

    const int status = run.exit_status();
    const std::string said = run.error_line().empty() ? "" : ": " + run.error_line();
    if (stop == Stop::Exit)
        m.progress().set_note(std::string(option) + " stopped by EXIT" + said);
    else if (stop == Stop::Key)
        m.progress().set_note(std::string(option) + " stopped from the keyboard" + said);
    else if (run.line_lost())
        m.progress().set_note(std::string(option) + " stopped: the line has gone" + said);
    else
        m.progress().set_note(std::string(option) + " ended with status " + std::to_string(status) +
                              said);
    const bool lost = run.line_lost();
    program.reset();  // the relay ends: the line is the main loop's again
    if (stop == Stop::Exit) {
        p_.print_text(kNoAck);
        return p_.exit_to_dos();
    }
    if (stop != Stop::None || lost || status != 0) return Entry::NoAckAbort;
    if (!send) {
        p_.print_text("\r\nTransmission completed . . . File saved\r\n\n");
        p_.recording().resume();
        return Entry::Restart;
    }
    // The end of a send, as every protocol's: once the line is quiet, "Transmission completed."
    p_.record().set_hook(Slot::key_source, Routine::await_quiet_line);
    return Entry::RestartKeepSource;
}

}  // namespace kestrel
