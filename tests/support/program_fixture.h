#pragma once
// The whole program on the test machine. A test scripts keys, host bytes and checks as steps
// of the environment, then runs the program until it ends or waits with the script done.

#include <gtest/gtest.h>

#include <string>

#include "core/program.h"
#include "support/test_machine.h"

namespace kestrel::testing {

class ProgramTest : public ::testing::Test {
  protected:
    explicit ProgramTest(MachineConfig config = {}) : tm(config), program(tm.machine()) {}

    // Runs the program; true when it ended (its exit status in `status`), false when it
    // stopped waiting for more script.
    bool run() {
        try {
            status = program.run();
            return true;
        } catch (const Halt&) {
            return false;
        }
    }
    // Adds a step that types keys.
    void then_type(std::string keys) {
        tm.env.then([this, keys] { tm.type(keys); });
    }
    // Adds a step in which the host sends bytes.
    void then_host(std::string bytes, PortId port = PortId::J2) {
        tm.env.then([this, bytes, port] { tm.host(bytes, port); });
    }
    // Adds a step that forgets what was sent so far (the start-up's traffic).
    void then_clear_sent() {
        tm.env.then([this] {
            tm.sent(PortId::J1);
            tm.sent(PortId::J2);
        });
    }
    // Adds a step that does nothing: one more wait of the program.
    void then_wait() {
        tm.env.then([] {});
    }

    TestMachine tm;
    Program program;
    int status = -1;
};

}  // namespace kestrel::testing
