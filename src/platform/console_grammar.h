#pragma once
// The console's grammar: the Z19's alone (the strict Z19), or the ANSI mode's on top of it, which
// also reads the control sequences, operating system commands and UTF-8 that today's programs
// send (z19_parser.h). The programs kestrel starts are told which (pty_line.h).

#include <cstdint>

namespace kestrel {

enum class ConsoleGrammar : uint8_t { z19, ansi };

}  // namespace kestrel
