#pragma once
// A program driven as a user would drive it, by what its screen shows: wait for a text, type,
// take the screen. The same script runs the program on kestrel's line (TERM=z100bw, the
// environment kestrel gives it) and on the reference terminal, pyte playing a VT100, so that
// a test can compare what each shows.

#include <string>
#include <vector>

#include "platform/console_grammar.h"

namespace kestrel::testing {

struct ScreenStep {
    enum class Kind { Wait, Keys, EscAlone, PcKeys, Show };
    Kind kind;
    std::string text;
    std::string reference_keys = {};  // PcKeys: what is typed on the reference terminal instead
};

inline ScreenStep wait_for(std::string text) {
    return {ScreenStep::Kind::Wait, std::move(text)};
}
inline ScreenStep type(std::string keys) {
    return {ScreenStep::Kind::Keys, std::move(keys)};
}
inline ScreenStep esc_alone() {
    return {ScreenStep::Kind::EscAlone, ""};
}
// Keys of the user's terminal (its bytes, as an xterm sends them), which kestrel decodes as it
// decodes a real terminal's; on the reference terminal, whose VT100 lacks them, `reference_keys`
// that do the same in the program.
inline ScreenStep pc_keys(std::string terminal_bytes, std::string reference_keys) {
    return {ScreenStep::Kind::PcKeys, std::move(terminal_bytes), std::move(reference_keys)};
}
inline ScreenStep show() {
    return {ScreenStep::Kind::Show, ""};
}

using ScreenRows = std::vector<std::string>;  // rows 0-23, trailing blanks trimmed

struct ScriptRun {
    std::vector<ScreenRows> shown;  // one for each show step
    std::string failure;            // what went wrong (a wait that timed out); empty when none
};

// `command` (a shell command line) on the line of a kestrel run, until the script is done, with
// the console's grammar that --ansi chooses.
ScriptRun run_on_kestrel(const std::string& command, const std::vector<ScreenStep>& steps,
                         ConsoleGrammar grammar = ConsoleGrammar::ansi);

// The reference terminal is there: pyte, with Debian's python3.
bool reference_terminal_available();
// `command` on the reference terminal, TERM=vt100; with `utf8`, the terminal reads UTF-8.
ScriptRun run_on_reference(const std::string& command, const std::vector<ScreenStep>& steps,
                           bool utf8 = false);

}  // namespace kestrel::testing
