/*
 * Declares the log's command line options and turns their raw texts into checked settings.
 * add_log_options() binds each option to a field of LogOptionText, which the parser fills;
 * log_options() then translates the words into enums and refuses combinations that make no sense,
 * by throwing. Because the texts stay empty when an option is not given, the second step can tell
 * "not given" from a default.
 */
#include "app/log_options.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <stdexcept>

namespace kestrel {

// CLI11 keeps references to the fields of `text`, so it has to outlive the parsing.
void add_log_options(CLI::App& app, LogOptionText& text) {
    app.add_option("--log", text.file,
                   "Write what the line carries to FILE (made anew unless --log-append),\n"
                   "as --log-format says")
        ->type_name("FILE");
    app.add_option("--log-format", text.format,
                   "raw: the received bytes as they came (default); text: the text as\n"
                   "the screen shows it, escape sequences left out, a line per line;\n"
                   "hex: offset, hex and ASCII, 16 bytes a line")
        ->type_name("raw|text|hex");
    app.add_option("--log-time", text.time,
                   "Stamp each line of a text or hex log: iso (the date and time of day),\n"
                   "ms (milliseconds since the log began), delta (milliseconds since the\n"
                   "line before) or none (default)")
        ->type_name("none|iso|ms|delta");
    app.add_flag("--log-sent", text.sent,
                 "Log what was sent too, in a text or hex log: lines of received\n"
                 "bytes marked <, those of sent bytes >");
    app.add_flag("--log-append", text.append, "Add to the end of the log's FILE");
}

namespace {

// Finds `value` among the names by exact match, collecting the names passed over for the message:
// "--log-format: expected raw or text or hex, not 'x'".
template <class Choice>
Choice choice(const std::string& option, const std::string& value,
              std::initializer_list<std::pair<const char*, Choice>> choices) {
    std::string list;
    for (const auto& [name, c] : choices) {
        if (value == name) return c;
        list += list.empty() ? name : std::string(" or ") + name;
    }
    throw std::invalid_argument(option + ": expected " + list + ", not '" + value + "'");
}

}  // namespace

LogOptions log_options(const LogOptionText& text) {
    LogOptions o;
    if (text.file.empty()) {
        // Without a file any other log option is an error; if several are given, the message names
        // the first in this order.
        const char* without = !text.format.empty() ? "--log-format"
                              : !text.time.empty() ? "--log-time"
                              : text.sent          ? "--log-sent"
                              : text.append        ? "--log-append"
                                                   : nullptr;
        if (without) throw std::invalid_argument(std::string(without) + ": no --log FILE given");
        return o;
    }
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(text.file, ec);
    // An absolute path goes on naming the same file if the working directory changes later. The
    // normal form is made from the text alone: "logs/../a.log" in /tmp becomes "/tmp/a.log". If no
    // absolute path can be made, the name stays as given.
    o.file = ec ? text.file : path.lexically_normal().string();
    if (!text.format.empty())
        o.format = choice<LogFormat>(
            "--log-format", text.format,
            {{"raw", LogFormat::raw}, {"text", LogFormat::text}, {"hex", LogFormat::hex}});
    if (!text.time.empty())
        o.time = choice<LogTime>("--log-time", text.time,
                                 {{"none", LogTime::none},
                                  {"iso", LogTime::iso},
                                  {"ms", LogTime::ms},
                                  {"delta", LogTime::delta}});
    o.sent = text.sent;
    o.append = text.append;
    // Checked after the format is settled, as raw is also the default: --log-time ms without
    // --log-format is refused, while --log-time none passes.
    if (o.format == LogFormat::raw && o.time != LogTime::none)
        throw std::invalid_argument(
            "--log-time: a raw log holds the received bytes alone; stamps need --log-format "
            "text or hex");
    if (o.format == LogFormat::raw && o.sent)
        throw std::invalid_argument(
            "--log-sent: a raw log holds the received bytes alone; sent bytes need "
            "--log-format text or hex");
    return o;
}

}  // namespace kestrel
