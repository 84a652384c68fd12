/*
 * Binds Setup to the program's record, machine and line by reference.
 */
#include "setup/setup.h"

#include "core/program.h"

namespace kestrel {

Setup::Setup(Program& program)
    : p_(program), rec_(program.record()), m_(program.machine()), line_(program.line()) {}

}  // namespace kestrel
