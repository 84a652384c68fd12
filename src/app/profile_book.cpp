/*
 * Turns the TOML configuration file into layers of option values held as text. Reading goes down
 * one level at a time: read_profile_book takes the root's tables, profile_of one table, and
 * option_value one key, which it checks against the rules in kKeys. The first fault throws
 * ProfileError, so a caller gets a whole book or none. Merging waits until a run asks for it
 * through layer, and the book itself stays as it was read.
 */
#include "app/profile_book.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "core/protocol.h"
#include "platform/backends/backend_factory.h"
#include "platform/backends/serial_termios.h"

namespace kestrel {

namespace {

// Line is text that line_kind must also accept. OnOff and Flag are both TOML booleans but differ
// in the text they give: "on" or "off" against "true" or "false". A Reserved key is refused with
// its own message and left out of the list of known keys.
enum class ValueKind { Text, Line, Choice, Number, OnOff, Flag, Reserved };

// The bounds are inclusive and count for Number alone, as the choices do for Choice.
struct KeyRule {
    const char* key;
    ValueKind kind;
    std::initializer_list<const char*> choices = {};
    int64_t min = 0;
    int64_t max = 0;
};

// The keys a profile may set, each the option of the same name (setup_file the SETUP-FILE,
// delay_unit --delay-unit, phone_book --phone-book).
const KeyRule kKeys[] = {
    {"j1", ValueKind::Line},
    {"j2", ValueKind::Line},
    {"setup_file", ValueKind::Text},
    {"baud", ValueKind::Number, {}, 50, kMaxDeviceRate},
    {"data", ValueKind::Number, {}, 7, 8},
    {"parity", ValueKind::Choice, {"none", "even", "odd"}},
    {"stop", ValueKind::Number, {}, 1, 2},
    {"flow", ValueKind::Choice, {"none", "xonxoff", "rtscts"}},
    {"dtr", ValueKind::OnOff},
    {"rts", ValueKind::OnOff},
    {"pulse", ValueKind::Number, {}, 1, 10000},
    {"protocol", ValueKind::Choice},  // the protocol table's names
    {"send_cmd", ValueKind::Text},
    {"receive_cmd", ValueKind::Text},
    {"term", ValueKind::Text},
    {"ui", ValueKind::Choice, {"tty", "window", "none"}},
    {"ansi", ValueKind::OnOff},
    {"colour", ValueKind::Choice, {"white", "green", "amber"}},
    {"delay_unit", ValueKind::Number, {}, 0, 10000},
    {"hangup", ValueKind::Choice, {"exit", "stay"}},
    {"printer", ValueKind::Text},
    {"machine", ValueKind::Choice, {"z100", "z200"}},
    {"scrollback", ValueKind::Number, {}, 0, 1000000},
    {"phone_book", ValueKind::Flag},
    {"log", ValueKind::Text},
    {"log_format", ValueKind::Choice, {"raw", "text", "hex"}},
    {"log_time", ValueKind::Choice, {"none", "iso", "ms", "delta"}},
    {"log_sent", ValueKind::Flag},
    {"log_append", ValueKind::Flag},
    {"script", ValueKind::Text},
};

// Compares the text, not the pointers. The result points into the static table, so it stays valid;
// null means an unknown key.
const KeyRule* rule_for(std::string_view key) {
    for (const KeyRule& r : kKeys)
        if (key == r.key) return &r;
    return nullptr;
}

std::string place(const std::string& file, const toml::source_region& where) {
    return file + ":" + std::to_string(where.begin.line) + ":" +
           std::to_string(where.begin.column) + ": ";
}

// The protocol names come from kProtocols, so a protocol added there is accepted here with no
// change to kKeys.
std::vector<std::string> choices_of(const KeyRule& rule) {
    std::vector<std::string> list;
    if (std::string_view(rule.key) == "protocol") {
        for (const ProtocolInfo& p : kProtocols)
            list.emplace_back(p.cli_name);
    } else {
        for (const char* c : rule.choices)
            list.emplace_back(c);
    }
    return list;
}

// Puts " or " before the last item and commas before the others: "none, even or odd", or "exit or
// stay" for two. A single item stands alone.
std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
        text += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
    return text;
}

// The value of `key` in the form its option takes; throws ProfileError where it has none.
std::string option_value(const std::string& file, const toml::key& name, const toml::node& node) {
    const std::string key(name.str());
    const KeyRule* rule = rule_for(key);
    const std::string at = place(file, node.source());
    // Faults of the key point at its name, faults of the value at the value.
    const std::string key_at = place(file, name.source());
    if (!rule) {
        std::string known;
        for (const KeyRule& r : kKeys)
            if (r.kind != ValueKind::Reserved)
                known += std::string(known.empty() ? "" : ", ") + r.key;
        throw ProfileError(key_at + "unknown key '" + key + "'; a profile takes " + known);
    }
    switch (rule->kind) {
        case ValueKind::Reserved:
            throw ProfileError(key_at + "'" + key +
                               "' is kept for a later kestrel and is no setting yet");
        case ValueKind::Text:
        case ValueKind::Line:
        case ValueKind::Choice: {
            const std::optional<std::string> text = node.value<std::string>();
            if (!text || !node.is_string()) throw ProfileError(at + key + ": expected a string");
            // An empty string is refused, so a profile cannot use one to clear a setting of
            // [default].
            if (text->empty()) throw ProfileError(at + key + ": expected a value, not \"\"");
            if (rule->kind == ValueKind::Line) {
                // Called only for its throw: the text goes on unchanged, and a BackendError
                // becomes a ProfileError that carries the place in the file.
                try {
                    line_kind(*text);
                } catch (const BackendError& e) {
                    throw ProfileError(at + key + ": " + e.what());
                }
            }
            if (rule->kind == ValueKind::Choice) {
                const std::vector<std::string> list = choices_of(*rule);
                // The match is exact, case included: "Even" is no value for parity.
                bool found = false;
                for (const std::string& c : list)
                    found = found || c == *text;
                if (!found)
                    throw ProfileError(at + key + ": expected " + joined(list) + ", not \"" +
                                       *text + "\"");
            }
            return *text;
        }
        case ValueKind::Number: {
            // A float such as 9600.0 is refused too. Testing the type first also means the
            // optional below holds a value when it is dereferenced.
            if (!node.is_integer()) throw ProfileError(at + key + ": expected a whole number");
            const int64_t n = *node.value<int64_t>();
            if (n < rule->min || n > rule->max)
                throw ProfileError(at + key + ": expected " + std::to_string(rule->min) + " to " +
                                   std::to_string(rule->max) + ", not " + std::to_string(n));
            // Written anew in plain decimal, so 9_600 in the file becomes "9600".
            return std::to_string(n);
        }
        case ValueKind::OnOff:
        case ValueKind::Flag: {
            if (!node.is_boolean()) throw ProfileError(at + key + ": expected true or false");
            const bool on = *node.value<bool>();
            if (rule->kind == ValueKind::Flag) return on ? "true" : "false";
            return on ? "on" : "off";
        }
    }
    // Not reached for any ValueKind, since each case above returns or throws.
    return {};
}

Profile profile_of(const std::string& file, const std::string& name, const toml::table& table) {
    Profile p{name, {}};
    for (auto&& [key, node] : table) {
        const std::string k(key.str());
        // Tested before option_value so that the message speaks of a table: [profile.a.b] arrives
        // here as the table b inside profile a.
        if (node.is_table()) {
            throw ProfileError(place(file, key.source()) + "'" + k +
                               "' is a table; a profile's settings are keys with values");
        }
        p.values[k] = option_value(file, key, node);
    }
    return p;
}

}  // namespace

