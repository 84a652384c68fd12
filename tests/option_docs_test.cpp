// The options that `kestrel --help` and `kestrel render --help` list are the options that the
// manual page describes and that the bash and zsh completions offer: an option added to the
// command line, or taken from it, fails here until the page and both completions say so.
#include <gtest/gtest.h>

#include <fstream>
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

void add_matches(const std::string& text, const std::regex& pattern, OptionSet& options) {
    for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
        options.insert((*m)[1]);
}

// The options of the help text: the lines that begin with one ("  -o,--output OUT").
OptionSet help_options(const std::string& arguments) {
    std::istringstream help(run_shell(shell_quote(KESTREL_BINARY) + " " + arguments));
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
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (trimmed == name + "=(") {
            inside = true;
        } else if (inside && trimmed == ")") {
            break;
        } else if (inside) {
            add_matches(trimmed.substr(0, trimmed.find('[')), option, options);
        }
    }
    return options;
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

}  // namespace
}  // namespace kestrel::testing
