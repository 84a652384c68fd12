// kestrel: the terminal program on its machine.
#include <cstdio>
#include <cstring>

#include "app/options.h"
#include "app/render_command.h"
#include "app/session.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "render") == 0)
        return kestrel::render_command(argc - 1, argv + 1);
    kestrel::CommandLine cl =
        kestrel::parse_command_line(argc, argv, kestrel::system_option_defaults());
    std::fputs(cl.output.c_str(), stdout);
    std::fputs(cl.error.c_str(), stderr);
    if (!cl.run) return cl.exit_code;
    return kestrel::run_session(cl.options);
}