// The pointer is into `profiles` and holds only while that vector is unchanged; null when no
// profile has the name.
const Profile* ProfileBook::find(const std::string& name) const {
    for (const Profile& p : profiles)
        if (p.name == name) return &p;
    return nullptr;
}

// Works on a copy of the defaults. With baud 9600 in [default] and 1200 in the profile the run
// gets 1200, and keys the profile leaves out keep their default. A null or unknown name gives the
// defaults alone, still named "default".
Profile ProfileBook::layer(const std::string* name) const {
    Profile run = defaults;
    if (const Profile* p = name ? find(*name) : nullptr) {
        run.name = p->name;
        for (const auto& [key, value] : p->values)
            run.values[key] = value;
    }
    return run;
}

std::string default_config_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as if it were not set.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // Without a HOME the path is relative to the working directory:
        // ./.config/kestrel/config.toml.
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/kestrel/config.toml";
}

ProfileBook read_profile_book(const std::string& path, bool must_exist) {
    ProfileBook book;
    std::error_code ec;
    // This overload returns false instead of throwing when the path cannot be examined, so that
    // case goes the way of a missing file.
    if (!std::filesystem::exists(path, ec)) {
        if (must_exist) throw ProfileError(path + ": no such file");
        return book;
    }
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        throw ProfileError(place(path, e.source()) + std::string(e.description()));
    }
    // Set only once the file has parsed; the early return above leaves it empty, which tells
    // callers that no file was read.
    book.file = path;
    for (auto&& [key, node] : root) {
        const std::string k(key.str());
        if (k == "default" && node.is_table()) {
            book.defaults = profile_of(path, "default", *node.as_table());
        } else if (k == "profile" && node.is_table()) {
            // The table keeps its keys in order of their names; the book keeps the file's.
            std::vector<std::pair<const toml::key*, const toml::node*>> entries;
            // The pointers lead into `root`, which outlives the loop and is not changed, so
            // sorting moves no TOML nodes.
            for (auto&& [name, entry] : *node.as_table())
                entries.emplace_back(&name, &entry);
            // Orders by position in the file: [profile.zeta] written above [profile.alpha] stays
            // first, though the table yields alpha first.
            std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                return a.first->source().begin < b.first->source().begin;
            });
            for (const auto& [name_at, entry_at] : entries) {
                const toml::key& name = *name_at;
                const toml::node& entry = *entry_at;
                if (!entry.is_table()) {
                    throw ProfileError(place(path, name.source()) + "profile." +
                                       std::string(name.str()) + ": expected a table, [profile." +
                                       std::string(name.str()) + "]");
                }
                book.profiles.push_back(
                    profile_of(path, std::string(name.str()), *entry.as_table()));
            }
        } else {
            // Plain keys at the root end here too, as does a `default` or `profile` that is not a
            // table.
            throw ProfileError(place(path, key.source()) + "unknown table '" + k +
                               "'; the file has [default] and [profile.NAME] tables");
        }
    }
    return book;
}

}  // namespace kestrel
