/*
 * Plays one list of steps against a command on two terminals and collects the screens taken at the
 * show steps. run_on_kestrel walks the steps inside the machine's after_wait callback, in this
 * process; run_on_reference turns them into arguments of a Python script, runs that as a child and
 * cuts its output into screens. Both give 24 rows a screen, so the two results can be compared
 * element by element, and a non-empty failure text marks a run that did not go through.
 */
#include "support/screen_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "platform/backends/child_process.h"
#include "support/headless_run.h"
#include "support/pty_machine.h"
#include "ui/cell_glyph.h"
#include "ui/pending_keys.h"
#include "ui/screen_dump.h"
#include "ui/tty/key_decoder.h"

namespace kestrel::testing {

namespace {

constexpr const char kPython[] = "/usr/bin/python3";
constexpr int kScriptTimeLimitMs = 30000;
constexpr int kReferenceRows = 24;

// Rows 0-23 of the console, each as 80 glyphs, in one string.
std::string joined_rows(const Screen& screen) {
    // No separator stands between the rows, so a waited-for text that wraps from the last column
    // onto the next row is still found.
    std::string text;
    for (int row = 0; row < kReferenceRows; ++row)
        for (int col = 0; col < Screen::kCols; ++col)
            text += cell_glyph(screen.row(row)[col]);
    return text;
}

ScreenRows rows_of(const Screen& screen) {
    ScreenRows rows;
    for (int row = 0; row < kReferenceRows; ++row)
        rows.push_back(screen_row_text(screen, row));
    return rows;
}

std::string listing(const ScreenRows& rows) {
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

}  // namespace

ScriptRun run_on_kestrel(const std::string& command, const std::vector<ScreenStep>& steps,
                         ConsoleGrammar grammar) {
    ScriptRun run;
    MachineConfig config;
    config.console_grammar = grammar;
    PtyMachine m(command, kScriptTimeLimitMs, config);
    // Lives outside the callback, which captures it by reference: each call resumes at the step
    // where the last one returned.
    size_t next = 0;
    m.env.after_wait = [&] {
        const Screen& screen = m.machine.console().screen();
        while (next < steps.size()) {
            const ScreenStep& step = steps[next];
            if (step.kind == ScreenStep::Kind::Wait) {
                // An unmet wait leaves `next` where it is, so the same step is tried again at the
                // next call.
                if (joined_rows(screen).find(step.text) == std::string::npos) return;
            } else if (step.kind == ScreenStep::Kind::Keys) {
                m.type(step.text);
            } else if (step.kind == ScreenStep::Kind::EscAlone) {
                m.machine.console().push_escape_alone();
            } else if (step.kind == ScreenStep::Kind::PcKeys) {
                KeyDecoder decoder;
                PendingKeys keys;
                // The bytes are fed at time 0 and the decoder is then expired at its timeout, so
                // that an ESC that might begin a longer sequence is settled now; the decoder does
                // not outlive this branch.
                decoder.feed(reinterpret_cast<const uint8_t*>(step.text.data()), step.text.size(),
                             0, keys.decoded());
                decoder.expire(KeyDecoder::kEscTimeoutUs, keys.decoded());
                keys.push(m.machine.console());
            } else {
                run.shown.push_back(rows_of(screen));
            }
            // Counted before the return below, or the next call would send the same keys again.
            // With the steps wait, keys, show, one call passes the wait and types, and the
            // following call takes the screen and asks for the exit.
            ++next;
            // Keys go to the program before the script looks at the screen again.
            if (step.kind != ScreenStep::Kind::Show && step.kind != ScreenStep::Kind::Wait) return;
        }
        m.machine.request_exit(0);
    };
    const int status = m.run();
    // Steps left over mean that the run ended before the script did. The step number counts from
    // 0, and the screens already taken stay in `shown`.
    if (next < steps.size()) {
        run.failure = "the script stopped at step " + std::to_string(next) + " (status " +
                      std::to_string(status) + "), the screen:\n" +
                      listing(rows_of(m.machine.console().screen()));
    }
    return run;
}

bool reference_terminal_available() {
    // A missing interpreter and a missing module both end in a nonzero status, so one check covers
    // the two.
    const std::string check = std::string(kPython) + " -c 'import pyte' 2>/dev/null";
    return std::system(check.c_str()) == 0;
}

ScriptRun run_on_reference(const std::string& command, const std::vector<ScreenStep>& steps,
                           bool utf8) {
    std::vector<std::string> words = {kPython, test_program("reference_screen.py")};
    if (utf8) words.push_back("--utf8");
    for (const ScreenStep& step : steps) {
        switch (step.kind) {
            case ScreenStep::Kind::Wait:
                words.push_back("wait=" + step.text);
                break;
            case ScreenStep::Kind::Keys:
                words.push_back("keys=" + step.text);
                break;
            case ScreenStep::Kind::PcKeys:
                words.push_back("keys=" + step.reference_keys);
                break;
            case ScreenStep::Kind::EscAlone:
                words.push_back("esc");
                break;
            case ScreenStep::Kind::Show:
                words.push_back("show");
                break;
        }
    }
    words.push_back("--");
    words.push_back(command);

    int out[2];
    ScriptRun run;
    if (pipe(out) != 0) {
        run.failure = "no pipe";
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // argv points into the strings of `words`, which must therefore stay unchanged until
        // execv; the list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(kPython, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, and 127 turns into a failure text there.
        _exit(127);
    }
    // While the parent held this write end open, the read loop below would never see the end of
    // the output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // The pipe is emptied before the child is waited for, since a child blocked on a full pipe
    // could not end.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (!wait_for_child(pid, kScriptTimeLimitMs, status)) status = hang_up_child(pid, 1000);
    std::istringstream lines(text);
    ScreenRows rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
        // Only the count separates the screens: 48 lines make two of them, and a remainder of
        // fewer than 24 lines is dropped.
        if (rows.size() == kReferenceRows) {
            run.shown.push_back(std::move(rows));
            rows.clear();
        }
    }
    if (shell_exit_status(status) != 0)
        run.failure =
            "the reference terminal ended with status " + std::to_string(shell_exit_status(status));
    return run;
}

}  // namespace kestrel::testing
