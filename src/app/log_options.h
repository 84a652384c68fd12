#pragma once
// The options of the line's log: --log FILE, --log-format, --log-time, --log-sent and
// --log-append.

#include <string>

#include "platform/console_grammar.h"

namespace CLI {
class App;
}

namespace kestrel {

enum class LogFormat { raw, text, hex };
enum class LogTime { none, iso, ms, delta };

struct LogOptions {
    std::string file;  // empty: no log
    LogFormat format = LogFormat::raw;
    LogTime time = LogTime::none;
    bool sent = false;    // what was sent too, marked
    bool append = false;  // to the end of the file, else the file is made anew
    // The grammar the text format reads the received bytes with: the console's (--ansi).
    ConsoleGrammar grammar = ConsoleGrammar::ansi;
};

// The options as given, before they are checked.
struct LogOptionText {
    std::string file;
    std::string format;
    std::string time;
    bool sent = false;
    bool append = false;
};

void add_log_options(CLI::App& app, LogOptionText& text);
// The options checked against each other; throws std::invalid_argument with the message for the
// user.
LogOptions log_options(const LogOptionText& text);

}  // namespace kestrel
