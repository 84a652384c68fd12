// kestrel: the terminal program on its machine. The wiring of backends and front ends to the
// machine comes with the program's main loop.
#include <cstdio>

#include "app/options.h"

int main(int argc, char** argv) {
    kestrel::CommandLine cl =
        kestrel::parse_command_line(argc, argv, kestrel::system_option_defaults());
    std::fputs(cl.output.c_str(), stdout);
    std::fputs(cl.error.c_str(), stderr);
    return cl.exit_code;
}
