#include "setup/setup.h"

#include "core/program.h"

namespace kestrel {

Setup::Setup(Program& program)
    : p_(program), rec_(program.record()), m_(program.machine()), line_(program.line()) {}

Flow Setup::call(Routine r, uint8_t ch) {
    return dispatch_routine<RoutineOwner::setup>(*this, r, ch, no_other_routine);
}

}  // namespace kestrel
