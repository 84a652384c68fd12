// kestrel: the terminal program on its machine.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/render_command.h"
#include "app/session.h"

namespace {

// The command line of a start of `profile` from the phone book: what the first command line
// keeps, then the profile.
kestrel::CommandLine profile_command_line(const std::vector<std::string>& kept,
                                          const std::string& profile) {
    std::vector<std::string> args{"kestrel"};
    args.insert(args.end(), kept.begin(), kept.end());
    args.insert(args.end(), {"--profile", profile});
    // These pointers lead into the strings of `args`, which therefore must not change until the
    // parsing is done.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    kestrel::CommandLine cl = kestrel::parse_command_line(
        static_cast<int>(argv.size()), argv.data(), kestrel::system_option_defaults());
    cl.options.phone_book = false;
    return cl;
}

}  // namespace

int main(int argc, char** argv) {
    // The subcommand gets the arguments from "render" on, so that word stands where a program name
    // would.
    if (argc > 1 && std::strcmp(argv[1], "render") == 0)
        return kestrel::render_command(argc - 1, argv + 1);
    kestrel::CommandLine cl =
        kestrel::parse_command_line(argc, argv, kestrel::system_option_defaults());
    // Copied before the loop replaces `cl`: each later start is built from the first command line,
    // so profiles chosen one after another do not pile up.
    const std::vector<std::string> kept = cl.kept_arguments;
    for (;;) {
        std::fputs(cl.output.c_str(), stdout);
        std::fputs(cl.error.c_str(), stderr);
        // A profile whose command line does not parse to a run also ends here, after its messages
        // are printed.
        if (!cl.run) return cl.exit_code;
        std::string next_profile;
        const int status = kestrel::run_session(cl.options, &next_profile);
        // An empty name means that the session asked for no further profile.
        if (next_profile.empty()) return status;
        cl = profile_command_line(kept, next_profile);
    }
}
