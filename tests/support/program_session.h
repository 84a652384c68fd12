#pragma once
// One run of the whole program on its own test machine, for tables of cases that each need a
// fresh start.

#include "core/program.h"
#include "support/test_machine.h"

namespace kestrel::testing {

struct ProgramSession {
    explicit ProgramSession(MachineConfig config = {}) : tm(config), program(tm.machine()) {}

    // True when the program ended (its exit status in `status`), false when it stopped waiting
    // for more script.
    bool run() {
        try {
            status = program.run();
            return true;
        } catch (const Halt&) {
            return false;
        }
    }

    TestMachine tm;
    Program program;
    int status = -1;
};

}  // namespace kestrel::testing
