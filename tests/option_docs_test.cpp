// The options that `kestrel --help` and `kestrel render --help` list are the options that the
// manual page describes and that the bash and zsh completions offer: an option added to the
// command line, or taken from it, fails here until the page and both completions say so.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/shell_command.h"

namespace kestrel::testing {
namespace {

using OptionSet = std::set<std::string>;

const std::string kPage = "doc/kestrel.1.scd";
const std::string kBash = "packaging/completions/kestrel.bash";
const std::string kZsh = "packaging/completions/_kestrel";

std::string source_file(const std::string& name) {
    std::ifstream in(std::string(KESTREL_SOURCE_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? "" : line.substr(start);
}

void add_matches(const std::string& text, const std::regex& pattern, OptionSet& options) {
    for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
        options.insert((*m)[1]);
}

std::string kestrel_help(const std::string& arguments) {
    return run_shell(shell_quote(KESTREL_BINARY) + " " + arguments);
}

// The options of the help text: the lines that begin with one ("  -o,--output OUT").
OptionSet help_options(const std::string& arguments) {
    std::istringstream help(kestrel_help(arguments));
    static const std::regex option_line(R"(^  -[A-Za-z0-9-])");
    static const std::regex option(R"((?:^  |,)(--?[A-Za-z0-9][a-z0-9-]*))");
    OptionSet options;
    for (std::string line; std::getline(help, line);) {
        if (!std::regex_search(line, option_line)) continue;
        add_matches(line.substr(0, line.find(' ', 2)), option, options);
    }
    return options;
}

// The options the page describes in a section: the lines that begin with one in bold
// ("*--j1* _SPEC_, *--j2* _SPEC_").
OptionSet page_options(const std::string& section) {
    std::istringstream page(source_file(kPage));
    static const std::regex option(R"(\*(--?[A-Za-z0-9][a-z0-9-]*)\*)");
    OptionSet options;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("# ", 0) == 0) inside = line == "# " + section;
        if (inside && line.rfind("*-", 0) == 0) add_matches(line, option, options);
    }
    return options;
}

// The options of the bash completion's list, `NAME="..."`.
OptionSet bash_options(const std::string& name) {
    const std::string text = source_file(kBash);
    const size_t start = text.find("\n" + name + "=\"");
    if (start == std::string::npos) return {};
    const size_t open = text.find('"', start);
    const std::string list = text.substr(open + 1, text.find('"', open + 1) - open - 1);
    OptionSet options;
    add_matches(list, std::regex(R"((--?[A-Za-z0-9][a-z0-9-]*))"), options);
    return options;
}

// The options of the zsh completion's array of _arguments specifications, `NAME=(` up to a
// line of its own `)`: the names before each specification's description.
OptionSet zsh_options(const std::string& name) {
    std::istringstream text(source_file(kZsh));
    static const std::regex option(R"((?:^|[{,'*)])(--?[A-Za-z0-9][a-z0-9-]*))");
    OptionSet options;
    bool inside = false;
    for (std::string line; std::getline(text, line);) {
        const std::string text = trimmed(line);
        if (text == name + "=(") {
            inside = true;
        } else if (inside && text == ")") {
            break;
        } else if (inside) {
            add_matches(text.substr(0, text.find('[')), option, options);
        }
    }
    return options;
}

// The options whose value is one of a list in the help text ("  --ui tty|window|none"), with
// that list.
std::map<std::string, OptionSet> help_choices(const std::string& arguments) {
    std::istringstream help(kestrel_help(arguments));
    static const std::regex choices(R"(^  (--[a-z0-9-]+) ([a-z0-9-]+(?:\|[a-z0-9-]+)+)(?::|\s|$))");
    std::map<std::string, OptionSet> found;
    for (std::string line; std::getline(help, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, choices)) continue;
        add_matches(m[2].str(), std::regex("([a-z0-9-]+)"), found[m[1]]);
    }
    return found;
}

// The first line of a source file that `holds` (given the line without its indent), and the
// choices it lacks as words.
OptionSet choices_missing(const std::string& file, const std::function<bool(std::string)>& holds,
                          const OptionSet& choices) {
    std::istringstream text(source_file(file));
    std::string line;
    while (std::getline(text, line) && !holds(trimmed(line))) {
    }
    OptionSet lacking;
    for (const std::string& c : choices)
        if (!std::regex_search(line, std::regex("(^|[^a-z0-9-])" + c + "([^a-z0-9-]|$)")))
            lacking.insert(c);
    return lacking;
}

std::string listed(const OptionSet& options) {
    std::string s;
    for (const std::string& o : options)
        s += " " + o;
    return s;
}

// What `have` lacks of `want`, as a message telling where to add it.
std::string missing(const OptionSet& want, const OptionSet& have, const std::string& what) {
    OptionSet lacking;
    for (const std::string& o : want)
        if (!have.count(o)) lacking.insert(o);
    return lacking.empty() ? "" : what + listed(lacking) + "\n";
}

TEST(OptionDocs, HelpPageAndCompletionsListTheSameOptions) {
    struct Case {
        std::string help_arguments;  // of kestrel
        std::string page_section;
        std::string bash_list;
        std::string zsh_array;
    } cases[] = {
        {"--help", "OPTIONS", "_kestrel_options", "kestrel_options"},
        {"render --help", "KESTREL RENDER", "_kestrel_render_options", "render_options"},
    };
    for (const Case& c : cases) {
        const std::string help = "kestrel " + c.help_arguments;
        SCOPED_TRACE(help);
        const OptionSet options = help_options(c.help_arguments);
        ASSERT_TRUE(options.count("--help")) << help << " lists no options:" << listed(options);
        const OptionSet page = page_options(c.page_section);
        const OptionSet bash = bash_options(c.bash_list);
        const OptionSet zsh = zsh_options(c.zsh_array);
        const std::string problems =
            missing(options, page,
                    help + " lists options that " + kPage + " does not describe under # " +
                        c.page_section + " (a line \"*--name* _VALUE_\" and its text):") +
            missing(options, bash,
                    help + " lists options missing from " + c.bash_list + " in " + kBash + ":") +
            missing(options, zsh,
                    help + " lists options missing from " + c.zsh_array + " in " + kZsh + ":") +
            missing(page, options, kPage + " describes options that " + help + " does not list:") +
            missing(bash, options, kBash + " offers options that " + help + " does not list:") +
            missing(zsh, options, kZsh + " offers options that " + help + " does not list:");
        EXPECT_EQ(problems, "");
    }
}

// The choices the help text lists for an option (--ui tty|window|none) are those the manual page
// names on the option's line and the completions offer for it.
TEST(OptionDocs, ChoicesOfAnOptionAreTheSameInHelpPageAndCompletions) {
    for (const char* arguments : {"--help", "render --help"}) {
        SCOPED_TRACE(std::string("kestrel ") + arguments);
        const std::map<std::string, OptionSet> options = help_choices(arguments);
        ASSERT_TRUE(options.count("--machine")) << "kestrel " << arguments << " lists no choices";
        std::string problems;
        for (const auto& entry : options) {
            const std::string& option = entry.first;
            const OptionSet& choices = entry.second;
            // The page's line of the option, the bash case arm and the zsh specification
            // that name it.
            const std::regex bash_arm("^(-[-a-z0-9]+ \\| )*" + option + "( \\| -[-a-z0-9]+)*\\) ");
            const std::regex zsh_spec("^'\\*?" + option + "=\\[");
            const struct {
                std::string file;
                std::function<bool(std::string)> holds;  // the line, without its indent
            } places[] = {
                {kPage,
                 [&](const std::string& l) {
                     return l.rfind("*-", 0) == 0 &&
                            l.find("*" + option + "*") != std::string::npos;
                 }},
                {kBash,
                 [&](const std::string& l) {
                     return std::regex_search(l, bash_arm) &&
                            l.find("compgen -W") != std::string::npos;
                 }},
                {kZsh, [&](const std::string& l) { return std::regex_search(l, zsh_spec); }},
            };
            for (const auto& place : places) {
                const OptionSet lacking = choices_missing(place.file, place.holds, choices);
                if (!lacking.empty())
                    problems +=
                        place.file + " lacks choices of " + option + ":" + listed(lacking) + "\n";
            }
        }
        EXPECT_EQ(problems, "");
    }
}

}  // namespace
}  // namespace kestrel::testing
